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
