/*
 * These tests pin how a track point behaves as a value: which channels count as present, how parts
 * are packed and archived, and how points are interpolated, merged, compared and reached by key
 * path. Several start from fullPoint(), whose numbers reappear in later expectations, so a change
 * there has to be carried through. The archive tests either write with encodeAtTop() and look at
 * the resulting keys, or load stored data through fixturePoint(). Tests build their own points and
 * share only these helpers.
 */
#include "src/core/model/TrackPoint.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/KesaCoderSyncFlags.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::Date;

namespace {

// The point's own keys at the top level of an archive.
QByteArray encodeAtTop(const TrackPoint& point, bool legacy)
{
    platform::KeyedArchiver archiver;
    // The variant has to be set on the archiver before encoding, because encodeWithCoder() gets no
    // other hint about which form to write.
    setEncodeForLegacySyncing(archiver, legacy);
    point.encodeWithCoder(archiver);
    return archiver.encodedData();
}

// A reader failure and a missing object both give nullopt. The error text is copied out before
// that check, so the caller gets it even when there is no point to return.
std::optional<TrackPoint> fixturePoint(const char* key, QString* error = nullptr)
{
    platform::KeyedUnarchiver reader(testsupport::readFixture(QStringLiteral("model/legacy-model.archive")));
    auto box = reader.decodeObjectOfClass<TrackPointBox>("TrackPoint", QString::fromLatin1(key));
    if (error) *error = reader.error().description();
    if (reader.hasFailed() || !box) return std::nullopt;
    return box->point();
}

TrackPoint fullPoint()
{
    // The two altitudes differ (410 and 405), so a mix-up shows. The offset of 0.5 and the marks
    // set below are non-zero, which lets the interpolation test see them reset rather than find
    // them zero from the start.
    TrackPoint p = TrackPoint::initWithTimeStamp(Date(400000000.0), 0.5, 47.5, 8.25, 410.0, 405.0, 1234.5, 3.25,
                                                 18.5, 150, 88, 240);
    p.setVerticalOscillation(0.085);
    p.setStanceTime(0.245);
    p.setLeftRightBalance(51.5);
    p.setGearInfoFrontNumber(2, 50, 11, 28);
    p.setPointFlags(TrackPointFlagStop | TrackPointFlagSplitPoint);
    return p;
}

} // namespace

// Tracks hold their points by value, so an extra byte per point is multiplied by the length of the
// track. A new field that takes the type past 136 bytes fails here.
TEST(TrackPoint, StaysCompact)
{
    EXPECT_LE(sizeof(TrackPoint), 136u);
}

TEST(TrackPoint, ChannelValidityDistinguishesAbsentFromZero)
{
    TrackPoint p;
    EXPECT_FALSE(p.isPowerValid());
    EXPECT_FALSE(p.heartrate().has_value());
    // A power of 0 is a real reading, while a cadence of -1 stands for none.
    p.setPower(0);
    p.setCadence(-1);
    EXPECT_TRUE(p.isPowerValid());
    EXPECT_FALSE(p.isCadenceValid());
    // Heart rate has its own lower bound: 19 counts as absent and 20 is the first valid value.
    for (auto [hr, valid] : {std::pair{19, false}, {20, true}, {150, true}}) {
        p.setHeartrate(hr);
        EXPECT_EQ(p.isHeartrateValid(), valid) << hr;
    }
    p.setDistance(0.0);
    EXPECT_TRUE(p.isDistanceValid());
    // Passing nullopt clears a channel that was set before.
    p.setDistance(std::nullopt);
    EXPECT_FALSE(p.isDistanceValid());
}

// A point made from a reader's values is the one the long form makes: each channel present or
// absent as given (0 included), the one altitude as both altitudes, large integers clamped.
TEST(TrackPoint, MadeFromValuesLikeTheLongForm)
{
    const struct {
        const char* name;
        TrackPointValues v;
    } cases[] = {
        {"nothing", {}},
        {"every value", {.timeStamp = Date(400000000.0), .offset = 0.5, .latitude = 47.5, .longitude = 8.25,
                         .altitude = 410.0, .distance = 1234.5, .speed = 3.25, .temperature = 18.5,
                         .heartrate = 150, .cadence = 88, .power = 240}},
        {"zeros present", {.timeStamp = Date(0.0), .distance = 0.0, .speed = 0.0, .temperature = 0.0,
                           .heartrate = 0, .cadence = 0, .power = 0}},
        {"integers beyond 32 bits", {.heartrate = int64_t(1) << 40, .cadence = -(int64_t(1) << 40), .power = -1}},
        {"marks are the track's", {.timeStamp = Date(10.0), .isSplit = true, .forcedStop = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackPoint made(c.v);
        // The expected point is built by the long form from the same arguments, so this pins
        // agreement between the two routes and not the resulting numbers.
        EXPECT_EQ(made, TrackPoint::initWithGPSTime(c.v.timeStamp, c.v.offset, c.v.latitude, c.v.longitude,
                                                    c.v.altitude, c.v.distance, c.v.speed, c.v.temperature,
                                                    c.v.heartrate, c.v.cadence, c.v.power));
        // In the last case isSplit and forcedStop are true, yet no mark reaches the point.
        EXPECT_EQ(made.pointFlags(), 0);
    }
}

TEST(TrackPoint, GearInfoKeepsTheLowByteOfEachPart)
{
    TrackPoint p;
    p.setGearInfoFrontNumber(2, 50, 11, 300);
    // One byte per part, front number lowest. 300 leaves 300 - 256 = 44, so the sum is 2 + 12800 +
    // 720896 + 738197504 = 738931202. The top part is computed in 64 bits because a byte of 128 or
    // more would overflow a 32-bit int there.
    EXPECT_EQ(p.gearInfo(), 2 | 50 * 256 | 11 * 65536 | int64_t(300 % 256) * 16777216);
    EXPECT_EQ(p.gearInfoFrontNumber(), 2);
    EXPECT_EQ(p.gearInfoFrontToothCount(), 50);
    EXPECT_EQ(p.gearInfoRearNumber(), 11);
    EXPECT_EQ(p.gearInfoRearToothCount(), 44);
    // Only the three lowest bits are kept: 0xff becomes 7.
    p.setPointFlags(0xff);
    EXPECT_EQ(p.pointFlags(), 7);
}

TEST(TrackPoint, StoredFormRoundTripsInBothVariants)
{
    TrackPoint p = fullPoint();
    // The backup is a separate point without a backup of its own, so the archive nests just one
    // level deep.
    p.setBackup(std::make_shared<const TrackPoint>(fullPoint().copy()));
    for (bool legacy : {false, true}) {
        platform::KeyedUnarchiver reader(encodeAtTop(p, legacy));
        TrackPoint back;
        // Nothing tells the reader which variant it was given; the same initWithCoder() has to
        // cope with both sets of keys.
        ASSERT_TRUE(back.initWithCoder(reader)) << qPrintable(reader.error().description());
        EXPECT_TRUE(back == p) << legacy << "\n" << qPrintable(back.debugDescription());
    }
}

TEST(TrackPoint, WritesOnlyWhatIsSetAndTheFlagsOfItsVariant)
{
    // The zero offset and the absent channels must leave no key behind, which the exact key lists
    // below check.
    TrackPoint p = TrackPoint::initWithTimeStamp(Date(1000.0), 0, 47.5, 8.25, 0, 0, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    p.setIsSplitPoint(true);
    p.setIsStop(true);
    {
        platform::KeyedUnarchiver reader(encodeAtTop(p, false));
        // The lists are compared as lists, so the order in which keys are written matters as well
        // as their names.
        EXPECT_EQ(reader.allKeys(), QStringList({"coordinate", "timeStamp", "pointFlags"}));
        // 5 is the two marks set above, 4 + 1, in a single integer.
        EXPECT_EQ(reader.decodeIntegerForKey(u"pointFlags"), 5);
    }
    {
        platform::KeyedUnarchiver reader(encodeAtTop(p, true));
        // The legacy variant has no pointFlags. It writes three booleans instead, including the
        // one that is false.
        EXPECT_EQ(reader.allKeys(), QStringList({"coordinate", "timeStamp", "isStop", "isForcedStop", "isSplitPoint"}));
        EXPECT_TRUE(reader.decodeBoolForKey(u"isStop"));
        EXPECT_FALSE(reader.decodeBoolForKey(u"isForcedStop"));
        EXPECT_TRUE(reader.decodeBoolForKey(u"isSplitPoint"));
    }
    {
        platform::KeyedUnarchiver reader(encodeAtTop(fullPoint(), false));
        // Heart rate, cadence and power go under keys with a leading n. No key names an altitude,
        // although fullPoint() sets two.
        EXPECT_EQ(reader.allKeys(),
                  QStringList({"coordinate", "timeStamp", "timeStampOffset", "distance", "speed", "temperature",
                               "nheartrate", "ncadence", "npower", "pointFlags", "verticalOscillation", "stanceTime",
                               "leftRightBalance_leftBased", "gearInfo"}));
    }
}

TEST(TrackPoint, ReadsLegacyKeys)
{
    const auto legacy = fixturePoint("legacy");
    ASSERT_TRUE(legacy);
    EXPECT_FALSE(legacy->heartrate()); // 19: none, and "nheartrate" is not read next to "heartrate"
    EXPECT_FALSE(legacy->cadence());   // -1: none
    EXPECT_EQ(legacy->power(), 0);
    EXPECT_EQ(legacy->pointFlags(), TrackPointFlagStop | TrackPointFlagSplitPoint);
    // The balance is turned round to the left-based form: 100 - 48 = 52.
    EXPECT_EQ(legacy->leftRightBalance(), 52.0); // right-based 48, the left-based key ignored
    EXPECT_EQ(legacy->timeStamp(), Date(400000000.0));
    EXPECT_EQ(legacy->latitude(), 47.5);

    const auto current = fixturePoint("current");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->heartrate(), 150);
    EXPECT_EQ(current->cadence(), 88);
    EXPECT_EQ(current->power(), 0);
    EXPECT_EQ(current->timeStampOffset(), 0.25);
    EXPECT_EQ(current->pointFlags(), TrackPointFlagForcedStop | TrackPointFlagStop);
    EXPECT_EQ(current->leftRightBalance(), 52.0);
    // 0x2C is 44, a tooth count that fits its byte unchanged.
    EXPECT_EQ(current->gearInfoRearToothCount(), 0x2C);
    ASSERT_TRUE(current->backup());
    EXPECT_EQ(current->backup()->heartrate(), 140);
    EXPECT_FALSE(current->backup()->backup());

    QString error;
    // This entry must give no point at all and a reason, not a partly filled point.
    EXPECT_FALSE(fixturePoint("wrongBackup", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TrackPoint, TrackArrayRoundTripsAndRefusesOtherClasses)
{
    TrackPointVector track;
    for (int i = 0; i < 5; ++i) {
        TrackPoint p = fullPoint();
        // Points lie one second and 10 distance units apart, so a swapped or repeated point breaks
        // the equality below.
        p.offsetTimeStamp(i);
        p.setDistance(i * 10.0);
        track.push_back(p);
    }
    platform::KeyedArchiver archiver;
    TrackPoint::encodeTrack(archiver, track, u"track");
    const QByteArray bytes = archiver.encodedData();
    {
        platform::KeyedUnarchiver reader(bytes);
        auto back = TrackPoint::decodeTrack(reader, u"track");
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, track);
    }
    platform::KeyedArchiver other;
    // The key exists and holds an array, but its element is a string. The result is then empty as
    // a whole, not a track with that element left out.
    other.encodeObject(platform::Value(platform::ValueArray{platform::Value(QStringLiteral("x"))}), u"track");
    platform::KeyedUnarchiver reader(other.encodedData());
    EXPECT_FALSE(TrackPoint::decodeTrack(reader, u"track"));
}

TEST(TrackPoint, InterpolationRules)
{
    struct Case {
        std::optional<int64_t> from, to;
        double ratio;
        std::optional<int64_t> expected;
    };
    // Halfway between 100 and 103 is 101.5. The results, 101 upwards and 102 downwards, match a
    // step of 1.5 cut to 1, so the value leans towards the start. With one side absent the other
    // is taken whole, and with both absent nothing is invented.
    const Case integerCases[] = {
        {100, 103, 0.5, 101}, {103, 100, 0.5, 102}, {std::nullopt, 90, 0.2, 90}, {std::nullopt, std::nullopt, 0.5, std::nullopt}};
    for (const Case& c : integerCases) {
        TrackPoint a, b;
        a.setHeartrate(c.from);
        b.setHeartrate(c.to);
        EXPECT_EQ(TrackPoint::initWithApproximationBetween(a, b, c.ratio).heartrate(), c.expected);
    }

    TrackPoint a = fullPoint();
    TrackPoint b = fullPoint();
    b.offsetTimeStamp(10);
    b.setDistance(1334.5);
    b.setLatitude(47.6);
    // A quarter of the way: 10 s gives 2.5 s, 100 of distance gives 25, and 0.1 degrees gives
    // 0.025.
    const TrackPoint mid = a.approximateTrackPointTo(b, 0.25);
    EXPECT_EQ(mid.timeStamp(), Date(400000002.5));
    EXPECT_DOUBLE_EQ(*mid.distance(), 1259.5);
    EXPECT_DOUBLE_EQ(mid.latitude(), 47.525);
    // Marks and offset are dropped even though both ends carry the same ones.
    EXPECT_EQ(mid.pointFlags(), 0);
    EXPECT_EQ(mid.timeStampOffset(), 0);
    EXPECT_EQ(mid.gearInfo(), a.gearInfo());

    // Only one valid coordinate: taken unchanged whatever the ratio.
    TrackPoint noPosition;
    // A raw altitude without a coordinate does not count: 999 must not show up in the result,
    // because the altitude comes from the point that has the position.
    noPosition.setAltitudeRaw(999);
    for (double r : {0.0, 0.3, 1.0}) {
        const TrackPoint p = TrackPoint::initWithApproximationBetween(noPosition, a, r);
        EXPECT_EQ(p.latitude(), a.latitude());
        EXPECT_EQ(p.altitudeRaw(), a.altitudeRaw());
    }
}

TEST(TrackPoint, TrackFlagsNeedTwoQualifyingPoints)
{
    const auto flagsOf = [](const TrackPointVector& track) {
        int64_t flags = TrackFlagComputed;
        // Flags and context have to live for the whole track, since one point alone raises no
        // heart rate flag and the context carries what was seen earlier. An empty track would
        // return TrackFlagComputed.
        TrackFlagsContext context;
        for (const TrackPoint& p : track) p.updateTrackFlags(&flags, &context);
        return flags;
    };
    TrackPoint hr150;
    hr150.setHeartrate(150);
    TrackPoint hr20;
    hr20.setHeartrate(20);
    EXPECT_EQ(flagsOf({hr150}) & TrackFlagHeartrate, 0);
    EXPECT_EQ(flagsOf({hr150, hr150}) & TrackFlagHeartrate, TrackFlagHeartrate);
    // A heart rate of 20 is valid on a point, yet two such points do not raise the track's flag;
    // the track asks for more than validity.
    EXPECT_EQ(flagsOf({hr20, hr20}) & TrackFlagHeartrate, 0);

    const TrackPoint f = fullPoint();
    // Compared for equality, so an additional flag fails the test just like a missing one.
    EXPECT_EQ(flagsOf({f, f}), TrackFlagComputed | TrackFlagTiming | TrackFlagCoordinatesAndTiming | TrackFlagCoordinates | TrackFlagDistanceAndTiming | TrackFlagSpeedAndTiming | TrackFlagSpeed | TrackFlagTemperature | TrackFlagElevationWithCoordinates | TrackFlagRawElevation | TrackFlagPowerAndTiming | TrackFlagHeartrate |
                                   TrackFlagCadence | TrackFlagPower | TrackFlagVerticalOscillation | TrackFlagStanceTime | TrackFlagLeftRightBalance | TrackFlagGear | TrackFlagDistance);
}

TEST(TrackPoint, MergingFillsOnlyGaps)
{
    TrackPoint r;
    // 140 differs from the 150 in fullPoint(), which tells keeping the value from overwriting it.
    r.setHeartrate(140);
    TrackPoint o = fullPoint();
    r.updateWithDataFromPoint(o);
    EXPECT_EQ(r.heartrate(), 140);
    EXPECT_EQ(r.cadence(), o.cadence());
    EXPECT_EQ(r.latitude(), o.latitude());
    EXPECT_EQ(r.altitudeRaw(), o.altitudeRaw());
    EXPECT_EQ(r.altitude(), 0); // the corrected altitude is not taken over
    EXPECT_EQ(r.gearInfo(), o.gearInfo());
    // The other point carries two marks, and neither comes along.
    EXPECT_EQ(r.pointFlags(), 0);
}

TEST(TrackPoint, HashCompareAndKeyPaths)
{
    EXPECT_FALSE(TrackPoint().newHashableString());
    // The string uses a fixed field order and fixed decimals, with 410 as the altitude and not
    // 405. Offset, gear and marks do not appear in it.
    EXPECT_EQ(fullPoint().newHashableString(),
              QStringLiteral("c47.5000000/8.2500000A410.00;D1234.50;S3.25;H150;C88;P240;T18.5"));

    TrackPoint a, b;
    b.setCadence(0);
    // An absent cadence ranks the same as 0, so a result of 0 does not mean that both points have
    // the same channels.
    EXPECT_EQ(a.compare(b), 0);
    b.setCadence(1);
    EXPECT_EQ(a.compare(b), -1);
    EXPECT_EQ(b.compare(a), 1);

    TrackPoint p = fullPoint();
    for (const QString& path : TrackPoint::restorableKeyPaths()) {
        // A fresh point for each path, so the value read back can only come from the setter.
        TrackPoint q;
        ASSERT_TRUE(q.setValueForKeyPath(p.valueForKeyPath(path), path)) << qPrintable(path);
        EXPECT_EQ(q.valueForKeyPath(path), p.valueForKeyPath(path)) << qPrintable(path);
    }
    // A null value clears the channel and still counts as success; only the unknown key below is
    // refused.
    EXPECT_TRUE(p.setValueForKeyPath(platform::Value(), QStringLiteral("heartrate")));
    EXPECT_FALSE(p.heartrate());
    EXPECT_FALSE(p.setValueForKeyPath(platform::Value(1), QStringLiteral("noSuchKey")));

    EXPECT_TRUE(p.needsBackup());
    // The backup is made after the heart rate was cleared above, which is why it has none.
    ASSERT_TRUE(p.setValueForKeyPath(p.makeBackup().toValue(), QStringLiteral("backup")));
    EXPECT_TRUE(p.backupAvailable());
    EXPECT_EQ(p.backup()->heartrate(), std::nullopt);
    // Setting null removes the backup, and the point asks for one again.
    EXPECT_TRUE(p.setValueForKeyPath(platform::Value(), QStringLiteral("backup")));
    EXPECT_TRUE(p.needsBackup());
}

TEST(TrackPoint, ExtentsOfATrackSkipPointsWithoutPosition)
{
    // The second point keeps no position. If it were counted, it would pull the south-west corner
    // away from 47.1 and 8.2.
    TrackPointVector track(4);
    track[0].setLatitude(47.1);
    track[0].setLongitude(8.6);
    track[2].setLatitude(47.3);
    track[2].setLongitude(8.2);
    track[3].setLatitude(48.0);
    track[3].setLongitude(9.0);
    auto all = GeoMapExtents::geoMapExtentsWithTrack(track);
    EXPECT_EQ(all->southWest()->latitude(), 47.1);
    EXPECT_EQ(all->southWest()->longitude(), 8.2);
    EXPECT_EQ(all->northEast()->latitude(), 48.0);
    // The end index is included: 47.3 comes from the point at index 2. A start beyond the end, as
    // in the last call, gives an object that is not valid, not a null pointer.
    auto part = GeoMapExtents::geoMapExtentsWithTrack(track, 0, 2);
    EXPECT_EQ(part->northEast()->latitude(), 47.3);
    EXPECT_EQ(part->northEast()->longitude(), 8.6);
    EXPECT_FALSE(GeoMapExtents::geoMapExtentsWithTrack(track, 3, 2)->isValid());
}
