# vandrel_add_test(AREA [LIBS lib...])
# Builds every *.cpp of tests/AREA into one GoogleTest program test_AREA and registers its tests
# with ctest under the label AREA.
include(GoogleTest)
find_package(GTest REQUIRED)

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
  target_compile_definitions(test_${area} PRIVATE
    VANDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANDREL_BIN_DIR="${VANDREL_BIN_DIR}")
  gtest_discover_tests(test_${area}
    PROPERTIES LABELS ${area}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    DISCOVERY_TIMEOUT 60)
endfunction()
