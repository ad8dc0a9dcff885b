/*
 * Checks that an activity survives being written and read: as a summary with a separate track
 * file, as a network form with the track inline, as a legacy form, and from older archives kept as
 * fixtures. Helpers build a small track and a richly filled activity, and a shared comparison
 * checks what comes back from a summary. Other tests cover import hashes, duplicate detection,
 * key-value access with observers, and values derived from speed, laps or option flags. Where
 * tracks are loaded on demand, a fake document hands out the compressed points by unique id.
 */
#include "src/core/model/Activity.h"
#include "BRFramework/BRSHA256HashValue.h"
#include "support/FakeDocument.h"
#include "src/core/model/KesaCoderSyncFlags.h"

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/units/Units.h"
#include "support/GoldenArchive.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::FakeDocument;

using platform::Date;
using platform::Value;

namespace {

// Reads one root object of the legacy archive by its key and accepts only the class "Activity". A
// key that holds an object of another class gives null and sets the error, which the "wrongClass"
// case relies on.
ActivityPtr fromFixture(const char* rootKey, platform::Error* error = nullptr)
{
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses(
        {"Activity"}, testsupport::readFixture(QStringLiteral("model/legacy-activity.archive")), QString::fromLatin1(rootKey), error);
    return value ? value->toObject<Activity>() : nullptr;
}

// The offset from 500000000 drives the other values: a point two seconds after it gets 2.0 and,
// three times that, 6.0, which agrees with the constant 3.0 that follows.
TrackPoint point(double t, double lat, double lon, double alt, std::optional<int64_t> hr)
{
    return TrackPoint::initWithGPSTime(Date(t), t - 500000000.0, lat, lon, alt, (t - 500000000.0) * 3.0, 3.0, 18.5,
                                       hr, 90, std::nullopt);
}

// One point a second, with position, altitude and heart rate rising at each step (130, 131, 132
// and so on). The extra marks go to indexes 1 and 2, so count must be at least 3.
TrackPointVector sampleTrack(int count = 4)
{
    TrackPointVector track;
    for (int i = 0; i < count; ++i) track.push_back(point(500000000.0 + i, 47.0 + i * 1e-4, 8.0 + i * 1e-4, 400 + i, 130 + i));
    track[1].setIsSplitPoint(true);
    track[2].setLeftRightBalance(51.0);
    track[2].setGearInfoFrontNumber(1, 50, 3, 17);
    return track;
}

// Sets the values that expectSameSummary looks for, so the two must change together. Route,
// duration and division stay unset here, and the comparison expects them to be absent after
// reading too.
ActivityPtr richActivity()
{
    auto a = Activity::activityWithTrack(sampleTrack());
    a->setDate(Date(500000000.0));
    a->setTimeZoneName(QStringLiteral("Europe/Zurich"));
    a->setLocation(QStringLiteral("Uetliberg"));
    a->setActivityTypeId(QStringLiteral("Running"));
    a->setTags(QStringList{QStringLiteral("hills")});
    a->setEquipmentIds(QStringList{QStringLiteral("shoe-1")});
    a->setNotes(Value(platform::ObjectPtr(std::make_shared<platform::AttributedString>(QStringLiteral("Felt good")))));
    a->weatherData()->setTemperature(17.5);
    a->weatherData()->setCondition(QStringLiteral("clear"));
    // The first number after the activity is the lap's start index: the second lap starts at point
    // 2, which the comparison reads back as trackStartIndex.
    a->setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(a.get(), 0, 1, 1),
                                          LapMetrics::lapMetricsWithActivity(a.get(), 2, 3, 2)});
    (*a->laps())[1]->setDistance(123.5);
    auto marker = TrackPointMarker::markerWithIndex(2);
    marker->setTitle(QStringLiteral("Top"));
    a->setMarkers({marker});
    a->setBestSegments(std::vector<KesaActivitySegmentPtr>{
        KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeDuration, 60, 3.2, 0, 3)});
    QByteArray rr;
    // Each number becomes two bytes, low byte first: 812 is 0x032C and is written as 2C 03. The
    // whole sequence is then gzip-compressed.
    for (uint16_t ms : {812, 798, 805}) rr.append(char(ms & 0xff)).append(char(ms >> 8));
    a->setCompressedRRData(*platform::gzipDeflate(rr));
    // One dictionary with a date, a real number, an integer and a boolean, so several value types
    // pass through the archive nested inside an array.
    a->setOriginalLapData(platform::ValueArray{Value(platform::ValueDictionary{
        {QStringLiteral("timestamp"), Value(Date(500000000.0))}, {QStringLiteral("totalTime"), Value(60.5)},
        {QStringLiteral("avgHeartrate"), Value(int64_t(140))}, {QStringLiteral("isActiveExercise"), Value(true)}})});
    a->setDistance(12.0);
    a->setDescent(-3.0);
    a->setAverageHeartrate(131);
    a->setTrimp(42.5);
    a->setRating(4);
    a->setRegionInfoCity(QStringLiteral("Zurich"));
    a->setHeartrateVariability(55.0);
    a->setStravaSegmentIds(platform::ValueArray{Value(int64_t(77))});
    a->setUsesStopDetection(false);
    a->setImportHash(QStringLiteral("abc"));
    return a;
}

// Everything the summary archive carries.
void expectSameSummary(const Activity& a, const Activity& b)
{
    EXPECT_EQ(a.uniqueId(), b.uniqueId());
    EXPECT_EQ(a.numberOfTrackPoints(), b.numberOfTrackPoints());
    EXPECT_EQ(a.date()->timeIntervalSinceReferenceDate, b.date()->timeIntervalSinceReferenceDate);
    EXPECT_EQ(a.timeZoneName(), b.timeZoneName());
    EXPECT_EQ(a.location(), b.location());
    // A string that was not set has to come back null, which Qt tells apart from an empty one.
    EXPECT_TRUE(b.route().isNull());
    EXPECT_EQ(a.activityTypeId(), b.activityTypeId());
    EXPECT_EQ(a.tags(), b.tags());
    EXPECT_EQ(a.equipmentIds(), b.equipmentIds());
    // From here on many checks compare b with the literal values set in richActivity and not with
    // a, so this helper fits only activities built there.
    EXPECT_EQ(b.plainNotes(), QStringLiteral("Felt good"));
    EXPECT_EQ(b.weatherData()->temperature(), 17.5);
    EXPECT_EQ(b.weatherData()->condition(), QStringLiteral("clear"));
    // Weather data, like the laps below, points back at its activity. After reading, that has to
    // be the new activity and not the one that was archived.
    EXPECT_EQ(b.weatherData()->activity(), &b);
    // A fatal failure returns from this helper only: the indexing below is guarded, but the
    // calling test goes on.
    ASSERT_TRUE(b.laps() && b.laps()->size() == 2);
    EXPECT_EQ((*b.laps())[1]->distance(), 123.5);
    EXPECT_EQ((*b.laps())[1]->trackStartIndex(), 2);
    EXPECT_EQ((*b.laps())[1]->activity(), &b);
    ASSERT_EQ(b.markers().size(), 1u);
    EXPECT_EQ(b.markers()[0]->title(), QStringLiteral("Top"));
    ASSERT_TRUE(b.bestSegments() && b.bestSegments()->size() == 1);
    EXPECT_EQ((*b.bestSegments())[0]->units(), 60);
    EXPECT_EQ(a.compressedRRData(), b.compressedRRData());
    ASSERT_TRUE(b.originalLapData());
    EXPECT_EQ((*b.originalLapData())[0].toDictionary().value(QStringLiteral("avgHeartrate")).toInt(), 140);
    EXPECT_EQ(b.distance(), 12.0);
    EXPECT_EQ(b.descent(), -3.0);
    EXPECT_EQ(b.averageHeartrate(), 131);
    EXPECT_EQ(b.trimp(), 42.5);
    EXPECT_EQ(b.rating(), 4.0);
    EXPECT_FALSE(b.duration().has_value());
    EXPECT_EQ(b.regionInfoCity(), QStringLiteral("Zurich"));
    EXPECT_TRUE(b.regionInfoDivision().isNull());
    EXPECT_EQ(b.heartrateVariability(), 55.0);
    EXPECT_EQ(b.stravaSegmentIds(), a.stravaSegmentIds());
    EXPECT_FALSE(b.usesStopDetection());
    EXPECT_EQ(b.importHash(), QStringLiteral("abc"));
    // The selection is not part of the stored summary; an activity that was just read starts out
    // unselected.
    EXPECT_EQ(b.selectionOrderIndex(), Activity::kNotSelected);
}

} // namespace

TEST(ActivityTest, SummaryArchiveAndTrackFileReadBackEqual)
{
    auto original = richActivity();
    // With the default flags the summary carries just the marker usesTrackWrappers, and the points
    // are left to the track file. Key names stand as plain text in the archive, so a byte search
    // tells which were written.
    const QByteArray summary = Activity::archivedSummary(original);
    EXPECT_TRUE(summary.contains("usesTrackWrappers"));
    EXPECT_FALSE(summary.contains("compressedTrackData"));
    EXPECT_FALSE(summary.contains("trackThumbnailPad_png")); // written only when set

    platform::Error error;
    auto read = Activity::activityFromArchive(summary, &error);
    ASSERT_TRUE(read) << error.description().toStdString();
    expectSameSummary(*original, *read);
    // The summary already gave the number of points, checked above, while the points themselves
    // are still to be loaded.
    EXPECT_FALSE(read->isTrackLoaded());

    // The track file: its own archive of the compressed track, named by the unique id.
    auto wrapper = original->makeTrackFileWrapper();
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->preferredFilename(), original->uniqueId());
    // There are two layers: this outer archive holds a compressed blob, and the inflated blob is a
    // second archive with the points under the key "track".
    platform::KeyedUnarchiver file(*wrapper->regularFileContents());
    const QByteArray blob = file.decodeObjectOfClass("NSData", u"compressedTrackCache").toData();
    EXPECT_EQ(blob.left(1), QByteArray("\x78", 1)); // zlib header
    const auto track = Activity::trackFromCompressedData(blob);
    ASSERT_TRUE(track);
    EXPECT_EQ(*track, *original->track());

    // The document loads it on demand.
    FakeDocument document;
    // The blob has to be filed under the id of the activity that was read, and before the load is
    // requested, since the fake document is where that activity gets its points.
    document.setCompressedTrack(read->uniqueId(), blob);
    read->setKesaData(&document);
    read->makeTrackAvailableImmediately();
    ASSERT_TRUE(read->isTrackLoaded());
    EXPECT_EQ(*read->track(), *original->track());
}

// A track file holds a zlib stream that any zlib reader inflates (zlib's own, and Python's zlib and
// plistlib, independent of the program, when python3 is there), and tracks that zlib compressed, as
// every earlier version stored them, read back the same.
TEST(ActivityTest, TrackFilesAreZlibStreamsThatOtherReadersReadAndOlderOnesStillRead)
{
    constexpr int kPoints = 6000; // a long track: several of the compressor's blocks
    const ActivityPtr original = Activity::activityWithTrack(sampleTrack(kPoints));
    original->setDate(Date(500000000.0));
    const QByteArray contents = *original->makeTrackFileWrapper()->regularFileContents();
    platform::KeyedUnarchiver file(contents);
    const QByteArray blob = file.decodeObjectOfClass("NSData", u"compressedTrackCache").toData();
    // Builds the expected inner archive directly from the points. The inflated blob must equal it
    // byte for byte, so the key "track" and the encoding of the points are both held in place.
    platform::KeyedArchiver archiver;
    TrackPoint::encodeTrack(archiver, *original->track(), u"track");
    const QByteArray archive = archiver.encodedData();
    EXPECT_EQ(platform::compression_detail::zlibInflateStreaming(blob, platform::kDefaultInflateLimit), archive);

    // The same archive compressed at two zlib levels: reading may depend on the inflated content
    // but not on the level that was used to write it.
    for (const int zlibLevel : {1, 6}) {
        SCOPED_TRACE(zlibLevel);
        const auto older = Activity::trackFromCompressedData(*platform::zlibDeflate(archive, zlibLevel));
        ASSERT_TRUE(older);
        EXPECT_EQ(*older, *original->track());
    }

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The skip returns from the test here, so what follows needs python3, while the checks above
    // have already run.
    if (python.isEmpty()) GTEST_SKIP() << "no python3: the track file was read by zlib alone";
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/track-file");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(contents) == contents.size());
    // Closed before the script starts, because QFile may still hold buffered bytes that another
    // process could not see.
    out.close();
    QProcess check;
    // Besides the path, the script receives the point count and 130, 131 and 132, the heart rates
    // that sampleTrack gives its first three points. A change there has to be made here as well.
    check.start(python, {testsupport::fixturePath(QStringLiteral("model/check_track_file.py")), path,
                         QString::number(kPoints), QStringLiteral("130"), QStringLiteral("131"), QStringLiteral("132")});
    // Waits up to 60 seconds. The result is also false when the script could not be started, so
    // the exit code is read only after a run that finished.
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString() << check.readAllStandardError().toStdString();
}

// The two flags of archivedSummary are legacy and network: false and true give the peer form, true
// and true the legacy form. Both carry the compressed track inside the summary, so no document is
// needed to read the points back.
TEST(ActivityTest, PeerAndLegacyVariants)
{
    auto original = richActivity();

    // Peer: the compressed track inline; read back as a cache with the point count.
    const QByteArray peer = Activity::archivedSummary(original, false, true);
    EXPECT_TRUE(peer.contains("trackCompressed"));
    EXPECT_FALSE(peer.contains("usesTrackWrappers"));
    // In a binary property list a short ASCII string starts with a byte 0x5n, where n is its
    // length: 5C for the 12 characters of activityType, 5E for the 14 of activityTypeId. The
    // literal is in two pieces because the hex escape would otherwise swallow the "a" as a further
    // digit.
    EXPECT_FALSE(peer.contains("\x5C" "activityType")); // the 12-character key, not "activityTypeId"
    auto read = Activity::activityFromArchive(peer);
    ASSERT_TRUE(read);
    expectSameSummary(*original, *read);
    EXPECT_FALSE(read->isTrackLoaded());
    EXPECT_FALSE(read->compressedTrackCache().isEmpty());
    // Unpacks the inline cache into a separate track value, which the activity receives through
    // the setTrack call below.
    const auto inlineTrack = read->trackFromCompressedCache();
    ASSERT_TRUE(inlineTrack);
    EXPECT_EQ(*inlineTrack, *original->track());
    // Installing the track drops the cache that no longer has to be kept.
    read->setTrack(inlineTrack);
    EXPECT_TRUE(read->compressedTrackCache().isEmpty());
    EXPECT_EQ(read->numberOfTrackPoints(), 4);

    // Legacy: the type id a second time and the points in their legacy form.
    const QByteArray legacy = Activity::archivedSummary(original, true, true);
    EXPECT_TRUE(legacy.contains("\x5C" "activityType"));
    auto old = Activity::activityFromArchive(legacy);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->activityTypeId(), QStringLiteral("Running"));
    const auto legacyTrack = old->trackFromCompressedCache();
    ASSERT_TRUE(legacyTrack);
    ASSERT_EQ(legacyTrack->size(), 4u);
    // Legacy points are held to compare() giving 0, and not to operator== as the points of the
    // peer form are.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ((*legacyTrack)[i].compare((*original->track())[i]), 0) << i;
}

TEST(ActivityTest, SummaryKeysOfEachVariant)
{
    // The order counts as well as the names: the keys are compared as a list, so moving a key in
    // the encoder fails this test just as dropping one does.
    const QStringList common = {
        "numberOfTrackPoints", "trackFlags", "trackPeakIndexes", "laps", "markers", "extents", "startLocation",
        "endLocation", "date", "timeZoneName", "location", "route", "activityTypeId", "mood", "constitution",
        "intensity", "equipmentIds", "notes", "tags", "weatherData", "naverageHeartrate", "nminHeartrate",
        "nmaxHeartrate", "ncalories", "naverageCadence", "nminCadence", "nmaxCadence", "naveragePower", "nminPower",
        "nmaxPower", "totalEnergy", "trainingIntensity", "trainingStressLevel", "trimp", "effectivePower",
        "originalLapData", "nrawDuration", "nduration", "nrawDistance", "ndistance", "nminSpeed", "nmaxSpeed",
        "naverageSpeed", "nascent", "ndescent", "bestSegments", "editable", "nrating", "flags", "uniqueId",
        "importHash", "modifiedDate"};
    // These keys are left out while their value is unset, unlike the common ones, which are then
    // written as null.
    const QStringList whenSet = {"trackThumbnailPhone_png", "trackThumbnailPad_png", "regionInfoCountryCode",
                                 "regionInfoDivision", "regionInfoCity", "heartrateVariability", "compressedRRData",
                                 "stravaSegmentIds"};
    const QStringList inlineTrack = {"trackCompressed", "compressedTrackData"};
    // The three switches decide which groups of keys appear. Legacy puts activityType in front,
    // network replaces usesTrackWrappers with the two inline track keys, and set optionals follow
    // at the end. The last case is legacy without network, so it keeps usesTrackWrappers.
    struct Case {
        bool legacy, network, optionalsSet;
        QStringList expected;
    } cases[] = {
        {false, false, false, QStringList{"usesTrackWrappers"} + common},
        {false, false, true, QStringList{"usesTrackWrappers"} + common + whenSet},
        {false, true, false, inlineTrack + common},
        {true, true, true, QStringList{"activityType"} + inlineTrack + common + whenSet},
        {true, false, false, QStringList{"activityType", "usesTrackWrappers"} + common},
    };
    for (const Case& c : cases) {
        // An activity with every object field unset: such keys are written all the same, as null.
        auto a = Activity::activityWithTrack(sampleTrack());
        if (c.optionalsSet) {
            a->setTrackThumbnailPhone_png(QByteArray("png"));
            a->setTrackThumbnailPad_png(QByteArray("png"));
            a->setRegionInfoCountryCode(QStringLiteral("CH"));
            a->setRegionInfoDivision(QStringLiteral("ZH"));
            a->setRegionInfoCity(QStringLiteral("Zurich"));
            a->setHeartrateVariability(40.0);
            a->setCompressedRRData(QByteArray("rr"));
            // An empty array still counts as set, so its key has to appear.
            a->setStravaSegmentIds(platform::ValueArray{});
        }
        platform::KeyedArchiver archiver;
        // Both switches travel with the archiver, so they have to be set before encodeWithCoder
        // runs.
        setEncodeForLegacySyncing(archiver, c.legacy);
        setEncodeForNetworkSyncing(archiver, c.network);
        a->encodeWithCoder(archiver);
        platform::KeyedUnarchiver reader(archiver.encodedData());
        EXPECT_EQ(reader.allKeys(), c.expected) << c.legacy << c.network << c.optionalsSet;
    }
}

TEST(ActivityTest, OlderStoredForms)
{
    // This form holds the points themselves, so the track is loaded as soon as it is read; "nkeys"
    // below knows only its count of 1200 points.
    auto oldest = fromFixture("oldest");
    ASSERT_TRUE(oldest);
    ASSERT_TRUE(oldest->isTrackLoaded());
    ASSERT_EQ(oldest->numberOfTrackPoints(), 2);
    const TrackPoint& p0 = (*oldest->track())[0];
    const TrackPoint& p1 = (*oldest->track())[1];
    EXPECT_EQ(p0.heartrate(), 150);
    EXPECT_EQ(p0.cadence(), 85);
    EXPECT_FALSE(p0.power().has_value());
    // A forced stop and a stop are separate marks: the first point has the one without the other.
    EXPECT_TRUE(p0.isSplitPoint() && p0.isForcedStop() && !p0.isStop());
    EXPECT_EQ(p0.leftRightBalance(), 52.0); // stored right-based
    EXPECT_FALSE(p1.heartrate().has_value());
    EXPECT_EQ(p1.power(), 210);
    EXPECT_TRUE(p1.isStop());
    EXPECT_EQ(oldest->averageHeartrate(), 142);
    EXPECT_EQ(oldest->calories(), 610);
    EXPECT_EQ(oldest->duration(), 3600.5);
    EXPECT_EQ(oldest->distance(), 10000.0);
    EXPECT_EQ(oldest->descent(), 250.0); // the old double is taken as it is
    EXPECT_TRUE(oldest->location().isNull());
    EXPECT_EQ(oldest->activityTypeId(), QStringLiteral("Running"));
    EXPECT_EQ(oldest->equipmentOld(), QStringLiteral("Old Bike"));
    EXPECT_EQ(oldest->weatherData()->temperature(), 12.0);
    // The condition comes out in the newer wording, the same text that OldWeatherValues expects
    // for "Chance of Showers".
    EXPECT_EQ(oldest->weatherData()->condition(), QStringLiteral("showers rain"));
    // 36 is the length of a UUID as text: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(oldest->uniqueId().size(), 36);
    EXPECT_FALSE(oldest->timeZoneName().isEmpty());

    auto nkeys = fromFixture("nkeys");
    ASSERT_TRUE(nkeys);
    EXPECT_FALSE(nkeys->isTrackLoaded());
    EXPECT_EQ(nkeys->numberOfTrackPoints(), 1200);
    // The descent is negative here, while the oldest form gave a positive 250.0, so code that uses
    // a descent can meet either sign.
    EXPECT_EQ(nkeys->descent(), -250.0);
    EXPECT_EQ(nkeys->ascent(), 260.0);
    EXPECT_EQ(nkeys->averageHeartrate(), 151);
    EXPECT_FALSE(nkeys->trimp().has_value());
    EXPECT_EQ(nkeys->weatherData()->temperature(), 18.5);
    ASSERT_TRUE(nkeys->bestSegments() && nkeys->bestSegments()->size() == 1);
    EXPECT_EQ((*nkeys->bestSegments())[0]->units(), 600.0);
    EXPECT_EQ(nkeys->uniqueId(), QStringLiteral("2E3C9C0A-6A55-4C3B-9D1E-5B0C2F7A1D42"));

    platform::Error error;
    EXPECT_FALSE(fromFixture("wrongClass", &error));
    EXPECT_TRUE(error.isSet());
}

// The stored activities read and written again, and one with every stored value set: the bytes
// are the ones the hand-written archiving produced.
TEST(ActivityTest, ArchivesStayByteIdentical)
{
    // Starts from a stored activity because its unique id is fixed. A newly made one gets an id of
    // its own each time, and its bytes would not match a golden file.
    auto full = fromFixture("nkeys");
    ASSERT_TRUE(full);
    full->setTrackFlags(0x1234);
    full->setTrackPeakIndexes({3, 17});
    full->setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(full.get(), 0, 9, 1)});
    (*full->laps())[0]->setAverageHeartrate(120);
    full->setMarkers({TrackPointMarker::markerWithIndex(4)});
    full->setStartLocation(GeoCoordinate::geoCoordinateWithLatitude(47.1, 8.2, 410.0));
    full->setEndLocation(GeoCoordinate::geoCoordinateWithLatitude(47.2, 8.3, 420.0));
    // Date and time zone are given outright, so the bytes depend on neither the clock nor the
    // settings of the machine.
    full->setDate(Date(500000000.0));
    full->setTimeZoneName(QStringLiteral("Europe/Zurich"));
    full->setLocation(QStringLiteral("Uetliberg"));
    full->setRoute(QStringLiteral("Ridge"));
    full->setActivityTypeId(QStringLiteral("Running"));
    full->setMood(QStringLiteral("good"));
    full->setConstitution(QStringLiteral("fit"));
    full->setIntensity(QStringLiteral("hard"));
    full->setEquipmentOld(QStringLiteral("Old Bike"));
    full->setEquipmentIds(QStringList{QStringLiteral("shoe-1")});
    full->setNotes(Value(platform::ObjectPtr(std::make_shared<platform::AttributedString>(QStringLiteral("Felt good")))));
    full->setTags(QStringList{QStringLiteral("hills"), QStringLiteral("long")});
    full->weatherData()->setCondition(QStringLiteral("clear"));
    full->setRawDuration(3700.5);
    full->setDuration(3600.25);
    full->setRawDistance(10250.0);
    full->setDistance(10000.75);
    full->setMinSpeed(0.5);
    full->setMaxSpeed(6.25);
    full->setAverageSpeed(2.78);
    full->setAscent(412.0);
    full->setDescent(-398.5);
    full->setAverageHeartrate(141);
    full->setMinHeartrate(88);
    full->setMaxHeartrate(182);
    full->setCalories(712);
    full->setAverageCadence(84);
    // Zero is a value of its own here and not the same as an unset cadence.
    full->setMinCadence(0);
    full->setMaxCadence(102);
    full->setAveragePower(236);
    full->setMinPower(11);
    full->setMaxPower(512);
    full->setTotalEnergy(849000.5);
    full->setTrainingIntensity(0.82);
    full->setTrainingStressLevel(74.5);
    full->setTrimp(96.25);
    full->setEffectivePower(251.5);
    full->setOriginalLapData(platform::ValueArray{Value(platform::ValueDictionary{
        {QStringLiteral("timestamp"), Value(Date(500000000.0))}, {QStringLiteral("totalTime"), Value(60.5)}})});
    full->setBestSegments(std::vector<KesaActivitySegmentPtr>{
        KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeDuration, 60, 3.2, 0, 3)});
    full->setEditable(true);
    full->setRating(4.5);
    full->setFlags(ActivityFlagNoStopDetection | ActivityFlagPowerIsEstimated);
    full->setImportHash(QStringLiteral("abc"));
    full->setModifiedDate(Date(500100000.0));
    full->setTrackThumbnailPhone_png(QByteArray("phone"));
    full->setTrackThumbnailPad_png(QByteArray("pad"));
    full->setRegionInfoCountryCode(QStringLiteral("CH"));
    full->setRegionInfoDivision(QStringLiteral("ZH"));
    full->setRegionInfoCity(QStringLiteral("Zurich"));
    full->setHeartrateVariability(55.5);
    full->setCompressedRRData(QByteArray("rr"));
    full->setStravaSegmentIds(platform::ValueArray{Value(int64_t(77))});
    // A stored field that is added later needs its setter called above and a renewed golden
    // archive; otherwise "full" no longer covers all that is stored.
    testsupport::expectArchivesAsGolden<Activity>("model/legacy-activity.archive", "Activity",
                                                  {{QStringLiteral("full"), full}}, "model/activity.golden.archive",
                                                  {"nkeys", "bare"});
}

// The summary values through the key-value table, with the keys derived from them announced; the
// activity's effective power is a real number where a lap's is an integer.
TEST(ActivityTest, SummaryValuesThroughKeysObserversAndCopies)
{
    Activity a;
    QStringList seen;
    // One observer gathers the notices of several keys: it is created for the first and registered
    // for the others through its pointer. The handle therefore has to stay alive until
    // removeObserver is called.
    auto observer = a.addObserver(
        [&seen](const QString& key, platform::Object*, const platform::ValueDictionary&, const void*) { seen.append(key); },
        QStringLiteral("averageHeartrate"));
    for (const char* key : {"hasHeartrateInformation", "averagePace", "averagePaceOrSwimPace", "trimp"})
        a.addObserver(observer.get(), QString::fromLatin1(key));

    // Three changes bring five notices: the heart rate also announces hasHeartrateInformation, and
    // the average speed announces the two pace keys.
    a.setValueForKey(Value(int64_t(150)), QStringLiteral("averageHeartrate"));
    a.setAverageSpeed(4.0);
    a.setValueForKey(Value(96.25), QStringLiteral("trimp"));
    // Sorting makes the check independent of the order of the notices, but a key announced twice
    // would still show up as an extra entry.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"averageHeartrate", "averagePace", "averagePaceOrSwimPace", "hasHeartrateInformation",
                                 "trimp"}));
    a.removeObserver(observer.get());
    EXPECT_EQ(a.averageHeartrate(), 150);
    EXPECT_TRUE(a.hasHeartrateInformation());
    // 1000 metres at 4.0 metres a second take 250 seconds.
    EXPECT_EQ(a.valueForKey(QStringLiteral("averagePace")), Value(250.0));
    EXPECT_EQ(a.trimp(), 96.25);

    a.setValueForKey(Value(251.5), QStringLiteral("effectivePower"));
    EXPECT_EQ(a.valueForKey(QStringLiteral("effectivePower")), Value(251.5));
    LapMetrics lap;
    lap.setValueForKey(Value(251.5), QStringLiteral("effectivePower"));
    // The lap cuts the fraction off and does not round: 251.5 becomes 251, where the activity
    // above kept 251.5.
    EXPECT_EQ(lap.valueForKey(QStringLiteral("effectivePower")), Value(int64_t(251)));

    // An empty Value clears the number instead of storing 0, and hasHeartrateInformation, which is
    // derived from it, turns false again.
    a.setValueForKey(Value(), QStringLiteral("averageHeartrate"));
    EXPECT_FALSE(a.averageHeartrate().has_value());
    EXPECT_FALSE(a.hasHeartrateInformation());

    a.setDescent(-12.5);
    a.setTotalEnergy(849000.5);
    Activity copy;
    // Set in the target alone, so that the copy has a value to erase.
    copy.setAscent(40.0);
    copy.copyAllPropertiesFrom(a);
    EXPECT_EQ(copy.averageSpeed(), 4.0);
    EXPECT_EQ(copy.descent(), -12.5);
    EXPECT_EQ(copy.totalEnergy(), 849000.5);
    EXPECT_EQ(copy.trimp(), 96.25);
    EXPECT_EQ(copy.effectivePower(), 251.5);
    EXPECT_FALSE(copy.ascent().has_value()); // copied as absent
    const QString text = copy.debugDescription();
    EXPECT_TRUE(text.contains(QStringLiteral("  descent: -12.5\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("  effectivePower: 251.5\n"))) << qPrintable(text);
}

// Another copy of an activity's stored summary (another program saved it since it was read)
// replaces every stored value of the one shown, each announced: the two archive alike, but for
// the id, which stays.
TEST(ActivityTest, TakingAStoredSummaryTakesEveryStoredValue)
{
    ActivityPtr rich = richActivity();
    // Adds stored values that richActivity leaves unset, so that the comparison of the two
    // archives below covers them too.
    rich->setModifiedDate(Date(500000100.0));
    rich->setEditable(true);
    rich->setTrackPeakIndexes({2});
    rich->setEquipmentOld(QStringLiteral("old shoe"));
    rich->setTrackThumbnailPhone_png(QByteArray("phone"));
    rich->setTrackThumbnailPad_png(QByteArray("pad"));
    const ActivityPtr stored = Activity::activityFromArchive(Activity::archivedSummary(rich));
    // An empty activity takes the same way through an archive, so both sides are in the state of
    // activities read from storage.
    const ActivityPtr shown = Activity::activityFromArchive(Activity::archivedSummary(Activity::activity()));
    ASSERT_TRUE(stored && shown);
    QStringList seen;
    auto observer = shown->addObserver([&seen](const QString& key, platform::Object*, const platform::ValueDictionary&,
                                               const void*) { seen.append(key); },
                                       QStringLiteral("numberOfTrackPoints"));
    for (const char* key : {"location", "markers", "laps", "modifiedDate"})
        shown->addObserver(observer.get(), QString::fromLatin1(key));

    const QString id = shown->uniqueId();
    shown->takeStoredSummaryOf(*stored);
    EXPECT_EQ(shown->uniqueId(), id);
    QByteArray archive = Activity::archivedSummary(shown);
    // The id is the one expected difference. Both ids have 36 characters, so replacing one with
    // the other shifts nothing in the archive, and all other bytes must agree.
    archive.replace(id.toLatin1(), stored->uniqueId().toLatin1());
    EXPECT_EQ(archive, Activity::archivedSummary(stored));
    ASSERT_TRUE(shown->laps());
    // Laps and weather data have to point at the activity that now holds them, not at the one they
    // were taken from.
    EXPECT_EQ((*shown->laps())[1]->activity(), shown.get());
    EXPECT_EQ(shown->weatherData()->activity(), shown.get());
    seen.sort();
    // Each watched key appears exactly once; a second notice for the same change would lengthen
    // the list.
    EXPECT_EQ(seen, (QStringList{"laps", "location", "markers", "modifiedDate", "numberOfTrackPoints"}));
    shown->removeObserver(observer.get());
}

TEST(ActivityTest, OldWeatherValues)
{
    // Known old wordings are turned into the newer conditions, and an unknown one such as "Hail"
    // is kept as it is. A temperature of 0 counts as missing only when the condition text is empty
    // as well.
    struct Case {
        const char* condition;
        double temperature;
        std::optional<double> expectedTemperature;
        const char* expectedCondition;
    } cases[] = {
        {"Chance of Showers", 12, 12.0, "showers rain"},
        {"Chance of ", 0, 0.0, nullptr},   // a condition was given: the temperature is kept
        {"", 0, std::nullopt, nullptr},    // nothing at all
        {"Cloudy", 0, 0.0, "overcast"},
        {"Fine", 3, 3.0, "clear"},
        {"Hail", -1, -1.0, "Hail"},
    };
    for (const Case& c : cases) {
        Activity a;
        a.weatherData()->upgradeOldWeatherDataCondition(QString::fromLatin1(c.condition), c.temperature);
        EXPECT_EQ(a.weatherData()->temperature(), c.expectedTemperature) << c.condition;
        EXPECT_EQ(a.weatherData()->condition(), c.expectedCondition ? QString::fromLatin1(c.expectedCondition) : QString())
            << c.condition;
    }
}

TEST(ActivityTest, CorruptTrackDataGivesNoTrack)
{
    platform::KeyedArchiver other;
    // Compresses and unarchives without trouble, but the key "track" holds a string; the next blob
    // holds null there. Both get past inflating and have to be refused by the layer above it.
    other.encodeObject(Value(QStringLiteral("not a track")), u"track");
    const QByteArray wrongContent = *platform::zlibDeflate(other.encodedData());
    platform::KeyedArchiver nullTrack;
    nullTrack.encodeObject(Value(), u"track");
    const QByteArray nullContent = *platform::zlibDeflate(nullTrack.encodedData());
    QByteArray truncated = richActivity()->compressedTrackData(false);
    // A zlib stream ends with a 4-byte checksum, so losing 6 bytes also cuts into the compressed
    // data, and inflating cannot finish.
    truncated.chop(6);
    // Each refusal says why, in the domain of the layer that refused.
    const struct {
        QByteArray blob;
        // Bytes that cannot be inflated are reported in the compression domain. Bytes that inflate
        // but hold no track are reported in the Cocoa domain, and so is empty input.
        const char* domain;
    } cases[] = {
        {QByteArray(), platform::kCocoaErrorDomain},
        {QByteArray("garbage"), platform::kCompressionErrorDomain},
        {truncated, platform::kCompressionErrorDomain},
        {wrongContent, platform::kCocoaErrorDomain},
        {nullContent, platform::kCocoaErrorDomain},
        {*platform::zlibDeflate(QByteArray("bplist00 but not really")), platform::kCocoaErrorDomain},
    };
    for (const auto& c : cases) {
        platform::Error error;
        EXPECT_FALSE(Activity::trackFromCompressedData(c.blob, &error).has_value()) << c.blob.toHex().toStdString();
        EXPECT_EQ(error.domain, QString::fromLatin1(c.domain)) << c.blob.toHex().toStdString();
        EXPECT_FALSE(error.text.isEmpty()) << c.blob.toHex().toStdString();
    }
    // An activity without points makes no track file, although its empty track can still be
    // compressed and read back, as the next lines show.
    EXPECT_FALSE(Activity().makeTrackFileWrapper());
    const auto empty = Activity::trackFromCompressedData(Activity().compressedTrackData(false));
    ASSERT_TRUE(empty); // an empty track is still a track
    EXPECT_TRUE(empty->empty());
}

TEST(ActivityTest, ImportHashMatchesIndependentGolden)
{
    const QList<QByteArray> golden = testsupport::readFixture(QStringLiteral("model/activity-import-hash.txt")).split('\n');
    // The first line is the hash for the track below, the second the one for a date without a
    // track. A line break at the end of the file makes split add an empty entry, hence at least 2.
    ASSERT_GE(golden.size(), 2);

    // The points of make_activity_fixtures.py.
    TrackPointVector track(5);
    // The points differ in what they have: point 1 has no coordinate, point 2 gets no value at
    // all, and point 4 has its coordinate marked as ignored. The golden hash belongs to exactly
    // these numbers.
    track[0].setCoordinate(GeoCoordinate(47.3769, 8.5417, 408.5, 408.5));
    track[0].setDistance(0.0);
    track[0].setSpeed(2.5);
    track[0].setHeartrate(120);
    track[0].setCadence(80);
    track[0].setPower(200);
    track[0].setTemperature(21.25);
    track[1].setAltitudeRaw(410.125);
    track[1].setDistance(5.125);
    track[1].setHeartrate(121);
    track[3].setCoordinate(GeoCoordinate(-33.8688, 151.2093, -2.0, 0));
    track[3].setDistance(10.005);
    track[3].setSpeed(3.335);
    track[3].setCadence(0);
    track[3].setTemperature(-0.05);
    track[4].setCoordinate(GeoCoordinate(47.0, 8.0, 400.0, 400.0));
    track[4].setCoordinateIgnored(true);
    track[4].setPower(0);

    Activity withTrack(track);
    withTrack.makeImportHash();
    EXPECT_EQ(withTrack.importHash(), QString::fromLatin1(golden[0]));

    // The date's time stamp text leaves out fractions of a second.
    for (double fraction : {0.0, 0.75}) {
        // Without points the hash comes from the date, so a whole second and the same second plus
        // 0.75 must give the same result.
        Activity dateOnly(TrackPointVector{});
        dateOnly.setDate(Date(Date::fromISO8601(u"2014-05-01T10:00:00Z")->timeIntervalSinceReferenceDate + fraction));
        dateOnly.makeImportHash();
        EXPECT_EQ(dateOnly.importHash(), QString::fromLatin1(golden[1])) << fraction;
    }

    withTrack.setDate(Date(1));
    withTrack.makeImportHash(); // already set: unchanged
    EXPECT_EQ(withTrack.importHash(), QString::fromLatin1(golden[0]));

    Activity nothing(TrackPointVector(3)); // points without any hashable value, and no date
    nothing.setDate(std::nullopt);
    nothing.makeImportHash();
    EXPECT_TRUE(nothing.importHash().isNull());
}

// Long tracks have their points' texts written in blocks on several threads, the texts of values
// repeated from one point to the next copied: the hash is still that of every point's text one
// after the other, around the block sizes, with points that have no text, with runs of equal
// values (and zeros of either sign), and with texts long enough to outgrow a block's first room;
// a long track of points without text still has none.
TEST(ActivityTest, ImportHashOfLongTracksIsThatOfThePointTextsInOrder)
{
    // 5 * 512 + 1 is 2561, which leaves a single point over after five groups of 512.
    for (const size_t count : {size_t(4095), size_t(4096), size_t(4097), size_t(5 * 512 + 1), size_t(40001)}) {
        TrackPointVector track(count);
        QByteArray joined;
        for (size_t i = 0; i < count; ++i) {
            if (i % 7 == 3) continue; // no value: no text
            // The integer division groups the points by hundreds, and one group in four stands
            // still: for i = 150, 150 / 100 % 4 is 1 and the position is that of point 100.
            const bool standing = i / 100 % 4 == 1; // the same position for a hundred points
            const double at = double(standing ? i / 100 * 100 : i);
            track[i].setCoordinate(GeoCoordinate(47.0 + at * 1e-6, 8.0 - at * 3e-7, 400.0 + double(i / 3 % 97), 0));
            if (i % 3 == 0) track[i].setHeartrate(int64_t(100 + i % 60));
            if (i % 5 == 0) track[i].setDistance(double(i) * 2.75);
            // Of eleven points three get 0.0, three get -0.0 and five no speed. The two zeros
            // compare equal but can print differently, so equality by == alone does not allow a
            // text to be copied.
            if (i % 11 < 6) track[i].setSpeed(i % 11 < 3 ? 0.0 : -0.0);
            if (i % 2) track[i].setTemperature(i % 600 < 300 ? 18.0 : 17.5);
            // Replaces the distances set above for points 1024 to 1399, so the long texts sit in
            // one stretch in the middle of the track.
            if (i >= 1024 && i < 1400) track[i].setDistance(i % 3 ? 1e300 : -1e300); // texts of 300 digits
            // The reference is built one point after another; a point without text adds nothing,
            // not even a separator.
            joined += track[i].newHashableString().value_or(QString()).toLatin1();
        }
        // The track is moved away here, so the reference text had to be gathered in the loop
        // before.
        Activity activity(std::move(track));
        activity.makeImportHash();
        EXPECT_EQ(activity.importHash(), BRSHA256HashValue::hashFromData(joined)) << count;
    }
    Activity nothing(TrackPointVector(20000));
    nothing.setDate(std::nullopt);
    nothing.makeImportHash();
    EXPECT_TRUE(nothing.importHash().isNull());
}

// Asks a stored activity whether a candidate is the same one. Two hashes decide unless they are to
// be ignored; otherwise the points are compared, and when neither side has a track, the dates.
TEST(ActivityTest, DuplicateTest)
{
    FakeDocument document;
    const TrackPointVector track = sampleTrack();
    const QByteArray blob = Activity::activityWithTrack(track)->compressedTrackData(false);
    TrackPointVector shifted = track;
    // Differs from the track in a single value, 99 where sampleTrack gives 133, so the point count
    // and the time stamps still agree.
    shifted[3].setHeartrate(99);
    TrackPointVector edited = track; // the document's copy was edited after import: compare the backup
    // The backup keeps the point as it was before the heart rate changes on the next line.
    // Comparing the edited value 99 would make the activities differ.
    edited[3].setBackup(std::make_shared<const TrackPoint>(track[3]));
    edited[3].setHeartrate(99);

    // The loop below files a track for FromFile and CorruptFile only. NoFile and NoTrack are
    // treated alike there and differ in whether the case has points.
    enum Stored { FromFile, NoFile, CorruptFile, NoTrack };
    struct Case {
        const char* name;
        const char* mineHash;
        const char* otherHash;
        Stored stored;
        TrackPointVector mine;
        TrackPointVector candidate;
        // Given in seconds since the reference date. Dates count for track-less activities: the
        // "one hash only" case has 1 and 2 and is still the same activity by its points.
        std::optional<double> mineDate, otherDate;
        bool timestampsOnly, ignoreHashes, expected;
    } cases[] = {
        {"equal hashes decide", "h1", "h1", FromFile, track, shifted, 1, 1, false, false, true},
        {"different hashes decide", "h1", "h2", FromFile, track, track, 1, 1, false, false, false},
        {"hashes ignored, same points", "h1", "h2", FromFile, track, track, 1, 1, false, true, true},
        {"one hash only, same points", "h1", nullptr, FromFile, track, track, 1, 2, false, false, true},
        {"different point", nullptr, nullptr, FromFile, track, shifted, 1, 1, false, false, false},
        {"different point, timestamps only", nullptr, nullptr, FromFile, track, shifted, 1, 1, true, false, true},
        {"edited point compared by its backup", nullptr, nullptr, FromFile, edited, track, 1, 1, false, false, true},
        {"different point count", nullptr, nullptr, FromFile, track, sampleTrack(3), 1, 1, false, false, false},
        {"track file missing", nullptr, nullptr, NoFile, track, track, 1, 1, false, false, false},
        {"track file corrupt", nullptr, nullptr, CorruptFile, track, track, 1, 1, false, false, false},
        {"track-less, same date", nullptr, nullptr, NoTrack, {}, {}, 7, 7, false, false, true},
        {"track-less, other date", nullptr, nullptr, NoTrack, {}, {}, 7, 8, false, false, false},
        {"track-less, no date", nullptr, nullptr, NoTrack, {}, {}, std::nullopt, std::nullopt, false, false, false},
        {"track-less against a track", nullptr, nullptr, NoTrack, {}, track, 7, 7, false, false, false},
    };
    for (Case& c : cases) {
        // The document's activity as read from its summary: the track is in the package, not loaded.
        auto stored = Activity::activityWithTrack(c.mine);
        stored->setDate(c.mineDate ? std::optional<Date>(Date(*c.mineDate)) : std::nullopt);
        if (c.mineHash) stored->setImportHash(QString::fromLatin1(c.mineHash));
        auto mine = Activity::activityFromArchive(Activity::archivedSummary(stored));
        ASSERT_TRUE(mine);
        // Empties the fake document, so a case finds just what the two lines below put there.
        document.removeTrackFiles();
        if (c.stored == FromFile) document.setCompressedTrack(mine->uniqueId(), stored->compressedTrackData(false));
        // Half of a zlib stream: the file exists but cannot be unpacked, and the activities then
        // count as different.
        if (c.stored == CorruptFile) document.setCompressedTrack(mine->uniqueId(), blob.left(blob.size() / 2));
        mine->setKesaData(&document);

        Activity candidate(c.candidate);
        candidate.setDate(c.otherDate ? std::optional<Date>(Date(*c.otherDate)) : std::nullopt);
        if (c.otherHash) candidate.setImportHash(QString::fromLatin1(c.otherHash));
        EXPECT_EQ(mine->isSameActivity(candidate, c.timestampsOnly, c.ignoreHashes), c.expected) << c.name;
    }
}

TEST(ActivityTest, DerivedValuesAndComparisons)
{
    FakeDocument document;
    Activity a;
    EXPECT_EQ(a.uniqueId().size(), 36);
    EXPECT_NE(a.uniqueId(), Activity().uniqueId());
    EXPECT_TRUE(a.weatherData() && a.weatherData()->activity() == &a);
    a.setKesaData(&document);
    document.latestImports = {a.uniqueId()};
    EXPECT_TRUE(a.isNewImport());
    // A speed of 0 gives a pace of 0 and not the infinity that a plain division would.
    EXPECT_EQ(a.paceOrSwimPaceForSpeed(0.0, kUnitOptionsAllMetric), 0.0);

    // Option bits: several are stored negated.
    a.setUseForBestsHistory(false);
    a.setUsesElevationCorrection(false);
    a.setUsesOriginalLapData(true);
    // Three bits are set, 0x1C together, although two of the calls passed false. Stop detection
    // was not touched and still reads as true, because its bit stands for switching it off.
    EXPECT_EQ(a.flags(), uint64_t(0x10 | 0x4 | 0x8));
    EXPECT_TRUE(a.usesStopDetection());

    a.setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(&a, 0, 1, 1)});
    // With a single lap the outline has no list, although laps itself still returns the lap; with
    // two laps, as set below, both have them.
    EXPECT_FALSE(a.lapsForOutline().has_value());
    EXPECT_TRUE(a.valueForKey(QStringLiteral("lapsForOutline")).isNull());
    EXPECT_EQ(a.valueForKey(QStringLiteral("laps")).toArray().size(), 1u);
    int outlineNotices = 0;
    auto outline = a.addObserver([&outlineNotices](const QString&, platform::Object*, const platform::ValueDictionary&,
                                                   const void*) { ++outlineNotices; },
                                 QStringLiteral("lapsForOutline"));
    a.setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(&a, 0, 1, 1),
                                         LapMetrics::lapMetricsWithActivity(&a, 2, 3, 2)});
    EXPECT_EQ(outlineNotices, 1);
    EXPECT_EQ(a.valueForKey(QStringLiteral("lapsForOutline")).toArray().size(), 2u);
    a.removeObserver(outline.get());

    // Against a distance of 10000, a difference of 499 is still the same route and 500 is not;
    // against an ascent of 100, 16.9 passes and 17 does not. Two zero distances match, while 0 and
    // 10 do not.
    struct Route {
        double d1, d2, a1, a2;
        bool same;
    } routes[] = {{10000, 10499, 0, 0, true}, {10000, 10500, 0, 0, false}, {10000, 10000, 100, 117, false},
                  {10000, 10000, 100, 116.9, true}, {0, 0, 0, 0, true}, {0, 10, 0, 0, false}};
    for (const Route& r : routes) {
        Activity x, y;
        // Equal locations on both sides leave the decision to distance and ascent.
        x.setLocation(QStringLiteral("Park"));
        y.setLocation(QStringLiteral("Park"));
        x.setDistance(r.d1);
        y.setDistance(r.d2);
        x.setAscent(r.a1);
        y.setAscent(r.a2);
        EXPECT_EQ(x.isActivityWithSameRoute(y), r.same) << r.d1 << " " << r.d2 << " " << r.a1 << " " << r.a2;
    }

    Activity dated, undated;
    undated.setDate(std::nullopt);
    // An activity without a date sorts after one that has a date, and two without a date are
    // equal, which keeps the order consistent for sorting.
    EXPECT_EQ(dated.dateCompare(undated), -1);
    EXPECT_EQ(undated.dateCompare(dated), 1);
    EXPECT_EQ(undated.dateCompare(undated), 0);
}

namespace {
// Stands outside the test because the lambda installed there captures nothing and can reach it
// only as a global.
int64_t gCurrentUnitOptions = kUnitOptionsAllMetric;
}

TEST(ActivityTest, PacesAreInTheCallersUnitsAndOnlyTheirKeyValueFormsFollowTheCurrentOnes)
{
    FakeDocument document;
    Activity a;
    a.setKesaData(&document);
    a.setAverageSpeed(4.0);
    a.setMaxSpeed(5.0);
    struct Case {
        const char* type;
        int64_t options;
        double averagePace;  // s per km, mile, 100 m or 100 yd
    };
    // At 4.0 metres a second a kilometre takes 250 s and a mile 250 * 1.609344, about 402.3 s. For
    // swimming, 100 m take 25 s and 100 yards 25 * 0.9144 = 22.86 s. Running ignores the flag for
    // swim distances, and swimming ignores the one for speed.
    const Case cases[] = {
        {"Running", kUnitOptionsAllMetric, 250.0},
        {"Running", 0, 250.0 * units::kKilometresPerMile},
        {"Running", kUnitOptionMetricSwimDistance, 250.0 * units::kKilometresPerMile},
        {"Swimming", kUnitOptionsAllMetric, 25.0},
        {"Swimming", kUnitOptionMetricSpeed, 25.0 * units::kMetresPerYard},
    };
    // The source of the current options is shared by the whole process, so the previous one is
    // kept and put back at the end. The loop uses EXPECT checks, which do not leave the test, so
    // the restoring call is reached even after a failure.
    const units::UnitOptionsSource previous = units::setCurrentUnitOptionsSource([] { return gCurrentUnitOptions; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.options);
        a.setActivityTypeId(QString::fromLatin1(c.type));
        // The global still holds the options of the case before, so a method that read them
        // instead of its argument would give a wrong pace where the two differ.
        EXPECT_NEAR(a.averagePaceOrSwimPace(c.options), c.averagePace, 1e-9);
        // Pace falls as speed rises: the maximum of 5.0 against the average of 4.0 gives four
        // fifths of the average pace, 200 s for 250 s.
        EXPECT_NEAR(a.maxPaceOrSwimPace(c.options), c.averagePace * 4.0 / 5.0, 1e-9);
        gCurrentUnitOptions = c.options; // what bindings see
        EXPECT_NEAR(a.valueForKey(QStringLiteral("averagePaceOrSwimPace")).toDouble(), c.averagePace, 1e-9);
    }
    units::setCurrentUnitOptionsSource(previous);
}
