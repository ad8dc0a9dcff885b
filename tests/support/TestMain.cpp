// Test entry point: pins time zone and locale so results never depend on the machine, and
// creates the application object that queues, timers and notifications need.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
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

    ::testing::InitGoogleTest(&argc, argv);
#ifdef BR_TEST_WIDGETS
    QApplication app(argc, argv);
#elif defined(BR_TEST_GUI)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    testsupport::registerTestProgramArchiveClasses();
    return RUN_ALL_TESTS();
}
