# vellumark_library(name DEPS ...): one static library from every .cpp in the calling folder.
function(vellumark_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vellumark_test(name DEPS ... [SHARDS n] [COST seconds] [ENVIRONMENT NAME=value ...]): one
# GoogleTest executable from every .cpp in the calling folder, and its ctest tests.
# POSTGRESQL: the program runs a second time (tests named ...-postgresql) with its DataStores
# in the tests' own PostgreSQL server (VELLUMARK_TEST_DATASTORE=postgresql, tests/support/Postgres.h).
function(vellumark_test name)
  cmake_parse_arguments(ARG "POSTGRESQL" "SHARDS;COST" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vellumark_test_support GTest::gtest
                        GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VELLUMARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELLUMARK_BINARY_DIR="${PROJECT_BINARY_DIR}"
    VELLUMARK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  # GoogleTest and the JSON library, compiled once for every test program (tests/support).
  target_precompile_headers(${name} REUSE_FROM vellumark_test_support)
  vellumark_add_gtests(${name} SHARDS "${ARG_SHARDS}" COST "${ARG_COST}"
                       ENVIRONMENT ${ARG_ENVIRONMENT})
  if(ARG_POSTGRESQL)
    target_link_libraries(${name} PRIVATE vellumark_test_postgres)
    if(NOT VELLUMARK_TEST_EACH_CASE)
      vellumark_add_gtests(${name} SUFFIX -postgresql SHARDS "${ARG_SHARDS}" COST "${ARG_COST}"
                           ENVIRONMENT VELLUMARK_TEST_DATASTORE=postgresql ${ARG_ENVIRONMENT})
    endif()
  endif()
endfunction()

# The ctest tests of a GoogleTest executable. By default the program runs once per ctest test
# (or once per shard: SHARDS n splits its cases into n runs that ctest -j can schedule side by
# side), and each run writes a JUnit report to <build>/test-results/<test>.xml; the output of a
# failing run ends with the list of the cases that failed. With VELLUMARK_TEST_EACH_CASE every
# case is a ctest test and a process of its own. COST (seconds) lets ctest start the long runs
# first on a build that has not been timed yet.
function(vellumark_add_gtests target)
  cmake_parse_arguments(ARG "" "SHARDS;COST;SUFFIX" "ENVIRONMENT" ${ARGN})
  if(VELLUMARK_TEST_EACH_CASE)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 600 ENVIRONMENT "${ARG_ENVIRONMENT}")
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR _last "${ARG_SHARDS} - 1")
  foreach(_index RANGE ${_last})
    if(ARG_SHARDS EQUAL 1)
      set(_test ${target}${ARG_SUFFIX})
      set(_environment ${ARG_ENVIRONMENT})
    else()
      math(EXPR _number "${_index} + 1")
      set(_test ${target}${ARG_SUFFIX}-${_number}of${ARG_SHARDS})
      set(_environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${_index}
                       ${ARG_ENVIRONMENT})
    endif()
    add_test(NAME ${_test}
             COMMAND ${target} --gtest_output=xml:${PROJECT_BINARY_DIR}/test-results/${_test}.xml
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${_test} PROPERTIES TIMEOUT 1800 ENVIRONMENT "${_environment}")
    if(ARG_COST)
      set_tests_properties(${_test} PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
endfunction()
