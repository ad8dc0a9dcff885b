// Tracks in the stored forms this program never writes any more, or that other writers made: each
// odd point sits among many ordinary ones, so that the archive is as large as a real track's, and
// decodes to the point given here field by field.
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/KesaCoderSyncFlags.h"
#include "src/core/model/TrackPoint.h"

#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::Date;
using platform::KeyedArchiver;
using platform::Value;
using WritePoint = std::function<void(KeyedArchiver&)>;

TrackPoint ordinaryTrackPoint(int i)
{
    TrackPoint p = TrackPoint::initWithTimeStamp(
        Date(600000000.0 + i), 0, 46.0 + i * 1e-5, 7.0 + i * 1e-5, 500.0 + i % 7, 500.0 + i % 7, i * 3.0, 3.0 + i % 3,
        15.0, 120 + i % 30, 80 + i % 5, i % 4 == 0 ? std::optional<int64_t>() : std::optional<int64_t>(200 + i % 9));
    return p;
}

constexpr int kOrdinaryPoints = 800; // enough objects for the archive's numbered keys

// The track archive: ordinary points around the odd ones, each odd point written by its writer.
QByteArray trackArchive(const std::vector<WritePoint>& odd)
{
    std::vector<WritePoint> members;
    const auto ordinary = [](int i) { return [i](KeyedArchiver& a) { ordinaryTrackPoint(i).encodeWithCoder(a); }; };
    for (int i = 0; i < kOrdinaryPoints / 2; ++i) members.push_back(ordinary(i));
    members.insert(members.end(), odd.begin(), odd.end());
    for (int i = kOrdinaryPoints / 2; i < kOrdinaryPoints; ++i) members.push_back(ordinary(i));
    KeyedArchiver archiver;
    archiver.encodeArrayOfUnsharedObjects(members.size(), "TrackPoint", u"track", KeyedArchiver::Mutability::Immutable,
                                          [&members](size_t i, KeyedArchiver& a) { members[i](a); });
    return archiver.encodedData();
}

TrackPointVector expectedTrack(const std::vector<TrackPoint>& odd)
{
    TrackPointVector track;
    for (int i = 0; i < kOrdinaryPoints / 2; ++i) track.push_back(ordinaryTrackPoint(i));
    track.insert(track.end(), odd.begin(), odd.end());
    for (int i = kOrdinaryPoints / 2; i < kOrdinaryPoints; ++i) track.push_back(ordinaryTrackPoint(i));
    return track;
}

void writeCoordinate(KeyedArchiver& a, const GeoCoordinate& c, bool legacy)
{
    const bool was = encodeForLegacySyncing(a);
    setEncodeForLegacySyncing(a, legacy);
    a.encodeUnsharedObject(c.className(), u"coordinate", [&c](KeyedArchiver& inner) { c.encodeWithCoder(inner); });
    setEncodeForLegacySyncing(a, was);
}

// A point whose keys are those of the ordinary points, in their order, with numbers of other kinds
// than the writer's (objects of other types, or inline) under them.
void writeOrdinaryKeysOtherKinds(KeyedArchiver& a)
{
    writeCoordinate(a, GeoCoordinate(46.5, 7.25, 400.0, 501.0), false);
    a.encodeObject(Value(Date(600000100.5)), u"timeStamp");
    a.encodeObject(Value(7LL), u"distance");
    a.encodeDouble(2.5, u"speed"); // inline, not an object
    a.encodeObject(Value(true), u"temperature");
    a.encodeObject(Value(121.6), u"nheartrate");
    a.encodeInteger(81, u"ncadence"); // inline, not an object
    a.encodeObject(Value(-5LL), u"npower");
    a.encodeDouble(1.0, u"pointFlags");
}

TrackPoint pointAt(double latitude, double longitude, double altitudeRaw, double altitude)
{
    TrackPoint p;
    p.setCoordinate(GeoCoordinate(latitude, longitude, altitudeRaw, altitude));
    return p;
}

std::optional<TrackPointVector> decoded(const QByteArray& archive, platform::Error* error)
{
    return Activity::trackFromCompressedData(*platform::zlibDeflate(archive, 1), error);
}

TEST(TrackArchiveDecoding, OlderAndForeignFormsDecodeFieldByField)
{
    const auto shared = std::make_shared<GeoCoordinate>(45.5, 6.5, 300.0, 301.0);
    struct Case {
        const char* name;
        std::vector<WritePoint> write;
        std::vector<TrackPoint> expected;
    };
    TrackPoint oldest = pointAt(47.5, 8.25, 410.0, 405.0);
    oldest.setTimeStamp(Date(400000000.0));
    oldest.setPower(0);
    oldest.setPointFlags(TrackPointFlagStop | TrackPointFlagSplitPoint);
    oldest.setLeftRightBalance(52.0);
    TrackPoint otherKinds;
    otherKinds.setTimeStamp(Date(12.0));
    otherKinds.setTimeStampOffset(2.0);
    otherKinds.setDistance(5.0);
    otherKinds.setSpeed(1.0);
    otherKinds.setHeartrate(150);
    otherKinds.setCadence(-3);
    otherKinds.setGearInfo(3);
    otherKinds.setPointFlags(TrackPointFlagForcedStop);
    TrackPoint reordered = pointAt(46.25, 7.5, 0, 0);
    reordered.setCoordinateIgnored(true);
    reordered.setTemperature(-4.5);
    reordered.setStanceTime(250.0);
    reordered.setGearInfo(0x34110b02);
    TrackPoint sharedFirst = pointAt(45.5, 6.5, 300.0, 301.0);
    sharedFirst.setPower(10);
    TrackPoint sharedSecond = pointAt(45.5, 6.5, 300.0, 301.0);
    sharedSecond.setPower(11);
    TrackPoint ordinaryKeysOtherKinds = pointAt(46.5, 7.25, 400.0, 501.0);
    ordinaryKeysOtherKinds.setTimeStamp(Date(600000100.5));
    ordinaryKeysOtherKinds.setDistance(7.0);
    ordinaryKeysOtherKinds.setSpeed(2.5);
    ordinaryKeysOtherKinds.setTemperature(1.0);
    ordinaryKeysOtherKinds.setHeartrate(121);
    ordinaryKeysOtherKinds.setCadence(81);
    ordinaryKeysOtherKinds.setPower(-5);
    ordinaryKeysOtherKinds.setPointFlags(1);
    // The ordinary points' speeds, heart rates and temperatures are number objects of their own,
    // each value stored once: read here under other keys, as the other kinds of number they are.
    TrackPoint sharedNumbersOtherReads;
    sharedNumbersOtherReads.setSpeed(124.0);
    sharedNumbersOtherReads.setHeartrate(4);
    sharedNumbersOtherReads.setCadence(15);
    TrackPoint withBackup = ordinaryTrackPoint(5);
    withBackup.setBackup(std::make_shared<const TrackPoint>(ordinaryTrackPoint(6)));
    const TrackPoint nothing;

    const Case cases[] = {
        {"the oldest keys: plain channels, marks as booleans, right-based balance, coordinate blocks",
         {[](KeyedArchiver& a) {
             writeCoordinate(a, GeoCoordinate(47.5, 8.25, 410.0, 405.0), true);
             a.encodeObject(Value(Date(400000000.0)), u"timeStamp");
             a.encodeInteger(19, u"heartrate"); // below 20: none
             a.encodeInteger(-1, u"cadence");   // negative: none
             a.encodeInteger(0, u"power");
             a.encodeObject(Value(150LL), u"nheartrate"); // not read beside the plain one
             a.encodeBool(true, u"isStop");
             a.encodeBool(false, u"isForcedStop");
             a.encodeBool(true, u"isSplitPoint");
             a.encodeInteger(48, u"leftRightBalance");
             a.encodeObject(Value(10.0), u"leftRightBalance_leftBased"); // not read beside the older one
         }},
         {oldest}},
        {"numbers of other kinds than the writer's",
         {[](KeyedArchiver& a) {
             a.encodeObject(Value(Date(12.0)), u"timeStamp");
             a.encodeInteger(2, u"timeStampOffset");
             a.encodeObject(Value(5LL), u"distance");
             a.encodeObject(Value(true), u"speed");
             a.encodeObject(Value(150.7), u"nheartrate");
             a.encodeObject(Value(-3.9), u"ncadence");
             a.encodeDouble(3.9, u"gearInfo");
             a.encodeDouble(2.0, u"pointFlags");
         }},
         {otherKinds}},
        {"the keys of the ordinary points, in their order, holding other kinds of numbers",
         {writeOrdinaryKeysOtherKinds},
         {ordinaryKeysOtherKinds}},
        {"number objects of the ordinary points read as other kinds of number",
         {[](KeyedArchiver& a) {
             a.encodeObject(Value(124LL), u"speed");
             a.encodeObject(Value(4.0), u"nheartrate");
             a.encodeObject(Value(15.0), u"ncadence");
         }},
         {sharedNumbersOtherReads}},
        {"keys in another order, among keys no reader knows",
         {[](KeyedArchiver& a) {
             a.encodeInteger(0x34110b02, u"gearInfo");
             a.encodeObject(Value(QStringLiteral("unknown")), u"comment");
             a.encodeObject(Value(250.0), u"stanceTime");
             a.encodeObject(Value(-4.5), u"temperature");
             GeoCoordinate c(46.25, 7.5, 0, 0);
             c.setIsIgnored(true);
             writeCoordinate(a, c, false);
             a.encodeInteger(0, u"pointFlags");
         }},
         {reordered}},
        {"one coordinate object shared by two points",
         {[shared](KeyedArchiver& a) {
              a.encodeObject(Value(platform::ObjectPtr(shared)), u"coordinate");
              a.encodeObject(Value(10LL), u"npower");
          },
          [shared](KeyedArchiver& a) {
              a.encodeObject(Value(platform::ObjectPtr(shared)), u"coordinate");
              a.encodeObject(Value(11LL), u"npower");
          }},
         {sharedFirst, sharedSecond}},
        {"a backup, and a point with no keys at all",
         {[](KeyedArchiver& a) {
              TrackPoint p = ordinaryTrackPoint(5);
              p.setBackup(std::make_shared<const TrackPoint>(ordinaryTrackPoint(6)));
              p.encodeWithCoder(a);
          },
          [](KeyedArchiver&) {}},
         {withBackup, nothing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        const std::optional<TrackPointVector> track = decoded(trackArchive(c.write), &error);
        ASSERT_TRUE(track) << error.text.toStdString();
        const TrackPointVector expected = expectedTrack(c.expected);
        ASSERT_EQ(track->size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE((*track)[i] == expected[i]) << "point " << i << ":\n"
                                                    << (*track)[i].debugDescription().toStdString() << "\nwhere\n"
                                                    << expected[i].debugDescription().toStdString();
    }
}

// A stored value of the wrong kind refuses the whole track, saying why, wherever it sits.
TEST(TrackArchiveDecoding, ValuesOfTheWrongKindRefuseTheTrack)
{
    const struct {
        const char* name;
        WritePoint write;
    } cases[] = {
        {"a number for the coordinate", [](KeyedArchiver& a) { a.encodeObject(Value(4.0), u"coordinate"); }},
        {"a text for the distance",
         [](KeyedArchiver& a) { a.encodeObject(Value(QStringLiteral("far")), u"distance"); }},
        {"a coordinate for the backup",
         [](KeyedArchiver& a) {
             a.encodeObject(Value(platform::ObjectPtr(std::make_shared<GeoCoordinate>(1.0, 2.0, 0, 0))), u"backup");
         }},
        {"a text for the time", [](KeyedArchiver& a) { a.encodeObject(Value(QStringLiteral("noon")), u"timeStamp"); }},
        {"a track point for the coordinate",
         [](KeyedArchiver& a) { a.encodeObject(ordinaryTrackPoint(3).toValue(), u"coordinate"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_FALSE(decoded(trackArchive({c.write}), &error));
        EXPECT_FALSE(error.text.isEmpty());
    }
}

// Damage anywhere in a track's archive (its points' keys, their references, the tables) either still
// reads as a track or refuses it, saying why: never a crash, never a refusal without a reason.
TEST(TrackArchiveDecoding, DamagedArchivesAreReadOrRefusedCleanly)
{
    const QByteArray archive = trackArchive({});
    const auto expectReadOrRefused = [](const QByteArray& bytes, qsizetype at) {
        platform::KeyedUnarchiver coder(bytes);
        if (!TrackPoint::decodeTrack(coder, u"track")) { EXPECT_FALSE(coder.error().text.isEmpty()) << "byte " << at; }
    };
    for (qsizetype at = 8; at < archive.size(); at += 1499) {
        for (const char value : {'\x00', '\xFF', '\x55'}) {
            QByteArray damaged = archive;
            damaged[at] = value;
            expectReadOrRefused(damaged, at);
        }
    }
    for (const qsizetype kept : {archive.size() / 3, archive.size() - 40}) {
        platform::Error error;
        EXPECT_FALSE(decoded(archive.left(kept), &error)) << kept;
        EXPECT_FALSE(error.text.isEmpty()) << kept;
    }
}

// Every field of a point (those operator== compares), absent ones told apart from zero.
void addFields(QCryptographicHash& digest, const TrackPoint& p)
{
    const auto add = [&digest](auto value) {
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof value));
    };
    const auto addOptional = [&add](const auto& value) {
        add(bool(value));
        if (value) add(*value);
    };
    add(p.hasTimeStamp());
    if (p.hasTimeStamp()) add(p.timeStamp()->timeIntervalSinceReferenceDate);
    for (const double d : {p.timeStampOffset(), p.latitude(), p.longitude(), p.altitudeRaw(), p.altitude()}) add(d);
    for (const std::optional<double>& d :
         {p.distance(), p.speed(), p.temperature(), p.verticalOscillation(), p.stanceTime(), p.leftRightBalance()})
        addOptional(d);
    for (const std::optional<int64_t>& i : {p.heartrate(), p.cadence(), p.power()}) addOptional(i);
    add(p.gearInfo());
    add(p.pointFlags());
    add(p.isCoordinateIgnored());
    add(p.backupAvailable());
    if (p.backupAvailable()) addFields(digest, *p.sharedBackup());
}

// "refused" (followed by the reason when asked) or the number and digest of the points decoded.
QByteArray damageOutcome(const QByteArray& bytes, bool withReason)
{
    platform::KeyedUnarchiver coder(bytes);
    const std::optional<TrackPointVector> track = TrackPoint::decodeTrack(coder, u"track");
    if (!track) return withReason ? "refused: " + coder.error().text.toUtf8() : QByteArray("refused");
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const TrackPoint& p : *track) addFields(digest, p);
    return QByteArray::number(qulonglong(track->size())) + ' ' + digest.result().toHex().left(16);
}

// What the decoder makes of damage, pinned: for bytes damaged all over a track's archive, whether the
// track is refused or, when it still reads, what it reads as (the digest of the decoded points written
// again). Written by the decoder as it stood before its lookups were made faster; a faster decoder
// must refuse the same archives and read the others to the same points. BR_WRITE_GOLDEN set writes
// the file again instead (then review and commit it).
TEST(TrackArchiveDecoding, DamageIsRefusedOrReadAsBefore)
{
    const QByteArray archive = trackArchive({});
    QByteArray outcomes;
    for (qsizetype at = 8; at < archive.size(); at += 401) {
        const char original = archive[at];
        for (const char value : {'\x00', '\xFF', char(original ^ 0x01)}) {
            QByteArray damaged = archive;
            damaged[at] = value;
            outcomes += QByteArray::number(qlonglong(at)) + ' ' + QByteArray::number(uchar(value), 16) + ": " +
                        damageOutcome(damaged, false) + '\n';
        }
    }
    const QString golden = QStringLiteral("model/track-damage-outcomes.golden.txt");
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", golden, outcomes)) return;
    const QList<QByteArray> expected = testsupport::readFixture(golden).split('\n');
    const QList<QByteArray> found = outcomes.split('\n');
    ASSERT_EQ(found.size(), expected.size());
    for (qsizetype i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].toStdString(), expected[i].toStdString());
}

// As above, with the reason for each refusal, in a track whose odd points (numbers of other kinds
// under the ordinary keys, a backup, the oldest keys) sit among the ordinary ones: damage to an odd
// point, or to an ordinary one after them, is refused for the reason it was before, or read to the
// same points.
TEST(TrackArchiveDecoding, DamageAmongOddPointsIsRefusedForTheSameReason)
{
    const QByteArray archive = trackArchive({writeOrdinaryKeysOtherKinds,
                                             [](KeyedArchiver& a) {
                                                 TrackPoint p = ordinaryTrackPoint(5);
                                                 p.setBackup(std::make_shared<const TrackPoint>(ordinaryTrackPoint(6)));
                                                 p.encodeWithCoder(a);
                                             },
                                             [](KeyedArchiver& a) {
                                                 writeCoordinate(a, GeoCoordinate(47.5, 8.25, 410.0, 405.0), true);
                                                 a.encodeInteger(150, u"heartrate");
                                                 a.encodeInteger(48, u"leftRightBalance");
                                             },
                                             writeOrdinaryKeysOtherKinds});
    QByteArray outcomes;
    for (qsizetype at = 8; at < archive.size(); at += 263) {
        const char original = archive[at];
        for (const char value : {'\x00', '\xFF', char(original ^ 0x01), char(original ^ 0x10)}) {
            QByteArray damaged = archive;
            damaged[at] = value;
            outcomes += QByteArray::number(qlonglong(at)) + ' ' + QByteArray::number(uchar(value), 16) + ": " +
                        damageOutcome(damaged, true) + '\n';
        }
    }
    const QString golden = QStringLiteral("model/track-damage-reasons.golden.txt");
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", golden, outcomes)) return;
    const QList<QByteArray> expected = testsupport::readFixture(golden).split('\n');
    const QList<QByteArray> found = outcomes.split('\n');
    ASSERT_EQ(found.size(), expected.size());
    for (qsizetype i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].toStdString(), expected[i].toStdString());
}

} // namespace
