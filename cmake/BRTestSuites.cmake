# Run after a test program is linked (cmake -P): lists its tests and writes CTEST_FILE with one
# ctest test per test suite, named "<program>/<suite>", which runs the program on that suite alone.
# A test process costs about a fifth of a second of start-up (more under the sanitizers) against a
# few milliseconds for most tests, so one process per suite instead of per test saves minutes of
# every test run; a suite is still the unit that fails, times out and is rerun on its own. A suite
# that skipped a test and failed none exits with 77 (tests/support/TestMain.cpp): ctest reports it
# as skipped.
# Inputs: TEST_EXECUTABLE, TEST_PROGRAM, TEST_WORKING_DIR, CTEST_FILE.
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
set(_text "")
foreach(_suite IN LISTS _suites)
  string(STRIP "${_suite}" _suite)
  string(REGEX REPLACE "\\.$" "" _suite "${_suite}")
  set(_name "${TEST_PROGRAM}/${_suite}")
  string(APPEND _text
    "add_test([==[${_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
    "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " ENVIRONMENT QT_QPA_PLATFORM=offscreen SKIP_RETURN_CODE 77)\n")
endforeach()
if(_text STREQUAL "")
  message(FATAL_ERROR "${TEST_PROGRAM} lists no tests")
endif()
file(WRITE "${CTEST_FILE}" "${_text}")
