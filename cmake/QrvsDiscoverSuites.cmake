# Run after a test executable is built: lists its GoogleTest suites and writes one ctest test per
# suite (<suite>, running <suite>.*) into CTEST_FILE. One process per suite rather than per test
# keeps the start-up cost of a sanitized Qt program from dominating the run, and a failure still
# names its suite.
#
# Inputs: TEST_EXECUTABLE, CTEST_FILE, RESOURCE_DIR (the bundle resources the tests read).

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # Suite lines start in column 0 and end with '.', possibly followed by a type comment.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([=[${suite}]=] [==[${TEST_EXECUTABLE}]==] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES ENVIRONMENT\n"
      "  [==[QT_QPA_PLATFORM=offscreen;QRVS_RESOURCE_DIR=${RESOURCE_DIR}]==])\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
