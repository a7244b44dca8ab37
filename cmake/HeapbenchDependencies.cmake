# Everything heapbench takes from outside the project: GoogleTest for the
# tests, Google Benchmark for the study, ALSA for the tone, a Python 3 with
# matplotlib and SciPy for the tools' tests, and Chromium with its driver and
# Selenium for the test of the steps page in a browser. Each optional part that
# is missing is left out, and all of them are named at the end, one line each,
# with the package that brings it.
#
# Sets HEAPBENCH_HAVE_ALSA, HEAPBENCH_PYTHON (the interpreter of the tools'
# tests, or empty), HEAPBENCH_PYTHON_HAS_MATPLOTLIB,
# HEAPBENCH_PYTHON_HAS_SCIPY and HEAPBENCH_BROWSER_MISSING (what the browser
# test lacks, empty where it has everything), and provides GTest::gtest_main
# and benchmark::benchmark where they are found or built.

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)

set(_heapbench_missing "")

# Debian's GoogleTest and Google Benchmark libraries are built for the build
# machine's own C++ library, libstdc++. A cross build, or one on LLVM's libc++,
# whose std::string differs, builds them here from their sources instead.
check_cxx_symbol_exists(_LIBCPP_VERSION cstddef HEAPBENCH_ON_LIBCXX)
if(CMAKE_CROSSCOMPILING OR HEAPBENCH_ON_LIBCXX)
  set(_heapbench_from_source_default ON)
else()
  set(_heapbench_from_source_default OFF)
endif()
option(HEAPBENCH_DEPENDENCIES_FROM_SOURCE "Build GoogleTest and Google Benchmark from their sources"
       ${_heapbench_from_source_default})

# Debian's source package `package` (of `version`, where not empty), fetched
# from the archive entries this machine's apt already has and unpacked as its
# upstream sources into `destination`. apt reads those entries as deb-src ones
# through lists of its own in the build tree, so the system's apt state stays
# as it is and no root is needed.
function(heapbench_fetch_debian_source package version destination)
  set(work ${CMAKE_BINARY_DIR}/debian-source)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/parts ${work}/lists/partial ${work}/cache/archives/partial ${work}/download)
  set(one_line "")
  file(GLOB list_files /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  foreach(file IN LISTS list_files)
    file(STRINGS ${file} entries REGEX "^[ \t]*deb[ \t]")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^[ \t]*deb" "deb-src" entry "${entry}")
      string(APPEND one_line "${entry}\n")
    endforeach()
  endforeach()
  file(WRITE ${work}/sources.list "${one_line}")
  file(GLOB deb822_files /etc/apt/sources.list.d/*.sources)
  foreach(file IN LISTS deb822_files)
    file(READ ${file} text)
    string(REGEX REPLACE "(^|\n)Types:[^\n]*" "\\1Types: deb-src" text "${text}")
    get_filename_component(name ${file} NAME)
    file(WRITE ${work}/parts/${name} "${text}")
  endforeach()

  set(apt apt-get -q -o Dir::Etc::SourceList=${work}/sources.list -o Dir::Etc::SourceParts=${work}/parts
      -o Dir::State::Lists=${work}/lists -o Dir::Cache=${work}/cache)
  set(wanted ${package})
  if(version)
    set(wanted ${package}=${version})
  endif()
  message(STATUS "Fetching Debian's source package ${wanted}")
  # An entry that has no sources fails alone; what counts is whether the
  # package comes.
  execute_process(COMMAND ${apt} update OUTPUT_VARIABLE log ERROR_VARIABLE log)
  execute_process(COMMAND ${apt} source --download-only ${wanted} WORKING_DIRECTORY ${work}/download
                  RESULT_VARIABLE failed OUTPUT_VARIABLE source_log ERROR_VARIABLE source_log)
  string(APPEND log "${source_log}")
  file(GLOB upstream ${work}/download/*.orig.tar.*)
  if(failed OR NOT upstream)
    set(HEAPBENCH_FETCH_LOG "${log}" PARENT_SCOPE)
    set(HEAPBENCH_FETCHED OFF PARENT_SCOPE)
    return()
  endif()
  file(ARCHIVE_EXTRACT INPUT ${upstream} DESTINATION ${work}/unpacked)
  file(GLOB top LIST_DIRECTORIES true ${work}/unpacked/*)
  file(REMOVE_RECURSE ${destination})
  get_filename_component(parent ${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(RENAME ${top} ${destination})
  file(REMOVE_RECURSE ${work})
  set(HEAPBENCH_FETCHED ON PARENT_SCOPE)
endfunction()

# ALSA, for the tone; without it the alarm rings the terminal's bell.
set(HEAPBENCH_HAVE_ALSA OFF)
if(NOT WIN32)
  find_package(ALSA QUIET)
  set(HEAPBENCH_HAVE_ALSA ${ALSA_FOUND})
  if(NOT ALSA_FOUND)
    list(APPEND _heapbench_missing "No ALSA: the alarm rings the terminal's bell instead of playing a tone, and \
the tests of the tone are skipped (libasound2-dev brings it)")
  endif()
endif()

# GoogleTest: the installed package, or Debian's sources (package googletest)
# built here with the same compiler and C++ library as the tests.
if(HEAPBENCH_BUILD_TESTS)
  if(MSVC)
    message(FATAL_ERROR "The tests replace kernel32's calls at link time, which needs GCC or Clang: "
                        "configure with -DHEAPBENCH_BUILD_TESTS=OFF to build the program alone")
  endif()
  if(HEAPBENCH_DEPENDENCIES_FROM_SOURCE)
    set(HEAPBENCH_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build the tests with")
    if(NOT EXISTS ${HEAPBENCH_GTEST_SOURCE_DIR}/CMakeLists.txt)
      message(FATAL_ERROR "No GoogleTest sources in ${HEAPBENCH_GTEST_SOURCE_DIR}: install them with\n"
                          "  sudo apt-get install googletest\n"
                          "or set HEAPBENCH_GTEST_SOURCE_DIR, or configure with -DHEAPBENCH_BUILD_TESTS=OFF")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${HEAPBENCH_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # A C++ runtime on Windows' own threads (MinGW-w64's win32 flavour, before
    # GCC 13) has no std::mutex, on which GoogleTest builds one class: our
    # own stands in for it.
    check_cxx_source_compiles("#include <mutex>\nint main() { std::mutex m; m.lock(); }" HEAPBENCH_HAVE_STD_MUTEX)
    if(NOT HEAPBENCH_HAVE_STD_MUTEX)
      target_compile_options(gtest PUBLIC -include ${PROJECT_SOURCE_DIR}/tests/gtest_notification.h)
    endif()
  else()
    find_package(GTest 1.10 REQUIRED)
  endif()
endif()

# The emulator the tests run under, where the build needs one: the one a
# preset names (qemu-x86_64 as an older CPU), or a cross build's (its
# toolchain file names it). Without it CTest cannot start them.
if(HEAPBENCH_BUILD_TESTS)
  set(_heapbench_emulator "")
  if(HEAPBENCH_TEST_EMULATOR)
    list(GET HEAPBENCH_TEST_EMULATOR 0 _heapbench_emulator)
  elseif(HEAPBENCH_CROSS_EMULATOR)
    set(_heapbench_emulator ${HEAPBENCH_CROSS_EMULATOR})
  endif()
  if(_heapbench_emulator)
    find_program(HEAPBENCH_EMULATOR_FOUND ${_heapbench_emulator} NO_CACHE)
    if(NOT HEAPBENCH_EMULATOR_FOUND)
      set(_heapbench_emulator_package "${_heapbench_emulator}")
      if(_heapbench_emulator MATCHES "^qemu-")
        set(_heapbench_emulator_package qemu-user)
      endif()
      list(APPEND _heapbench_missing "No ${_heapbench_emulator}: the tests run under it, so CTest can start none \
of them (${_heapbench_emulator_package} brings it)")
    endif()
  endif()
endif()

# Google Benchmark, for the study: the installed package, or its sources,
# built here. They are Debian's source package of the installed version,
# which the build fetches itself, unless HEAPBENCH_BENCHMARK_SOURCE_DIR names
# sources already at hand.
if(HEAPBENCH_BUILD_STUDY)
  if(HEAPBENCH_DEPENDENCIES_FROM_SOURCE)
    set(HEAPBENCH_BENCHMARK_SOURCE_DIR "" CACHE PATH
        "Google Benchmark sources to build the study with; empty fetches Debian's")
    set(_heapbench_benchmark_sources ${HEAPBENCH_BENCHMARK_SOURCE_DIR})
    if(NOT _heapbench_benchmark_sources)
      set(_heapbench_benchmark_sources ${CMAKE_BINARY_DIR}/benchmark-source)
      if(NOT EXISTS ${_heapbench_benchmark_sources}/CMakeLists.txt)
        execute_process(COMMAND dpkg-query -W -f=\${source:Version} libbenchmark-dev
                        OUTPUT_VARIABLE _heapbench_benchmark_version ERROR_QUIET)
        heapbench_fetch_debian_source(benchmark "${_heapbench_benchmark_version}" ${_heapbench_benchmark_sources})
        if(NOT HEAPBENCH_FETCHED)
          message(FATAL_ERROR "${HEAPBENCH_FETCH_LOG}\nGoogle Benchmark's sources could not be fetched from "
                              "Debian's archive (apt's words above). Put them in a folder and configure with "
                              "-DHEAPBENCH_BENCHMARK_SOURCE_DIR=<that folder>, or leave the study out with "
                              "-DHEAPBENCH_BUILD_STUDY=OFF")
        endif()
      endif()
    elseif(NOT EXISTS ${_heapbench_benchmark_sources}/CMakeLists.txt)
      message(FATAL_ERROR "No Google Benchmark sources in HEAPBENCH_BENCHMARK_SOURCE_DIR "
                          "(${_heapbench_benchmark_sources}): set it to a folder that has them, or leave it "
                          "empty to fetch Debian's, or configure with -DHEAPBENCH_BUILD_STUDY=OFF")
    endif()
    set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
    # Debian's sources read no version from git; this makes them take their project()'s.
    set(GIT_VERSION 0.0.0)
    add_subdirectory(${_heapbench_benchmark_sources} ${CMAKE_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL SYSTEM)
    # They build with -pedantic-errors, and clang 22 counts their __COUNTER__ as an extension.
    check_cxx_compiler_flag(-Wno-c2y-extensions HEAPBENCH_HAVE_WNO_C2Y_EXTENSIONS)
    if(HEAPBENCH_HAVE_WNO_C2Y_EXTENSIONS)
      target_compile_options(benchmark PRIVATE -Wno-c2y-extensions)
    endif()
  else()
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
      list(APPEND _heapbench_missing "No Google Benchmark: the scaling study, heapbench-study, is left out \
(libbenchmark-dev brings it)")
    endif()
  endif()
endif()

# Python 3, for the tools' tests, which need matplotlib and, for
# tools/compare_runs.py, SciPy, and Selenium for the browser test. Of the
# first python3 CMake finds (or Python3_EXECUTABLE) and the system's own, where
# Debian's python3-matplotlib, python3-scipy and python3-selenium go, the one
# that has more of the three, the first on a tie. The probe imports pyplot,
# since an empty matplotlib folder would import as a package with nothing in
# it.
set(HEAPBENCH_PYTHON "")
set(HEAPBENCH_PYTHON_HAS_MATPLOTLIB OFF)
set(HEAPBENCH_PYTHON_HAS_SCIPY OFF)
set(HEAPBENCH_BROWSER_MISSING "")
if(HEAPBENCH_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 QUIET COMPONENTS Interpreter)
  set(_heapbench_pythons ${Python3_EXECUTABLE})
  if(EXISTS /usr/bin/python3)
    list(APPEND _heapbench_pythons /usr/bin/python3)
  endif()
  list(REMOVE_DUPLICATES _heapbench_pythons)
  set(_heapbench_python_score -1)
  foreach(candidate IN LISTS _heapbench_pythons)
    set(lacks "")
    foreach(part matplotlib SciPy Selenium)
      set(module matplotlib.pyplot)
      if(part STREQUAL "SciPy")
        set(module scipy.stats)
      elseif(part STREQUAL "Selenium")
        set(module selenium.webdriver)
      endif()
      execute_process(COMMAND ${candidate} -c "import ${module}" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
      if(NOT failed EQUAL 0)
        list(APPEND lacks ${part})
      endif()
    endforeach()
    list(LENGTH lacks score)
    math(EXPR score "3 - ${score}")
    if(NOT DEFINED _heapbench_first_lacks)
      set(_heapbench_first_lacks "${lacks}")
    endif()
    if(score GREATER _heapbench_python_score)
      set(_heapbench_python_score ${score})
      set(HEAPBENCH_PYTHON ${candidate})
      set(_heapbench_python_lacks "${lacks}")
    endif()
  endforeach()
  if(NOT HEAPBENCH_PYTHON)
    list(APPEND _heapbench_missing "No Python 3: the tools' tests are left out (python3 brings it)")
  else()
    if(NOT matplotlib IN_LIST _heapbench_python_lacks)
      set(HEAPBENCH_PYTHON_HAS_MATPLOTLIB ON)
    endif()
    if(NOT SciPy IN_LIST _heapbench_python_lacks)
      set(HEAPBENCH_PYTHON_HAS_SCIPY ON)
    endif()
    set(_heapbench_python_line "Python for the tools' tests: ${HEAPBENCH_PYTHON}")
    list(GET _heapbench_pythons 0 _heapbench_first_python)
    if(NOT HEAPBENCH_PYTHON STREQUAL _heapbench_first_python)
      string(REPLACE ";" ", " _heapbench_first_lacks "${_heapbench_first_lacks}")
      string(REGEX REPLACE ", ([^,]*)$" " and \\1" _heapbench_first_lacks "${_heapbench_first_lacks}")
      string(APPEND _heapbench_python_line " (${_heapbench_first_python}, found first, lacks "
             "${_heapbench_first_lacks})")
    endif()
    message(STATUS "${_heapbench_python_line}")
    if(NOT HEAPBENCH_PYTHON_HAS_MATPLOTLIB)
      list(APPEND _heapbench_missing "No matplotlib for ${HEAPBENCH_PYTHON}: the tests of the tools that \
draw are left out (python3-matplotlib brings it)")
    endif()
    if(NOT HEAPBENCH_PYTHON_HAS_SCIPY)
      list(APPEND _heapbench_missing "No SciPy for ${HEAPBENCH_PYTHON}: the test of tools/compare_runs.py is left \
out (python3-scipy brings it)")
    endif()
    # The browser test finds Chromium and its driver on PATH itself.
    find_program(HEAPBENCH_CHROMIUM chromium)
    find_program(HEAPBENCH_CHROMEDRIVER chromedriver)
    set(_heapbench_browser_packages "")
    if(NOT HEAPBENCH_CHROMIUM)
      list(APPEND HEAPBENCH_BROWSER_MISSING chromium)
      list(APPEND _heapbench_browser_packages chromium)
    endif()
    if(NOT HEAPBENCH_CHROMEDRIVER)
      list(APPEND HEAPBENCH_BROWSER_MISSING chromedriver)
      list(APPEND _heapbench_browser_packages chromium-driver)
    endif()
    if(Selenium IN_LIST _heapbench_python_lacks)
      list(APPEND HEAPBENCH_BROWSER_MISSING "Selenium for ${HEAPBENCH_PYTHON}")
      list(APPEND _heapbench_browser_packages python3-selenium)
    endif()
    if(HEAPBENCH_BROWSER_MISSING)
      string(REPLACE ";" " and " HEAPBENCH_BROWSER_MISSING "${HEAPBENCH_BROWSER_MISSING}")
      list(LENGTH _heapbench_browser_packages _heapbench_count)
      set(_heapbench_bring "brings it")
      if(_heapbench_count GREATER 1)
        set(_heapbench_bring "bring them")
      endif()
      string(REPLACE ";" " " _heapbench_browser_packages "${_heapbench_browser_packages}")
      list(APPEND _heapbench_missing "No ${HEAPBENCH_BROWSER_MISSING}: the test of the steps page in a browser \
is skipped (${_heapbench_browser_packages} ${_heapbench_bring})")
    endif()
  endif()
endif()

foreach(_heapbench_line IN LISTS _heapbench_missing)
  message(STATUS "${_heapbench_line}")
endforeach()
