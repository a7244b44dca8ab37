# heapbench_options: the include root, language level, warnings and sanitizers
# every target of the project is built with. Each target links it PRIVATE, so
# nothing leaks to a project that embeds heapbench.
add_library(heapbench_options INTERFACE)
target_include_directories(heapbench_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_features(heapbench_options INTERFACE cxx_std_17)

if(MSVC)
  target_compile_options(heapbench_options INTERFACE /W4 $<$<BOOL:${HEAPBENCH_WERROR}>:/WX>)
else()
  target_compile_options(heapbench_options INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${HEAPBENCH_WERROR}>:-Werror>)
endif()

if(HEAPBENCH_SANITIZE)
  set(_heapbench_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(heapbench_options INTERFACE ${_heapbench_sanitizers})
  target_link_options(heapbench_options INTERFACE ${_heapbench_sanitizers})
endif()

# heapbench_optimise(<source>...): sources that run the kernels over
# hundreds of thousands of elements in the tests (the differential tests, the
# study's counting runs and its inputs), compiled -O2 where the build type
# optimises nothing, as the sanitizers' Debug build does not: they are still
# checked there, in minutes less.
function(heapbench_optimise)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _type)
  if(NOT MSVC AND NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_type}}" MATCHES "-O[1-3s]")
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -O2)
  endif()
endfunction()

# Windows programs carry their C++ runtime, so heapbench.exe runs on its own.
# They start on the Windows named here and later: the headers declare only what
# that version has, and the image asks for no newer one (the loader refuses an
# image whose subsystem version is newer than itself).
if(MINGW)
  target_link_options(heapbench_options INTERFACE -static)
  set(HEAPBENCH_WINDOWS_VERSION 5.1 CACHE STRING
      "Oldest Windows the program starts on, as major.minor: 5.1 is XP, 6.0 Vista")
  if(NOT HEAPBENCH_WINDOWS_VERSION MATCHES "^([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "HEAPBENCH_WINDOWS_VERSION must be major.minor, such as 5.1")
  endif()
  set(HEAPBENCH_WINDOWS_MAJOR ${CMAKE_MATCH_1})
  set(HEAPBENCH_WINDOWS_MINOR ${CMAKE_MATCH_2})
  math(EXPR HEAPBENCH_WIN32_WINNT "${HEAPBENCH_WINDOWS_MAJOR} * 256 + ${HEAPBENCH_WINDOWS_MINOR}"
       OUTPUT_FORMAT HEXADECIMAL)
  target_compile_definitions(heapbench_options INTERFACE _WIN32_WINNT=${HEAPBENCH_WIN32_WINNT}
                             WINVER=${HEAPBENCH_WIN32_WINNT})
  target_link_options(heapbench_options INTERFACE
    LINKER:--major-subsystem-version,${HEAPBENCH_WINDOWS_MAJOR},--minor-subsystem-version,${HEAPBENCH_WINDOWS_MINOR}
    LINKER:--major-os-version,${HEAPBENCH_WINDOWS_MAJOR},--minor-os-version,${HEAPBENCH_WINDOWS_MINOR})
endif()

# Every result must be rounded to double precision, as on the platform the
# benchmark was written for. 32-bit x86 code does double arithmetic in SSE2,
# and the x87 unit, which the runtime libraries still use, is set to 53-bit
# precision by the start-up code before any initialiser runs: MinGW's default
# start-up object leaves it at 64 bits, CRT_fp8.o sets 53.
if(MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(heapbench_options INTERFACE -msse2 -mfpmath=sse)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=CRT_fp8.o
                  OUTPUT_VARIABLE _heapbench_crt_fp8 OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_heapbench_crt_fp8}")
    message(FATAL_ERROR "CRT_fp8.o not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  target_link_options(heapbench_options INTERFACE ${_heapbench_crt_fp8})
endif()
