# Run after a test executable is built: lists its GoogleTest suites and writes ctest tests into
# CTEST_FILE, each running a few suites (<suite>+<suite>+..., running <suite>.*:<suite>.*:...) in
# one process. A sanitized test program takes about a second of processor time to start and end
# (loading, the sanitizers' set-up, the leak check at exit), more than most suites take to run,
# so a process per suite spent half the time of a test run on starting; a failure still names its
# suite in the output. The suites named in SUITES_ALONE (the heavy ones) run in a process of their
# own each, so that on a busy machine one of them cannot take its neighbours past the time limit.
# The suites named in FULL_DICTIONARY_SUITES read the bundle's own resources (the whole CIF
# dictionary) and share processes only with each other; the rest read RESOURCE_DIR.
#
# Inputs: TEST_EXECUTABLE, CTEST_FILE, RESOURCE_DIR (the resources the tests read: the bundle's
# with a trimmed CIF dictionary), FULL_RESOURCE_DIR (the bundle's), SUITES_ALONE and
# FULL_DICTIONARY_SUITES (suite names joined by '+', may be empty).

cmake_minimum_required(VERSION 3.25)

# Suites run by one process.
set(suites_per_process 4)
string(REPLACE "+" ";" alone "${SUITES_ALONE}")
string(REPLACE "+" ";" full "${FULL_DICTIONARY_SUITES}")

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
set(full_suites "")
set(found_alone "")
set(found "")
foreach(line IN LISTS lines)
  # Suite lines start in column 0 and end with '.', possibly followed by a type comment.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    list(APPEND found "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_1 IN_LIST alone)
      list(APPEND found_alone "${CMAKE_MATCH_1}")
    elseif(CMAKE_MATCH_1 IN_LIST full)
      list(APPEND full_suites "${CMAKE_MATCH_1}")
    else()
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
# A suite named in a list that the program does not have is a slip in the list.
foreach(suite IN LISTS alone full)
  if(NOT suite IN_LIST found)
    message(FATAL_ERROR "${TEST_EXECUTABLE} has no suite ${suite} to run alone or on the whole dictionary")
  endif()
endforeach()

set(content "")
# One ctest test running the suites of `group` in one process.
macro(add_group group resources)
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
    "  [==[QT_QPA_PLATFORM=offscreen;QRVS_RESOURCE_DIR=${resources}]==])\n")
endmacro()

# The suites of `list`, a few to a process, reading `resources`.
macro(add_groups list resources)
  list(LENGTH ${list} count)
  set(first 0)
  while(first LESS count)
    math(EXPR last "${first} + ${suites_per_process} - 1")
    if(last GREATER_EQUAL count)
      math(EXPR last "${count} - 1")
    endif()
    set(group "")
    foreach(i RANGE ${first} ${last})
      list(GET ${list} ${i} suite)
      list(APPEND group "${suite}")
    endforeach()
    add_group("${group}" "${resources}")
    math(EXPR first "${last} + 1")
  endwhile()
endmacro()

add_groups(suites "${RESOURCE_DIR}")
add_groups(full_suites "${FULL_RESOURCE_DIR}")
foreach(suite IN LISTS found_alone)
  if(suite IN_LIST full)
    add_group("${suite}" "${FULL_RESOURCE_DIR}")
  else()
    add_group("${suite}" "${RESOURCE_DIR}")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
