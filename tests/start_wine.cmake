# Starts a wine server that outlives its clients, so that the test programs
# share it, and prepares the wine prefix before the first of them needs it.
# The server and wine's services stay in the background; their output goes to
# a file, since execute_process would wait for a pipe they hold open.
file(MAKE_DIRECTORY $ENV{WINEPREFIX})
set(log $ENV{WINEPREFIX}/start.log)
execute_process(COMMAND ${WINESERVER} -p COMMAND_ERROR_IS_FATAL ANY OUTPUT_FILE ${log} ERROR_FILE ${log})
execute_process(COMMAND ${WINE} wineboot --init COMMAND_ERROR_IS_FATAL ANY OUTPUT_FILE ${log} ERROR_FILE ${log})
