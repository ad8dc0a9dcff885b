/*
 * Feeds FIT files built in memory to GarminFitDecoder and checks what its delegate is told, in
 * which order and in which units. FitFileWriter takes a definition for a local message number and
 * then data messages under that number, and bytes() returns the finished file. decode() runs the
 * bytes through a decoder and returns a RecordingDelegate with copies of what was reported. The
 * numbers written are the raw integers of the format, and the expectations hold the converted
 * values. The last test calls the decoder directly, because it compares error codes and texts.
 */
#include "src/core/import/fit/GarminFitDecoder.h"

#include "support/FitFileWriter.h"

#include <gtest/gtest.h>

using namespace fitwriter;
using namespace fitwriter::activity;
using platform::Date;

namespace {

namespace F = KesaFitField;

// Everything the decoder reports, with the order of the calls.
struct RecordingDelegate : GarminFitDecoderDelegate {
    struct ActivityCall {
        std::optional<Date> timestamp, startTimestamp;
        GarminFitRRData rrData;
    };
    // The start time is a separate argument of the callback and not part of the session, so it is
    // kept beside it.
    struct SessionCall {
        GarminFitSession session;
        std::optional<Date> startTimestamp;
        GarminFitRRData rrData;
    };
    // One word for each callback. The vectors below keep the order within one kind; the order
    // between kinds can be seen only here.
    std::vector<std::string> calls;
    std::vector<ActivityCall> activities;
    std::vector<SessionCall> sessions;
    std::vector<GarminFitLap> laps;
    std::vector<GarminFitLength> lengths;
    std::vector<GarminFitCoordinate> points;
    std::vector<GarminFitWeightScaleRecord> weights;
    std::vector<uint64_t> fileTypes;
    std::vector<GarminFitBloodPressureRecord> bloodPressures;
    std::vector<std::pair<int64_t, Date>> recoveryHeartrates;
    std::vector<GarminFitGearChange> gearChanges;

    void garminFitDecoderFoundActivityWithTimestamp(GarminFitDecoder&, std::optional<Date> t, std::optional<Date> start,
                                                    const GarminFitRRData& rr) override
    {
        calls.push_back("activity");
        activities.push_back({t, start, rr});
    }
    void garminFitDecoderFoundSessionWithTimestamp(GarminFitDecoder&, const GarminFitSession& s, std::optional<Date> start,
                                                   const GarminFitRRData& rr) override
    {
        calls.push_back("session");
        sessions.push_back({s, start, rr});
    }
    void garminFitDecoderFoundLapWithTimestamp(GarminFitDecoder&, const GarminFitLap& lap) override
    {
        calls.push_back("lap");
        laps.push_back(lap);
    }
    void garminFitDecoderFoundLengthWithTimestamp(GarminFitDecoder&, const GarminFitLength& length) override
    {
        calls.push_back("length");
        lengths.push_back(length);
    }
    void garminFitDecoderFoundCoordinateWithTimestamp(GarminFitDecoder&, const GarminFitCoordinate& point) override
    {
        calls.push_back("point");
        points.push_back(point);
    }
    void garminFitDecoderFoundWeightScaleRecordWithDate(GarminFitDecoder&, const GarminFitWeightScaleRecord& r) override
    {
        calls.push_back("weight");
        weights.push_back(r);
    }
    void garminFitDecoderWillProcessFile(GarminFitDecoder&, uint64_t fileType) override
    {
        calls.push_back("file");
        fileTypes.push_back(fileType);
    }
    void garminFitDecoderFoundBloodPressureRecordWithDate(GarminFitDecoder&, const GarminFitBloodPressureRecord& r) override
    {
        calls.push_back("bloodPressure");
        bloodPressures.push_back(r);
    }
    void garminFitDecoderFoundRecoveryHeartrate(GarminFitDecoder&, int64_t hr, Date t) override
    {
        calls.push_back("recovery");
        recoveryHeartrates.emplace_back(hr, t);
    }
    void garminFitDecoderGearChangedToFrontToothCount(GarminFitDecoder&, const GarminFitGearChange& change) override
    {
        calls.push_back("gear");
        gearChanges.push_back(change);
    }
};

// An unexpected outcome is noted with the decoder's error text, but the recording is returned all
// the same, so the caller's own checks still run.
RecordingDelegate decode(const QByteArray& bytes, bool expectSuccess = true)
{
    RecordingDelegate delegate;
    GarminFitDecoder decoder;
    decoder.setDelegate(&delegate);
    platform::Error error;
    EXPECT_EQ(decoder.decodeData(bytes, &error), expectSuccess) << error.text.toStdString();
    return delegate;
}

} // namespace

TEST(FitMessageDecoderTest, AnActivityFileInTheModelsUnits)
{
    FitFileWriter w = activityWriter();
    // This event causes no callback of its own. It shows up as the start time passed along with
    // the session and the activity.
    timer(w, 0, KesaFitValue::eventTypeStart);
    // Positions are in units of 180/2^31 degrees: -536870912 is -2^29 and gives -45. Altitude is
    // in fifths of a metre with an offset of 500, so 3000 / 5 - 500 = 100. Distance is in
    // centimetres and speed in millimetres per second.
    w.data(kRecord, {{F::timestamp, at(1)},
                     {F::Record::positionLat, int64_t(-536870912)}, // -45 degrees
                     {F::Record::positionLong, int64_t(1073741824)}, // 90 degrees
                     {F::Record::altitude, int64_t(3000)},           // 100 m
                     {F::Record::heartRate, int64_t(142)},
                     {F::Record::cadence, int64_t(88)},
                     {F::Record::distance, int64_t(12345)},
                     {F::Record::speed, int64_t(3456)},
                     {F::Record::power, int64_t(250)},
                     {F::Record::temperature, int64_t(-5)}});
    point(w, 2, 143);
    // Times are in milliseconds and distances in centimetres: 2000 becomes 2.0 s, 1234 becomes
    // 12.34 m. The average speed of 4500 becomes 4.5 m/s.
    w.data(kLap, {{F::timestamp, at(2)}, {F::Lap::startTime, at(0)}, {F::Lap::totalTimerTime, int64_t(2000)},
                  {F::Lap::totalDistance, int64_t(1234)}, {F::Lap::avgSpeed, int64_t(4500)}, {F::Lap::maxHeartRate, int64_t(170)},
                  {F::Lap::totalAscent, int64_t(12)}});
    w.data(kSession, {{F::timestamp, at(2)}, {F::Session::startTime, at(0)}, {F::Session::sport, int64_t(1)},
                      {F::Session::subSport, int64_t(3)}, {F::Session::totalTimerTime, int64_t(2000)},
                      {F::Session::totalCalories, int64_t(35)}});
    w.data(kActivity, {{F::timestamp, at(3)}});
    const RecordingDelegate d = decode(w.bytes());

    EXPECT_EQ(d.calls, (std::vector<std::string>{"file", "point", "point", "lap", "session", "activity"}));
    // The decoder reports its own code, not the number in the file: fileTypeCode turns 4 into 5.
    EXPECT_EQ(d.fileTypes, std::vector<uint64_t>{5});
    const GarminFitCoordinate& p = d.points.at(0);
    EXPECT_EQ(p.timestamp, kStart.dateByAddingTimeInterval(1));
    // A tolerance of 1e-6 degrees is about 0.1 m on the ground.
    EXPECT_NEAR(*p.latitude, -45.0, 1e-6);
    EXPECT_NEAR(*p.longitude, 90.0, 1e-6);
    EXPECT_DOUBLE_EQ(*p.altitude, 100.0);
    EXPECT_EQ(p.heartrate, 142);
    EXPECT_EQ(p.cadence, 88);
    EXPECT_DOUBLE_EQ(*p.distance, 123.45);
    EXPECT_DOUBLE_EQ(*p.speed, 3.456);
    EXPECT_EQ(p.power, 250);
    EXPECT_EQ(p.temperature, -5.0);
    EXPECT_FALSE(p.isLapStart);
    EXPECT_FALSE(p.forcedStop);
    // Missing values are missing, not zero.
    const GarminFitCoordinate& q = d.points.at(1);
    // The optionals are tested for presence, not for their value, so a field reported as 0 would
    // fail here too.
    EXPECT_FALSE(q.latitude || q.altitude || q.distance || q.speed || q.cadence || q.power || q.temperature);
    EXPECT_FALSE(q.leftRightBalance || q.verticalOscillation || q.stanceTime);

    const GarminFitLap& lap = d.laps.at(0);
    EXPECT_EQ(lap.timestamp, kStart.dateByAddingTimeInterval(2)); // the later of end and start
    EXPECT_EQ(lap.totalTime, 2.0);
    EXPECT_EQ(lap.distance, 12.34);
    EXPECT_EQ(lap.avgSpeed, 4.5);
    EXPECT_EQ(lap.maxHeartrate, 170);
    EXPECT_EQ(lap.totalAscent, 12);
    EXPECT_FALSE(lap.calories || lap.maxSpeed || lap.avgPower);
    // Without a stroke field the lap carries the text "None" and not an empty string.
    EXPECT_EQ(lap.swimStroke, QStringLiteral("None"));

    const auto& session = d.sessions.at(0);
    // A session is dated by its start time, although its message was stamped two seconds later.
    // The lap above carries the end time instead.
    EXPECT_EQ(session.session.timestamp, kStart);
    EXPECT_EQ(session.session.sport, 3); // running
    EXPECT_EQ(session.session.subSport, 5); // trail
    EXPECT_EQ(session.session.totalTime, 2.0);
    EXPECT_FALSE(session.session.totalDistance); // a session without distance
    EXPECT_EQ(session.session.totalCalories, 35);
    EXPECT_EQ(session.startTimestamp, kStart); // from the timer start

    EXPECT_EQ(d.activities.at(0).timestamp, kStart.dateByAddingTimeInterval(3));
    EXPECT_EQ(d.activities.at(0).startTimestamp, kStart);
}

TEST(FitMessageDecoderTest, LapsMarkTheNextRecordAsALapStart)
{
    FitFileWriter w = activityWriter();
    point(w, 0, 120);
    point(w, 1, 121);
    // The lap message comes after the records it covers, so its end is remembered until the next
    // usable record. The record at 1.5 is dropped, so the one at 3 becomes the lap start with the
    // offset 1 - 3 = -2.
    w.data(kLap, {{F::timestamp, at(1.0)}, {F::Lap::startTime, at(0)}});
    // A record carrying only a heart rate below 20 is no reading and takes no lap time.
    point(w, 1.5, 15);
    point(w, 3, 122);
    point(w, 4, 123);
    const RecordingDelegate d = decode(w.bytes());
    ASSERT_EQ(d.points.size(), 4u);
    EXPECT_FALSE(d.points[1].isLapStart);
    EXPECT_TRUE(d.points[2].isLapStart);
    EXPECT_DOUBLE_EQ(d.points[2].offset, -2.0); // the lap time minus the record's time
    // The remembered lap time is used up by one record, so the following one is an ordinary point
    // again.
    EXPECT_FALSE(d.points[3].isLapStart);
    EXPECT_DOUBLE_EQ(d.points[3].offset, 0.0);
}

TEST(FitMessageDecoderTest, RecordsWhileTheTimerIsStoppedAreDroppedAndTheNextOneIsAForcedStop)
{
    FitFileWriter w = activityWriter();
    timer(w, 0, KesaFitValue::eventTypeStart);
    point(w, 1, 120);
    // Records are dropped from here until the start at 5. The record at 6 is the first one after
    // the gap and carries the forced stop; the one at 7 does not.
    timer(w, 2, KesaFitValue::eventTypeStopAll);
    point(w, 3, 121);
    point(w, 4, 122);
    timer(w, 5, KesaFitValue::eventTypeStart);
    point(w, 6, 123);
    point(w, 7, 124);
    // A start that follows no stop forces nothing.
    timer(w, 8, KesaFitValue::eventTypeStart);
    point(w, 9, 125);
    const RecordingDelegate d = decode(w.bytes());
    ASSERT_EQ(d.points.size(), 4u);
    std::vector<int64_t> heartrates;
    std::vector<bool> forced;
    for (const auto& p : d.points) {
        heartrates.push_back(*p.heartrate);
        forced.push_back(p.forcedStop);
    }
    // The heart rates differ from record to record and so tell which ones came through: 121 and
    // 122 were written while the timer stood still.
    EXPECT_EQ(heartrates, (std::vector<int64_t>{120, 123, 124, 125}));
    EXPECT_EQ(forced, (std::vector<bool>{false, true, false, false}));
}

TEST(FitMessageDecoderTest, CompressedDistancesAccumulateOverTheWrap)
{
    FitFileWriter w = activityWriter();
    // kLength serves here as a free local message number. This definition binds it to the record
    // message, with a field of three bytes that holds two 12-bit values.
    w.define(kLength, KesaFitMesgRecord, {{F::timestamp, 4, KesaFitBaseUInt32}, {F::Record::compressedSpeedDistance, 3, KesaFitBaseByte}});
    // Speed in 1/100 m/s (12 bits), distance in 1/16 m (12 bits, wrapping).
    const auto compressed = [&](double t, int speed, int distance16) {
        // The first byte holds the low 8 bits of the speed. The second holds the upper 4 bits of
        // the speed in its low half and the low 4 bits of the distance in its high half. The third
        // holds the rest of the distance. Speed 251 (0x0FB) and distance 4090 (0xFFA) give FB A0
        // FF.
        const std::string bytes{char(speed & 0xFF), char((speed >> 8 & 0x0F) | (distance16 & 0x0F) << 4), char(distance16 >> 4)};
        w.data(kLength, {{F::timestamp, at(t)}, {F::Record::compressedSpeedDistance, bytes}});
    };
    // The distance counter has 12 bits and starts again at 4096. From 4090 to 6 the step is 6 -
    // 4090 + 4096 = 12, so the total becomes 4102, or 256.375 m. Taken as it stands, the last
    // value would make the distance jump back.
    compressed(0, 250, 4000);
    compressed(1, 251, 4090);
    compressed(2, 252, 6);
    const RecordingDelegate d = decode(w.bytes());
    ASSERT_EQ(d.points.size(), 3u);
    EXPECT_DOUBLE_EQ(*d.points[0].speed, 2.50);
    EXPECT_DOUBLE_EQ(*d.points[0].distance, 4000 / 16.0);
    EXPECT_DOUBLE_EQ(*d.points[1].distance, 4090 / 16.0);
    EXPECT_DOUBLE_EQ(*d.points[2].distance, 4102 / 16.0); // grew by 12
    EXPECT_DOUBLE_EQ(*d.points[2].speed, 2.52);
}

TEST(FitMessageDecoderTest, RunningDynamicsAndBalance)
{
    FitFileWriter w = activityWriter();
    w.define(kLength, KesaFitMesgRecord,
             {{F::timestamp, 4, KesaFitBaseUInt32}, {F::Record::leftRightBalance, 1, KesaFitBaseUInt8},
              {F::Record::verticalOscillation, 2, KesaFitBaseUInt16}, {F::Record::stanceTime, 2, KesaFitBaseUInt16}});
    struct Case {
        int64_t balance;
        std::optional<int64_t> left;
    };
    // The top bit says that the other 7 bits are the right side's share; without it they are taken
    // as the left side's. 0xB7 is the flag plus 55, so the left side has 100 - 55 = 45, while 0x37
    // gives 55 directly. 0x65 is 101 and 0xF0 leaves 112, both above 100 percent and so without a
    // value.
    const Case cases[] = {{0xB2, 50}, {0xB7, 45}, {0x37, 55}, {0x64, 100}, {0xE4, 0}, {0x65, std::nullopt}, {0xF0, std::nullopt}};
    double t = 0;
    for (const Case& c : cases) w.data(kLength, {{F::timestamp, at(t++)}, {F::Record::leftRightBalance, c.balance}});
    // Both fields count ten-thousandths: 955 becomes 0.0955 m and 2500 becomes 0.25 s.
    w.data(kLength, {{F::timestamp, at(t++)}, {F::Record::verticalOscillation, int64_t(955)}, {F::Record::stanceTime, int64_t(2500)}});
    const RecordingDelegate d = decode(w.bytes());
    // Records whose only value is an impossible balance are no readings.
    ASSERT_EQ(d.points.size(), 6u);
    // Points and cases share an index only because the two impossible balances stand last in the
    // table. A valid case added after them would shift the comparison.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(d.points[i].leftRightBalance, cases[i].left) << i;
    EXPECT_DOUBLE_EQ(*d.points[5].verticalOscillation, 0.0955);
    EXPECT_DOUBLE_EQ(*d.points[5].stanceTime, 0.25);
}

TEST(FitMessageDecoderTest, EnumerationCodes)
{
    // generic, running, training, walking, cross-country skiing, paddling, unknown, invalid
    const std::pair<uint8_t, int> sports[] = {{0, 2}, {1, 3}, {10, 12}, {11, 0}, {12, 13}, {19, 20}, {20, 0}, {255, 1}};
    // Code 0 stands for a value the decoder does not know and 1 for FIT's invalid value 255, so
    // the known ones start at 2. Walking (11) has no code of its own, and the codes after it close
    // the gap: 10 gives 12, but 12 gives 13.
    for (auto [fit, code] : sports) EXPECT_EQ(GarminFitDecoder::sportCode(fit), code) << int(fit);
    const std::pair<uint8_t, int> subSports[] = {{0, 2}, {17, 19}, {27, 29}, {28, 0}, {255, 1}};
    for (auto [fit, code] : subSports) EXPECT_EQ(GarminFitDecoder::subSportCode(fit), code) << int(fit);
    // These codes do not follow the order of the FIT numbers: 32 gives 14, while 20 gives 15. A
    // formula cannot replace the mapping.
    const std::pair<uint8_t, uint64_t> files[] = {{1, 2}, {4, 5}, {9, 9}, {14, 12}, {15, 13}, {32, 14}, {20, 15}, {28, 16}, {8, 0}, {255, 1}};
    for (auto [fit, code] : files) EXPECT_EQ(GarminFitDecoder::fileTypeCode(fit), code) << int(fit);
    EXPECT_EQ(GarminFitDecoder::swimStrokeName(0), QStringLiteral("Freestyle"));
    EXPECT_EQ(GarminFitDecoder::swimStrokeName(5), QStringLiteral("Mixed"));
    EXPECT_EQ(GarminFitDecoder::swimStrokeName(6), std::nullopt);
    // FIT counts seconds from 31 December 1989, 00:00 UTC, which is 631065600 in Unix time. All
    // bits set is the format's mark for a missing 32-bit value, so it gives no date.
    EXPECT_EQ(GarminFitDecoder::timestampForFitDateTime(0), Date::fromUnixTime(631065600));
    EXPECT_EQ(GarminFitDecoder::timestampForFitDateTime(0xFFFFFFFF), std::nullopt);
}

TEST(FitMessageDecoderTest, PoolLengths)
{
    FitFileWriter w = activityWriter();
    w.define(kLength, KesaFitMesgLength, profile::length());
    w.data(kLength, {{F::timestamp, at(30)}, {F::Length::startTime, at(0)}, {F::Length::totalTimerTime, int64_t(30000)},
                     {F::Length::totalStrokes, int64_t(18)}, {F::Length::avgSpeed, int64_t(833)}, {F::Length::swimStroke, int64_t(2)},
                     {F::Length::avgSwimmingCadence, int64_t(36)}, {F::Length::totalCalories, int64_t(9)},
                     {F::Length::lengthType, int64_t(KesaFitValue::lengthTypeActive)}});
    // Neither a start time nor strokes are given. The timestamp alone is enough for a length to be
    // reported, and the type 0 makes it inactive.
    w.data(kLength, {{F::timestamp, at(50)}, {F::Length::totalTimerTime, int64_t(20000)}, {F::Length::lengthType, int64_t(0)}});
    w.data(kLength, {{F::Length::totalTimerTime, int64_t(1000)}}); // no time: ignored
    const RecordingDelegate d = decode(w.bytes());
    ASSERT_EQ(d.lengths.size(), 2u);
    // A length is dated by the timestamp of its message, the end, and not by its start time.
    EXPECT_EQ(d.lengths[0].timestamp, kStart.dateByAddingTimeInterval(30));
    EXPECT_EQ(d.lengths[0].totalTime, 30.0);
    EXPECT_EQ(d.lengths[0].totalStrokes, 18);
    EXPECT_EQ(d.lengths[0].avgSpeed, 0.833);
    EXPECT_EQ(d.lengths[0].swimStroke, QStringLiteral("Breaststroke"));
    EXPECT_EQ(d.lengths[0].cadence, 36);
    EXPECT_EQ(d.lengths[0].calories, 9);
    EXPECT_TRUE(d.lengths[0].active);
    EXPECT_FALSE(d.lengths[1].active);
}

TEST(FitMessageDecoderTest, EventsAndRRIntervals)
{
    FitFileWriter w = activityWriter();
    // The message has room for five intervals. Slots without a reading hold 0xFFFF, the format's
    // missing value for 16 bits, and must not end up among the intervals.
    w.define(kHrv, KesaFitMesgHrv, profile::hrv(5));
    w.data(kHrv, {{F::Hrv::time, std::vector<int64_t>{800, 810, 0xFFFF, 0xFFFF, 0xFFFF}}});
    w.data(kHrv, {{F::Hrv::time, std::vector<int64_t>{820}}});
    // A negative data16 or data means that the field is not set, which lets one helper write
    // events with either value, both or none.
    const auto event = [&](double t, uint8_t type, int64_t data16, int64_t data) {
        Values v{{F::timestamp, at(t)}, {F::Event::event, int64_t(type)}, {F::Event::eventType, int64_t(3)}};
        if (data16 >= 0) v[F::Event::data16] = data16;
        if (data >= 0) v[F::Event::data] = data;
        w.data(kEvent, v);
    };
    event(1, KesaFitValue::eventRecoveryHr, -1, 15); // too low: nothing
    event(2, KesaFitValue::eventRecoveryHr, 95, 10); // data16 when data is too low
    event(3, KesaFitValue::eventRecoveryHr, -1, 101);
    // The four bytes hold, from the top: front teeth 0x34 = 52, front gear 0x02, rear teeth 0x0F =
    // 15, rear gear 0x05.
    event(4, KesaFitValue::eventRearGearChange, -1, int64_t(0x34020F05)); // front 52 teeth #2, rear 15 teeth #5
    event(5, KesaFitValue::eventFrontGearChange, -1, -1);                 // no data: no gears
    w.data(kActivity, {{F::timestamp, at(6)}});
    // Written between the two activities, so it must belong to the second one and not be added to
    // the three intervals before.
    w.data(kHrv, {{F::Hrv::time, std::vector<int64_t>{900}}});
    w.data(kActivity, {{F::timestamp, at(7)}});
    const RecordingDelegate d = decode(w.bytes());

    ASSERT_EQ(d.recoveryHeartrates.size(), 2u);
    EXPECT_EQ(d.recoveryHeartrates[0], std::make_pair(int64_t(95), kStart.dateByAddingTimeInterval(2)));
    EXPECT_EQ(d.recoveryHeartrates[1].first, 101);
    // Two gear events were written. The front one has no data and causes no callback, so a single
    // change remains.
    ASSERT_EQ(d.gearChanges.size(), 1u);
    EXPECT_EQ(d.gearChanges[0].frontToothCount, 52);
    EXPECT_EQ(d.gearChanges[0].frontNumber, 2);
    EXPECT_EQ(d.gearChanges[0].rearToothCount, 15);
    EXPECT_EQ(d.gearChanges[0].rearNumber, 5);
    EXPECT_EQ(d.gearChanges[0].timestamp, kStart.dateByAddingTimeInterval(4));
    // Every interval of a message is kept; each activity takes those since the previous one.
    ASSERT_EQ(d.activities.size(), 2u);
    EXPECT_EQ(d.activities[0].rrData, (GarminFitRRData{800, 810, 820}));
    EXPECT_EQ(d.activities[1].rrData, GarminFitRRData{900});
}

TEST(FitMessageDecoderTest, WeightScaleAndBloodPressureFiles)
{
    // A bare writer is used here, because the file has to name another type than an activity. The
    // local numbers 0 to 2 are chosen by hand, and each is defined before its first data message.
    FitFileWriter w;
    w.define(0, KesaFitMesgFileId, profile::fileId());
    w.data(0, {{F::FileId::type, int64_t(KesaFitValue::fileWeight)}});
    w.define(1, KesaFitMesgWeightScale, profile::weightScale());
    // Weight and fat are in hundredths: 7250 becomes 72.5 and 1810 becomes 18.1. The basal rate is
    // in quarters, so 6802 / 4 = 1700.5. The metabolic age is taken as it is.
    w.data(1, {{F::timestamp, at(0)}, {F::WeightScale::weight, int64_t(7250)}, {F::WeightScale::percentFat, int64_t(1810)},
               {F::WeightScale::basalMet, int64_t(6802)}, {F::WeightScale::metabolicAge, int64_t(35)}});
    w.data(1, {{F::timestamp, at(60)}}); // no values: nothing
    w.define(2, KesaFitMesgBloodPressure, profile::bloodPressure());
    w.data(2, {{F::timestamp, at(120)}, {F::BloodPressure::systolicPressure, int64_t(121)},
               {F::BloodPressure::diastolicPressure, int64_t(79)}, {F::BloodPressure::heartRate, int64_t(58)},
               {F::BloodPressure::heartRateType, int64_t(KesaFitValue::heartRateTypeAverage)}});
    // The heart rate type is not the average one, so the value 60 is dropped while the rest of the
    // record is still reported. The diastolic pressure was not written and stays empty.
    w.data(2, {{F::timestamp, at(180)}, {F::BloodPressure::systolicPressure, int64_t(125)}, {F::BloodPressure::heartRate, int64_t(60)},
               {F::BloodPressure::heartRateType, int64_t(1)}});
    const RecordingDelegate d = decode(w.bytes());
    EXPECT_EQ(d.fileTypes, std::vector<uint64_t>{9});
    ASSERT_EQ(d.weights.size(), 1u);
    EXPECT_EQ(d.weights[0].date, kStart);
    EXPECT_EQ(d.weights[0].weight, 72.5);
    EXPECT_EQ(d.weights[0].fatPercent, 18.1);
    EXPECT_EQ(d.weights[0].bmr, 1700.5);
    EXPECT_EQ(d.weights[0].metabolicAge, 35);
    EXPECT_FALSE(d.weights[0].waterPercent || d.weights[0].amr || d.weights[0].physique);
    ASSERT_EQ(d.bloodPressures.size(), 2u);
    EXPECT_EQ(d.bloodPressures[0].heartrate, 58);
    EXPECT_EQ(d.bloodPressures[0].systolicPressure, 121);
    EXPECT_EQ(d.bloodPressures[0].diastolicPressure, 79);
    EXPECT_EQ(d.bloodPressures[1].heartrate, std::nullopt); // not an average heart rate
    EXPECT_EQ(d.bloodPressures[1].diastolicPressure, std::nullopt);
}

TEST(FitMessageDecoderTest, AFileOfProtocol2WithDeveloperFieldsIsRead)
{
    // The version byte holds the major number in its upper half and the minor one in its lower
    // half, so 0x20 is 2.0.
    FitFileWriter w = activityWriter({.protocolVersion = 0x20});
    // The two developer fields are 2 and 4 bytes long, which matches the six extra bytes given
    // with the data below.
    w.define(kLength, KesaFitMesgRecord, profile::record(), false, {{0, 2, 0}, {1, 4, 0}});
    w.data(kLength, {{F::timestamp, at(0)}, {F::Record::heartRate, int64_t(130)}}, "\x01\x02\x03\x04\x05\x06");
    // This record checks the skipping: if the decoder left out other than six bytes before it, the
    // heart rate here would be read from the wrong place.
    point(w, 1, 131);
    const RecordingDelegate d = decode(w.bytes());
    ASSERT_EQ(d.points.size(), 2u);
    EXPECT_EQ(d.points[0].heartrate, 130);
    EXPECT_EQ(d.points[1].heartrate, 131);
}

TEST(FitMessageDecoderTest, ADamagedFileGivesAReasonAndWhatCameBeforeTheDamage)
{
    FitFileWriter w = activityWriter();
    for (int i = 0; i < 10; ++i) point(w, i, 120 + i);
    const QByteArray good = w.bytes();
    // The damaged files below are made from this one, so their errors mean something only if it is
    // valid itself.
    ASSERT_TRUE(GarminFitDecoder::isValidFitData(good));

    QByteArray badCRC = good;
    // The last two bytes are the file's checksum, so this is the last byte of the records. One
    // changed bit leaves the length right and makes only the checksum wrong.
    badCRC[good.size() - 3] = char(badCRC[good.size() - 3] ^ 0x01); // in the last record
    // Drops the checksum and the last three bytes of the last record.
    QByteArray insideRecord = good.left(good.size() - 2 - 3);
    // The data size starts at byte 4 with its lowest byte. Lowering it by 3 makes the header agree
    // with the shorter data, so the file does not count as cut short. No borrow is handled, so
    // this byte has to be at least 3.
    insideRecord[4] = char(insideRecord[4] - 3);
    // Bytes 12 and 13 are the header's own checksum. Zero means that none is given, so the changed
    // size is not refused there. The new file checksum below leaves the incomplete record as the
    // sole damage.
    insideRecord[12] = insideRecord[13] = 0;
    FitFileWriter::appendCRC(insideRecord);

    using Code = GarminFitDecoderErrorCode;
    struct Case {
        const char* name;
        QByteArray bytes;
        Code code;
        QString text;
        size_t points; // reported before the damage
    };
    // Cutting 7 bytes removes the checksum and 5 bytes of the last record, so 9 of the 10 points
    // are left. The record that breaks off ends at size - 2, because the checksum is not part of
    // the data. The version byte 0x31 reads as 3.1.
    const Case cases[] = {
        {"empty", {}, Code::EmptyFile, "The file is empty.", 0},
        {"cut short", good.left(good.size() - 7), Code::Truncated,
         QStringLiteral("The file is cut short: it ends after %1 of %2 bytes.").arg(good.size() - 7).arg(good.size()), 9},
        // The CRC is known only at the end: everything was reported.
        {"a wrong CRC", badCRC, Code::CRCMismatch, "The file is damaged: its checksum does not match its contents.", 10},
        {"inside a record", insideRecord, Code::EndsInsideRecord,
         QStringLiteral("The file is damaged: its data end inside a record (byte %1).").arg(insideRecord.size() - 2), 9},
        {"not FIT", QByteArray("<?xml version=\"1.0\"?><gpx></gpx>"), Code::NotFitFile, "The file is not a FIT file.", 0},
        {"too short for a header", good.left(11), Code::NotFitFile, "The file is not a FIT file.", 0},
        {"protocol 3", activityWriter({.protocolVersion = 0x31}).bytes(), Code::ProtocolVersionNotSupported,
         "The file uses FIT protocol version 3.1, which cannot be read.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        GarminFitDecoder decoder;
        decoder.setDelegate(&delegate);
        platform::Error error;
        EXPECT_FALSE(decoder.decodeData(c.bytes, &error));
        EXPECT_EQ(error.domain, QString::fromLatin1(kGarminFitDecoderErrorDomain));
        EXPECT_EQ(error.code, static_cast<long long>(c.code));
        EXPECT_EQ(error.text.toStdString(), c.text.toStdString());
        EXPECT_EQ(delegate.points.size(), c.points);
        // The check alone finds the same, and reports nothing.
        platform::Error checked;
        EXPECT_FALSE(GarminFitDecoder::checkData(c.bytes, &checked));
        EXPECT_EQ(checked.code, error.code);
        EXPECT_EQ(checked.text, error.text);
        // True for the two errors where the data end too early, and false for the others, a wrong
        // checksum among them.
        EXPECT_EQ(GarminFitDecoder::breaksOff(error), c.code == Code::Truncated || c.code == Code::EndsInsideRecord);
    }
    EXPECT_TRUE(GarminFitDecoder::checkData(good));

    // The quick test before decoding: a failed checksum is named only for bytes with a FIT header.
    const std::pair<QByteArray, Code> checks[] = {{badCRC, Code::CRCMismatch},
                                                  {good.left(good.size() - 1), Code::CRCMismatch},
                                                  {good.left(2), Code::NotFitFile},
                                                  {QByteArray("<?xml version=\"1.0\"?><gpx></gpx>"), Code::NotFitFile}};
    // A file that lacks its last byte fails here with the checksum error, whereas decodeData above
    // calls a shortened file truncated. With two bytes there is no header to go by, so it is not
    // taken for a FIT file.
    for (const auto& [bytes, code] : checks) {
        platform::Error error;
        EXPECT_FALSE(GarminFitDecoder::isValidFitData(bytes, &error)) << bytes.size();
        EXPECT_EQ(error.code, static_cast<long long>(code)) << bytes.size();
        EXPECT_FALSE(error.text.isEmpty());
    }
    // Success must leave the caller's error object unset.
    platform::Error untouched;
    EXPECT_TRUE(GarminFitDecoder::isValidFitData(good, &untouched));
    EXPECT_FALSE(untouched.isSet());
}
