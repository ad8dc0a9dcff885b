#pragma once

#include <QString>
#include <functional>

namespace testsupport {

// Runs the main event loop until condition() holds or timeoutMs passes; returns condition().
bool runUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the main event loop for the given time (for "nothing else happens" checks).
void runFor(int ms);

// Path of a file under tests/fixtures.
QString fixturePath(const QString& relative);
// The source tree's resources folder.
QString resourcesPath();
// A fresh temporary folder, removed when the test program ends.
QString temporaryFolder();

// Registers the archive classes of the libraries this test program links, once, from main (as a
// program does at start-up). A tests folder whose library has archive classes defines it in its
// TestArchiveClasses.cpp by calling that library's entry point (which reaches every library
// below); the other test programs keep TestMain.cpp's empty default.
void registerTestProgramArchiveClasses();

} // namespace testsupport
