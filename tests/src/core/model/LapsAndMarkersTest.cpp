/*
 * Tests how laps, track markers and activity segments are stored in keyed archives and read back,
 * and how a lap draws on the activity that owns it. A fake activity stands in for the real one and
 * records what the laps ask of it. Most objects go through an in-memory archive and are compared
 * getter by getter, while older stored forms come from a fixture archive and one test compares
 * whole archives with a golden file.
 */
#include "src/core/model/KesaLapOwner.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/model/TrackPointMarker.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "support/GoldenArchive.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::Date;
using platform::Value;

namespace {

// An activity as its laps see it.
class FakeLapOwner : public platform::Object, public KesaLapOwner {
public:
    platform::Object& lapOwnerObject() override { return *this; }
    std::optional<Date> date() const override { return m_date; }
    int64_t numberOfTrackPoints() const override { return m_count; }
    bool makeTrackAvailableImmediately() override
    {
        // Only counts the request and loads nothing, so a test can tell whether a lap asked for
        // the track.
        ++loads;
        return true;
    }
    const TrackPointVector& trackPoints() const override { return track; }
    QString timeOfDayStringInTimezoneWithDate(Date) const override { return QStringLiteral("10:00"); }
    double paceOrSwimPaceForSpeed(std::optional<double> speed, int64_t unitOptions) const override
    {
        // The result encodes both inputs: speed 4.0 with options 1000 gives 25 + 1000 = 1025. An
        // absent or zero speed gives 0.0 before any division.
        return speed && *speed ? 100.0 / *speed + double(unitOptions) : 0.0;
    }
    Value valueForUndefinedKey(const QString& key) const override
    {
        if (key == u"editable") return m_editable;
        if (key == u"trimp") return 77;
        return Object::valueForUndefinedKey(key);
    }
    void setValueForUndefinedKey(const Value& v, const QString& key) override
    {
        // Any other key is dropped silently, so a test writing one has to check the effect
        // elsewhere.
        if (key == u"editable") m_editable = v.toBool();
    }

    // Differs from the track point times used below, so a lap's start date shows which of the two
    // it came from.
    std::optional<Date> m_date = Date(500000000.0);
    // Independent of track.size(): a test that adds points must set this too.
    int64_t m_count = 0;
    TrackPointVector track;
    int loads = 0;
    bool m_editable = false;
};

// Writes the object under "root" and reads it back by class name. The checks here don't stop the
// test, since gtest's ASSERT macros need a function returning void, so callers must test the
// returned pointer before using it.
template <class T> std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object, const char* className)
{
    platform::KeyedArchiver archiver;
    archiver.encodeObject(Value(object), u"root");
    platform::KeyedUnarchiver reader(archiver.encodedData());
    auto back = reader.decodeObjectOfClass<T>(className, u"root");
    EXPECT_FALSE(reader.hasFailed()) << qPrintable(reader.error().description());
    return back;
}

platform::KeyedUnarchiver fixtureReader()
{
    QFile file(testsupport::fixturePath(QStringLiteral("model/legacy-model.archive")));
    // A file that can't be opened fails the test but still yields a reader, so callers assert on
    // each object they decode from it.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return platform::KeyedUnarchiver(file.readAll());
}

} // namespace

TEST(LapMetrics, RoundTripKeepsAbsentAndPresentValues)
{
    FakeLapOwner owner;
    auto empty = LapMetrics::lapMetricsWithActivity(&owner, 0, 9, 1);
    auto back = roundTrip(empty, "LapMetrics");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->hasNoData());
    // The owner isn't among the archived keys, so a decoded lap has no activity until one is given
    // to it.
    EXPECT_EQ(back->activity(), nullptr);
    EXPECT_EQ(back->trackEndIndex(), 9);
    // Absent must come back as absent, not as zero.
    EXPECT_FALSE(back->averageHeartrate());
    EXPECT_TRUE(back->exerciseDescription().isNull());

    auto full = LapMetrics::lapMetricsWithActivity(&owner, 3, 20, 2);
    full->setDuration(600.5);
    full->setDescent(-12.0);
    full->setAverageHeartrate(141);
    full->setMaxPower(420);
    full->setTotalEnergy(123456.0);
    full->setIsActiveExercise(true);
    full->setExerciseDescription(QStringLiteral("Squat"));
    back = roundTrip(full, "LapMetrics");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->duration(), 600.5);
    EXPECT_EQ(back->descent(), -12.0);
    EXPECT_EQ(back->averageHeartrate(), 141);
    EXPECT_EQ(back->maxPower(), 420);
    EXPECT_EQ(back->totalEnergy(), 123456.0);
    EXPECT_EQ(back->isActiveExercise(), true);
    EXPECT_EQ(back->exerciseDescription(), QStringLiteral("Squat"));
    EXPECT_FALSE(back->hasNoData());

    // Every key is written, absent values as null, whatever the lap holds.
    platform::KeyedArchiver archiver;
    empty->encodeWithCoder(archiver);
    platform::KeyedUnarchiver keys(archiver.encodedData());
    // The lists are compared in order, so moving a key in the encoder fails here just as adding or
    // dropping one does.
    EXPECT_EQ(keys.allKeys(),
              QStringList({"trackStartIndex", "trackEndIndex", "lapNumber", "naverageHeartrate", "nminHeartrate",
                           "nmaxHeartrate", "ncalories", "naverageCadence", "nminCadence", "nmaxCadence",
                           "naveragePower", "nminPower", "nmaxPower", "totalEnergy", "effectivePower", "nrawDuration",
                           "nduration", "nrawDistance", "ndistance", "nminSpeed", "nmaxSpeed", "naverageSpeed",
                           "nascent", "ndescent", "exerciseGroup", "isActiveExercise", "numberOfExerciseUnits",
                           "exerciseDescription"}));

    // Total energy alone doesn't count as data: the lap still reports having none.
    auto energyOnly = LapMetrics::lapMetricsWithActivity(&owner, 0, 1, 1);
    energyOnly->setTotalEnergy(5.0);
    EXPECT_TRUE(energyOnly->hasNoData());
}

TEST(LapMetrics, StoredDescentIsNeverPositive)
{
    auto reader = fixtureReader();
    auto positive = reader.decodeObjectOfClass<LapMetrics>("LapMetrics", u"lapPositiveDescent");
    auto negative = reader.decodeObjectOfClass<LapMetrics>("LapMetrics", u"lapNegativeDescent");
    // Both pointers are dereferenced below, so a failed decode has to end the test here.
    ASSERT_TRUE(positive && negative);
    // Both fixture laps must give the same -35.0, whichever sign their descent was stored with.
    EXPECT_EQ(positive->descent(), -35.0);
    EXPECT_EQ(negative->descent(), -35.0);
    EXPECT_EQ(positive->trackStartIndex(), 3);
    EXPECT_EQ(positive->lapNumber(), 2);
}

// The stored laps read and written again, a new lap and one with every value set: the bytes are
// the ones the hand-written archiving produced.
TEST(LapMetrics, ArchivesStayByteIdentical)
{
    // No owner is needed, because nothing of the activity goes into the archive.
    auto full = LapMetrics::lapMetricsWithActivity(nullptr, 4, 31, 3);
    full->setRawDuration(640.25);
    full->setDuration(600.5);
    full->setRawDistance(2050.0);
    full->setDistance(2000.75);
    full->setMinSpeed(1.5);
    full->setMaxSpeed(6.25);
    full->setAverageSpeed(3.33);
    full->setAscent(41.0);
    full->setDescent(-12.0);
    full->setAverageHeartrate(141);
    full->setMinHeartrate(98);
    full->setMaxHeartrate(176);
    full->setCalories(212);
    full->setAverageCadence(86);
    // A zero that is present, which must be archived differently from an absent value.
    full->setMinCadence(0);
    full->setMaxCadence(110);
    full->setAveragePower(231);
    full->setMinPower(12);
    full->setMaxPower(420);
    full->setTotalEnergy(123456.0);
    full->setEffectivePower(244);
    full->setExerciseGroup(7);
    full->setIsActiveExercise(false);
    full->setNumberOfExerciseUnits(12.0);
    full->setExerciseDescription(QStringLiteral("Squat"));
    testsupport::expectArchivesAsGolden<LapMetrics>(
        "model/legacy-model.archive", "LapMetrics",
        {{QStringLiteral("new"), std::make_shared<LapMetrics>()}, {QStringLiteral("full"), full}},
        "model/laps.golden.archive", {"lapPositiveDescent", "lapNegativeDescent"});
}

TEST(LapMetrics, StartDateAndActivityKeys)
{
    // Three points, one second apart from 600000000, against an activity date of 500000000.
    FakeLapOwner owner;
    owner.m_count = 3;
    for (int i = 0; i < 3; ++i) {
        TrackPoint p;
        p.setTimeStamp(Date(600000000.0 + i));
        owner.track.push_back(p);
    }
    struct Case {
        int64_t start;
        Date expected;
    };
    // With three points the valid starts are 0 to 2. Start 1 gives the time of the second point,
    // 600000001; -1 and 3, one past the last, fall back to the activity's date.
    for (const Case& c : {Case{1, Date(600000001.0)}, Case{-1, Date(500000000.0)}, Case{3, Date(500000000.0)}}) {
        LapMetrics lap(&owner, c.start, 2, 1);
        EXPECT_EQ(lap.startDate(), c.expected) << c.start;
    }
    // Only the lap with a valid start asked for the track; the two out of range got their date
    // without loading it.
    EXPECT_EQ(owner.loads, 1);

    LapMetrics lap(&owner, 0, 2, 1);
    lap.setAverageSpeed(4.0);
    // The fake returns 100 / 4 = 25 plus the options, so 250 means that averagePace passes options
    // adding up to 225.
    EXPECT_EQ(lap.averagePace(), 250.0);
    EXPECT_EQ(lap.averagePaceOrSwimPace(1000), 1025.0); // the caller's unit choices reach the activity
    lap.setAverageSpeed(0.0);
    EXPECT_EQ(lap.averagePace(), 0.0);
    // The lap has the owner answer this key: 77 is the fake's fixed value.
    EXPECT_EQ(lap.valueForKey(QStringLiteral("trimp")), Value(77));
    EXPECT_TRUE(lap.valueForKey(QStringLiteral("weatherData")).isNull());
    EXPECT_EQ(lap.valueForKey(QStringLiteral("sticky")), Value(false));
    EXPECT_EQ(lap.valueForKey(QStringLiteral("isLap")), Value(true));
    // Writing goes the same way as reading: the lap hands the value on, and the owner's field
    // changes.
    lap.setValueForKey(Value(true), QStringLiteral("editable"));
    EXPECT_TRUE(owner.m_editable);
}

TEST(TrackPointMarker, DefaultsStoredFormAndOrder)
{
    auto marker = TrackPointMarker::markerWithIndex(7);
    EXPECT_TRUE(marker->showDuration() && marker->showDistance() && marker->showAltitude());
    EXPECT_FALSE(marker->showPace());
    // Moves one flag off its default, so the round trip shows a changed flag and an untouched one,
    // showDistance, both surviving.
    marker->setShowCalories(true);
    auto back = roundTrip(marker, "TrackPointMarker");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index(), 7);
    EXPECT_TRUE(back->title().isNull());
    EXPECT_TRUE(back->showCalories() && back->showDistance());
    EXPECT_FALSE(back->showGradient());
    // The order looks at the index: 7 against 7 gives 0, though the two are separate objects, and
    // 3 against 7 gives -1.
    EXPECT_EQ(back->compareIndex(*marker), 0);
    EXPECT_EQ(TrackPointMarker(3).compareIndex(*marker), -1);

    auto reader = fixtureReader();
    auto old = reader.decodeObjectOfClass<TrackPointMarker>("TrackPointMarker", u"marker");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->title(), QStringLiteral("Summit"));
    EXPECT_FALSE(old->showDistance()); // absent reads false, not the default of a new marker
    EXPECT_TRUE(old->showAltitude());
}

TEST(KesaActivitySegment, RoundTrip)
{
    // Five different numbers, so that two fields swapped in the archive would show up. The name is
    // left out and must come back null, not empty.
    auto segment = KesaActivitySegment::activitySegmentWithOfType(6, 1200, 245.5, 310, 1510);
    auto back = roundTrip(segment, "KesaActivitySegment");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type(), 6);
    EXPECT_EQ(back->units(), 1200);
    EXPECT_EQ(back->value(), 245.5);
    EXPECT_EQ(back->trackStartIndex(), 310);
    EXPECT_EQ(back->trackEndIndex(), 1510);
    EXPECT_TRUE(back->name().isNull());
    // The same with the optional name given, and with zeros for type and start index.
    auto named = roundTrip(KesaActivitySegment::activitySegmentWithOfType(0, 5000, 3.5, 0, 9, QStringLiteral("5 km")),
                           "KesaActivitySegment");
    EXPECT_EQ(named->name(), QStringLiteral("5 km"));
}
