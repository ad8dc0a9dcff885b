# Run after a test program is linked (cmake -P): lists its tests and writes CTEST_FILE with one
# ctest test per test suite, named "<program>/<suite>", which runs the program on that suite alone.
# A test process costs about a fifth of a second of start-up (more under the sanitizers) against a
# few milliseconds for most tests, so one process per suite instead of per test saves minutes of
# every test run; a suite is still the unit that fails, times out and is rerun on its own. A suite
# that skipped a test and failed none exits with 77 (tests/support/TestMain.cpp): ctest reports it
# as skipped.
# With SUITES_PER_PROCESS above 1 (CI's passes and the sanitizer build, where a start costs more) a
# ctest test runs that many suites, consecutive in the program's listing, in one process, named
# "<program>/<suite>+<suite>+...".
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
list(LENGTH _suites _count)
math(EXPR _last "${_count} - 1")
foreach(_first RANGE 0 ${_last} ${SUITES_PER_PROCESS})
  list(SUBLIST _suites ${_first} ${SUITES_PER_PROCESS} _group)
  list(JOIN _group "+" _names)
  list(TRANSFORM _group APPEND ".*")
  list(JOIN _group ":" _filter)
  set(_name "${TEST_PROGRAM}/${_names}")
  string(APPEND _text
    "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_filter}]==])\n"
    "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " ENVIRONMENT QT_QPA_PLATFORM=offscreen SKIP_RETURN_CODE 77)\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${_text}")
