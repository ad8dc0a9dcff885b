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
// A fresh temporary folder, removed when the test program ends.
QString temporaryFolder();

} // namespace testsupport
