# Checks that a Windows program can start on a given Windows version and later:
# it imports from kernel32 and msvcrt alone, imports from kernel32 only what the
# MinGW-w64 headers declare for that version, and its PE header asks for no
# newer subsystem or system version.
# Run with cmake -DPROGRAM=<exe> -DOBJDUMP=<objdump> -DCXX=<compiler>
# -DWIN32_WINNT=<hex version> -DMAJOR=<n> -DMINOR=<n> -DWORK_DIR=<dir> -P <this file>.

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)

# Brackets and semicolons would upset CMake's lists; no name holds them.
foreach(special "[" "]" ";")
  string(REPLACE "${special}" "_" headers "${headers}")
endforeach()
string(REPLACE "\n" ";" lines "${headers}")

# The import table lists, under each "DLL Name:" line and a heading, one line
# per import up to an empty line: its address, its hint and its name. A line
# of another shape there (an import by number) is a failure, not skipped.
set(dll "")
set(dlls "")
set(failures "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\tDLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    list(APPEND dlls ${dll})
  elseif(dll AND line STREQUAL "")
    set(dll "")
  elseif(dll AND line MATCHES "^\t[0-9a-f]+\t *[0-9]+  ([A-Za-z0-9_@?$]+)$")
    list(APPEND imports_${dll} ${CMAKE_MATCH_1})
  elseif(dll AND NOT line MATCHES "^\tvma: ")
    list(APPEND failures "an import from ${dll} not read: '${line}'")
  elseif(line MATCHES "^(Major|Minor)(Subsystem|OSystem)Version\t+([0-9]+)$")
    set(${CMAKE_MATCH_1}${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
  endif()
endforeach()
foreach(dll IN LISTS dlls)
  list(LENGTH imports_${dll} count)
  list(JOIN imports_${dll} " " names)
  message(STATUS "${dll} (${count}): ${names}")
endforeach()

if(NOT imports_kernel32.dll)
  list(APPEND failures "no kernel32 imports found: the import table was not read")
endif()
foreach(dll IN LISTS dlls)
  if(NOT dll MATCHES "^(kernel32|msvcrt)\\.dll$")
    list(APPEND failures "imports from ${dll}, which a bare Windows does not have")
  endif()
endforeach()

# What the headers declare for that version: every name that stands before an
# opening parenthesis once they are preprocessed with it. Left to their own
# default, the newest Windows, they must declare more, or the version had no
# effect.
file(WRITE ${WORK_DIR}/windows_api_probe.cpp "#include <windows.h>\n")
foreach(view chosen newest)
  if(view STREQUAL "chosen")
    set(version_flags -D_WIN32_WINNT=${WIN32_WINNT} -DWINVER=${WIN32_WINNT})
  else()
    set(version_flags "")
  endif()
  execute_process(COMMAND ${CXX} -E -P ${version_flags} ${WORK_DIR}/windows_api_probe.cpp
                  OUTPUT_VARIABLE declared_${view} COMMAND_ERROR_IS_FATAL ANY)
  string(LENGTH "${declared_${view}}" length_${view})
endforeach()
if(NOT length_chosen LESS length_newest)
  list(APPEND failures "the headers declare no less for _WIN32_WINNT=${WIN32_WINNT} than by default")
endif()
foreach(name IN LISTS imports_kernel32.dll)
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" OR NOT declared_chosen MATCHES "[^A-Za-z0-9_]${name} *\\(")
    list(APPEND failures "kernel32 ${name} is not declared for _WIN32_WINNT=${WIN32_WINNT}")
  endif()
endforeach()

foreach(kind Subsystem OSystem)
  if(NOT DEFINED Major${kind} OR NOT DEFINED Minor${kind})
    list(APPEND failures "no ${kind} version in the PE header")
  elseif(Major${kind} GREATER MAJOR OR (Major${kind} EQUAL MAJOR AND Minor${kind} GREATER MINOR))
    list(APPEND failures "${kind} version ${Major${kind}}.${Minor${kind}} is newer than ${MAJOR}.${MINOR}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${PROGRAM} cannot start on Windows ${MAJOR}.${MINOR}:\n  ${text}")
endif()
