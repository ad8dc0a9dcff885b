// The program's Quit in a process of its own (its test build, tests/driver): the process ends
// with the settings written as the quit left them, the documents open at the quit among them (the
// next start reopens them), even when the quit comes before the settings' delayed write.
#include "AppTestSupport.h"

#include "src/app/document/KesaDocumentController.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace apptest;

using ProgramQuitTest = AppFixture;

// The test talks to a child process, one line per command, and reads the settings file only once
// that child has ended. What it checks is therefore what reached the disk, not what the program
// held in memory.
TEST_F(ProgramQuitTest, QuitEndsTheProcessWithTheSettingsWritten)
{
    const QString home = path(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/config"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    // The XDG base directory rules want the runtime directory open to its owner alone (0700),
    // while mkpath leaves the mode to the umask.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString document = writePackage(path(QStringLiteral("quit.kesalog4")), documentWithActivities(3));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("BR_CONFIG_HOME"), home + QStringLiteral("/config"));
    // A session bus of its own that nothing serves: nothing reaches the user's session.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    // The process id keeps test runs that go on at the same time from sharing an instance name.
    environment.insert(QStringLiteral("BR_INSTANCE_NAME"),
                       QStringLiteral("training-log-quit-%1").arg(QCoreApplication::applicationPid()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    // Only the error channel is forwarded. Standard output stays readable here, and log lines on
    // stderr can't get mixed up with the answers.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/training-log-driven"), {});
    ASSERT_TRUE(program.waitForStarted());
    // Gives back an empty string when the process ends without answering or the wait gives up, so
    // the comparison at the call fails.
    const auto ask = [&](const QString& command) {
        program.write((command + QLatin1Char('\n')).toUtf8());
        QString line;
        testsupport::runUntil([&] {
            // A waiting line is looked for before the process state, so that a last answer such as
            // "bye" is still read after the process has ended.
            if (!program.canReadLine()) return program.state() == QProcess::NotRunning;
            line = QString::fromUtf8(program.readLine()).trimmed();
            return true;
        });
        return line;
    };

    ASSERT_EQ(ask(QStringLiteral("open ") + document), QStringLiteral("opened 3 0"));
    EXPECT_EQ(ask(QStringLiteral("quit")), QStringLiteral("bye"));
    ASSERT_TRUE(testsupport::runUntil([&] { return program.state() == QProcess::NotRunning; }));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    QFile settings(home + QStringLiteral("/config/defaults.json"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // A broken file or a missing "values" gives an empty object here, and the last check then
    // fails.
    const QJsonObject values =
        QJsonDocument::fromJson(settings.readAll()).object().value(QStringLiteral("values")).toObject();
    // The one key is wrapped in an object of its own, so its value can be searched as text
    // whatever its nesting, and the path under another key doesn't count. A missing key leaves the
    // object empty.
    const QJsonObject openDocuments{{kOpenDocumentsDefaultsKey, values.value(kOpenDocumentsDefaultsKey)}};
    EXPECT_TRUE(QJsonDocument(openDocuments).toJson().contains(document.toUtf8()))
        << "the document open at the quit is reopened at the next start";
}
