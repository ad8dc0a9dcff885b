#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace testsupport {

// The exit code of a test program that skipped a test and failed none: ctest reports such a run as
// skipped (cmake/BRTestSuites.cmake sets it as the tests' SKIP_RETURN_CODE).
inline constexpr int kSkippedExitCode = 77;

// Runs the main event loop until condition() holds: a wait for work to finish, however long the
// machine takes. It gives up only at workDeadlineMs(), which is there to end a hang with a failure,
// not to time the work; returns condition().
bool runUntil(const std::function<bool()>& condition);
// How long a wait for work may take before the test counts it as hung: 60 s, four times that in a
// sanitizer build, and times BR_TEST_TIME_SCALE (a number) when set, for slow machines.
int workDeadlineMs();
// Delivers the events already waiting on the main thread (posted events, and so queued calls and
// MainQueue work, paints and layout requests; the window system's events) and those that delivery
// queues in turn, until a round delivers none. It never waits for time to pass: a timer not yet due
// keeps waiting, so a check that nothing else follows a change pairs it with a SteppedClock when
// the code under test waits on interface time. Main thread only.
void runPendingEvents();

// Sets LC_NUMERIC to a German locale (a decimal comma), trying the names systems give it; false,
// and LC_NUMERIC unchanged, when none is installed (scripts/setup installs de_DE.UTF-8).
bool setGermanNumericLocale();

// Path of a file under tests/fixtures.
QString fixturePath(const QString& relative);
// The bytes of a file under tests/fixtures; a file that cannot be read fails the running test.
QByteArray readFixture(const QString& relative);
// Writes bytes to path (its folders made as needed), replacing what was there; a file that cannot
// be written fails the running test.
void writeFile(const QString& path, const QByteArray& bytes);
// Collects the text of every message logged while it lives, and puts the handler it found back
// when it ends. One lives at a time (the handler is the program's).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    QStringList lines;

private:
    QtMessageHandler m_previous;
};
// The source tree's resources folder.
QString resourcesPath();
// A fresh temporary folder, removed when the test program ends.
QString temporaryFolder();

// A fixture the program writes and its tests compare with: when the environment variable
// switchName is set, writes bytes to the fixture and fails the running test with a message (a run
// that rewrites fixtures compares nothing, so it never passes; review the files, then run again
// without the switch). Returns whether it wrote; the caller then compares nothing.
bool rewriteFixtureWhenAsked(const char* switchName, const QString& relativePath, const QByteArray& bytes);

// Registers the archive classes of the libraries this test program links, once, from main (as a
// program does at start-up). A tests folder whose library has archive classes defines it in its
// TestArchiveClasses.cpp by calling that library's entry point (which reaches every library
// below); the other test programs keep TestMain.cpp's empty default.
void registerTestProgramArchiveClasses();

} // namespace testsupport
