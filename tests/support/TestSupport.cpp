/*
 * Gives test programs their shared helpers for turning the main event loop, capturing log text and
 * handling fixture and scratch files. The two event helpers differ in when they stop: one polls a
 * condition up to a deadline, the other delivers what is queued until things go quiet. File
 * problems are recorded with ADD_FAILURE, which does not leave the function, so the calling test
 * keeps running. The current log capture and the scratch folders are program-wide state.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <clocale>
#include <gtest/gtest.h>
#include <list>

namespace testsupport {

int workDeadlineMs()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double kSanitizerFactor = 4.0;
#else
    constexpr double kSanitizerFactor = 1.0;
#endif
    bool ok = false;
    double scale = qEnvironmentVariable("BR_TEST_TIME_SCALE").toDouble(&ok);
    // Written as a negated comparison so that NaN, which parses as a number, falls back to 1 along
    // with zero and negative values.
    if (!ok || !(scale > 0.0)) scale = 1.0;
    // A scale of 2 in a sanitizer build gives 60,000 * 4 * 2 = 480,000 ms; the one-hour cap also
    // keeps a huge scale within int.
    return int(std::min(60'000.0 * kSanitizerFactor * scale, 3'600'000.0));
}

bool runUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(workDeadlineMs());
    while (!condition()) {
        // Asked once more, since the condition may have come true after the loop's own check.
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    return true;
}

namespace {

// Counts the events delivered on the main thread while it is installed on the application.
class DeliveryCounter : public QObject {
public:
    int delivered = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++delivered;
        // False passes the event on to its receiver, so counting changes nothing.
        return false;
    }
};

} // namespace

void runPendingEvents()
{
    // Bounds events that keep queueing more, so that such a fault fails the test instead of
    // hanging it.
    constexpr int kMaxRounds = 100000;
    DeliveryCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    // Two quiet rounds in a row: one turn of the loop may serve only some of its event sources.
    for (int round = 0, quiet = 0; quiet < 2; ++round) {
        if (round == kMaxRounds) {
            ADD_FAILURE() << "events keep queueing more events; stopped delivering them";
            break;
        }
        counter.delivered = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        // Rounds delivering 3, 0, 1, 0, 0 events make quiet 0, 1, 0, 1, 2, which ends the loop
        // after the fifth.
        quiet = counter.delivered == 0 ? quiet + 1 : 0;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

bool setGermanNumericLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name)) return true;
    return false;
}

QString fixturePath(const QString& relative)
{
    return QDir(QStringLiteral(BR_FIXTURES_DIR)).filePath(relative);
}

QByteArray readFixture(const QString& relative)
{
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read fixture " << relative.toStdString();
    // After a failed open this yields an empty array.
    return file.readAll();
}

namespace {
// The message handler is a plain function pointer and cannot capture, so it finds the living
// LogCapture here.
LogCapture* s_logCapture = nullptr;
}

LogCapture::LogCapture()
{
    s_logCapture = this;
    // Messages are not forwarded to the previous handler, so captured text is missing from the
    // usual log output.
    m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (s_logCapture) s_logCapture->lines.append(text);
    });
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_logCapture = nullptr;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

QString resourcesPath()
{
    return QStringLiteral(BR_RESOURCES_DIR);
}

QString temporaryFolder()
{
    // A list constructs each folder in place and never moves it; static lifetime delays removal
    // until normal program exit.
    static std::list<QTemporaryDir> folders;
    folders.emplace_back();
    return folders.back().path();
}

bool rewriteFixtureWhenAsked(const char* switchName, const QString& relativePath, const QByteArray& bytes)
{
    // Only presence counts: a switch set to "0" or to nothing still rewrites.
    if (!qEnvironmentVariableIsSet(switchName)) return false;
    QFile file(fixturePath(relativePath));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << qPrintable(file.fileName());
        // True although the write failed, so the caller skips its comparison here too.
        return true;
    }
    ADD_FAILURE() << switchName << " is set: wrote " << qPrintable(file.fileName())
                  << " instead of comparing with it; review it, then run again without " << switchName;
    return true;
}

} // namespace testsupport
