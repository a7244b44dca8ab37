# Runs PROGRAM and saves what it writes to standard error in LOG, for the
# tests that read a fresh log; fails if PROGRAM fails.
execute_process(COMMAND ${PROGRAM} ERROR_FILE ${LOG} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
