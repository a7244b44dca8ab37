# Builds heapbench with clang 22 on LLVM's own C++ library, libc++ 22, so that
# the study can measure heapbench beside libc++'s heap algorithms. Debian 12
# ships libc++ 22 as a static library only (its shared libc++.so.1 is of
# version 19, which lacks symbols that the headers of 22 use), so programs
# link it statically.
set(HEAPBENCH_LLVM_ROOT /usr/lib/llvm-22 CACHE PATH "Where clang 22 and libc++ 22 are installed")

set(CMAKE_C_COMPILER ${HEAPBENCH_LLVM_ROOT}/bin/clang)
set(CMAKE_CXX_COMPILER ${HEAPBENCH_LLVM_ROOT}/bin/clang++)

set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++ -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++ -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-stdlib=libc++ -static-libstdc++")
