#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Reads GPS devices through the external converter "gpsbabel", found on the system's program path
// and run as a child process with an argument vector (never through a shell), so that no text of
// the settings or of a device name can change what runs. Its TCX output is read from its standard
// output; a zero exit status means success. A run that has not ended within the time limit is
// stopped (the device or the converter hangs) and gives nothing.
//
// Threads: a run blocks its caller until the converter ends or is stopped; call it on a worker.
class KesaGPSBabel {
public:
    // How the last run ended.
    enum class Outcome { NotRun, NotFound, Failed, TimedOut, Succeeded };

    KesaGPSBabel();

    // Where the converter is: "gpsbabel" looked up on the program path (PATH); empty when absent.
    QString gpsBabelLaunchPath() const;

    // Garmin USB devices.
    static QStringList GPSBabelForGarminAccessCommandLineArguments();
    // The serial logger at devicePath.
    static QStringList GPSBabelForWinRaysCommandLineArguments(const QString& devicePath);
    // "/dev/<name>" of the first entry of the device folder (by name) whose whole name is the
    // device name or begins with it; nothing for an empty device name or when none matches.
    std::optional<QString> winTecDevicePath(const QString& deviceName) const;

    // One run: its standard output when it exited with status 0; nothing when the converter is
    // missing, failed or was stopped at the time limit (outcome() tells which).
    std::optional<QByteArray> readDataFromDeviceUsingGPSBabelWithArguments(const QStringList& arguments);
    Outcome outcome() const { return m_outcome; }

    // The longest a run may take. The default leaves a slow device time to send a day of points.
    int timeLimitMilliseconds() const { return m_timeLimitMilliseconds; }
    void setTimeLimitMilliseconds(int milliseconds) { m_timeLimitMilliseconds = milliseconds; }
    // The folder of device nodes ("/dev"; tests use another).
    const QString& deviceFolder() const { return m_deviceFolder; }
    void setDeviceFolder(QString folder) { m_deviceFolder = std::move(folder); }

    static constexpr int kDefaultTimeLimitMilliseconds = 10 * 60 * 1000;
    // More output than any device holds; a converter writing past it is stopped.
    static constexpr qint64 kMaxOutputBytes = qint64(512) << 20;

private:
    int m_timeLimitMilliseconds = kDefaultTimeLimitMilliseconds;
    QString m_deviceFolder = QStringLiteral("/dev");
    Outcome m_outcome = Outcome::NotRun;
};
