/*
 * Runs the converter as a child process and collects its standard output in memory. The static
 * functions build the argument list for one kind of device, winTecDevicePath supplies the device
 * node that the serial one needs, and readDataFromDeviceUsingGPSBabelWithArguments performs the
 * run. A run changes only m_outcome, which holds the latest result; a time limit or device folder
 * must be set before the call it is meant for.
 */
#include "src/core/import/device/KesaGPSBabel.h"

#include "platform/foundation/values/DebugLog.h"
#include "platform/foundation/values/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

KesaGPSBabel::KesaGPSBabel() = default;

QString KesaGPSBabel::gpsBabelLaunchPath() const
{
    return QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
}

QStringList KesaGPSBabel::GPSBabelForGarminAccessCommandLineArguments()
{
    // The converter takes its options in order, so each format stands before its file. The final
    // "-" sends the result to standard output, where the run collects it.
    return {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("-i"), QStringLiteral("garmin"),
            QStringLiteral("-f"), QStringLiteral("usb:"), QStringLiteral("-o"), QStringLiteral("gtrnctr,course=no"),
            QStringLiteral("-F"), QStringLiteral("-")};
}

QStringList KesaGPSBabel::GPSBabelForWinRaysCommandLineArguments(const QString& devicePath)
{
    return {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("-r"), QStringLiteral("-i"),
            QStringLiteral("wbt"), QStringLiteral("-f"), devicePath, QStringLiteral("-o"),
            QStringLiteral("gtrnctr,course=no"), QStringLiteral("-F"), QStringLiteral("-")};
}

std::optional<QString> KesaGPSBabel::winTecDevicePath(const QString& deviceName) const
{
    // Every text begins with the empty text, so an empty name would pick the first entry of the
    // device folder.
    if (deviceName.isEmpty())
        return std::nullopt;
    // QDir lists device nodes only with the System flag; without it the logger would not be found.
    const QStringList entries =
        QDir(m_deviceFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.startsWith(deviceName))
            return m_deviceFolder + u'/' + entry;
    }
    return std::nullopt;
}

std::optional<QByteArray> KesaGPSBabel::readDataFromDeviceUsingGPSBabelWithArguments(const QStringList& arguments)
{
    const QString launchPath = gpsBabelLaunchPath();
    if (launchPath.isEmpty()) {
        // No converter installed: the result says the device could not be read; nothing went wrong.
        BR_DEBUG_LOG("No %s to start", "gpsbabel");
        m_outcome = Outcome::NotFound;
        return std::nullopt;
    }
    QProcess process;
    process.setProgram(launchPath);
    process.setArguments(arguments);
    // The converter cannot wait for input, and its messages are dropped instead of piling up in
    // QProcess's buffer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) {
        BR_LOG("Failed to start %s", qPrintable(launchPath));
        m_outcome = Outcome::NotFound;
        return std::nullopt;
    }
    QByteArray output;
    // The time limit starts once the process is running; the wait for its start is not counted.
    const QDeadlineTimer deadline(m_timeLimitMilliseconds);
    bool stopped = false;
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired() || output.size() > kMaxOutputBytes) {
            stopped = true;
            break;
        }
        // Waits end after a second at the latest, or sooner near the limit: with 400 ms left,
        // after 400 ms. They also let QProcess notice the child's end without an event loop.
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        output += process.readAllStandardOutput();
    }
    if (stopped) {
        process.kill();
        // The killed child must be waited for, so that process is not destroyed while it still
        // runs.
        process.waitForFinished();
        BR_LOG("gpsBabel stopped after %d ms.", m_timeLimitMilliseconds);
        // A run stopped for too much output gets this outcome too.
        m_outcome = Outcome::TimedOut;
        return std::nullopt;
    }
    // Output can arrive between the last read and the end of the process; without this the tail
    // would be lost.
    output += process.readAllStandardOutput();
    // An exit code means something only after a normal exit, so a crash is tested first. Output
    // already collected is discarded in both cases.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Usually no device of its kind is attached: the result says so.
        BR_DEBUG_LOG("gpsBabel failed.");
        m_outcome = Outcome::Failed;
        return std::nullopt;
    }
    BR_DEBUG_LOG("gpsBabel succeeded.");
    m_outcome = Outcome::Succeeded;
    return output;
}
