# Helpers shared by every folder of the tree.

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(zv_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND
       EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Sources of the current folder, recursively, without tests, fuzzers and the
# subfolders that declare targets of their own.
function(zv_folder_sources out_var)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "(_unittest|_test|_fuzzer)\\.cc$")
  file(GLOB_RECURSE nested RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(file IN LISTS nested)
    get_filename_component(dir ${file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# zv_library(<target> [DEPS <targets or imported libraries>...])
# One library per folder. Libraries under kit/ and src/ go into the SDK.
function(zv_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  zv_folder_sources(sources)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(rel MATCHES "^(kit|src)(/|$)")
      set_property(GLOBAL APPEND PROPERTY ZV_SDK_LIBRARIES ${target})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# The shared library: every SDK folder library, whole, behind the exported
# zelvo classes; nothing else is visible.
function(zv_add_sdk_library)
  get_property(libs GLOBAL PROPERTY ZV_SDK_LIBRARIES)
  add_library(ZVRTCStreaming SHARED ${CMAKE_SOURCE_DIR}/cmake/sdk_anchor.cc)
  # Whole archives, so that every exported class is kept; the libraries are
  # then named again so that their own dependencies come along.
  set(archives "")
  foreach(lib IN LISTS libs)
    list(APPEND archives "$<TARGET_FILE:${lib}>")
  endforeach()
  add_dependencies(ZVRTCStreaming ${libs})
  target_link_libraries(ZVRTCStreaming PRIVATE -Wl,--whole-archive ${archives}
                        -Wl,--no-whole-archive ${libs})
  # Hidden visibility keeps everything but ZVRTC_API private; the version
  # script also hides what the standard headers instantiate with default
  # visibility, so only the zelvo interface is exported.
  target_link_options(ZVRTCStreaming PRIVATE -Wl,--no-undefined
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/ZVRTCStreaming.map)
  set_property(TARGET ZVRTCStreaming APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_SOURCE_DIR}/cmake/ZVRTCStreaming.map)
  target_include_directories(ZVRTCStreaming INTERFACE
      $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
      $<INSTALL_INTERFACE:include>)
  set_target_properties(ZVRTCStreaming PROPERTIES
      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  include(ZvInstall)
endfunction()

# zv_test(<name> SOURCES <files> [DEPS <libs>] [LABELS <labels>] [TIMEOUT s])
function(zv_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest
                        zv_test_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # A program that skipped a case and failed none shows as skipped (its
  # main's exit code, tests/fixtures/test_main.cc); one that failed a case
  # fails, whatever it skipped.
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}"
                       TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77)
endfunction()

# zv_fuzzer(<name> SOURCES <files> [DEPS <libs>] CORPUS <dir>)
# A libFuzzer program with ZV_FUZZ under clang, run by CTest for
# ZV_FUZZ_SECONDS on a copy of its seeds; otherwise a test that runs the
# seeds and a fixed number of random inputs through the same entry point.
# Every fuzzer joins the `fuzzers` target.
set(ZV_FUZZ_SECONDS 30 CACHE STRING "Seconds each libFuzzer test runs")
function(zv_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  get_filename_component(corpus "${ARG_CORPUS}" ABSOLUTE)
  if(NOT ARG_CORPUS OR NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzzer ${name}: seed folder '${ARG_CORPUS}' missing")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
  if(ZV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzzer.sh
                     $<TARGET_FILE:${name}> ${ZV_FUZZ_SECONDS} ${corpus})
    math(EXPR timeout "${ZV_FUZZ_SECONDS} * 3 + 120")
    set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT ${timeout})
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_driver.cc)
    add_test(NAME ${name} COMMAND ${name} ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS "unit;fuzz" TIMEOUT 300)
  endif()
endfunction()

# zv_bench(<name> SOURCES <files> [DEPS <libs>])
function(zv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark
                        Threads::Threads)
endfunction()
