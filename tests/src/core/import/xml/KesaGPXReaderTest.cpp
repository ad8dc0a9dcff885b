#include "src/core/import/xml/KesaGPXReader.h"

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/xml/KesaXMLImport.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>

using platform::Date;

namespace {

// 2020-05-01T10:00:00Z
constexpr double kStart = 610020000.0;

QByteArray time(int seconds)
{
    return QByteArray("2020-05-01T10:") + QByteArray::number(seconds / 60).rightJustified(2, '0') + ':'
           + QByteArray::number(seconds % 60).rightJustified(2, '0') + 'Z';
}

QByteArray trackPoint(int seconds, const QByteArray& extensions = {}, const char* element = "trkpt")
{
    return QByteArray("<") + element + " lat=\"" + QByteArray::number(47 + seconds * 1e-4, 'f', 6) + "\" lon=\"8.5\"><ele>400</ele><time>"
           + time(seconds) + "</time>" + extensions + "</" + element + ">";
}

QByteArray gpx(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">" + body + "</gpx>";
}

std::vector<ActivityPtr> imported(const QByteArray& data, KesaDataImport& collector)
{
    EXPECT_TRUE(KesaXMLImport::importXMLData(collector, data));
    for (const ActivityPtr& activity : collector.activities()) activity->makeTrackAvailableImmediately();
    return collector.activities();
}

std::vector<ActivityPtr> imported(const QByteArray& data)
{
    KesaDataImport collector;
    return imported(data, collector);
}

} // namespace

// Each track is an activity; the first point of every segment after the first is a forced stop;
// a name "notes ---- type" gives notes and type, which stay for a following track without name.
TEST(KesaGPXReader, TracksSegmentsAndNames)
{
    const QByteArray data = gpx("<wpt lat=\"1\" lon=\"2\"/><trk><name>Morning loop ---- Running</name>"
                                "<trkseg>" + trackPoint(0) + trackPoint(10) + "</trkseg>"
                                "<trkseg>" + trackPoint(20) + trackPoint(30) + "</trkseg>"
                                "<trkseg/>"
                                "<trkseg>" + trackPoint(40) + trackPoint(50) + "</trkseg></trk>"
                                "<trk><trkseg>" + trackPoint(600) + trackPoint(610) + "</trkseg></trk>");
    KesaDataImport collector;
    const std::vector<ActivityPtr> result = imported(data, collector);
    ASSERT_EQ(result.size(), 2u);
    const TrackPointVector& first = result[0]->trackPoints();
    ASSERT_EQ(first.size(), 6u);
    const bool stops[] = {false, false, true, false, true, false};
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].isForcedStop(), stops[i]) << i;
    EXPECT_FALSE(result[1]->trackPoints()[0].isForcedStop());
    EXPECT_EQ(result[0]->date(), Date(kStart));
    const QString running = collector.activityTypes()->activityTypeForId(QStringLiteral("Running"))->uniqueId();
    for (const ActivityPtr& activity : result) {
        EXPECT_EQ(activity->plainNotes(), "Morning loop");
        EXPECT_EQ(activity->activityTypeId(), running);
    }
}

TEST(KesaGPXReader, NameDecoding)
{
    struct Case {
        QString name, notes, type;
    };
    const Case cases[] = {
        {" plain name ", " plain name ", QString()},
        {"Lake\t---- \tRunning ", "Lake", "Running"},
        {"---- Biking", "", "Biking"},
        {"Lake ----  ", "Lake", QString()},
        {"a ---- b ---- c", "a", "b ---- c"},
    };
    for (const Case& c : cases) {
        QString notes, type;
        KesaGPXReader::decodeiPhoneGPXName(c.name, notes, type);
        EXPECT_EQ(notes, c.notes) << c.name.toStdString();
        EXPECT_EQ(type, c.type) << c.name.toStdString();
    }
}

// The order of precedence of a point's extension values.
TEST(KesaGPXReader, ExtensionPrecedence)
{
    struct Expected {
        std::optional<int64_t> heartrate, cadence, power;
        std::optional<double> distance, temperature;
    };
    struct Case {
        const char* name;
        QByteArray extensions;
        Expected expected;
    };
    const QByteArray tpx = "<gpxtpx:TrackPointExtension><gpxtpx:hr>150</gpxtpx:hr><gpxtpx:cad>85</gpxtpx:cad>"
                           "<gpxtpx:power>230</gpxtpx:power><gpxtpx:atemp>21.5</gpxtpx:atemp></gpxtpx:TrackPointExtension>";
    const Case cases[] = {
        {"gpxdata", "<gpxdata:hr>140</gpxdata:hr><gpxdata:cadence>80</gpxdata:cadence><gpxdata:distance>12.5</gpxdata:distance>",
         {140, 80, {}, 12.5, {}}},
        {"gpxtpx", tpx + "<gpxtpx:distance>7</gpxtpx:distance>", {150, 85, 230, 7.0, 21.5}},
        // Both families on one point: each channel from the first that has it.
        {"gpxdata cadence beside gpxtpx", "<gpxdata:cadence>80</gpxdata:cadence>" + tpx, {150, 80, 230, {}, 21.5}},
        {"gpxdata heart rate beside gpxtpx", "<gpxdata:hr>140</gpxdata:hr>" + tpx, {140, 85, 230, {}, 21.5}},
        {"gpxdata distance beside gpxtpx", "<gpxdata:distance>12.5</gpxdata:distance>" + tpx + "<gpxtpx:distance>7</gpxtpx:distance>",
         {150, 85, 230, 12.5, 21.5}},
        {"not numbers", "<gpxdata:hr>n/a</gpxdata:hr><gpxdata:cadence>80</gpxdata:cadence>", {{}, 80, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ActivityPtr> result =
            imported(gpx("<trk><trkseg>" + trackPoint(0, "<extensions>" + c.extensions + "</extensions>") + "</trkseg></trk>"));
        ASSERT_EQ(result.size(), 1u);
        ASSERT_EQ(result[0]->trackPoints().size(), 1u);
        const TrackPoint& p = result[0]->trackPoints()[0];
        EXPECT_EQ(p.heartrate(), c.expected.heartrate);
        EXPECT_EQ(p.cadence(), c.expected.cadence);
        EXPECT_EQ(p.power(), c.expected.power);
        EXPECT_EQ(p.distance(), c.expected.distance);
        EXPECT_EQ(p.temperature(), c.expected.temperature);
        EXPECT_EQ(p.altitudeRaw(), 400);
    }
}

// A file's activity block: its heart-rate track is the only heart-rate source (matched by the
// exact time text) and hides the points' extensions; its details go into the activity; its splits
// count from its start time and, even when empty, keep the laps of gpxdata out.
TEST(KesaGPXReader, FileLevelActivityBlock)
{
    const QByteArray points = "<trk><trkseg>" + trackPoint(0, "<extensions><gpxdata:hr>99</gpxdata:hr><gpxdata:cadence>70</gpxdata:cadence></extensions>")
                              + trackPoint(10) + trackPoint(20) + "<trkpt lat=\"47.003\" lon=\"8.5\"><time>2020-05-01T10:00:30.000Z</time></trkpt>"
                              + "</trkseg></trk>";
    const QByteArray laps = "<gpxdata:lap><startTime>" + time(20) + "</startTime></gpxdata:lap>"
                            "<gpxdata:lap><startTime>not a time</startTime></gpxdata:lap>";
    const QByteArray block = "<st:activity startTime=\"" + time(0) + "\" location=\"Lake\" weather=\"LightRain\" notes=\"calm\">"
                             "<st:heartRateTrack><st:heartRate time=\"" + time(0) + "\" bpm=\"120\"/>"
                             "<st:heartRate time=\"" + time(20) + "\" bpm=\"131\"/><st:heartRate time=\"" + time(30) + "\" bpm=\"140\"/>"
                             "<st:heartRate time=\"x\"/></st:heartRateTrack>";
    {
        SCOPED_TRACE("heart-rate track and splits");
        const std::vector<ActivityPtr> result =
            imported(gpx(points + "<extensions>" + block + "<st:splits><st:split time=\"10\"/></st:splits></st:activity>" + laps + "</extensions>"));
        ASSERT_EQ(result.size(), 1u);
        const TrackPointVector& track = result[0]->trackPoints();
        ASSERT_EQ(track.size(), 4u);
        EXPECT_EQ(track[0].heartrate(), 120);
        EXPECT_EQ(track[0].cadence(), std::nullopt);
        EXPECT_EQ(track[1].heartrate(), std::nullopt);
        EXPECT_EQ(track[2].heartrate(), 131);
        EXPECT_EQ(track[3].heartrate(), std::nullopt); // written with a fraction: another text
        EXPECT_TRUE(track[1].isSplitPoint());
        EXPECT_FALSE(track[2].isSplitPoint());
        EXPECT_EQ(result[0]->location(), "Lake");
        EXPECT_EQ(result[0]->plainNotes(), "calm");
        EXPECT_EQ(result[0]->weatherData()->condition(), "light rain");
    }
    {
        SCOPED_TRACE("an empty split list keeps gpxdata laps out");
        const std::vector<ActivityPtr> result =
            imported(gpx(points + "<extensions>" + block + "<st:splits/></st:activity>" + laps + "</extensions>"));
        ASSERT_EQ(result.size(), 1u);
        for (const TrackPoint& p : result[0]->trackPoints()) EXPECT_FALSE(p.isSplitPoint());
    }
    {
        SCOPED_TRACE("gpxdata laps");
        const std::vector<ActivityPtr> result = imported(gpx(points + "<extensions>" + laps + "</extensions>"));
        ASSERT_EQ(result.size(), 1u);
        EXPECT_TRUE(result[0]->trackPoints()[2].isSplitPoint());
        EXPECT_EQ(result[0]->trackPoints()[0].heartrate(), 99);
        EXPECT_EQ(result[0]->trackPoints()[0].cadence(), 70);
    }
    EXPECT_EQ(KesaGPXReader::mapSporttracksWeatherCondition(QStringLiteral("Foggy")), "fog");
    EXPECT_TRUE(KesaGPXReader::mapSporttracksWeatherCondition(QStringLiteral("foggy")).isNull());
}

// All routes of a file are one activity, each later route starting with a forced stop; a file with
// the prefix on every element is read for tracks only and without the file-level extensions.
TEST(KesaGPXReader, RoutesAndPrefixedFiles)
{
    const std::vector<ActivityPtr> routes =
        imported(gpx("<name>Tour ---- Biking</name><rte>" + trackPoint(0, {}, "rtept") + trackPoint(10, {}, "rtept")
                     + "</rte><rte>" + trackPoint(20, {}, "rtept") + "</rte>"));
    ASSERT_EQ(routes.size(), 1u);
    ASSERT_EQ(routes[0]->trackPoints().size(), 3u);
    EXPECT_TRUE(routes[0]->trackPoints()[2].isForcedStop());
    EXPECT_EQ(routes[0]->plainNotes(), "Tour");

    QByteArray prefixed = "<gpx:gpx><gpx:trk><gpx:trkseg>" + trackPoint(0) + trackPoint(10) + "</gpx:trkseg></gpx:trk>"
                          "<gpx:extensions><st:activity startTime=\"" + time(0) + "\" location=\"Lake\"/></gpx:extensions></gpx:gpx>";
    prefixed.replace("<trkpt", "<gpx:trkpt").replace("</trkpt", "</gpx:trkpt").replace("<time>", "<gpx:time>")
        .replace("</time>", "</gpx:time>").replace("<ele>", "<gpx:ele>").replace("</ele>", "</gpx:ele>");
    const std::vector<ActivityPtr> result = imported(prefixed);
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result[0]->trackPoints().size(), 2u);
    EXPECT_EQ(result[0]->trackPoints()[1].timeStamp(), Date(kStart + 10));
    EXPECT_EQ(result[0]->trackPoints()[1].altitudeRaw(), 400);
    EXPECT_TRUE(result[0]->location().isEmpty());
}

// Points without both coordinates are left out; a point without time keeps its place without one.
TEST(KesaGPXReader, MissingCoordinatesAndTimes)
{
    const std::vector<ActivityPtr> result =
        imported(gpx("<trk><trkseg>" + trackPoint(0) + "<trkpt lat=\"47.1\"><time>" + time(5) + "</time></trkpt>"
                     "<trkpt lat=\"north\" lon=\"8\"><time>" + time(6) + "</time></trkpt>"
                     "<trkpt lat=\"47.2\" lon=\"8.6\"></trkpt>" + trackPoint(10) + "</trkseg></trk>"));
    ASSERT_EQ(result.size(), 1u);
    const TrackPointVector& track = result[0]->trackPoints();
    ASSERT_EQ(track.size(), 3u);
    EXPECT_FALSE(track[1].timeStamp());
    EXPECT_DOUBLE_EQ(track[1].latitude(), 47.2);
    EXPECT_EQ(track[2].timeStamp(), Date(kStart + 10));
}

// A point dated before the latest point of its track takes that point's time, so that it adds no
// time: the track never lasts longer than its time stamps span. Each track starts afresh.
TEST(KesaGPXReader, APointDatedBackTakesTheTimeOfTheLatestPoint)
{
    const std::vector<ActivityPtr> result =
        imported(gpx("<trk><trkseg>" + trackPoint(0) + trackPoint(10) + trackPoint(5) + trackPoint(8) + trackPoint(20)
                     + "</trkseg></trk><trk><trkseg>" + trackPoint(2) + trackPoint(3) + "</trkseg></trk>"));
    ASSERT_EQ(result.size(), 2u);
    std::vector<double> seconds;
    for (const TrackPoint& point : result[0]->trackPoints())
        seconds.push_back(point.timeStamp()->timeIntervalSinceReferenceDate - kStart);
    // The points dated back lie elsewhere, so they stay points of their own.
    EXPECT_EQ(seconds, (std::vector<double>{0, 10, 10, 10, 20}));
    EXPECT_EQ(result[1]->date(), Date(kStart + 2));
}

// Points of one time at different places stay apart (a route written with a single time keeps its
// shape); a second reading of one place at the same time is folded into the first.
TEST(KesaGPXReader, PointsOfOneTimeStayApartWhenTheyLieApart)
{
    const auto point = [](const char* lat, const QByteArray& extensions = {}) {
        return QByteArray("<rtept lat=\"") + lat + "\" lon=\"8.5\"><time>" + time(0) + "</time>" + extensions + "</rtept>";
    };
    const std::vector<ActivityPtr> result =
        imported(gpx("<rte>" + point("47.1") + point("47.2") + point("47.3")
                     + point("47.3", "<extensions><gpxdata:hr>130</gpxdata:hr></extensions>") + "</rte>"));
    ASSERT_EQ(result.size(), 1u);
    const TrackPointVector& track = result[0]->trackPoints();
    ASSERT_EQ(track.size(), 3u);
    EXPECT_DOUBLE_EQ(track[0].latitude(), 47.1);
    EXPECT_DOUBLE_EQ(track[2].latitude(), 47.3);
    EXPECT_EQ(track[2].heartrate(), 130);
}

// A long segment's points are read in blocks on several threads and still added in their order:
// the forced stop, the points left out, the time dated back across a block's edge and each
// point's own values come out as for a short one.
TEST(KesaGPXReader, ALongSegmentIsReadInItsOrder)
{
    constexpr int kPoints = 10000;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1588327200, Qt::UTC); // 2020-05-01T10:00:00Z
    QByteArray segment;
    std::vector<double> seconds;
    std::vector<int> heartrates;
    double latest = 0;
    for (int i = 0; i < kPoints; ++i) {
        const int written = 100 + (i == 4096 ? i - 5 : i); // the first point of a window dated back
        const QByteArray lon = i % 1000 == 999 ? QByteArray() : QByteArray(" lon=\"8.5\"");
        segment += "<trkpt lat=\"" + QByteArray::number(47 + i * 1e-5, 'f', 6) + "\"" + lon + "><time>"
                   + start.addSecs(written).toString(Qt::ISODate).toLatin1() + "</time><extensions>"
                   "<gpxtpx:TrackPointExtension><gpxtpx:hr>" + QByteArray::number(100 + i % 50)
                   + "</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions></trkpt>";
        if (lon.isEmpty()) continue;
        latest = std::max(latest, double(written));
        seconds.push_back(latest);
        heartrates.push_back(100 + i % 50);
    }
    const std::vector<ActivityPtr> result =
        imported(gpx("<trk><trkseg>" + trackPoint(0) + "</trkseg><trkseg>" + segment + "</trkseg></trk>"));
    ASSERT_EQ(result.size(), 1u);
    const TrackPointVector& track = result[0]->trackPoints();
    ASSERT_EQ(track.size(), seconds.size() + 1);
    EXPECT_TRUE(track[1].isForcedStop());
    for (size_t i = 0; i < seconds.size(); ++i) {
        const TrackPoint& point = track[i + 1];
        ASSERT_EQ(point.timeStamp(), Date(kStart + seconds[i])) << i;
        ASSERT_EQ(point.heartrate(), heartrates[i]) << i;
        ASSERT_EQ(point.isForcedStop(), i == 0) << i;
    }
}
