# Run after a test program is linked (cmake -P): lists its tests and writes CTEST_FILE with one
# ctest test per test suite, named "<program>/<suite>", which runs the program on that suite alone.
# A test process costs about a fifth of a second of start-up (more under the sanitizers) against a
# few milliseconds for most tests, so one process per suite instead of per test saves minutes of
# every test run; a suite is still the unit that fails, times out and is rerun on its own. A suite
# that skipped a test and failed none exits with 77 (tests/support/TestMain.cpp): ctest reports it
# as skipped.
# With SUITES_PER_PROCESS above 1 (CI's passes and the sanitizer build, where a start costs more) a
# ctest test runs that many suites, consecutive in the program's listing, in one process, named
# "<program>/process:<suite>+<suite>+..."; it fails only when the process does not run to its end. Each suite
# then has a test of its own, "<program>/<suite>", run after its group, that reports the outcome the
# process wrote for it (tests/support/SuiteResults.h, cmake/ReportSuiteResult.sh): passed, skipped
# or failed with its messages, so that one suite's skip or failure is never its neighbours'.
# Inputs: TEST_EXECUTABLE, TEST_PROGRAM, TEST_WORKING_DIR, CTEST_FILE, SUITES_PER_PROCESS.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_PROGRAM} could not list its tests (${_result}):\n${_listing}${_errors}")
endif()
# A suite's line starts at the margin and its name ends in a full stop ("Suite." or
# "Prefix/Suite.  # TypeParam = ..."); test lines are indented.
string(REGEX MATCHALL "(^|\n)[^ \n]+\\." _suites "${_listing}")
list(TRANSFORM _suites STRIP)
list(TRANSFORM _suites REPLACE "\\.$" "")
if(NOT SUITES_PER_PROCESS GREATER 1)
  set(SUITES_PER_PROCESS 1)
endif()
if(NOT _suites)
  message(FATAL_ERROR "${TEST_PROGRAM} lists no tests")
endif()
set(_text "")
set(_results "${TEST_WORKING_DIR}/${TEST_PROGRAM}_suite_results")
set(_report "${CMAKE_CURRENT_LIST_DIR}/ReportSuiteResult.sh")
list(LENGTH _suites _count)
math(EXPR _last "${_count} - 1")
foreach(_first RANGE 0 ${_last} ${SUITES_PER_PROCESS})
  list(SUBLIST _suites ${_first} ${SUITES_PER_PROCESS} _group)
  list(JOIN _group "+" _names)
  set(_patterns ${_group})
  list(TRANSFORM _patterns APPEND ".*")
  list(JOIN _patterns ":" _filter)
  set(_name "${TEST_PROGRAM}/${_names}")
  if(SUITES_PER_PROCESS GREATER 1)
    set(_name "${TEST_PROGRAM}/process:${_names}") # never a suite's own name, even for a group of one
  endif()
  string(APPEND _text
    "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_filter}]==])\n")
  if(SUITES_PER_PROCESS EQUAL 1)
    string(APPEND _text
      "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " ENVIRONMENT QT_QPA_PLATFORM=offscreen SKIP_RETURN_CODE 77)\n")
    continue()
  endif()
  string(APPEND _text
    "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;BR_SUITE_RESULTS_DIR=${_results}]==]"
    " FIXTURES_SETUP [==[${_name}]==])\n")
  foreach(_suite IN LISTS _group)
    string(REPLACE "/" "_" _file "${_suite}")
    string(APPEND _text
      "add_test([==[${TEST_PROGRAM}/${_suite}]==] sh [==[${_report}]==] [==[${_results}/${_file}.result]==] [==[${_name}]==])\n"
      "set_tests_properties([==[${TEST_PROGRAM}/${_suite}]==] PROPERTIES FIXTURES_REQUIRED [==[${_name}]==]"
      " SKIP_RETURN_CODE 77)\n")
  endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${_text}")
