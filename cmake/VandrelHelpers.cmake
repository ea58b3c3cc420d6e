# vandrel_add_test(AREA [ALONE source...] [LIBS lib...])
# Builds every *.cpp of tests/AREA into one GoogleTest program test_AREA and registers its tests
# with ctest under the label AREA. In a unity build the ALONE sources (file names in tests/AREA)
# are compiled on their own: their file-local names clash with a neighbour's.
include(GoogleTest)
find_package(GTest REQUIRED)

# Test code is compiled for build speed: lightly optimised in the optimised builds (the code under
# test keeps its own flags), and without the sanitizer's dynamic-type checks, which are the
# costliest to compile and stay on for the code under test.
# Under the sanitizers the test code is not optimised at all: that halves its compile time, and the
# time goes into the code under test.
# At -O1 GCC 12 checks a copy that never runs wherever a std::string made from a long literal (the
# build's paths) is concatenated and moved: the copy out of the small buffer that holds only short
# strings (libstdc++ PR 109299). It reports it as -Warray-bounds or -Wstringop-overflow in whichever
# files its inlining reaches it (that changes with the unity batches), so both are off for test code.
function(vandrel_test_compile_options target)
  if(VANDREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr -O0)
  elseif(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1
      "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow>")
  endif()
  # Test programs share one precompiled GoogleTest header, so their flags agree: -pthread (which
  # the SDL flags of some imply) and -fPIE (libraries differ).
  target_compile_options(${target} PRIVATE -pthread)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" AND TARGET test_pch AND NOT target STREQUAL "test_pch")
    target_precompile_headers(${target} REUSE_FROM test_pch)
  endif()
endfunction()

# ccache caches objects built with a precompiled header only if it may ignore the header's time
# stamps and the macros defined before it; the header is made during the build.
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
    set(CMAKE_${lang}_COMPILER_LAUNCHER env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# vandrel_test_pch(): the program that holds the precompiled header, made before the test programs.
function(vandrel_test_pch)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled test header.\n")
  add_executable(test_pch ${source})
  set_target_properties(test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_pch PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(test_pch PRIVATE <gtest/gtest.h>)
  vandrel_test_compile_options(test_pch)
endfunction()

# Each test case is a ctest test of its own (a process each); without, each test program is one
# ctest test that runs all its cases in one process, which a sanitizer build, slow to start a
# process, finishes many times sooner.
option(VANDREL_CTEST_PER_CASE "Register every test case with ctest" ON)

# A build whose unit tests already ran in the sanitizer build (debug configuration, no content, no
# display) keeps only the test sources whose cases depend on those: they skip without content or a
# display, or are compiled by the assertion and sanitizer settings. Such a source shows one of the
# words below or includes (by file name) a test header that does, directly or through another.
# Integration test programs (areas named *e2e) keep every source.
option(VANDREL_RELEASE_ONLY_CASES "Build only the test cases that a debug sanitizer build skips" OFF)
set(vandrel_configuration_words "VANDREL_CONTENT_BUILT|GTEST_SKIP|NDEBUG|_DEBUG|__SANITIZE")

# vandrel_include_regex(OUT HEADERS...): matches an #include of any of the headers' file names.
function(vandrel_include_regex out)
  set(names)
  foreach(header ${ARGN})
    get_filename_component(name ${header} NAME)
    string(REPLACE "." "\\." name ${name})
    list(APPEND names ${name})
  endforeach()
  list(JOIN names "|" names)
  set(${out} "#include[ \t]*\"([^\"]*/)?(${names})\"" PARENT_SCOPE)
endfunction()

# vandrel_configuration_dependent(OUT FILES...): those of FILES whose cases depend on the
# configuration. Test headers are read once.
function(vandrel_configuration_dependent out)
  get_property(headers GLOBAL PROPERTY vandrel_configuration_headers)
  get_property(read GLOBAL PROPERTY vandrel_configuration_headers_read SET)
  if(NOT read)
    file(GLOB_RECURSE candidates ${CMAKE_SOURCE_DIR}/tests/*.h)
    set(headers)
    set(found TRUE)
    while(found)
      set(found FALSE)
      vandrel_include_regex(includes ${headers})
      foreach(header ${candidates})
        file(READ ${header} text)
        if(text MATCHES "${vandrel_configuration_words}" OR (headers AND text MATCHES "${includes}"))
          list(APPEND headers ${header})
          list(REMOVE_ITEM candidates ${header})
          set(found TRUE)
        endif()
      endforeach()
    endwhile()
    set_property(GLOBAL PROPERTY vandrel_configuration_headers ${headers})
    set_property(GLOBAL PROPERTY vandrel_configuration_headers_read TRUE)
  endif()
  vandrel_include_regex(includes ${headers})
  set(kept)
  foreach(file ${ARGN})
    file(READ ${file} text)
    if(text MATCHES "${vandrel_configuration_words}" OR (headers AND text MATCHES "${includes}"))
      list(APPEND kept ${file})
    endif()
  endforeach()
  # The choice follows the files' text: an edit configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN} ${headers})
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(vandrel_add_test area)
  cmake_parse_arguments(ARG "" "" "ALONE;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(TRANSFORM ARG_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  if(NOT sources)
    return()
  endif()
  if(VANDREL_RELEASE_ONLY_CASES AND NOT area MATCHES "e2e$")
    vandrel_configuration_dependent(sources ${sources})
    if(NOT sources)
      # The program stays (the area's own settings name it), without cases.
      set(sources ${CMAKE_BINARY_DIR}/tests/no_cases.cpp)
      file(CONFIGURE OUTPUT ${sources} CONTENT "// A test program whose cases all ran elsewhere.\n")
      set_source_files_properties(${sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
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
