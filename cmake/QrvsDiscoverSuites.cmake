# Run after a test executable is built: lists its GoogleTest suites and writes ctest tests into
# CTEST_FILE, each running a few suites (<suite>+<suite>+..., running <suite>.*:<suite>.*:...) in
# one process. A sanitized test program takes about a second of processor time to start and end
# (loading, the sanitizers' set-up, the leak check at exit), more than most suites take to run,
# so a process per suite spent half the time of a test run on starting; a failure still names its
# suite in the output. The suites named in SUITES_ALONE (the heavy ones) run in a process of their
# own each, so that on a busy machine one of them cannot take its neighbours past the time limit.
#
# Inputs: TEST_EXECUTABLE, CTEST_FILE, RESOURCE_DIR (the bundle resources the tests read),
# SUITES_ALONE (suite names joined by '+', may be empty).

cmake_minimum_required(VERSION 3.25)

# Suites run by one process.
set(suites_per_process 4)
string(REPLACE "+" ";" alone "${SUITES_ALONE}")

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(found_alone "")
foreach(line IN LISTS lines)
  # Suite lines start in column 0 and end with '.', possibly followed by a type comment.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    if(CMAKE_MATCH_1 IN_LIST alone)
      list(APPEND found_alone "${CMAKE_MATCH_1}")
    else()
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
# A suite named to run alone that the program does not have is a slip in the list.
foreach(suite IN LISTS alone)
  if(NOT suite IN_LIST found_alone)
    message(FATAL_ERROR "${TEST_EXECUTABLE} has no suite ${suite} to run alone")
  endif()
endforeach()

set(content "")
# One ctest test running the suites of `group` in one process.
macro(add_group group)
  set(name "")
  set(filter "")
  foreach(suite IN ITEMS ${group})
    if(NOT name STREQUAL "")
      string(APPEND name "+")
      string(APPEND filter ":")
    endif()
    string(APPEND name "${suite}")
    string(APPEND filter "${suite}.*")
  endforeach()
  string(APPEND content
    "add_test([=[${name}]=] [==[${TEST_EXECUTABLE}]==] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT\n"
    "  [==[QT_QPA_PLATFORM=offscreen;QRVS_RESOURCE_DIR=${RESOURCE_DIR}]==])\n")
endmacro()

list(LENGTH suites count)
set(first 0)
while(first LESS count)
  math(EXPR last "${first} + ${suites_per_process} - 1")
  if(last GREATER_EQUAL count)
    math(EXPR last "${count} - 1")
  endif()
  set(group "")
  foreach(i RANGE ${first} ${last})
    list(GET suites ${i} suite)
    list(APPEND group "${suite}")
  endforeach()
  add_group("${group}")
  math(EXPR first "${last} + 1")
endwhile()
foreach(suite IN LISTS found_alone)
  add_group("${suite}")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
