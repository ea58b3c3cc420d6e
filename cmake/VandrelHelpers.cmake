# vandrel_add_test(AREA [LIBS lib...])
# Builds every *.cpp of tests/AREA into one GoogleTest program test_AREA and registers its tests
# with ctest under the label AREA.
include(GoogleTest)
find_package(GTest REQUIRED)

# Test code is compiled for build speed: lightly optimised in the optimised builds (the code under
# test keeps its own flags), and without the sanitizer's dynamic-type checks, which are the
# costliest to compile and stay on for the code under test.
function(vandrel_test_compile_options target)
  if(VANDREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
  elseif(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# Each test case is a ctest test of its own (a process each); without, each test program is one
# ctest test that runs all its cases in one process, which a sanitizer build, slow to start a
# process, finishes many times sooner.
option(VANDREL_CTEST_PER_CASE "Register every test case with ctest" ON)

function(vandrel_add_test area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${area} ${sources})
  set_target_properties(test_${area} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(test_${area} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(test_${area} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vandrel_test_compile_options(test_${area})
  target_compile_definitions(test_${area} PRIVATE
    VANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANDREL_BIN_DIR="${VANDREL_BIN_DIR}")
  if(VANDREL_CTEST_PER_CASE)
    gtest_discover_tests(test_${area}
      PROPERTIES LABELS ${area}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      DISCOVERY_TIMEOUT 60)
  else()
    add_test(NAME ${area} COMMAND test_${area} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${area} PROPERTIES LABELS ${area})
  endif()
endfunction()
