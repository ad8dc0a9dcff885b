/*
 * Writes activities as a GPX 1.1 document with one track and one segment for each activity. The
 * opening leaves the root element open, the activities add their tracks, and the closing ends the
 * root, so the three must run in that order. While tracks are written, the times of split points
 * gather in m_splitTimes; the closing turns them into lap entries after the last track.
 */
#include "src/core/export/KesaGPXTrackWriter.h"

#include "src/core/export/KesaExportNames.h"

namespace {

constexpr const char* kGPXNamespace = "http://www.topografix.com/GPX/1/1";
constexpr const char* kGPXSchema = "http://www.topografix.com/GPX/1/1/gpx.xsd";
constexpr const char* kGPXDataNamespace = "http://www.cluetrust.com/XML/GPXDATA/1/0";
constexpr const char* kGPXDataSchema = "http://www.cluetrust.com/Schemas/gpxdata10.xsd";

} // namespace

void KesaGPXTrackWriter::writeOpening(const std::vector<ActivityPtr>&)
{
    line(R"(<?xml version="1.0" encoding="UTF-8" ?>)");
    line("<gpx xmlns=\"" + QByteArray(kGPXNamespace) + "\" ");
    line(4, "version=\"1.1\" ");
    line(4, "creator=\"" + escaped(QString::fromLatin1(kKesaProductName)) + "\" ");
    line(4, "xmlns:xsi=\"" + QByteArray(kXMLSchemaInstanceNamespace) + "\" ");
    line(4, "xmlns:gpxdata=\"" + QByteArray(kGPXDataNamespace) + "\" ");
    // schemaLocation is a list of pairs, each a namespace followed by its schema address, so the
    // four constants must stay in this order. The ">" at the end completes the start tag begun
    // above.
    line(4, "xsi:schemaLocation=\"" + QByteArray(kGPXNamespace) + ' ' + kGPXSchema + ' ' + kGPXDataNamespace + ' '
                + kGPXDataSchema + "\">");
}

void KesaGPXTrackWriter::writeActivity(Activity& activity)
{
    line(4, "<trk>");
    if (!activity.location().isEmpty())
        line(8, "<name>" + escaped(encodedLocationAndActivityType(data(), activity)) + "</name>");
    // The GPX schema fixes the order of child elements: name, then desc, then the segment.
    const QString notes = activity.plainNotes();
    if (!notes.isEmpty()) line(8, "<desc>" + escaped(notes) + "</desc>");
    line(8, "<trkseg>");
    withTrack(activity, [this](const TrackPointVector& track) {
        for (const TrackPoint& point : track) {
            writePoint(point);
            // Splits are collected here rather than in writePoint, so a split point without a
            // valid coordinate still yields a lap although it gets no track point. One without a
            // time stamp is left out, since a lap needs its start time.
            if (point.isSplitPoint() && point.timeStamp()) m_splitTimes.push_back(*point.timeStamp());
        }
    });
    line(8, "</trkseg>");
    line(4, "</trk>");
}

void KesaGPXTrackWriter::writeClosing()
{
    line(4, "<extensions>");
    // The index counts from 0 across the whole file: two splits in the first activity and one in
    // the second give laps 0, 1 and 2.
    for (size_t index = 0; index < m_splitTimes.size(); ++index) {
        line(8, "<gpxdata:lap xmlns=\"" + QByteArray(kGPXDataNamespace) + "\">");
        line(12, "<index>" + whole(int64_t(index)) + "</index>");
        line(12, "<startTime>" + timeText(m_splitTimes[index]) + "</startTime>");
        line(8, "</gpxdata:lap>");
    }
    line(4, "</extensions>");
    line("</gpx>");
}

void KesaGPXTrackWriter::writePoint(const TrackPoint& point)
{
    // GPX requires lat and lon on each trkpt, so a point without a position is dropped whole,
    // sensor values included.
    if (!point.hasValidCoordinate()) return;
    line(12, "<trkpt lat=\"" + fixed(point.latitude(), 8) + "\" lon=\"" + fixed(point.longitude(), 8) + "\">");
    // As in the CSV export, a raw altitude of 0 means none was recorded. The schema wants ele
    // before time, and extensions last.
    if (point.altitudeRaw() != 0) line(16, "<ele>" + fixed(point.altitudeRaw(), 1) + "</ele>");
    if (const std::optional<platform::Date> time = point.timeStamp()) line(16, "<time>" + timeText(*time) + "</time>");
    line(16, "<extensions>");
    line(20, "<gpxdata:hr>" + whole(point.heartrateValue()) + "</gpxdata:hr>");
    line(20, "<gpxdata:cadence>" + whole(point.cadenceValue()) + "</gpxdata:cadence>");
    line(16, "</extensions>");
    line(12, "</trkpt>");
}
