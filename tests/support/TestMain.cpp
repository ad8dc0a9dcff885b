// Test entry point: pins time zone, locale, the wall clock and the home and settings folders so
// results never depend on the machine, and creates the application object that queues, timers and
// notifications need.
#include "tests/support/SteppedClock.h"
#include "tests/support/SuiteResults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <ctime>
#ifdef BR_TEST_WIDGETS
#include <QApplication>
#elif defined(BR_TEST_GUI)
#include <QGuiApplication>
#endif

// The default for test programs without archive classes; a TestArchiveClasses.cpp replaces it.
[[gnu::weak]] void testsupport::registerTestProgramArchiveClasses() {}

int main(int argc, char** argv)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Maps made under test (the programs they start too) ask only a closed loopback port for tiles.
    setenv("BR_MAP_TILE_URL_TEMPLATE", "http://127.0.0.1:9/{z}/{x}/{y}.png", 0);
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Settings written by code under test go to a private folder, never to the user's own. A test
    // program started by a test (with its environment, for example a saving process that the test
    // kills) makes its folder inside its parent's: a child that never returns from main cannot
    // remove its own, and the parent's removal takes it along.
    const QString parentConfigHome = qEnvironmentVariable("BR_TEST_CONFIG_HOME");
    const QString configBase = !parentConfigHome.isEmpty() && QFileInfo(parentConfigHome).isDir() ? parentConfigHome : QDir::tempPath();
    QTemporaryDir configHome(configBase + QStringLiteral("/br-test-config-XXXXXX"));
    setenv("BR_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);
    setenv("BR_TEST_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);
    // Nor does anything under test read or write the user's files, caches or desktop session: the
    // home and the XDG folders are the test program's own, and the session bus one that nothing
    // serves (the user's keyring and notifications are never reached; a test that needs a bus
    // starts its own).
    const QString home = configHome.path() + QStringLiteral("/home");
    const std::pair<const char*, const char*> folders[] = {{"HOME", ""},
                                                           {"XDG_CONFIG_HOME", "/.config"},
                                                           {"XDG_DATA_HOME", "/.local/share"},
                                                           {"XDG_CACHE_HOME", "/.cache"},
                                                           {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& [variable, below] : folders) {
        const QString folder = home + QLatin1String(below);
        QDir().mkpath(folder);
        setenv(variable, folder.toLocal8Bit().constData(), 1);
    }
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("DBUS_SESSION_BUS_ADDRESS",
           ("unix:path=" + home + QStringLiteral("/no-session-bus")).toLocal8Bit().constData(), 1);

    ::testing::InitGoogleTest(&argc, argv);
#ifdef BR_TEST_WIDGETS
    QApplication app(argc, argv);
#elif defined(BR_TEST_GUI)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    testsupport::registerTestProgramArchiveClasses();
    // Not handed on: a test program that a test starts reports to that test, by its exit code.
    const bool resultsInFiles = testsupport::writeSuiteResultsTo(qEnvironmentVariable("BR_SUITE_RESULTS_DIR"));
    unsetenv("BR_SUITE_RESULTS_DIR");
    // The code under test reads the date from the tests' wall clock: the same moment in every run,
    // at noon, so that no test meets a day's end unless it steps there.
    const testsupport::WallClock wallClock;
    const int result = RUN_ALL_TESTS();
    // Several suites in one process for ctest: each suite's own test reports it (tests/support/SuiteResults.h);
    // this process fails only when it does not run to its end.
    if (resultsInFiles) return 0;
    // A run that skipped a test and failed none ends with the code ctest counts as skipped
    // (cmake/BRTestSuites.cmake), so that a skip shows instead of passing for a pass.
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return testsupport::kSkippedExitCode;
    return result;
}
