#pragma once

#include "platform/foundation/values/Date.h"
#include "src/core/model/Activity.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

class KesaData;

// The namespace of the XML schema-instance attributes, which GPX and TCX files both declare.
inline constexpr const char* kXMLSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// The common part of the track export's writers, one per file format (KesaGPXTrackWriter,
// KesaTCXActivityWriter, KesaTCXCourseWriter, KesaCSVTrackWriter): the lines of one export,
// written through a buffer. The first failed write is kept and makes every later write a no-op.
// Activities are written in the order given; each one's track is loaded only while its points are
// written (trackPoints). Main thread (tracks load through the document).
class KesaTrackWriter {
public:
    KesaTrackWriter(QIODevice& device, KesaData& data) : m_device(device), m_data(data) {}
    virtual ~KesaTrackWriter() = default;
    KesaTrackWriter(const KesaTrackWriter&) = delete;
    KesaTrackWriter& operator=(const KesaTrackWriter&) = delete;

    // The whole file: the format's opening, every activity, its closing. False when a write failed
    // (failure() says why).
    bool write(const std::vector<ActivityPtr>& activities);
    const QString& failure() const { return m_failure; }

    // Numbers as "%.Nf" and "%ld" write them, in the C locale whatever the process's locale.
    static QByteArray fixed(double value, int precision);
    static QByteArray whole(int64_t value);
    // Text for element content and attribute values.
    static QByteArray escaped(const QString& text);
    static QByteArray timeText(platform::Date date);

protected:
    virtual void writeOpening(const std::vector<ActivityPtr>& activities) = 0;
    virtual void writeActivity(Activity& activity) = 0;
    virtual void writeClosing() = 0;

    void line(const QByteArray& text);
    void line(int blanks, const QByteArray& text) { line(QByteArray(blanks, ' ') + text); }
    KesaData& data() { return m_data; }
    // Loads the activity's track, calls write with it and lets the track go again.
    template <class F>
    void withTrack(Activity& activity, F&& write)
    {
        activity.makeTrackAvailableImmediately();
        write(activity.trackPoints());
        activity.relinquishTrack();
    }

private:
    void flush();

    QIODevice& m_device;
    KesaData& m_data;
    QByteArray m_buffer;
    QString m_failure;
};
