# heapbench_options: the language level, warnings and sanitizers every target of
# the project is built with. Each target links it PRIVATE, so nothing leaks to
# a project that embeds heapbench.
add_library(heapbench_options INTERFACE)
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

# Windows programs carry their C++ runtime, so heapbench.exe runs on its own.
if(MINGW)
  target_link_options(heapbench_options INTERFACE -static)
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
