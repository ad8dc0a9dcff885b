#include "src/core/export/KesaTrackExport.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/Format.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/store/KesaData.h"

#include <QSaveFile>

#include <cmath>

using platform::Date;

namespace {

constexpr const char* kGPXNamespace = "http://www.topografix.com/GPX/1/1";
constexpr const char* kGPXSchema = "http://www.topografix.com/GPX/1/1/gpx.xsd";
constexpr const char* kGPXDataNamespace = "http://www.cluetrust.com/XML/GPXDATA/1/0";
constexpr const char* kGPXDataSchema = "http://www.cluetrust.com/Schemas/gpxdata10.xsd";
constexpr const char* kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kTCXNamespace = "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2";
constexpr const char* kTCXSchema = "http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd";
constexpr const char* kActivityExtensionNamespace = "http://www.garmin.com/xmlschemas/ActivityExtension/v2";

constexpr const char* kCSVColumns[] = {"timestamp", "time",        "lat",      "lon",        "alt",      "alt_c",
                                       "dist",      "speed",       "heartrate", "cadence",   "power",    "temperature",
                                       "vertosci",  "stancetime",  "lrbalance", "gearinfo",  "split",    "stop"};

// Numbers as "%.Nf" and "%ld" write them in the C locale, whatever the process's locale.
QByteArray fixed(double value, int precision)
{
    std::string text;
    platform::appendFixedC(text, value, precision);
    return QByteArray::fromStdString(text);
}

QByteArray whole(int64_t value)
{
    return QByteArray::number(qlonglong(value));
}

// Text for element content and attribute values.
QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;")).toUtf8();
}

QByteArray timeText(Date date)
{
    return GPSTimeStamp(date).toUtf8();
}

QByteArray indent(int blanks)
{
    return QByteArray(blanks, ' ');
}

// The lines of one export, written through a buffer. The first failed write is kept and makes
// every later write a no-op.
class ExportWriter {
public:
    ExportWriter(QIODevice& device, KesaData& data) : m_device(device), m_data(data) {}

    bool run(const std::vector<ActivityPtr>& activities, KesaExportFormat format);
    const QString& failure() const { return m_failure; }

private:
    void line(const QByteArray& text)
    {
        m_buffer += text;
        m_buffer += '\n';
        if (m_buffer.size() >= 1 << 16) flush();
    }
    void line(int blanks, const QByteArray& text) { line(indent(blanks) + text); }
    void flush();

    void writeGPXHeader();
    void writeTCXHeader();
    void writeCourseFolders(const std::vector<ActivityPtr>& activities);
    void writeActivity(Activity& activity, KesaExportFormat format);
    void writeTrackPoints(Activity& activity, KesaExportFormat format);
    void writeCourseLap(const Activity& activity);
    void writeLapStart(const TrackPoint& point, const LapMetrics* lap);
    void writeGPXPoint(const TrackPoint& point);
    void writeTCXPoint(const TrackPoint& point, const TrackPoint* last, double runningDistance);
    void writeTCXCoursePoint(const TrackPoint& point);
    void writeCSVPoint(const TrackPoint& point, const TrackPoint* last);
    void writePosition(int blanks, const TrackPoint& point);

    QIODevice& m_device;
    KesaData& m_data;
    QByteArray m_buffer;
    QString m_failure;
    std::vector<Date> m_splitTimes; // GPX: the split points met so far, written after the tracks
};

void ExportWriter::flush()
{
    if (m_failure.isEmpty() && !m_buffer.isEmpty()) {
        if (m_device.write(m_buffer) != m_buffer.size())
            m_failure = m_device.errorString().isEmpty() ? QStringLiteral("The file could not be written")
                                                         : m_device.errorString();
    }
    m_buffer.clear();
}

bool ExportWriter::run(const std::vector<ActivityPtr>& activities, KesaExportFormat format)
{
    switch (format) {
    case KesaExportFormatGPX: {
        writeGPXHeader();
        for (const ActivityPtr& activity : activities) writeActivity(*activity, format);
        // The laps of all activities, numbered on across them.
        line(4, "<extensions>");
        for (size_t index = 0; index < m_splitTimes.size(); ++index) {
            line(8, "<gpxdata:lap xmlns=\"" + QByteArray(kGPXDataNamespace) + "\">");
            line(12, "<index>" + whole(int64_t(index)) + "</index>");
            line(12, "<startTime>" + timeText(m_splitTimes[index]) + "</startTime>");
            line(8, "</gpxdata:lap>");
        }
        line(4, "</extensions>");
        line("</gpx>");
        break;
    }
    case KesaExportFormatTCXActivities:
        writeTCXHeader();
        line(2, "<Folders/>");
        line(2, "<Activities>");
        for (const ActivityPtr& activity : activities) writeActivity(*activity, format);
        line(2, "</Activities>");
        line("</TrainingCenterDatabase>");
        break;
    case KesaExportFormatTCXCourses:
        writeTCXHeader();
        writeCourseFolders(activities);
        line(2, "<Courses>");
        for (const ActivityPtr& activity : activities) writeActivity(*activity, format);
        line(2, "</Courses>");
        line("</TrainingCenterDatabase>");
        break;
    case KesaExportFormatCSV: {
        QByteArray header;
        for (const char* column : kCSVColumns) header += (header.isEmpty() ? "" : ";") + QByteArray(column);
        line(header);
        for (const ActivityPtr& activity : activities) writeActivity(*activity, format);
        break;
    }
    default:
        m_failure = QStringLiteral("Unknown export format %1").arg(int(format));
        return false;
    }
    flush();
    return m_failure.isEmpty();
}

void ExportWriter::writeGPXHeader()
{
    line(R"(<?xml version="1.0" encoding="UTF-8" ?>)");
    line("<gpx xmlns=\"" + QByteArray(kGPXNamespace) + "\" ");
    line(4, "version=\"1.1\" ");
    line(4, "creator=\"" + escaped(QStringLiteral("%1 - %2").arg(kKesaProductName, kKesaProductWebAddress)) + "\" ");
    line(4, "xmlns:xsi=\"" + QByteArray(kSchemaInstanceNamespace) + "\" ");
    line(4, "xmlns:gpxdata=\"" + QByteArray(kGPXDataNamespace) + "\" ");
    line(4, "xsi:schemaLocation=\"" + QByteArray(kGPXNamespace) + ' ' + kGPXSchema + ' ' + kGPXDataNamespace + ' '
                + kGPXDataSchema + "\">");
}

void ExportWriter::writeTCXHeader()
{
    line(R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)");
    line("<TrainingCenterDatabase xmlns=\"" + QByteArray(kTCXNamespace) + "\" xmlns:xsi=\"" + kSchemaInstanceNamespace
         + "\" xsi:schemaLocation=\"" + kTCXNamespace + ' ' + kTCXSchema + "\">");
}

void ExportWriter::writeCourseFolders(const std::vector<ActivityPtr>& activities)
{
    for (const ActivityPtr& activity : activities) {
        const QString name = TCXCourseName(*activity);
        if (name.isEmpty()) continue;
        line(2, "<Folders>");
        line(4, "<Courses>");
        line(6, "<CourseFolder Name=\"" + escaped(QString::fromLatin1(kKesaProductName)) + "\">");
        line(8, "<CourseNameRef>");
        line(10, "<Id>" + escaped(name) + "</Id>");
        line(8, "</CourseNameRef>");
        line(6, "</CourseFolder>");
        line(4, "</Courses>");
        line(2, "</Folders>");
        return;
    }
}

void ExportWriter::writeActivity(Activity& activity, KesaExportFormat format)
{
    switch (format) {
    case KesaExportFormatGPX: {
        line(4, "<trk>");
        if (!activity.location().isEmpty())
            line(8, "<name>" + escaped(encodedLocationAndActivityType(m_data, activity)) + "</name>");
        const QString notes = activity.plainNotes();
        if (!notes.isEmpty()) line(8, "<desc>" + escaped(notes) + "</desc>");
        line(8, "<trkseg>");
        writeTrackPoints(activity, format);
        line(8, "</trkseg>");
        line(4, "</trk>");
        break;
    }
    case KesaExportFormatTCXActivities: {
        const QString type = activity.activityTypeId();
        const bool known = type == QLatin1String("Running") || type == QLatin1String("Biking");
        line(4, "<Activity Sport=\"" + (known ? escaped(type) : QByteArray("Other")) + "\">");
        writeTrackPoints(activity, format);
        line(4, "</Activity>");
        break;
    }
    case KesaExportFormatTCXCourses:
        line(4, "<Course>");
        writeCourseLap(activity);
        line(8, "<Track>");
        writeTrackPoints(activity, format);
        line(8, "</Track>");
        line(4, "</Course>");
        break;
    case KesaExportFormatCSV:
        writeTrackPoints(activity, format);
        break;
    }
}

void ExportWriter::writeCourseLap(const Activity& activity)
{
    line(6, "<Name>" + escaped(TCXCourseName(activity)) + "</Name>");
    line(6, "<Lap>");
    line(8, "<TotalTimeSeconds>" + fixed(activity.duration().value_or(0), 2) + "</TotalTimeSeconds>");
    line(8, "<DistanceMeters>" + fixed(activity.distance().value_or(0), 6) + "</DistanceMeters>");
    const TrackPoint* first = activity.firstTrackPointWithValidCoordinate();
    const TrackPoint* last = activity.lastTrackPointWithValidCoordinate();
    if (first && last) {
        line(8, "<BeginPosition>");
        writePosition(10, *first);
        line(8, "</BeginPosition>");
        line(8, "<EndPosition>");
        writePosition(10, *last);
        line(8, "</EndPosition>");
    }
    line(8, "<TriggerMethod>Manual</TriggerMethod>");
    line(6, "</Lap>");
}

void ExportWriter::writePosition(int blanks, const TrackPoint& point)
{
    line(blanks, "<LatitudeDegrees>" + fixed(point.latitude(), 6) + "</LatitudeDegrees>");
    line(blanks, "<LongitudeDegrees>" + fixed(point.longitude(), 6) + "</LongitudeDegrees>");
}

void ExportWriter::writeTrackPoints(Activity& activity, KesaExportFormat format)
{
    activity.makeTrackAvailableImmediately();
    const TrackPointVector& track = activity.trackPoints();
    // Without recorded distances the TCX distances are measured along the coordinates.
    const bool measuring = !activity.hasDistanceAndTimingInformation();
    double runningDistance = measuring ? 0 : -1;

    // The activity's laps as the model keeps them, else computed from its split points.
    std::vector<LapMetricsPtr> laps;
    if (format == KesaExportFormatTCXActivities && !track.empty()) {
        if (activity.laps()) laps = *activity.laps();
        else laps = activity.lapsWithAthlete(m_data.athlete(), &KesaDataCalculations::shared());
    }
    const auto lapHolding = [&](int64_t index) -> const LapMetrics* {
        for (const LapMetricsPtr& lap : laps)
            if (lap->trackStartIndex() <= index && index < lap->trackEndIndex()) return lap.get();
        return laps.empty() || index != laps.back()->trackEndIndex() ? nullptr : laps.back().get();
    };

    const TrackPoint* last = nullptr;          // the previous point of the track
    const TrackPoint* lastPositioned = nullptr; // the previous point with a valid coordinate
    const TrackPoint* lastWritten = nullptr;   // the previous point written (TCX: with a time)
    bool lapOpen = false;
    bool pendingSplit = false;
    for (size_t i = 0; i < track.size(); ++i) {
        const TrackPoint& point = track[i];
        // Measured between positions: a point without one neither adds nor breaks the distance.
        if (measuring && point.hasValidCoordinate()) {
            if (lastPositioned) runningDistance += point.distanceTo(*lastPositioned, true);
            lastPositioned = &point;
        }
        switch (format) {
        case KesaExportFormatGPX:
            writeGPXPoint(point);
            if (point.isSplitPoint() && point.timeStamp()) m_splitTimes.push_back(*point.timeStamp());
            break;
        case KesaExportFormatTCXActivities: {
            // Every TCX track point needs a time: a point without one is left out, and its lap
            // start moves to the next point written.
            if (!point.timeStamp()) {
                pendingSplit = pendingSplit || point.isSplitPoint();
                break;
            }
            if (!lapOpen) {
                line(6, "<Id>" + timeText(*point.timeStamp()) + "</Id>");
                writeLapStart(point, lapHolding(int64_t(i)));
                lapOpen = true;
            } else if (point.isSplitPoint() || pendingSplit) {
                line(8, "</Track>");
                line(6, "</Lap>");
                writeLapStart(point, lapHolding(int64_t(i)));
            }
            pendingSplit = false;
            writeTCXPoint(point, lastWritten, runningDistance);
            lastWritten = &point;
            break;
        }
        case KesaExportFormatTCXCourses:
            writeTCXCoursePoint(point);
            break;
        case KesaExportFormatCSV:
            writeCSVPoint(point, last);
            break;
        }
        last = &point;
    }
    if (lapOpen) {
        line(8, "</Track>");
        line(6, "</Lap>");
    }
    activity.relinquishTrack();
}

void ExportWriter::writeLapStart(const TrackPoint& point, const LapMetrics* lap)
{
    line(6, "<Lap StartTime=\"" + timeText(*point.timeStamp()) + "\">");
    if (lap) {
        line(8, "<TotalTimeSeconds>" + fixed(lap->duration().value_or(0), 2) + "</TotalTimeSeconds>");
        line(8, "<DistanceMeters>" + fixed(lap->distance().value_or(0), 6) + "</DistanceMeters>");
        line(8, "<MaximumSpeed>" + fixed(lap->maxSpeed().value_or(0), 6) + "</MaximumSpeed>");
        line(8, "<Calories>" + whole(lap->calories().value_or(0)) + "</Calories>");
    }
    line(8, "<Intensity>Active</Intensity>");
    line(8, "<TriggerMethod>Manual</TriggerMethod>");
    line(8, "<Track>");
}

void ExportWriter::writeGPXPoint(const TrackPoint& point)
{
    if (!point.hasValidCoordinate()) return;
    line(12, "<trkpt lat=\"" + fixed(point.latitude(), 8) + "\" lon=\"" + fixed(point.longitude(), 8) + "\">");
    if (point.altitudeRaw() != 0) line(16, "<ele>" + fixed(point.altitudeRaw(), 1) + "</ele>");
    if (const std::optional<Date> time = point.timeStamp()) line(16, "<time>" + timeText(*time) + "</time>");
    line(16, "<extensions>");
    line(20, "<gpxdata:hr>" + whole(point.heartrateValue()) + "</gpxdata:hr>");
    line(20, "<gpxdata:cadence>" + whole(point.cadenceValue()) + "</gpxdata:cadence>");
    line(16, "</extensions>");
    line(12, "</trkpt>");
}

void ExportWriter::writeTCXPoint(const TrackPoint& point, const TrackPoint* last, double runningDistance)
{
    // Two time-only points before a point are what the TCX import reads as a forced stop.
    if (point.isForcedStop()) {
        for (const TrackPoint* marker : {last, &point}) {
            if (!marker) continue;
            line(10, "<Trackpoint>");
            line(12, "<Time>" + timeText(*marker->timeStamp()) + "</Time>");
            line(10, "</Trackpoint>");
        }
    }
    line(10, "<Trackpoint>");
    line(12, "<Time>" + timeText(*point.timeStamp()) + "</Time>");
    if (point.hasValidCoordinate()) {
        line(12, "<Position>");
        writePosition(14, point);
        line(12, "</Position>");
    }
    if (point.altitudeRaw() != 0) line(12, "<AltitudeMeters>" + fixed(point.altitudeRaw(), 3) + "</AltitudeMeters>");
    if (point.isDistanceValid())
        line(12, "<DistanceMeters>" + fixed(point.distanceValue(), 6) + "</DistanceMeters>");
    else if (runningDistance >= 0)
        line(12, "<DistanceMeters>" + fixed(runningDistance, 6) + "</DistanceMeters>");
    if (point.isHeartrateValid()) {
        line(12, R"(<HeartRateBpm xsi:type="HeartRateInBeatsPerMinute_t">)");
        line(14, "<Value>" + whole(point.heartrateValue()) + "</Value>");
        line(12, "</HeartRateBpm>");
    }
    if (point.isCadenceValid()) line(12, "<Cadence>" + whole(point.cadenceValue()) + "</Cadence>");
    if (point.isSpeedValid() || point.isPowerValid()) {
        line(12, "<Extensions>");
        line(14, "<TPX xmlns=\"" + QByteArray(kActivityExtensionNamespace) + "\" CadenceSensor=\"Footpod\">");
        if (point.isSpeedValid()) line(16, "<Speed>" + fixed(point.speedValue(), 6) + "</Speed>");
        if (point.isPowerValid()) line(16, "<Watts>" + whole(point.powerValue()) + "</Watts>");
        line(14, "</TPX>");
        line(12, "</Extensions>");
    }
    line(10, "</Trackpoint>");
}

void ExportWriter::writeTCXCoursePoint(const TrackPoint& point)
{
    if (!point.hasValidCoordinate() || !point.timeStamp()) return;
    line(10, "<Trackpoint>");
    line(12, "<Time>" + timeText(*point.timeStamp()) + "</Time>");
    line(12, "<Position>");
    writePosition(14, point);
    line(12, "</Position>");
    if (point.altitudeRaw() != 0) line(12, "<AltitudeMeters>" + fixed(point.altitudeRaw(), 3) + "</AltitudeMeters>");
    line(10, "</Trackpoint>");
}

void ExportWriter::writeCSVPoint(const TrackPoint& point, const TrackPoint* last)
{
    const std::optional<Date> time = point.timeStamp();
    const std::optional<Date> lastTime = last ? last->timeStamp() : std::nullopt;
    const bool coordinate = point.hasValidCoordinate();
    const bool altitude = point.altitudeRaw() != 0;
    const QByteArray fields[] = {
        time ? timeText(*time) : QByteArray(),
        time && lastTime ? fixed(time->timeIntervalSinceDate(*lastTime), 1) : QByteArray(),
        coordinate ? fixed(point.latitude(), 6) : QByteArray(),
        coordinate ? fixed(point.longitude(), 6) : QByteArray(),
        altitude ? fixed(point.altitudeRaw(), 2) : QByteArray(),
        altitude ? fixed(point.altitude(), 2) : QByteArray(),
        point.isDistanceValid() ? fixed(point.distanceValue(), 1) : QByteArray(),
        point.isSpeedValid() ? fixed(point.speedValue(), 1) : QByteArray(),
        point.isHeartrateValid() ? whole(point.heartrateValue()) : QByteArray(),
        point.isCadenceValid() ? whole(point.cadenceValue()) : QByteArray(),
        point.isPowerValid() ? whole(point.powerValue()) : QByteArray(),
        point.isTemperatureValid() ? fixed(point.temperatureValue(), 1) : QByteArray(),
        point.isVerticalOscillationValid() ? fixed(*point.verticalOscillation() * 1000, 0) : QByteArray(),
        point.isStanceTimeValid() ? fixed(*point.stanceTime() * 1000, 0) : QByteArray(),
        point.isLeftRightBalanceValid() ? whole(int64_t(*point.leftRightBalance() - 50)) : QByteArray(),
        point.isGearInfoValid() ? whole(point.gearInfoFrontNumber()) + '-' + whole(point.gearInfoFrontToothCount()) + '-'
                                      + whole(point.gearInfoRearNumber()) + '-' + whole(point.gearInfoRearToothCount())
                                : QByteArray(),
        point.isSplitPoint() ? QByteArray("1") : QByteArray(),
        point.isForcedStop() ? QByteArray("1") : QByteArray(),
    };
    QByteArray text;
    for (const QByteArray& field : fields) {
        if (&field != &fields[0]) text += ';';
        text += field;
    }
    line(text);
}

} // namespace

QString encodedLocationAndActivityType(const KesaData& data, const Activity& activity)
{
    QString typeName;
    if (!activity.activityTypeId().isEmpty())
        if (const auto type = data.activityTypeForId(activity.activityTypeId())) typeName = type->localizedName();
    const QString location = activity.location();
    if (typeName.isEmpty()) return location.isEmpty() ? QString() : location;
    if (location.isEmpty()) return QStringLiteral("---- %1").arg(typeName);
    return QStringLiteral("%1 ---- %2").arg(location, typeName);
}

QString TCXCourseName(const Activity& activity)
{
    const QString name = activity.locationAndRoute();
    if (!name.isEmpty()) return name;
    return activity.date() ? GPSTimeStamp(*activity.date()) : QString();
}

bool exportActivitiesToStream(KesaData& data, const std::vector<ActivityPtr>& activities, QIODevice& stream,
                              KesaExportFormat format, platform::Error* error)
{
    ExportWriter writer(stream, data);
    if (writer.run(activities, format)) return true;
    return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError, writer.failure());
}

bool exportActivities(KesaData& data, const std::vector<ActivityPtr>& activities, const QString& path,
                      KesaExportFormat format, platform::Error* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                                  QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (!exportActivitiesToStream(data, activities, file, format, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                                  QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}
