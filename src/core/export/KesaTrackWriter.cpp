/*
 * Drives an export from opening to closing and gathers its lines in a buffer that goes to the
 * device in large pieces. After a failed write the remaining text is still produced but dropped,
 * and the result is told at the end.
 */
#include "src/core/export/KesaTrackWriter.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/text/Format.h"

#include <string>

bool KesaTrackWriter::write(const std::vector<ActivityPtr>& activities)
{
    writeOpening(activities);
    for (const ActivityPtr& activity : activities) writeActivity(*activity);
    writeClosing();
    flush();
    return m_failure.isEmpty();
}

QByteArray KesaTrackWriter::fixed(double value, int precision)
{
    std::string text;
    platform::appendFixedC(text, value, precision);
    return QByteArray::fromStdString(text);
}

QByteArray KesaTrackWriter::whole(int64_t value)
{
    return QByteArray::number(qlonglong(value));
}

QByteArray KesaTrackWriter::escaped(const QString& text)
{
    // toHtmlEscaped leaves apostrophes alone. They are replaced afterwards, as the ampersand of
    // the entity would otherwise be escaped again.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;")).toUtf8();
}

QByteArray KesaTrackWriter::timeText(platform::Date date)
{
    return GPSTimeStamp(date).toUtf8();
}

void KesaTrackWriter::line(const QByteArray& text)
{
    m_buffer += text;
    m_buffer += '\n';
    if (m_buffer.size() >= 1 << 16) flush();
}

void KesaTrackWriter::flush()
{
    if (m_failure.isEmpty() && !m_buffer.isEmpty()) {
        // A short write counts as a failure, just like -1.
        if (m_device.write(m_buffer) != m_buffer.size())
            m_failure = m_device.errorString().isEmpty() ? QStringLiteral("The file could not be written")
                                                         : m_device.errorString();
    }
    // Cleared after a failure too, so the buffer stays small.
    m_buffer.clear();
}
