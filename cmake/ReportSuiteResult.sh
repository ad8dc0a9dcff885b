#!/bin/sh
# The ctest test of one suite that ran in a process with others (cmake/BRTestSuites.cmake): prints
# what that process wrote of the suite (tests/support/SuiteResults.h) and ends with the suite's own
# outcome, 0 passed, 77 skipped (ctest's skip code of these tests), 1 failed.
# usage: ReportSuiteResult.sh RESULT_FILE GROUP_TEST
if [ ! -f "$1" ]; then
  echo "no result: the process that ran this suite ended before the suite did (see the output of $2)"
  exit 1
fi
{ read -r outcome; cat; } < "$1"
case $outcome in
  passed) exit 0 ;;
  skipped) exit 77 ;;
  *) echo "(the whole output of the process: $2)"; exit 1 ;;
esac
