/*
 * Writes small FIT files in memory, imports them and compares what the reader put into a collector
 * with the raw values written. Helpers build the messages with a FitFileWriter, Import runs the
 * reader over the bytes, and the expectations then look at activities, lap data, body-value log
 * entries and the reader's last error. File values are raw integers in FIT scales (1/100 m, 1/1000
 * s), while expectations are in the model's units, so a changed input needs its expectation
 * converted too. The return value and the last error are separate results: a file read in part
 * gives true and an error. The order in which messages are written matters, as several tests
 * differ in nothing else.
 */
#include "src/core/import/fit/KesaFitImportReader.h"

#include "src/core/calculations/KesaDataCalculations.h"
#include "platform/foundation/values/Compression.h"
#include "src/core/import/KesaDataImport.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/fit/GarminFitDecoder.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "support/FitFileWriter.h"

#include <functional>
#include <gtest/gtest.h>

using namespace fitwriter;
using namespace fitwriter::activity;
using platform::Date;
using platform::Value;
using platform::ValueDictionary;
using Item = KesaAthleteWeightHistoryItem;

namespace {

namespace F = KesaFitField;

// Counterpart of the writer's at(): a test puts at(s) into the file and expects time(s) in the
// model. Both count seconds from kStart, so time(0) equals kStart.
Date time(double seconds) { return kStart.dateByAddingTimeInterval(seconds); }

// One import of bytes into a fresh collector.
struct Import {
    // Held by pointer, so a const Import still gives access to a mutable collector. The tests that
    // run the calculations on an imported activity need that.
    std::unique_ptr<KesaDataImport> collector = std::make_unique<KesaDataImport>();
    KesaFitImportReader reader;
    // What importData() returned. It tells whether something was read, not that reading went
    // without an error: for a file cut short it is true while reader.lastError() is set.
    bool recognised = false;

    explicit Import(const QByteArray& bytes) { recognised = reader.importData(*collector, bytes, {}); }

    const std::vector<ActivityPtr>& activities() const { return collector->activities(); }
    // at() throws when the index is out of range, so an import that made too few activities fails
    // the test instead of reading past the end of the vector.
    const Activity& activity(size_t index = 0) const { return *collector->activities().at(index); }
    const std::vector<std::shared_ptr<Item>>& log() const { return collector->athlete()->weightHistory(); }
};

std::vector<int64_t> heartrates(const Activity& activity)
{
    // -1 stands for a point without a heart rate, so one vector comparison also checks where
    // values are absent, as in {-1, 20, 142}. It cannot be mistaken for an imported rate, because
    // rates below 20 are dropped.
    std::vector<int64_t> result;
    for (const TrackPoint& p : activity.trackPoints()) result.push_back(p.heartrate().value_or(-1));
    return result;
}

// Indexes of the points that carry the flag.
std::vector<size_t> flagged(const Activity& activity, bool (TrackPoint::*flag)() const)
{
    // The flag is passed as a pointer to a member function, so the same loop serves isSplitPoint
    // and isForcedStop. Returning indexes rather than a count lets a test pin down which point was
    // marked.
    std::vector<size_t> result;
    const auto& track = activity.trackPoints();
    for (size_t i = 0; i < track.size(); ++i)
        if ((track[i].*flag)()) result.push_back(i);
    return result;
}

// The result refers into the activity's own lap data and lives no longer than the Import that owns
// it. The lap data pointer is dereferenced unchecked, so the activity must have laps.
const ValueDictionary& lap(const Activity& activity, size_t index)
{
    return activity.originalLapData()->at(index).toDictionary();
}

// A trail-running file of two laps of three records each, a second apart; the lap messages follow their
// records. (FIT times are whole seconds.)
FitFileWriter twoLaps(bool secondLapRecords = true)
{
    // With secondLapRecords false the records end at second 2, while the second lap and the
    // session still end at second 5. That is the case in which a lap time has no point to mark.
    FitFileWriter w = activityWriter();
    timer(w, 0, KesaFitValue::eventTypeStart);
    for (int t = 0; t < 3; ++t) point(w, t, 120 + t, 300 * t);
    // The zero calories and the absent maximum speed are deliberate inputs: a zero that the file
    // states must arrive as 0, whereas a field it does not state must leave no key in the lap's
    // dictionary.
    w.data(kLap, {{F::timestamp, at(2)}, {F::Lap::startTime, at(0)}, {F::Lap::totalTimerTime, int64_t(2500)},
                  {F::Lap::totalDistance, int64_t(1000)}, {F::Lap::avgHeartRate, int64_t(121)},
                  {F::Lap::totalCalories, int64_t(0)}, {F::Lap::totalAscent, int64_t(3)}});
    if (secondLapRecords)
        for (int t = 3; t < 6; ++t) point(w, t, 120 + t, 300 * t);
    // This lap starts at second 2, where the first one ended, although its first record is at
    // second 3. That one-second gap is what the split point's offset of -1 expresses.
    w.data(kLap, {{F::timestamp, at(5)}, {F::Lap::startTime, at(2)}, {F::Lap::totalTimerTime, int64_t(2500)},
                  {F::Lap::maxSpeed, int64_t(3100)}});
    // Sport 1 with sub-sport 3 has to end up as trail running. The 1500 for distance is in 1/100 m
    // and agrees with the last record's 300 * 5.
    w.data(kSession, {{F::timestamp, at(5)}, {F::Session::startTime, at(0)}, {F::Session::sport, int64_t(1)},
                      {F::Session::subSport, int64_t(3)}, {F::Session::totalTimerTime, int64_t(5000)},
                      {F::Session::totalDistance, int64_t(1500)}, {F::Session::totalCalories, int64_t(77)}});
    w.data(kActivity, {{F::timestamp, at(6)}});
    return w;
}

} // namespace

TEST(KesaFitImportReaderTest, LapsFollowingTheirRecordsStartTheNextRecord)
{
    const Import in(twoLaps().bytes());
    ASSERT_TRUE(in.recognised);
    // An ASSERT ends the test on failure where an EXPECT carries on, so it guards the lines below
    // that index into the activities and points.
    ASSERT_EQ(in.activities().size(), 1u);
    const Activity& a = in.activity();
    EXPECT_EQ(a.startDate(), kStart);
    EXPECT_EQ(heartrates(a), (std::vector<int64_t>{120, 121, 122, 123, 124, 125}));
    // The record after the first lap message starts the second lap, a second after the lap's time;
    // the lap times are not used again as markers.
    EXPECT_EQ(flagged(a, &TrackPoint::isSplitPoint), std::vector<size_t>{3});
    // The offset is the lap's time minus the point's time: the lap message says second 2, the
    // first record after it second 3, so 2 - 3 = -1.
    EXPECT_DOUBLE_EQ(a.trackPoints()[3].timeStampOffset(), -1.0);
    // The session's totals.
    EXPECT_EQ(a.duration(), 5.0);
    // 1500 hundredths of a metre are 15 m, just as the timer's 5000 ms are the 5 s above. Both
    // come from the session message, not from adding up the laps, whose distance is stated for the
    // first lap alone.
    EXPECT_EQ(a.distance(), 15.0);
    EXPECT_EQ(a.calories(), 77);
    EXPECT_EQ(a.importFlags(), uint64_t(KesaImportFlagFromFITFile));
    // The type the sport and sub-sport (trail) name.
    const auto trail = in.collector->activityTypes()->activityTypeForIdOrName(QStringLiteral("Trail Running"), false);
    ASSERT_TRUE(trail);
    EXPECT_EQ(a.activityTypeId(), trail->uniqueId());
    // The device's laps, with the values the file has.
    ASSERT_EQ(a.originalLapData()->size(), 2u);
    const ValueDictionary& first = lap(a, 0);
    EXPECT_EQ(first.value(QStringLiteral("totalTime")).toDouble(), 2.5);
    EXPECT_EQ(first.value(QStringLiteral("distance")).toDouble(), 10.0);
    EXPECT_EQ(first.value(QStringLiteral("avgHeartrate")).toInt(), 121);
    // A dictionary that lacked the key could also read as 0 here, so the check of the absent
    // maxSpeed two lines on uses contains() rather than the value.
    EXPECT_EQ(first.value(QStringLiteral("calories")).toInt(), 0);
    EXPECT_EQ(first.value(QStringLiteral("totalAscent")).toInt(), 3);
    EXPECT_FALSE(first.contains(QStringLiteral("maxSpeed")));
    EXPECT_EQ(lap(a, 1).value(QStringLiteral("maxSpeed")).toDouble(), 3.1);
}

TEST(KesaFitImportReaderTest, LapsAfterTheLastRecordBecomeSplitMarkers)
{
    const Import in(twoLaps(false).bytes());
    ASSERT_TRUE(in.recognised);
    const Activity& a = in.activity();
    ASSERT_EQ(a.trackPoints().size(), 3u);
    // No record started a lap: the lap times mark the first point at or after them (the first lap
    // ends at the last point); the second lap ends after the track and marks nothing.
    EXPECT_EQ(flagged(a, &TrackPoint::isSplitPoint), std::vector<size_t>{2});
    // The lap time and the last point's time are both second 2, so the offset is 2 - 2 = 0. A
    // point at exactly the lap's time therefore counts as reached, not as passed.
    EXPECT_DOUBLE_EQ(a.trackPoints()[2].timeStampOffset(), 0.0);
    EXPECT_EQ(a.originalLapData()->size(), 2u);

    // A lap time between two points marks the later one.
    FitFileWriter w = activityWriter();
    // Points lie at seconds 0, 2, 4, 6, 8 and 10. The lap time 5 falls between indexes 2 and 3 and
    // marks index 3 (second 6, offset 5 - 6 = -1); the lap time 10 meets index 5 exactly.
    for (int t = 0; t <= 10; t += 2) point(w, t, 130 + t);
    w.data(kLap, {{F::timestamp, at(5)}, {F::Lap::startTime, at(0)}});
    w.data(kLap, {{F::timestamp, at(10)}, {F::Lap::startTime, at(5)}});
    const Import marked(w.bytes());
    ASSERT_EQ(marked.activities().size(), 1u);
    EXPECT_EQ(flagged(marked.activity(), &TrackPoint::isSplitPoint), (std::vector<size_t>{3, 5}));
    EXPECT_DOUBLE_EQ(marked.activity().trackPoints()[3].timeStampOffset(), -1.0);
}

// Every value of a record reaches its point in the model's units, missing ones stay missing, and
// a heart rate below 20 is none (the other channels' FIT types hold nothing below their lowest).
TEST(KesaFitImportReaderTest, RecordValuesReachTheirPoints)
{
    FitFileWriter w = activityWriter();
    // FIT positions are semicircles, 2^31 of them to 180 degrees: -536870912 is -2^29, so -45, and
    // 1073741824 is 2^30, so 90. Altitude is stored in fifths of a metre with 500 m added: 3000 /
    // 5 - 500 = 100. Heart rate 19 is the highest value that still counts as none, and the zeros
    // for cadence and power are real readings that must survive.
    w.data(kRecord, {{F::timestamp, at(0)},
                     {F::Record::positionLat, int64_t(-536870912)}, // -45 degrees
                     {F::Record::positionLong, int64_t(1073741824)}, // 90 degrees
                     {F::Record::altitude, int64_t(3000)},           // 100 m
                     {F::Record::heartRate, int64_t(19)},
                     {F::Record::cadence, int64_t(0)},
                     {F::Record::distance, int64_t(12345)},
                     {F::Record::speed, int64_t(3456)},
                     {F::Record::power, int64_t(0)},
                     {F::Record::temperature, int64_t(-5)}});
    // Heart rate 20 is the lowest value accepted, the other side of the limit from the 19 above.
    // Temperature 0 must be kept as a reading and not be taken for an absent one.
    w.data(kRecord, {{F::timestamp, at(1)}, {F::Record::heartRate, int64_t(20)}, {F::Record::cadence, int64_t(88)},
                     {F::Record::power, int64_t(250)}, {F::Record::temperature, int64_t(0)}});
    w.data(kRecord, {{F::timestamp, at(2)}, {F::Record::heartRate, int64_t(142)}});
    const Import in(w.bytes());
    ASSERT_EQ(in.activities().size(), 1u);
    const auto& track = in.activity().trackPoints();
    ASSERT_EQ(track.size(), 3u);
    const TrackPoint& full = track[0];
    EXPECT_EQ(full.timeStamp(), time(0.0));
    // Semicircles become degrees by a floating-point scale, hence the tolerance instead of an
    // exact comparison.
    EXPECT_NEAR(full.latitude(), -45.0, 1e-6);
    EXPECT_NEAR(full.longitude(), 90.0, 1e-6);
    EXPECT_DOUBLE_EQ(full.altitude(), 100.0);
    EXPECT_EQ(full.distance(), 123.45);
    EXPECT_EQ(full.speed(), 3.456);
    EXPECT_EQ(full.temperature(), -5.0);
    EXPECT_EQ(full.cadence(), 0);
    EXPECT_EQ(full.power(), 0);
    EXPECT_EQ(full.heartrate(), std::nullopt);
    EXPECT_EQ(heartrates(in.activity()), (std::vector<int64_t>{-1, 20, 142}));
    EXPECT_EQ(track[1].cadence(), 88);
    EXPECT_EQ(track[1].power(), 250);
    EXPECT_EQ(track[1].temperature(), 0.0);
    // This record carries nothing but its time and a heart rate, so a value found in another
    // channel would have been made up or carried over from the records before it.
    const TrackPoint& bare = track[2];
    EXPECT_FALSE(bare.hasValidCoordinate());
    EXPECT_FALSE(bare.distance() || bare.speed() || bare.temperature() || bare.cadence() || bare.power());
}

TEST(KesaFitImportReaderTest, RecordsWithoutSessionFinishAtTheEndWithoutAType)
{
    FitFileWriter w = activityWriter();
    // Neither a timer event nor a session is written, so the end of the file has to close the
    // activity. With no sport stated there is nothing to choose a type from, and the type id stays
    // empty.
    for (int t = 0; t < 4; ++t) point(w, t, 100 + t);
    const Import in(w.bytes());
    ASSERT_TRUE(in.recognised);
    ASSERT_EQ(in.activities().size(), 1u);
    EXPECT_EQ(in.activity().trackPoints().size(), 4u);
    EXPECT_TRUE(in.activity().activityTypeId().isEmpty());
}

TEST(KesaFitImportReaderTest, StopAllThenStartGivesAForcedStop)
{
    FitFileWriter w = activityWriter();
    timer(w, 0, KesaFitValue::eventTypeStart);
    point(w, 1, 120);
    point(w, 2, 121);
    timer(w, 3, KesaFitValue::eventTypeStopAll);
    point(w, 4, 122); // while stopped: dropped
    // The stop lasts from second 3 to second 10. Heart rate 122 at second 4 falls into it and must
    // vanish from the track.
    timer(w, 10, KesaFitValue::eventTypeStart);
    point(w, 11, 123);
    point(w, 12, 124);
    const Import in(w.bytes());
    ASSERT_EQ(in.activities().size(), 1u);
    EXPECT_EQ(heartrates(in.activity()), (std::vector<int64_t>{120, 121, 123, 124}));
    // Index 2 is the point at second 11, the first one after the restart: the stop is recorded on
    // the point that follows the pause, not on the last point before it.
    EXPECT_EQ(flagged(in.activity(), &TrackPoint::isForcedStop), std::vector<size_t>{2});
}

TEST(KesaFitImportReaderTest, PoolLengthsMakeATracklessSwim)
{
    FitFileWriter w = activityWriter();
    w.define(kLength, KesaFitMesgLength, profile::length());
    timer(w, 0, KesaFitValue::eventTypeStart);
    // Writes one pool length of 25 s that ends at the given second. An active length has a speed
    // of 1000, that is 1 m/s, and length type 1; a rest has 0 for both.
    const auto length = [&](double end, int64_t strokes, bool active) {
        w.data(kLength, {{F::timestamp, at(end)}, {F::Length::startTime, at(end - 25)}, {F::Length::totalTimerTime, int64_t(25000)},
                         {F::Length::totalStrokes, strokes}, {F::Length::avgSpeed, int64_t(active ? 1000 : 0)},
                         {F::Length::swimStroke, int64_t(0)}, {F::Length::lengthType, int64_t(active ? 1 : 0)}});
    };
    length(25, 20, true);
    point(w, 26, 130); // a swim's records make no track points
    length(50, 22, true);
    // The lap message comes after the two lengths it covers, and the rest length is written before
    // the second lap message. This order is what puts the lengths at 25 and 50 into interval 0 and
    // the one at 75 into interval 1.
    w.data(kLap, {{F::timestamp, at(50)}, {F::Lap::startTime, at(0)}});
    length(75, 0, false);
    w.data(kLap, {{F::timestamp, at(75)}, {F::Lap::startTime, at(50)}});
    w.data(kSession, {{F::timestamp, at(75)}, {F::Session::startTime, at(0)}, {F::Session::sport, int64_t(5)},
                      {F::Session::subSport, int64_t(17)}, {F::Session::totalTimerTime, int64_t(75000)},
                      {F::Session::totalDistance, int64_t(5000)}});
    w.data(kActivity, {{F::timestamp, at(80)}});

    // The first import, of no bytes, serves to get a collector whose swimming type id can be read
    // beforehand. The file is then imported with the same reader into the same collector, and
    // recognised is set by hand because the constructor filled it from the empty import.
    Import in(QByteArray{});
    const QString swimmingId = in.collector->activityTypes()->swimmingActivityTypeId();
    ASSERT_FALSE(swimmingId.isEmpty());
    in.recognised = in.reader.importData(*in.collector, w.bytes(), {});
    ASSERT_TRUE(in.recognised);
    ASSERT_EQ(in.activities().size(), 1u);
    const Activity& a = in.activity();
    EXPECT_FALSE(a.hasTrackData());
    EXPECT_EQ(a.startDate(), kStart);
    EXPECT_EQ(a.duration(), 75.0);
    EXPECT_EQ(a.distance(), 50.0);
    EXPECT_EQ(a.activityTypeId(), swimmingId);
    // Three entries for three pool lengths: in a pool swim the lengths take the place of the
    // file's two laps as the activity's lap data.
    ASSERT_EQ(a.originalLapData()->size(), 3u);
    struct Expected {
        double end;
        int64_t strokes, interval;
        bool active;
        std::optional<double> distance;
    };
    // An active length is 25 m whether taken as 1 m/s over 25 s or as the session's 50 m shared by
    // two active lengths. The rest has no distance at all, which nullopt expresses, as opposed to
    // a distance of 0.
    const Expected expected[] = {{25, 20, 0, true, 25.0}, {50, 22, 0, true, 25.0}, {75, 0, 1, false, std::nullopt}};
    for (size_t i = 0; i < 3; ++i) {
        const ValueDictionary& d = lap(a, i);
        EXPECT_EQ(d.value(QStringLiteral("timestamp")).toDate(), time(expected[i].end)) << i;
        EXPECT_EQ(d.value(QStringLiteral("numberOfExerciseUnits")).toInt(), expected[i].strokes) << i;
        EXPECT_EQ(d.value(QStringLiteral("exerciseGroup")).toInt(), expected[i].interval) << i;
        EXPECT_EQ(d.value(QStringLiteral("isActiveExercise")).toBool(), expected[i].active) << i;
        EXPECT_EQ(d.contains(QStringLiteral("distance")), expected[i].distance.has_value()) << i;
        if (expected[i].distance) { EXPECT_EQ(d.value(QStringLiteral("distance")).toDouble(), *expected[i].distance) << i; }
        // Only a swum length names its stroke.
        EXPECT_EQ(d.contains(QStringLiteral("exerciseDescription")), expected[i].active) << i;
    }
}

TEST(KesaFitImportReaderTest, MultisportSessionsEachFinishAnActivity)
{
    FitFileWriter w = activityWriter();
    timer(w, 0, KesaFitValue::eventTypeStart);
    point(w, 1, 120);
    point(w, 2, 121);
    // The session stands right after its own records, so it closes the first activity before the
    // next records arrive. The record at second 2, the session's own time, stays in it; the next
    // session starts at second 3.
    w.data(kSession, {{F::timestamp, at(2)}, {F::Session::startTime, at(0)}, {F::Session::sport, int64_t(2)},
                      {F::Session::subSport, int64_t(7)}});
    point(w, 3, 130);
    point(w, 4, 131);
    w.data(kSession, {{F::timestamp, at(4)}, {F::Session::startTime, at(3)}, {F::Session::sport, int64_t(1)}});
    w.data(kActivity, {{F::timestamp, at(5)}});
    const Import in(w.bytes());
    ASSERT_EQ(in.activities().size(), 2u);
    EXPECT_EQ(heartrates(in.activity(0)), (std::vector<int64_t>{120, 121}));
    EXPECT_EQ(heartrates(in.activity(1)), (std::vector<int64_t>{130, 131}));
}

TEST(KesaFitImportReaderTest, RunningDynamicsGearAndRRIntervalsReachTheActivity)
{
    FitFileWriter w = activityWriter();
    // A FIT local message number means whatever its latest definition says, so the kLength slot
    // can carry records with extra fields here. The fields in the data must match this definition,
    // and the kRecord slot keeps its usual layout for point().
    w.define(kLength, KesaFitMesgRecord,
             {{F::timestamp, 4, KesaFitBaseUInt32}, {F::Record::heartRate, 1, KesaFitBaseUInt8},
              {F::Record::leftRightBalance, 1, KesaFitBaseUInt8}, {F::Record::verticalOscillation, 2, KesaFitBaseUInt16},
              {F::Record::stanceTime, 2, KesaFitBaseUInt16}});
    w.define(kHrv, KesaFitMesgHrv, profile::hrv(2));
    timer(w, 0, KesaFitValue::eventTypeStart);
    // Balance 0xB2 is 0x80 + 50: the top bit is a flag and the low seven bits are the percentage,
    // so 50 is expected. Vertical oscillation 955 is in tenths of a millimetre, giving 0.0955 m,
    // and stance time 2500 in tenths of a millisecond, giving 0.25 s.
    w.data(kLength, {{F::timestamp, at(1)}, {F::Record::heartRate, int64_t(140)}, {F::Record::leftRightBalance, int64_t(0xB2)},
                     {F::Record::verticalOscillation, int64_t(955)}, {F::Record::stanceTime, int64_t(2500)}});
    // The gear data packs four bytes, lowest first: 0x05 rear gear number 5, 0x0F rear teeth 15,
    // 0x02 front gear number 2, 0x34 front teeth 52. The event stands between the first and the
    // second record, so the second one receives it.
    w.data(kEvent, {{F::timestamp, at(1.5)}, {F::Event::event, int64_t(KesaFitValue::eventRearGearChange)},
                    {F::Event::eventType, int64_t(3)}, {F::Event::data, int64_t(0x34020F05)}});
    point(w, 2, 141);
    point(w, 3, 142);
    w.data(kHrv, {{F::Hrv::time, std::vector<int64_t>{800, 810}}});
    w.data(kSession, {{F::timestamp, at(3)}, {F::Session::startTime, at(0)}, {F::Session::sport, int64_t(2)}});
    const Import in(w.bytes());
    ASSERT_EQ(in.activities().size(), 1u);
    const auto& track = in.activity().trackPoints();
    ASSERT_EQ(track.size(), 3u);
    EXPECT_EQ(track[0].leftRightBalance(), 50.0);
    EXPECT_DOUBLE_EQ(*track[0].verticalOscillation(), 0.0955);
    EXPECT_DOUBLE_EQ(*track[0].stanceTime(), 0.25);
    // The gear change goes to the next point, and only to it.
    EXPECT_EQ(track[0].gearInfo(), 0);
    EXPECT_EQ(track[1].gearInfoFrontNumber(), 2);
    EXPECT_EQ(track[1].gearInfoFrontToothCount(), 52);
    EXPECT_EQ(track[1].gearInfoRearNumber(), 5);
    EXPECT_EQ(track[1].gearInfoRearToothCount(), 15);
    EXPECT_EQ(track[2].gearInfo(), 0);
    // The intervals are kept as gzipped 16-bit little-endian milliseconds: 800 is 0x0320 and gives
    // the bytes 20 03, 810 is 0x032A and gives 2A 03.
    EXPECT_EQ(platform::gzipInflate(in.activity().compressedRRData()), QByteArray("\x20\x03\x2a\x03", 4));
}

TEST(KesaFitImportReaderTest, BodyValueFilesMakeLogEntries)
{
    FitFileWriter weight;
    weight.define(0, KesaFitMesgFileId, profile::fileId());
    weight.data(0, {{F::FileId::type, int64_t(KesaFitValue::fileWeight)}});
    weight.define(1, KesaFitMesgWeightScale, profile::weightScale());
    // Weight and fat are in hundredths, so 7250 is 72.5 and 1810 is 18.1. The basal rate is in
    // quarters of a kcal: 6802 / 4 = 1700.5, which must come out as 1700 and not 1701.
    weight.data(1, {{F::timestamp, at(0)}, {F::WeightScale::weight, int64_t(7250)}, {F::WeightScale::percentFat, int64_t(1810)},
                    {F::WeightScale::basalMet, int64_t(6802)}, {F::WeightScale::metabolicAge, int64_t(35)},
                    {F::WeightScale::visceralFatRating, int64_t(7)}});
    const Import w(weight.bytes());
    ASSERT_TRUE(w.recognised);
    EXPECT_TRUE(w.activities().empty());
    ASSERT_EQ(w.log().size(), 1u);
    const Item& entry = *w.log()[0];
    EXPECT_EQ(entry.date(), kStart);
    EXPECT_EQ(entry.weight(), 72.5);
    EXPECT_EQ(entry.value(Item::KeyBodyFatPercent), 18.1);
    EXPECT_EQ(entry.value(Item::KeyBasalMetabolicRate), 1700.0); // whole kcal
    EXPECT_EQ(entry.value(Item::KeyMetabolicAge), 35.0);
    EXPECT_EQ(entry.value(Item::KeyVisceralFatRating), 7.0);
    // The file has no body water field, so the entry must have no value under this key rather than
    // a zero.
    EXPECT_FALSE(entry.value(Item::KeyTotalBodyWater));

    FitFileWriter pressure;
    pressure.define(0, KesaFitMesgFileId, profile::fileId());
    pressure.data(0, {{F::FileId::type, int64_t(KesaFitValue::fileBloodPressure)}});
    pressure.define(1, KesaFitMesgBloodPressure, profile::bloodPressure());
    // The heart rate type matters here: a rate marked as an average is expected to become the
    // entry's resting heart rate.
    pressure.data(1, {{F::timestamp, at(60)}, {F::BloodPressure::systolicPressure, int64_t(121)},
                      {F::BloodPressure::diastolicPressure, int64_t(79)}, {F::BloodPressure::heartRate, int64_t(58)},
                      {F::BloodPressure::heartRateType, int64_t(KesaFitValue::heartRateTypeAverage)}});
    const Import p(pressure.bytes());
    ASSERT_TRUE(p.recognised);
    ASSERT_EQ(p.log().size(), 1u);
    EXPECT_EQ(p.log()[0]->restingHeartrate(), 58.0);
    EXPECT_EQ(p.log()[0]->value(Item::KeyBloodPressureSystolic), 121.0);
    EXPECT_EQ(p.log()[0]->value(Item::KeyBloodPressureDiastolic), 79.0);

    // A recovery heart rate below 20 is none; a file with only that is not recognised.
    for (const auto& [value, entries] : {std::pair{int64_t(15), size_t(0)}, std::pair{int64_t(64), size_t(1)}}) {
        FitFileWriter recovery = activityWriter();
        recovery.data(kEvent, {{F::timestamp, at(0)}, {F::Event::event, int64_t(KesaFitValue::eventRecoveryHr)},
                               {F::Event::eventType, int64_t(3)}, {F::Event::data, value}});
        const Import r(recovery.bytes());
        EXPECT_EQ(r.recognised, entries == 1) << value;
        ASSERT_EQ(r.log().size(), entries) << value;
        if (entries) { EXPECT_EQ(r.log()[0]->recoveryHeartrate(), double(value)); }
    }
}

TEST(KesaFitImportReaderTest, WhatAFileKindRecognises)
{
    struct Case {
        const char* name;
        uint8_t fileType;
        bool recognised;
    };
    // Body-value files count as read even when empty; other files only when they gave something.
    const Case cases[] = {{"weight", KesaFitValue::fileWeight, true},
                          {"monitoring A", KesaFitValue::fileMonitoringA, true},
                          {"monitoring B", KesaFitValue::fileMonitoringB, true},
                          {"monitoring daily", KesaFitValue::fileMonitoringDaily, true},
                          {"activity", KesaFitValue::fileActivity, false},
                          {"settings", 2, false}};
    for (const Case& c : cases) {
        // The file holds no records, sessions or body values, so the result depends on the file
        // type in its header message alone.
        const Import in(activityWriter({}, c.fileType).bytes());
        EXPECT_EQ(in.recognised, c.recognised) << c.name;
        EXPECT_TRUE(in.activities().empty()) << c.name;
        EXPECT_TRUE(in.log().empty()) << c.name;
        // Not being recognised is no error in itself: an intact file with nothing to import
        // returns false and leaves the error unset, unlike the damaged files in the tests below.
        EXPECT_FALSE(in.reader.lastError().isSet()) << c.name;
    }
}

TEST(KesaFitImportReaderTest, DeveloperDataFieldsAreSkipped)
{
    FitFileWriter w = activityWriter({.protocolVersion = 0x20});
    // The two developer fields are 2 and 4 bytes long, so six extra bytes follow the normal fields
    // of a record. A reader that did not step over them would take the first of them for the
    // header of the next message and lose the remaining records.
    w.define(kLength, KesaFitMesgRecord, profile::record(), false, {{0, 2, 0}, {1, 4, 0}});
    for (int t = 0; t < 3; ++t)
        w.data(kLength, {{F::timestamp, at(t)}, {F::Record::heartRate, int64_t(140 + t)}}, "\x01\x02\x03\x04\x05\x06");
    const Import in(w.bytes());
    ASSERT_TRUE(in.recognised);
    ASSERT_EQ(in.activities().size(), 1u);
    EXPECT_EQ(heartrates(in.activity()), (std::vector<int64_t>{140, 141, 142}));
}

// A file that breaks off (the device stopped writing) is read up to the break: the whole records
// before it make the activity, and the reader says why it read only part.
TEST(KesaFitImportReaderTest, AFileThatBreaksOffIsReadUpToTheBreak)
{
    FitFileWriter w = activityWriter();
    timer(w, 0, KesaFitValue::eventTypeStart);
    for (int t = 0; t < 6; ++t) point(w, t, 120 + t);
    // In the cuts below the 2 is the file's closing CRC. Taking off 10 more bytes breaks the sixth
    // record and leaves five whole, heart rates 120 to 124.
    const QByteArray good = w.bytes();
    constexpr qsizetype kRecordBytes = 26; // header byte and fields of a record
    // The header's data size is left as it was, so the file is still shorter than it claims. The
    // fitting CRC must not hide that, hence Truncated is expected.
    QByteArray cutAndResealed = good.left(good.size() - 2 - 10);
    FitFileWriter::appendCRC(cutAndResealed); // a whole-file CRC that fits, over a file cut short
    QByteArray insideRecord = good.left(good.size() - 2 - 3); // the data size says so too
    // Byte 4 is the lowest byte of the header's little-endian data size. Lowering it alone is
    // enough as long as it is at least 3, since nothing is borrowed from the next byte; a change
    // to the records written above has to keep that true.
    insideRecord[4] = char(insideRecord[4] - 3);
    // Bytes 12 and 13 hold the header's own CRC, which no longer fits after the size was changed.
    // Zero there means that no header CRC is given.
    insideRecord[12] = insideRecord[13] = 0;
    FitFileWriter::appendCRC(insideRecord);

    using Code = GarminFitDecoderErrorCode;
    struct Case {
        const char* name;
        QByteArray bytes;
        Code code;
        std::vector<int64_t> heartrates;
    };
    const Case cases[] = {
        {"cut inside the last record", good.left(good.size() - 2 - 10), Code::Truncated, {120, 121, 122, 123, 124}},
        {"cut after the fourth record", good.left(good.size() - 2 - 2 * kRecordBytes), Code::Truncated,
         {120, 121, 122, 123}},
        {"cut short, CRC made to fit", cutAndResealed, Code::Truncated, {120, 121, 122, 123, 124}},
        {"data ending inside a record", insideRecord, Code::EndsInsideRecord, {120, 121, 122, 123, 124}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Import in(c.bytes);
        // Success and error are expected together: the whole records count as read, while
        // lastError() still tells why the rest was not.
        EXPECT_TRUE(in.recognised);
        ASSERT_EQ(in.activities().size(), 1u);
        EXPECT_EQ(heartrates(in.activity()), c.heartrates);
        EXPECT_EQ(in.activity().startDate(), kStart);
        EXPECT_EQ(in.reader.lastError().code, static_cast<long long>(c.code));
        EXPECT_FALSE(in.reader.lastError().text.isEmpty());
    }
}

TEST(KesaFitImportReaderTest, ADamagedFileWithNothingWholeBeforeTheDamageIsRefusedWithItsReason)
{
    const QByteArray good = twoLaps().bytes();
    QByteArray badCRC = good;
    // One flipped bit leaves the length and the header's data size as they were, so the checksum
    // is what has to give the damage away.
    badCRC[40] = char(badCRC[40] ^ 0x01);

    using Code = GarminFitDecoderErrorCode;
    struct Case {
        const char* name;
        QByteArray bytes;
        Code code;
    };
    const Case cases[] = {
        // Bytes changed inside a file that runs to its end: nothing of it can be trusted.
        {"a wrong CRC", badCRC, Code::CRCMismatch},
        {"cut before the first record", good.left(40), Code::Truncated},
        {"empty", QByteArray(), Code::NotFitFile},
        {"other format", QByteArray("<?xml version=\"1.0\"?><gpx/>"), Code::NotFitFile},
        {"protocol 3", activityWriter({.protocolVersion = 0x30}).bytes(), Code::ProtocolVersionNotSupported},
    };
    for (const Case& c : cases) {
        const Import in(c.bytes);
        EXPECT_FALSE(in.recognised) << c.name;
        EXPECT_TRUE(in.activities().empty()) << c.name;
        EXPECT_EQ(in.reader.lastError().code, static_cast<long long>(c.code)) << c.name;
        EXPECT_FALSE(in.reader.lastError().text.isEmpty()) << c.name;
    }
    // The same reader reads a sound file afterwards.
    Import again(badCRC);
    EXPECT_TRUE(again.reader.importData(*again.collector, good, {}));
    EXPECT_FALSE(again.reader.lastError().isSet());
    EXPECT_EQ(again.activities().size(), 1u);
}

// A FIT file may hold several FIT files one after another. Every intact one is read; a damaged
// one gives what came before its damage and its own reason, named by its place; what was read
// whole is never refused.
TEST(KesaFitImportReaderTest, ChainedFilesAreReadOneByOneAndADamagedOneCostsOnlyItself)
{
    // Makes a complete FIT file with its own header and CRC, of count records a second apart from
    // second first on. The session ends at its last record. Different start seconds keep the
    // chained files apart in time.
    const auto file = [](int first, int count) {
        FitFileWriter w = activityWriter();
        timer(w, first, KesaFitValue::eventTypeStart);
        for (int t = first; t < first + count; ++t) point(w, t, 60 + t % 97); // each file its own heart rates
        w.data(kSession, {{F::timestamp, at(first + count - 1)}, {F::Session::startTime, at(first)},
                          {F::Session::sport, int64_t(1)}});
        return w.bytes();
    };
    const QByteArray ride = file(0, 4), run = file(1000, 5);
    QByteArray badCRC = run;
    // Byte 40 lies behind the 14-byte header, so the data size there stays readable and the place
    // where the next file begins is still known. The cases with a file after the damaged one
    // depend on that.
    badCRC[40] = char(badCRC[40] ^ 0x01);
    QByteArray rideBadCRC = ride;
    rideBadCRC[40] = char(rideBadCRC[40] ^ 0x01);
    // Takes off the CRC, the session message and part of the fifth record. Four whole records
    // remain and no session, so the activity has to be finished by the end of the data.
    const QByteArray runCut = run.left(run.size() - 2 - 30);
    const QByteArray notFit("these bytes are not the header of a FIT file");

    using Code = GarminFitDecoderErrorCode;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<size_t> points;  // of each activity
        std::optional<Code> code;    // of the damaged part's reason
        QString reasonStart;         // how the reason begins
    };
    // A reason is prefixed with its part's number and first byte when the damage is in a later
    // part; the first part's reason stands without a prefix. The byte counts inside a reason are
    // relative to the part, so a bare header reads as 14 of run.size() bytes, whatever comes
    // before it.
    const QString second = QStringLiteral("Part 2 of the file (from byte %1): ").arg(ride.size());
    const Case cases[] = {
        {"two intact files", ride + run, {4, 5}, std::nullopt, {}},
        {"three intact files", ride + run + file(2000, 3), {4, 5, 3}, std::nullopt, {}},
        {"the second's checksum fails", ride + badCRC, {4}, Code::CRCMismatch,
         second + QStringLiteral("The file is damaged: its checksum")},
        {"the second is no FIT file", ride + notFit, {4}, Code::NotFitFile, second + QStringLiteral("The file is not a FIT file.")},
        {"the second is a header without data", ride + run.left(14), {4}, Code::Truncated,
         second + QStringLiteral("The file is cut short: it ends after 14 of %1 bytes.").arg(run.size())},
        {"the second is cut short", ride + runCut, {4, 4}, Code::Truncated, second + QStringLiteral("The file is cut short")},
        {"the first's checksum fails", rideBadCRC + run, {5}, Code::CRCMismatch,
         QStringLiteral("The file is damaged: its checksum")},
        {"a damaged one in the middle", ride + badCRC + file(2000, 3), {4, 3}, Code::CRCMismatch, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Import in(c.bytes);
        EXPECT_TRUE(in.recognised);
        std::vector<size_t> points;
        for (const ActivityPtr& a : in.activities()) points.push_back(a->trackPoints().size());
        // A damaged part with nothing whole in it adds no entry, so the counts show both that its
        // neighbours were read and that they stayed in order.
        EXPECT_EQ(points, c.points) << qPrintable(in.reader.lastError().text);
        EXPECT_EQ(in.reader.lastError().isSet(), c.code.has_value());
        if (!c.code) continue;
        EXPECT_EQ(in.reader.lastError().code, static_cast<long long>(*c.code));
        EXPECT_TRUE(in.reader.lastError().text.startsWith(c.reasonStart)) << qPrintable(in.reader.lastError().text);
    }
    // Nothing whole in the chain: refused with the first part's reason.
    const Import refused(rideBadCRC + notFit);
    EXPECT_FALSE(refused.recognised);
    EXPECT_TRUE(refused.activities().empty());
    EXPECT_EQ(refused.reader.lastError().code, static_cast<long long>(Code::CRCMismatch));
}

// Sessions split the records by time in half-open windows: a session ends at its message's own
// time (else at its start plus its elapsed time), and the record at that time is the next
// session's first. Every session with records becomes an activity, transitions included (they
// get no type from the file). A multisport watch file writes all seven sessions after all records,
// and the first session's elapsed time does not fit its start.
TEST(KesaFitImportReaderTest, MultisportSessionsEndAtTheirOwnTimeInHalfOpenWindows)
{
    struct Leg {
        int seconds;
        int64_t sport, subSport;
        const char* type; // nullptr: none from the file
    };
    // Sub-sport 0xFF is the FIT mark for an invalid value, so the transitions state sport 3 and
    // nothing more. Several legs share a sport, so legs cannot be told apart by their type; the
    // heart rate 100 + i does that.
    const Leg legs[] = {
        {1200, 5, 18, "Open Water Swimming"}, {120, 3, 0xFF, nullptr}, {3600, 1, 0, "Running"}, {120, 3, 0xFF, nullptr},
        {1800, 1, 0, "Running"},              {90, 3, 0xFF, nullptr},  {600, 2, 0, "Biking"},
    };
    for (const bool elapsedOnly : {false, true}) {
        SCOPED_TRACE(elapsedOnly ? "sessions stating only start and elapsed time" : "sessions with their own time");
        FitFileWriter w = activityWriter();
        timer(w, 0, KesaFitValue::eventTypeStart);
        int t = 0;
        for (size_t i = 0; i < std::size(legs); ++i)
            for (int k = 0; k < legs[i].seconds; ++k, ++t) point(w, t, int64_t(100 + i));
        int start = 0;
        for (size_t i = 0; i < std::size(legs); ++i) {
            const int end = start + legs[i].seconds;
            Values session{{F::Session::startTime, at(start)}, {F::Session::sport, legs[i].sport},
                           {F::Session::subSport, legs[i].subSport},
                           {F::Session::totalElapsedTime, int64_t(legs[i].seconds) * 1000}};
            // The watch's first leg states an elapsed time that runs far into the legs after it.
            if (i == 0 && !elapsedOnly) session[F::Session::totalElapsedTime] = int64_t(legs[i].seconds + 5000) * 1000;
            if (!elapsedOnly) session[F::timestamp] = at(end);
            w.data(kSession, session);
            start = end;
        }
        w.data(kActivity, {{F::timestamp, at(t)}});
        const Import in(w.bytes());
        ASSERT_TRUE(in.recognised);
        ASSERT_EQ(in.activities().size(), std::size(legs));
        int first = 0;
        for (size_t i = 0; i < std::size(legs); ++i) {
            SCOPED_TRACE(i);
            const Activity& a = in.activity(i);
            // A window closed at both ends would give the first leg 1201 points, with the last one
            // from the next leg. The first and last heart rates below check the same at either
            // border.
            EXPECT_EQ(a.trackPoints().size(), size_t(legs[i].seconds));
            EXPECT_EQ(heartrates(a).front(), int64_t(100 + i));
            EXPECT_EQ(heartrates(a).back(), int64_t(100 + i));
            EXPECT_EQ(a.startDate(), time(first));
            // Each leg averages its own heart rates only (a leg that took the next legs' records
            // averaged theirs too).
            Activity& leg = *in.collector->activities()[i];
            leg.updateTrackFlags();
            KesaDataCalculations::shared().calculatePropertiesForAthlete(leg, nullptr, nullptr, false);
            EXPECT_EQ(leg.averageHeartrate(), int64_t(100 + i));
            if (!legs[i].type) {
                EXPECT_TRUE(a.activityTypeId().isEmpty());
            } else if (const auto type = in.collector->activityTypes()->activityTypeForIdOrName(QString::fromLatin1(legs[i].type), false)) {
                EXPECT_EQ(a.activityTypeId(), type->uniqueId());
            }
            first += legs[i].seconds;
        }
    }
}

// One watch family writes every session after all records (and laps): each session takes the
// records and laps up to its end, as when sessions follow their own records.
TEST(KesaFitImportReaderTest, SessionsWrittenAfterAllRecordsSplitTheRecordsByTime)
{
    FitFileWriter w = activityWriter();
    timer(w, 0, KesaFitValue::eventTypeStart);
    const int starts[] = {0, 100, 200};
    for (int start : starts)
        for (int t = 0; t < 3; ++t) point(w, start + t, 100 + start / 10 + t);
    for (int start : starts)
        w.data(kLap, {{F::timestamp, at(start + 2)}, {F::Lap::startTime, at(start)}, {F::Lap::totalTimerTime, int64_t(2000)}});
    // Swimming in open water, cycling, running; the bike's session states no end but its time.
    w.data(kSession, {{F::timestamp, at(2)}, {F::Session::startTime, at(0)}, {F::Session::totalElapsedTime, int64_t(2000)},
                      {F::Session::sport, int64_t(5)}, {F::Session::subSport, int64_t(18)}});
    // With no elapsed time given, the session's own time is the one statement of its end. Its last
    // record, at second 102, is at exactly that time and still belongs to it, as no other session
    // starts there.
    w.data(kSession, {{F::timestamp, at(102)}, {F::Session::startTime, at(100)}, {F::Session::sport, int64_t(2)}});
    w.data(kSession, {{F::timestamp, at(202)}, {F::Session::startTime, at(200)}, {F::Session::totalElapsedTime, int64_t(2000)},
                      {F::Session::sport, int64_t(1)}});
    w.data(kActivity, {{F::timestamp, at(203)}});
    const Import in(w.bytes());
    ASSERT_TRUE(in.recognised);
    ASSERT_EQ(in.activities().size(), 3u);
    const char* types[] = {"Open Water Swimming", "Biking", "Running"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(types[i]);
        const Activity& a = in.activity(i);
        const int64_t first = 100 + starts[i] / 10;
        EXPECT_EQ(heartrates(a), (std::vector<int64_t>{first, first + 1, first + 2}));
        EXPECT_EQ(a.startDate(), time(starts[i]));
        ASSERT_TRUE(a.originalLapData());
        // The laps were written together ahead of the sessions, so one lap per activity shows that
        // they were divided by time as well as the records.
        EXPECT_EQ(a.originalLapData()->size(), 1u);
        const auto type = in.collector->activityTypes()->activityTypeForIdOrName(QString::fromLatin1(types[i]), false);
        if (type) { EXPECT_EQ(a.activityTypeId(), type->uniqueId()); }
    }
}

// A camera's times count from when it was switched on; its timestamp-correlation message, wherever
// it stands, ties them to UTC. Without one they stay as written.
TEST(KesaFitImportReaderTest, DeviceTimesAreMovedToUTCByTheTimestampCorrelation)
{
    // The kLength slot is unused in this test and is given a definition of its own below.
    constexpr uint8_t kCorrelation = kLength;
    const auto file = [](bool correlated) {
        FitFileWriter w = activityWriter();
        w.define(kCorrelation, 162, {{F::timestamp, 4, KesaFitBaseUInt32}, {1, 4, KesaFitBaseUInt32}});
        const auto record = [&](int64_t systemTime) {
            w.data(kRecord, {{F::timestamp, systemTime}, {F::Record::heartRate, int64_t(100 + systemTime % 10)}});
        };
        record(5000);
        record(5001);
        // States that device second 5001 is second 1 after kStart, so 5000 becomes kStart itself.
        // It stands after two of the records on purpose: they must be moved as well, not just the
        // record that follows.
        if (correlated) w.data(kCorrelation, {{F::timestamp, at(1)}, {1, int64_t(5001)}});
        record(5002);
        return w.bytes();
    };
    const Import correlated(file(true));
    ASSERT_EQ(correlated.activities().size(), 1u);
    std::vector<Date> times;
    // Every point made here has a time, as each record was written with one; the dereference
    // relies on it.
    for (const TrackPoint& p : correlated.activity().trackPoints()) times.push_back(*p.timeStamp());
    EXPECT_EQ(times, (std::vector<Date>{time(0.0), time(1.0), time(2.0)}));
    EXPECT_EQ(correlated.activity().startDate(), kStart);

    const Import plain(file(false));
    ASSERT_EQ(plain.activities().size(), 1u);
    EXPECT_EQ(plain.activity().startDate(), *GarminFitDecoder::timestampForFitDateTime(5000));
}

TEST(KesaFitImportReaderTest, ActivityTypesOfSportsAndSubSports)
{
    struct Case {
        int sport, subSport;
        std::optional<QString> type;
    };
    // A sub-sport with a type of its own decides, as treadmill does for running; otherwise the
    // sport does, so street running is plain running. Some sports have no type to fall back on:
    // swimming needs a known sub-sport, and generic, transition and invalid give nullopt, which
    // leaves the type open rather than choosing "Other".
    const Case cases[] = {
        {GarminFitSportRunning, GarminFitSubSportTreadmill, "Treadmill"},
        {GarminFitSportRunning, GarminFitSubSportStreet, "Running"},
        {GarminFitSportCycling, GarminFitSubSportDownhill, "Mountain Biking"},
        {GarminFitSportCycling, GarminFitSubSportIndoorCycling, "Exercise Biking"},
        {GarminFitSportCycling, GarminFitSubSportInvalid, "Biking"},
        {GarminFitSportFitnessEquipment, GarminFitSubSportIndoorWalking, "Walking"},
        {GarminFitSportFitnessEquipment, GarminFitSubSportGeneric, "Workout"},
        {GarminFitSportSwimming, GarminFitSubSportOpenWater, "Open Water Swimming"},
        {GarminFitSportSwimming, GarminFitSubSportLapSwimming, "Swimming"},
        {GarminFitSportSwimming, GarminFitSubSportGeneric, std::nullopt},
        {GarminFitSportTraining, GarminFitSubSportStrengthTraining, "Power"},
        {GarminFitSportTraining, GarminFitSubSportFlexibilityTraining, "Stretching"},
        {GarminFitSportTraining, GarminFitSubSportCardioTraining, "Workout"},
        {GarminFitSportAmericanFootball, GarminFitSubSportMatch, "Football"},
        {GarminFitSportMultisport, GarminFitSubSportNone, "Other"},
        {GarminFitSportPaddling, GarminFitSubSportGeneric, "Paddling"},
        {GarminFitSportGeneric, GarminFitSubSportGeneric, std::nullopt},
        {GarminFitSportTransition, GarminFitSubSportGeneric, std::nullopt},
        {GarminFitSportNone, GarminFitSubSportNone, std::nullopt}, // walking
        {GarminFitSportInvalid, GarminFitSubSportInvalid, std::nullopt},
    };
    // The function is static and needs no file. It gives a type's name, the kind of text that
    // activityTypeForIdOrName() is given elsewhere in these tests, not the unique id that an
    // activity stores.
    for (const Case& c : cases)
        EXPECT_EQ(KesaFitImportReader::activityTypeIdFromGarminFitSport(c.sport, c.subSport), c.type)
            << c.sport << "/" << c.subSport;
}

// A ride with two half-hour pauses in which the device's timer stood still and it wrote nothing;
// after each pause the heart rate climbs back from 95. The device averages over the time its timer
// ran, a second a record: the pauses must weigh nothing in the activity's average, with stop
// detection on (the import's default) and off (the device's stops are kept).
TEST(KesaFitImportReaderTest, PausesOfTheTimerWeighNothingInTheAverageHeartrate)
{
    FitFileWriter w = activityWriter();
    timer(w, 0, KesaFitValue::eventTypeStart);
    // t is the clock including pauses, while records counts the seconds the timer ran. By the end
    // t is 7200 and records is 3600.
    int64_t t = 0, heartbeats = 0, records = 0;
    for (int leg = 0; leg < 3; ++leg) {
        for (int i = 0; i < 1200; ++i, ++t, ++records) {
            // After a pause the rate gains one beat every two seconds and reaches 150 at i = 110.
            // Each of the two later legs thereby lacks 3080 beats, so the mean is (3 * 180000 - 2
            // * 3080) / 3600 = 148.3. If the pauses counted, the low rates beside them would weigh
            // far more.
            const int64_t heartRate = leg == 0 ? 150 : std::min(150, 95 + i / 2);
            heartbeats += heartRate;
            // 5 m a second eastwards
            w.data(kRecord, {{F::timestamp, at(double(t))}, {F::Record::positionLat, int64_t(560000000)},
                             {F::Record::positionLong, 100000000 + 450 * t}, {F::Record::heartRate, heartRate}});
        }
        // No pause follows the last leg, so t stays one second past the last record.
        if (leg == 2) break;
        timer(w, double(t), KesaFitValue::eventTypeStopAll);
        t += 1800;
        timer(w, double(t), KesaFitValue::eventTypeStart);
    }
    w.data(kSession, {{F::timestamp, at(double(t))}, {F::Session::startTime, at(0)}, {F::Session::sport, int64_t(2)}});
    const Import in(w.bytes());
    ASSERT_EQ(in.activities().size(), 1u);
    Activity& ride = *in.collector->activities()[0];
    ride.updateTrackFlags();
    // Integer division drops the fraction, which suits the whole-number average it is compared
    // with.
    const int64_t deviceAverage = heartbeats / records; // 148 (148.3)
    for (const bool stopDetection : {true, false}) {
        SCOPED_TRACE(stopDetection);
        // Has to be set before the calculation below, which then works out the same activity
        // afresh for either setting.
        ride.setUsesStopDetection(stopDetection);
        KesaDataCalculations::shared().calculatePropertiesForAthlete(ride, nullptr, nullptr, false);
        EXPECT_EQ(ride.averageHeartrate(), deviceAverage);
        // Each leg has 1200 records but 1199 s from its first to its last, 3597 s in total. The
        // tolerance of 3 s admits this as well as the full 3600.
        EXPECT_NEAR(ride.duration().value_or(0), double(records), 3.0); // the pauses are not moving time
        // The raw duration runs from the first to the last record, pauses included: from second 0
        // to second 7199.
        EXPECT_EQ(ride.rawDuration(), double(t - 1));
    }
}

// A long track's import hash is digested while its records are read; it is the hash the model
// makes of the activity's points, also where sessions split the records after they were read.
TEST(KesaFitImportReaderTest, ImportHashesOfLongTracksAreThoseOfTheirPoints)
{
    constexpr int kPart = 3000; // records of one session: a long track
    const auto records = [](FitFileWriter& w, int first) {
        for (int t = first; t < first + kPart; ++t) point(w, t, 100 + t % 50, 280 * t);
    };
    const auto session = [](FitFileWriter& w, int first) {
        w.data(kSession, {{F::timestamp, at(first + kPart - 1)}, {F::Session::startTime, at(first)},
                          {F::Session::sport, int64_t(1)}});
    };
    // The starts are further apart than the 3000 seconds of a part, so 2000 seconds without
    // records separate the sessions.
    const int starts[] = {0, 5000, 10000};
    struct Case {
        const char* name;
        std::function<void(FitFileWriter&)> write;
        size_t activities;
    };
    // The three cases differ in where the session messages stand. In the last one all 9000 records
    // are read before the first session tells where to split them, so a hash digested while
    // reading cannot simply run on over the whole file.
    const Case cases[] = {
        {"one session after its records", [&](FitFileWriter& w) { records(w, 0), session(w, 0); }, 1},
        {"sessions after their records",
         [&](FitFileWriter& w) {
             for (int first : starts) records(w, first), session(w, first);
         },
         3},
        {"sessions after all records",
         [&](FitFileWriter& w) {
             for (int first : starts) records(w, first);
             for (int first : starts) session(w, first);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitFileWriter w = activityWriter();
        timer(w, 0, KesaFitValue::eventTypeStart);
        c.write(w);
        w.data(kActivity, {{F::timestamp, at(20000)}});
        const Import in(w.bytes());
        ASSERT_TRUE(in.recognised);
        ASSERT_EQ(in.activities().size(), c.activities);
        for (size_t i = 0; i < c.activities; ++i) {
            const Activity& a = in.activity(i);
            EXPECT_EQ(a.trackPoints().size(), size_t(kPart)) << i;
            // The copy is made from the points alone, with neither session totals nor laps, so
            // equal hashes also mean that nothing but the points enters the hash.
            const ActivityPtr copy = Activity::activityWithTrack(a.trackPoints());
            copy->makeImportHash();
            // Checked first because two null hashes would compare equal and let the next line
            // pass.
            EXPECT_FALSE(a.importHash().isNull()) << i;
            EXPECT_EQ(a.importHash(), copy->importHash()) << i;
        }
    }
}
