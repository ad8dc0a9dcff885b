/*
 * Checks what a collector makes of activities that a reader has gathered: which values reach the
 * finished activity, which are ignored, and what the run keeps afterwards. A test fills an
 * imported activity with points, info, summary values, markers or laps and hands it over; the
 * collector takes the points, while the other values stay behind for the caller to clear. Later
 * tests cover activities without a track, the run's activity types and equipment, and what
 * clearing the run leaves in place.
 */
#include "src/core/import/KesaDataImport.h"

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/Compression.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/KesaDataRecorder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using platform::Date;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// Seconds since the reference date. Expected dates are compared with this number directly, so
// whole seconds added to it stay exact in a double.
constexpr double kStart = 700000000.0;

// Points at kStart + the given seconds (no position, heart rate 100).
void addPoints(ImportedActivity& activity, std::initializer_list<double> seconds)
{
    for (double s : seconds) activity.addPoint({.timeStamp = Date(kStart + s), .heartrate = 100});
}

// A three-point activity with the given info and summary values, handed over; the activity made of
// it, or nullptr.
ActivityPtr handOver(KesaDataImport& collector, const ImportedActivityInfo& info, const SummaryValues& summary = {})
{
    // Works with a collector that holds nothing yet, as its callers pass: the same three points
    // handed over twice to one collector are kept once, so the last activity would then not come
    // from this call.
    ImportedActivity imported;
    imported.info = info;
    imported.summary = summary;
    addPoints(imported, {0, 1, 2});
    collector.addImportedActivity(imported);
    EXPECT_FALSE(imported.track());
    return collector.activities().empty() ? nullptr : collector.activities().back();
}

TEST(KesaDataImport, InfoAndSummaryValuesOfTheSource)
{
    KesaDataImport collector;
    ImportedActivityInfo info;
    info.equipmentNames = QStringList{QStringLiteral("Old shoes")};
    info.tag = QStringLiteral("race");
    info.timeZoneName = QStringLiteral("Europe/Zurich");
    info.weatherCondition = QStringLiteral("Sunny");
    info.temperature = 21;
    info.notes = QStringLiteral("Felt good");
    // An hour before the first point, so that the date check below can tell which of the two the
    // activity was dated by.
    info.startTimestamp = Date(kStart - 3600);
    info.rrData = QByteArray("\xe8\x03\xd0\x07", 4);
    SummaryValues values;
    values.averageHeartrate = 150;
    values.maxHeartrate = 181;
    values.minHeartrate = 90;
    values.averageSpeed = std::numeric_limits<double>::quiet_NaN(); // not finite: missing
    values.ascent = 120.5;
    values.rawDuration = 10;
    const ActivityPtr activity = handOver(collector, info, values);
    ASSERT_TRUE(activity);
    ASSERT_EQ(collector.countOfActivities(), 1);
    EXPECT_EQ(activity->averageHeartrate(), 150);
    EXPECT_EQ(activity->maxHeartrate(), 181);
    EXPECT_EQ(activity->minHeartrate(), 90);
    EXPECT_FALSE(activity->averageSpeed());
    EXPECT_EQ(activity->ascent(), 120.5);
    EXPECT_EQ(activity->rawDuration(), 10.0);
    EXPECT_EQ(activity->importEquipmentIds(), QStringList{QStringLiteral("Old shoes")});
    EXPECT_EQ(activity->tags(), QStringList{QStringLiteral("race")});
    EXPECT_EQ(activity->timeZoneName(), QStringLiteral("Europe/Zurich"));
    EXPECT_EQ(activity->weatherData()->condition(), QStringLiteral("Sunny"));
    EXPECT_EQ(activity->weatherData()->temperature(), 21.0);
    EXPECT_EQ(activity->plainNotes(), QStringLiteral("Felt good"));
    // The first track point set the date already.
    EXPECT_EQ(activity->date()->timeIntervalSinceReferenceDate, kStart);
    // The activity holds these bytes gzip-compressed, so they are inflated before the comparison.
    EXPECT_EQ(platform::gzipInflate(activity->compressedRRData()), QByteArray("\xe8\x03\xd0\x07", 4));
    // No FIT sport was given, so the flag for a FIT file stays off.
    EXPECT_EQ(activity->importFlags(), 0u);
}

// The order of precedence: a watch's swim gives Swimming whatever type is named; a FIT swim (sport
// 7 here) gives the named type if there is one and falls back to Swimming; otherwise the name
// decides, without regard to case. A name that matches nothing leaves the type unset.
TEST(KesaDataImport, ActivityTypeRules)
{
    struct Case {
        const char* name;
        std::optional<int64_t> fitSport;
        bool isSwimming;
        const char* activityType;
        bool preset;
        const char* expectedTypeId; // id or name; nullptr: unset
        // Set in the cases that carry a FIT sport, whichever type comes out, and 0 in the others.
        uint64_t flags;
    };
    const Case cases[] = {
        {"an open-water FIT swim", 7, false, "Open Water Swimming", true, "Open Water Swimming", KesaImportFlagFromFITFile},
        {"a FIT swim whose sub-sport names no type", 7, false, nullptr, true, "Swimming", KesaImportFlagFromFITFile},
        {"a FIT swim naming a type nobody has", 7, false, "Underwater Chess", true, "Swimming", KesaImportFlagFromFITFile},
        {"a watch's swim wins over a named type", std::nullopt, true, "Open Water Swimming", true, "Swimming", 0},
        {"a watch's swim", std::nullopt, true, "Running", true, "Swimming", 0},
        {"another FIT sport keeps the named type", 1, false, "Running", true, "Running", KesaImportFlagFromFITFile},
        {"a name in another case", std::nullopt, false, "running", true, "Running", 0},
        {"preset off", std::nullopt, false, "Running", false, nullptr, 0},
        {"a name no type has", std::nullopt, false, "Underwater Chess", true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KesaDataImport collector;
        collector.setUseActivityTypePreset(c.preset);
        ImportedActivityInfo info;
        info.fitSport = c.fitSport;
        info.isSwimming = c.isSwimming;
        if (c.activityType) info.activityType = QString::fromLatin1(c.activityType);
        const ActivityPtr activity = handOver(collector, info);
        ASSERT_TRUE(activity);
        // Looks the type up in the collector's own collection, so the table can give a name where
        // the activity stores an id. The result is dereferenced at once, so a name expected here
        // must exist; false means that a missing type is not created.
        const QString expected =
            c.expectedTypeId
                ? collector.activityTypes()->activityTypeForIdOrName(QString::fromLatin1(c.expectedTypeId), false)->uniqueId()
                : QString();
        EXPECT_EQ(activity->activityTypeId(), expected);
        EXPECT_EQ(activity->importFlags(), c.flags);
        // Nothing was created for an unknown name.
        EXPECT_FALSE(collector.activityTypes()->activityTypeForIdOrName(QStringLiteral("Underwater Chess"), false));
    }
}

TEST(KesaDataImport, SplitAndStopMarkersArePlacedInsideTheTimedTrack)
{
    KesaDataImport collector;
    ImportedActivity imported;
    addPoints(imported, {0, 2, 4, 6, 8});
    // The pointer is fetched before the handover because the imported activity gives its track up
    // there. The collector holds the activity afterwards, which keeps the pointer usable.
    const Activity* activity = imported.track();
    // A plain number counts seconds from the first point, while a date is absolute. The track runs
    // from 0 to 8 s, so -1 and 9 fall outside it.
    imported.splits = {-1.0,             // before the first point: ignored
                       3.0,              // the point at 4 s, 1 s after the marker
                       Date(kStart + 8), // exactly the last point
                       9.0};             // after the last point: ignored
    imported.stops = {Date(kStart + 2)};
    collector.addImportedActivity(imported);
    const TrackPointVector& track = activity->trackPoints();
    ASSERT_EQ(track.size(), 5u);
    std::vector<bool> isSplit, isStop;
    for (const TrackPoint& p : track) {
        isSplit.push_back(p.isSplitPoint());
        isStop.push_back(p.isForcedStop());
    }
    // The marker at 3 s lies between the points at 2 s and 4 s and goes to the later one, index 2.
    // The date at 8 s hits index 4 exactly.
    EXPECT_EQ(isSplit, (std::vector<bool>{false, false, true, false, true}));
    EXPECT_EQ(isStop, (std::vector<bool>{false, true, false, false, false}));
    // The offset is the marker's time less the point's: 3 - 4 = -1. It preserves the true split
    // time although the split sits on a later point.
    EXPECT_DOUBLE_EQ(track[2].timeStampOffset(), -1.0);
    EXPECT_DOUBLE_EQ(track[4].timeStampOffset(), 0.0);
    // The points were taken; the markers stay with the value.
    EXPECT_FALSE(imported.track());
    EXPECT_EQ(imported.splits.size(), 4u);
}

TEST(KesaDataImport, HeartRatesSpreadUntilThePointOutsideTheList)
{
    KesaDataImport collector;
    ImportedActivity imported;
    // The fifth point lies 12 s after the start: a 10-value list reaches only the first four.
    addPoints(imported, {0, 3, 6, 9.5, 12, 1});
    const Activity* activity = imported.track();
    // One value for each second from the start, 60 at 0 s up to 69 at 9 s. The point at 9.5 s
    // takes the value of second 9.
    imported.heartrates = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69};
    collector.addImportedActivity(imported);
    std::vector<int64_t> rates;
    for (const TrackPoint& p : activity->trackPoints()) rates.push_back(p.heartrate().value_or(-1));
    // Spreading ends for good at the point at 12 s. The last point, at 1 s, would have a value in
    // the list, but it comes after that one and keeps its own 100.
    EXPECT_EQ(rates, (std::vector<int64_t>{60, 63, 66, 69, 100, 100}));
}

TEST(KesaDataImport, TotalsAndLapsApplyOnlyWhenGiven)
{
    KesaDataImport collector;
    ImportedActivity imported;
    // A total of 0 counts as not given, as does the negative calorie value below; the distance is
    // the one total that applies.
    imported.summary.duration = 0;
    imported.summary.distance = 2500;
    imported.summary.calories = -1;
    imported.laps.push_back(ValueDictionary{{kKesaLapTotalTimeKey, 60.0}});
    addPoints(imported, {0, 1});
    Activity* activity = imported.track();
    // Set beforehand so that the check can tell a skipped total from one that overwrites the
    // duration with 0.
    activity->setDuration(42.0);
    collector.addImportedActivity(imported);
    EXPECT_EQ(activity->duration(), 42.0);
    EXPECT_EQ(activity->distance(), 2500.0);
    EXPECT_FALSE(activity->calories());
    ASSERT_TRUE(activity->originalLapData());
    EXPECT_EQ(activity->originalLapData()->size(), 1u);
    // The laps stay with the value until it is cleared; the activity holds its own copy.
    imported.laps.clear();
    EXPECT_EQ(activity->originalLapData()->size(), 1u);
    // Clears the summary values too, so that they do not pass into the next activity built with
    // the same value.
    imported.clearPending();
    EXPECT_FALSE(imported.summary.distance);
}

TEST(KesaDataImport, TheSameTrackTwiceInOneRunIsKeptOnce)
{
    KesaDataImport collector;
    ImportedActivity imported;
    for (int i = 0; i < 2; ++i) {
        // The former round gave its track away, so these points start a new one at the same times.
        // The second track is taken from the value as well, although it is a duplicate and is not
        // added.
        addPoints(imported, {0, 1, 2});
        collector.addImportedActivity(imported);
        EXPECT_FALSE(imported.track());
    }
    EXPECT_EQ(collector.countOfActivities(), 1);
}

TEST(KesaDataImport, TrackLessActivities)
{
    KesaDataImport collector;
    ImportedActivity imported;
    // Without a date nothing is made, even though the duration is to be ignored.
    EXPECT_FALSE(collector.addSummaryActivity(std::nullopt, imported, true));
    // No positive total time: nothing unless told to ignore the duration.
    EXPECT_FALSE(collector.addSummaryActivity(Date(kStart), imported));
    // Negative totals become 0 in an activity without a track, whereas a handover with a track
    // leaves negative calories unset.
    imported.summary.calories = -1;
    imported.summary.distance = -5;
    imported.summary.averageHeartrate = 140;
    imported.summary.rawDuration = 30;
    const ActivityPtr first = collector.addSummaryActivity(Date(kStart), imported, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->calories(), 0);
    EXPECT_EQ(first->distance(), 0.0);
    EXPECT_EQ(first->averageHeartrate(), 140);
    // The elapsed time the source states wins over the total duration.
    EXPECT_EQ(first->rawDuration(), 30.0);
    // The correction from -5 to 0 is written back into the caller's summary, not just into the
    // activity.
    EXPECT_EQ(imported.summary.distance, 0.0);

    // The same date again: returned, not added. Points collected so far are dropped.
    imported.clearPending();
    // With a positive total the call needs no leave to ignore the duration. No elapsed time is
    // given this time, so the raw duration below takes the same 1800 s.
    imported.summary.duration = 1800;
    addPoints(imported, {0, 1});
    const ValueArray laps{ValueDictionary{{kKesaLapDistanceKey, 400.0}}};
    const ActivityPtr second = collector.addSummaryActivity(Date(kStart), imported, false, laps);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->duration(), 1800.0);
    EXPECT_EQ(second->rawDuration(), 1800.0);
    EXPECT_EQ(second->originalLapData()->size(), 1u);
    EXPECT_EQ(collector.countOfActivities(), 1);
    EXPECT_FALSE(imported.track());
}

TEST(KesaDataImport, RunningDynamicsGoToTheLastPoint)
{
    ImportedActivity imported;
    imported.updateLastPoint(0.08, 0.25, 50); // no point yet: nothing
    addPoints(imported, {0, 1});
    // A negative number, a value that is not a number and the marker for a missing balance each
    // leave the point's value as it was. The next call shows that this holds for each value on its
    // own: its stance time is skipped while the other two are stored.
    imported.updateLastPoint(-1, std::nan(""), ImportedActivity::kMissingLeftRightBalance);
    imported.updateLastPoint(0.085, -1, 48);
    const TrackPointVector& track = imported.track()->trackPoints();
    EXPECT_FALSE(track[0].isVerticalOscillationValid());
    EXPECT_EQ(track[1].verticalOscillation(), 0.085);
    EXPECT_FALSE(track[1].isStanceTimeValid());
    EXPECT_EQ(track[1].leftRightBalance(), 48.0);
}

TEST(KesaDataImport, WholeNumbersFromReals)
{
    // Halves round away from zero: 90.5 gives 91 and -2.5 gives -3. Values that are not finite
    // give nothing, and neither does 2e15, although a 64-bit integer could hold it.
    const struct {
        std::optional<double> real;
        std::optional<int64_t> whole;
    } cases[] = {
        {90.4, 90}, {90.5, 91}, {-2.5, -3}, {std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt}, {std::nan(""), std::nullopt}, {2e15, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(importedWholeNumber(c.real), c.whole) << c.real.value_or(-1);
}

TEST(KesaDataImport, ClearEmptiesTheRunButKeepsTypesAndLog)
{
    KesaDataImport collector;
    const auto types = collector.activityTypes();
    ImportedActivity imported;
    addPoints(imported, {0, 1});
    collector.addImportedActivity(imported);
    // Gives the result something to lose, since the check for an empty result would otherwise
    // prove nothing.
    collector.importResult().increaseNumberOfImportedActivitiesBy(1);
    collector.clear();
    EXPECT_EQ(collector.countOfActivities(), 0);
    EXPECT_TRUE(collector.importResult().isEmpty());
    // The very same collection object must remain, not an equal copy, so a pointer to it taken
    // before the clearing still refers to the run's types.
    EXPECT_EQ(collector.activityTypes(), types);
}

TEST(KesaDataImport, AFreshRunAnswersWithTheBuiltInTypesAndKeepsWhatItsReadersAdd)
{
    // A separate collection to compare with. Its types are different objects from the collector's,
    // so the loop compares names and pace settings, not pointers.
    const KesaActivityTypes builtIn;
    KesaDataImport collector;
    // The run's document answers first, before anyone asked for the collection itself.
    for (const KesaActivityTypePtr& type : builtIn.items()) {
        SCOPED_TRACE(type->uniqueId().toStdString());
        const auto own = collector.activityTypeForId(type->uniqueId());
        ASSERT_TRUE(own);
        EXPECT_EQ(own->name(), type->name());
        EXPECT_EQ(collector.usesPaceForActivityType(type->uniqueId()), builtIn.usesPaceForActivityType(type->uniqueId()));
    }
    ASSERT_EQ(collector.activityTypes()->items().size(), builtIn.items().size());
    EXPECT_FALSE(collector.defaultActivityType());

    // A type a reader makes through the sink is the run's from then on.
    const auto made = collector.importActivityTypes()->activityTypeForIdOrName(QStringLiteral("Underwater Chess"), true);
    ASSERT_TRUE(made);
    EXPECT_EQ(collector.activityTypeForIdOrName(QStringLiteral("underwater chess")), made);
    EXPECT_EQ(collector.activityTypes(), collector.importActivityTypes());

    // Types handed over before any question are the ones the run answers with.
    KesaDataImport handed;
    // The new type goes into a copy, so the built-in collection used for comparison above stays as
    // it was.
    auto documentTypes = builtIn.copy();
    const auto custom = documentTypes->addNewType();
    handed.setActivityTypes(documentTypes);
    EXPECT_EQ(handed.activityTypeForId(custom->uniqueId()), custom);
    // The collection is used as handed over, not copied, so types that readers add during the run
    // appear in the caller's collection too.
    EXPECT_EQ(handed.importActivityTypes(), documentTypes);
}

TEST(KesaDataImport, AProgramDocumentLendsItsTypesAndItemsToItsRunOnly)
{
    KesaData document;
    const auto bike = Equipment::equipmentNamed(QStringLiteral("Bike"));
    bike->setActivityTypeId(QStringLiteral("Biking"));
    // Makes the item go to activities of its type by itself; the ride should get it, and the run,
    // being of another type, should not.
    bike->setAutoAssign(true);
    document.equipment()->addEquipment(bike);
    const auto custom = document.activityTypes()->addNewType();
    const ActivityPtr ride = Activity::activity();
    ride->setActivityTypeId(QStringLiteral("Biking"));
    const ActivityPtr run = Activity::activity();
    run->setActivityTypeId(QStringLiteral("Running"));
    document.appendActivities({ride, run});
    document.recorder().stopObservingData();

    KesaDataImport collector;
    collector.addDocumentData(document);
    // The run lists the document's own activity objects in their order, so changes made during the
    // run, such as the equipment below, show in the document's activities.
    EXPECT_EQ(collector.activities(), (std::vector<ActivityPtr>{ride, run}));
    EXPECT_TRUE(collector.activityTypes()->activityTypeForId(custom->uniqueId()));
    // The document's items that go to every activity of a type go to its activities of that type.
    EXPECT_EQ(ride->equipmentIds(), QStringList{bike->uniqueId()});
    EXPECT_FALSE(run->equipmentIds());
    // While the run computes derived values, its activities find the items through it.
    EXPECT_EQ(collector.makeEquipmentListForIds({bike->uniqueId()}), QStringLiteral("Bike"));

    // The next run starts without them.
    collector.clear();
    // Unlike the activity types, which outlast a clearing, the equipment lent by the document goes
    // with the run.
    EXPECT_TRUE(collector.equipment()->items().empty());
    EXPECT_TRUE(collector.activities().empty());
}

} // namespace
