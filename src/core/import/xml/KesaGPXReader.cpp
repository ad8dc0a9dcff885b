#include "src/core/import/xml/KesaGPXReader.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/dispatch/BlockWorkers.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/xml/KesaXMLChunks.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

using platform::Date;
using platform::Value;

namespace {

// The points of a segment are read a window of this many at a time, each window in blocks; the
// blocks of a segment of kGPXParallelPoints or more are read on up to kGPXMaximumHelpers helper
// threads too.
constexpr size_t kGPXPointWindow = 4096;
constexpr size_t kGPXPointBlock = 256;
constexpr size_t kGPXParallelPoints = 2048;
constexpr size_t kGPXMaximumHelpers = 3;
// Room for a chunk's point values is made for a point every this many bytes (a point with
// coordinates and a time takes more): grown a point at a time, the values would be copied over and
// over.
constexpr size_t kGPXLeastPointBytes = 96;
constexpr size_t kGPXMostPointsExpected = size_t(1) << 20;

// Element names of one reading mode.
struct GPXNames {
    std::string_view segment, point, name, description, time, elevation, extensions;
};

const GPXNames& namesFor(bool namespaced, bool route)
{
    static const GPXNames kNames[4] = {
        {"trkseg", "trkpt", "name", "desc", "time", "ele", "extensions"},
        {"rte", "rtept", "name", "desc", "time", "ele", "extensions"},
        {"gpx:trkseg", "gpx:trkpt", "gpx:name", "gpx:desc", "gpx:time", "gpx:ele", "gpx:extensions"},
        {"gpx:rte", "gpx:rtept", "gpx:name", "gpx:desc", "gpx:time", "gpx:ele", "gpx:extensions"},
    };
    return kNames[(namespaced ? 2 : 0) + (route ? 1 : 0)];
}

QString trimmedOfBlanksAndTabs(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

QString qstring(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

void KesaGPXReader::setChunks(KesaXMLChunks* chunks)
{
    m_chunks = chunks;
    // The track that takes the chunks' points makes room for them at once.
    m_activity.setExpectedPointCount(std::min(chunks->byteCount() / kGPXLeastPointBytes, kGPXMostPointsExpected));
}

QString KesaGPXReader::mapSporttracksWeatherCondition(const QString& condition)
{
    // Built once (thread-safe static initialisation), only read afterwards.
    static const QHash<QString, QString> kConditions = {
        {QStringLiteral("Clear"), QStringLiteral("clear")},
        {QStringLiteral("ScatterClouds"), QStringLiteral("scattered clouds")},
        {QStringLiteral("PartClouds"), QStringLiteral("partly cloudy")},
        {QStringLiteral("Overcast"), QStringLiteral("overcast")},
        {QStringLiteral("MostClouds"), QStringLiteral("mostly cloudy")},
        {QStringLiteral("Clouds"), QStringLiteral("overcast")},
        {QStringLiteral("ChanceRain"), QStringLiteral("overcast")},
        {QStringLiteral("LightDrizzle"), QStringLiteral("light drizzle")},
        {QStringLiteral("LightRain"), QStringLiteral("light rain")},
        {QStringLiteral("Rain"), QStringLiteral("rain")},
        {QStringLiteral("HeavyRain"), QStringLiteral("heavy rain")},
        {QStringLiteral("ChanceThunder"), QStringLiteral("thunderstorm")},
        {QStringLiteral("Thunder"), QStringLiteral("thunderstorm")},
        {QStringLiteral("Snow"), QStringLiteral("snow")},
        {QStringLiteral("Haze"), QStringLiteral("haze")},
        {QStringLiteral("Foggy"), QStringLiteral("fog")},
        {QStringLiteral("Hail"), QStringLiteral("hail")},
        {QStringLiteral("Frosty"), QStringLiteral("clear")},
    };
    return kConditions.value(condition);
}

void KesaGPXReader::decodeiPhoneGPXName(const QString& name, QString& notes, QString& type)
{
    notes = name;
    type = QString();
    const qsizetype separator = name.indexOf(QLatin1String("----"));
    if (separator < 0) return;
    notes = trimmedOfBlanksAndTabs(name.left(separator));
    const QString rest = trimmedOfBlanksAndTabs(name.mid(separator + 4));
    if (!rest.isEmpty()) type = rest;
}

void KesaGPXReader::importGPXSportTracksData(const BRXMLElement& root, FileData& file)
{
    const BRXMLElement activity = root.findNodeWithPath({"gpx", "extensions", "st:activity"});
    if (!activity) return;
    if (const BRXMLElement track = activity.firstSubNodeNamed("st:heartRateTrack")) {
        QHash<QString, QString> table;
        for (BRXMLElement entry = track.firstChild(); entry; entry = entry.nextSibling()) {
            if (!entry.isElementNodeWithName("st:heartRate")) continue;
            const QString time = entry.attributeWithName("time");
            const QString bpm = entry.attributeWithName("bpm");
            if (!time.isNull() && !bpm.isNull()) table.insert(time, bpm);
        }
        file.heartrates = std::move(table);
    }

    // Of the block's details the location, notes, intensity and weather are taken.
    ImportedActivityInfo info;
    const auto text = [&](const char* key) {
        const QString value = activity.attributeWithName(key);
        return value.isNull() ? std::nullopt : std::optional(value);
    };
    info.location = text("location");
    info.notes = text("notes");
    info.intensity = text("intensity");
    const QString weather = mapSporttracksWeatherCondition(activity.attributeWithName("weather"));
    if (!weather.isNull()) info.weatherCondition = weather;

    const std::optional<Date> start = dateWithGPSTimeStamp(text("startTime").value_or(QString()));
    file.info = std::move(info);
    if (!start) return;
    if (const BRXMLElement splits = activity.firstSubNodeNamed("st:splits")) {
        ImportedMarkers list;
        for (BRXMLElement split = splits.firstChild(); split; split = split.nextSibling()) {
            if (!split.isElementNodeWithName("st:split")) continue;
            if (const std::optional<std::string_view> time = split.utf8AttributeForName("time"))
                if (const std::optional<double> seconds = KesaImportDouble(*time)) list.push_back(*seconds);
        }
        file.splits = std::move(list);
    }
}

void KesaGPXReader::importAscentData(const BRXMLElement& root, std::optional<ImportedMarkers>& splits)
{
    for (BRXMLElement lap = root.findNodeWithPath({"gpx", "extensions", "gpxdata:lap"}); lap; lap = lap.nextSibling()) {
        if (!lap.isElementNodeWithName("gpxdata:lap")) continue;
        const std::optional<std::string_view> text = m_text.childText(lap, "startTime");
        const std::optional<Date> start = text ? dateWithGPSTimeStampUTF8(*text) : std::nullopt;
        if (!start) continue;
        if (!splits) splits = ImportedMarkers();
        splits->push_back(*start);
    }
}

void KesaGPXReader::importGPXTracks(const BRXMLElement& first, FileData& file, bool namespaced, bool route)
{
    const GPXNames& names = namesFor(namespaced, route);
    for (BRXMLElement track = first; track; track = route ? BRXMLElement() : track.nextSibling()) {
        bool firstSegment = true;
        for (BRXMLElement child = track.firstChild(); child; child = child.nextSibling()) {
            if (child.isElementNodeWithName(names.segment)) {
                if (!importGPXSegment(child, file, namespaced, names.point, !firstSegment)) return;
                firstSegment = false;
            } else if (child.isElementNodeWithName(names.name)) {
                QString notes, type;
                decodeiPhoneGPXName(child.stringValue(), notes, type);
                if (!notes.isEmpty()) file.info.notes = notes;
                if (!type.isNull()) file.info.activityType = type;
            } else if (child.isElementNodeWithName(names.description)) {
                file.info.notes = child.stringValue();
            }
        }
        // A sibling without points finishes nothing: no activity is under way.
        m_activity.splits = file.splits.value_or(ImportedMarkers());
        m_activity.info = file.info;
        m_sink.addImportedActivity(m_activity);
        m_activity.setExpectedPointCount(0); // the chunks' room only for the track that has them
        m_latestTimeStamp.reset();
    }
}

bool KesaGPXReader::importGPXSegment(const BRXMLElement& segment, const FileData& file, bool namespaced,
                                     std::string_view pointName, bool firstPointIsStop)
{
    std::vector<BRXMLElement> points;
    size_t join = SIZE_MAX; // the chunks' points come before points[join]
    for (BRXMLElement point = segment.firstChild(); point; point = point.nextSibling()) {
        if (m_chunks && point == m_chunks->joinElement()) join = points.size();
        if (point.isElementNodeWithName(pointName)) points.push_back(point);
    }
    size_t index = 0;
    if (join == SIZE_MAX) {
        addGPXPoints(points, file, namespaced, firstPointIsStop, index);
        return true;
    }
    const std::span<const BRXMLElement> all(points);
    addGPXPoints(all.first(join), file, namespaced, firstPointIsStop, index);
    if (!addGPXChunkPoints(file, namespaced, pointName, firstPointIsStop, index)) return false;
    addGPXPoints(all.subspan(join), file, namespaced, firstPointIsStop, index);
    return true;
}

void KesaGPXReader::addGPXPoints(std::span<const BRXMLElement> points, const FileData& file, bool namespaced,
                                 bool firstPointIsStop, size_t& index)
{
    // A point's values depend on its element alone, so the blocks of a window of points are read
    // apart; the points are added in their order, where each depends on the one before, a block as
    // soon as it is read (while the helpers read the blocks after it). The window's values are kept
    // in one reused buffer.
    const size_t count = points.size();
    std::vector<std::optional<TrackPointValues>> values(std::min(count, kGPXPointWindow));
    for (size_t first = 0; first < count; first += kGPXPointWindow) {
        const size_t windowCount = std::min(kGPXPointWindow, count - first);
        const size_t blocks = (windowCount + kGPXPointBlock - 1) / kGPXPointBlock;
        const auto blockEnd = [&](size_t block) { return std::min(windowCount, (block + 1) * kGPXPointBlock); };
        platform::runBlocksOnHelpersInOrder(
            blocks, count < kGPXParallelPoints ? 0 : kGPXMaximumHelpers,
            [&](size_t block) {
                KesaXMLValues::TextReader text;
                for (size_t i = block * kGPXPointBlock; i < blockEnd(block); ++i)
                    values[i] = readGPXTrackPoint(points[first + i], file, namespaced, text);
            },
            [&](size_t block) {
                for (size_t i = block * kGPXPointBlock; i < blockEnd(block); ++i)
                    if (values[i]) addGPXTrackPoint(*values[i], firstPointIsStop && index + first + i == 0);
            });
    }
    index += count;
}

bool KesaGPXReader::addGPXChunkPoints(const FileData& file, bool namespaced, std::string_view pointName,
                                      bool firstPointIsStop, size_t& index)
{
    // Each chunk's points are read by the thread that parsed it, and added in order here; the
    // chunk's tree is then given back (nothing keeps a handle into it).
    std::vector<std::vector<std::optional<TrackPointValues>>> values(m_chunks->chunkCount());
    return m_chunks->readChunks(
        [&](size_t chunk, BRXMLElement first, size_t bytes) {
            KesaXMLValues::TextReader text;
            std::vector<std::optional<TrackPointValues>> read;
            read.reserve(bytes / kGPXLeastPointBytes);
            for (BRXMLElement point = first; point; point = point.nextSibling())
                if (point.isElementNodeWithName(pointName)) read.push_back(readGPXTrackPoint(point, file, namespaced, text));
            values[chunk] = std::move(read);
        },
        [&](size_t chunk, BRXMLElement) {
            for (const std::optional<TrackPointValues>& point : values[chunk]) {
                if (point) addGPXTrackPoint(*point, firstPointIsStop && index == 0);
                ++index;
            }
            values[chunk] = {};
            m_chunks->releaseChunk(chunk);
        });
}

void KesaGPXReader::importGPXTrackPoint(const BRXMLElement& point, const FileData& file, bool namespaced,
                                        bool pointIsStop)
{
    if (const std::optional<TrackPointValues> values = readGPXTrackPoint(point, file, namespaced, m_text))
        addGPXTrackPoint(*values, pointIsStop);
}

void KesaGPXReader::addGPXTrackPoint(TrackPointValues values, bool pointIsStop)
{
    // Phone apps write points whose time goes back now and then: such a point takes the time of
    // the latest point before it, so that it adds no time and the track never lasts longer than
    // its time stamps span.
    std::optional<Date>& timeStamp = values.timeStamp;
    if (timeStamp && m_latestTimeStamp && *timeStamp < *m_latestTimeStamp) timeStamp = m_latestTimeStamp;
    if (timeStamp) m_latestTimeStamp = timeStamp;
    values.forcedStop = pointIsStop;
    m_activity.addPoint(values);
}

std::optional<TrackPointValues> KesaGPXReader::readGPXTrackPoint(const BRXMLElement& point, const FileData& file,
                                                                 bool namespaced, KesaXMLValues::TextReader& text)
{
    const std::optional<std::string_view> latitude = point.utf8AttributeForName("lat");
    const std::optional<std::string_view> longitude = point.utf8AttributeForName("lon");
    if (!latitude || !longitude) return std::nullopt;
    const std::optional<double> lat = KesaImportDouble(*latitude);
    const std::optional<double> lon = KesaImportDouble(*longitude);
    if (!lat || !lon) return std::nullopt;

    // One pass over the point's children; the first of each name counts.
    const GPXNames& names = namesFor(namespaced, false);
    const std::array<std::string_view, 3> pointNames = {names.elevation, names.time, names.extensions};
    const auto [elevation, time, extensions] = KesaXMLValues::firstChildrenNamed(point, pointNames);
    const std::optional<double> altitude = elevation ? text.doubleValue(elevation) : std::nullopt;
    const std::optional<std::string_view> timeText = time ? text.text(time) : std::nullopt;
    const std::optional<Date> timeStamp = timeText ? dateWithGPSTimeStampUTF8(*timeText) : std::nullopt;

    std::optional<double> distance, temperature;
    std::optional<int64_t> heartrate, cadence, power;
    if (file.heartrates) {
        // The file's heart-rate track is the only source; entries match the time text exactly.
        if (timeText) {
            const auto found = file.heartrates->constFind(qstring(*timeText));
            if (found != file.heartrates->constEnd())
                heartrate = KesaImportInteger(found.value());
        }
    } else if (extensions) {
        // Each channel from the first extension that has it: a point may carry both families
        // (a heart rate in one, a cadence in the other).
        static constexpr std::array<std::string_view, 5> kExtensionNames = {
            "gpxdata:hr", "gpxdata:cadence", "gpxdata:distance", "gpxtpx:TrackPointExtension", "gpxtpx:distance"};
        const auto [dataHeartrate, dataCadence, dataDistance, tpx, tpxDistance] =
            KesaXMLValues::firstChildrenNamed(extensions, kExtensionNames);
        heartrate = text.integerValue(dataHeartrate);
        cadence = text.integerValue(dataCadence);
        distance = text.doubleValue(dataDistance);
        if (tpx) {
            static constexpr std::array<std::string_view, 4> kTPXNames = {"gpxtpx:hr", "gpxtpx:cad", "gpxtpx:power",
                                                                         "gpxtpx:atemp"};
            const auto [tpxHeartrate, tpxCadence, tpxPower, tpxTemperature] = KesaXMLValues::firstChildrenNamed(tpx, kTPXNames);
            if (!heartrate) heartrate = text.integerValue(tpxHeartrate);
            if (!cadence) cadence = text.integerValue(tpxCadence);
            power = text.integerValue(tpxPower);
            temperature = text.doubleValue(tpxTemperature);
        }
        if (!distance) distance = text.doubleValue(tpxDistance);
    }
    return TrackPointValues{.timeStamp = timeStamp, .latitude = *lat, .longitude = *lon,
                            .altitude = altitude.value_or(0), .distance = distance, .temperature = temperature,
                            .heartrate = heartrate, .cadence = cadence, .power = power};
}
