#pragma once

// What a test process that runs several suites for ctest leaves of each suite (cmake/BRTestSuites.cmake):
// one file a suite in a folder the process is given, that the suite's own ctest test reads back, so
// that ctest counts each suite as passed, skipped or failed by itself, and a skip in one suite
// does not make the suites that ran beside it look skipped.
//
// A file is named after its suite ("Prefix/Suite" as "Prefix_Suite.result") and holds the outcome
// ("passed", "skipped" or "failed") on its first line, then one line a skipped or failed test with
// the messages it gave. The files of the suites a run will run are removed when it starts, so that a
// process that ends early leaves no result of an earlier run behind.

#include <QString>

namespace testsupport {

// Installs the writer into GoogleTest's listeners when `folder` is not empty; call after
// InitGoogleTest. Returns whether results go to files (the process then ends with 0 whatever its
// tests did: the suites' own tests report them).
bool writeSuiteResultsTo(const QString& folder);

} // namespace testsupport
