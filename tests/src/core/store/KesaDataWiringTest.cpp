// The root's wiring of its members: the pick lists over its own list and current equipment
// collection, the types, events and athlete log read back from its package with its services
// answering from the types read, and the segment passes kept in step with its list changes, its
// background processor and the upgrade of an older document. The members' own behaviour is tested
// beside their libraries.

#include "src/core/store/KesaData.h"

#include "platform/foundation/values/Error.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/segments/SegmentsTestSupport.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/groups/KesaSelectionChoices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Without the second argument the tags are set to nullopt, which is distinct from an empty list.
ActivityPtr activityAt(const QString& location, std::optional<QStringList> tags = std::nullopt)
{
    ActivityPtr a = Activity::activity();
    a->setLocation(location);
    a->setTags(std::move(tags));
    return a;
}

TEST(KesaSelectionChoices, ListsAreTheDistinctSortedValuesOfTheDocument)
{
    KesaData data;
    // The reference is taken once, while the document is still empty, and used again after the
    // inserts, so the lists have to follow the document rather than keep their first, empty
    // result.
    const KesaSelectionChoices& choices = data.selectionChoices();
    EXPECT_TRUE(choices.locations().isEmpty());
    EXPECT_TRUE(choices.tags().isEmpty());
    EXPECT_TRUE(choices.equipmentNames().isEmpty());

    data.insertObjectInActivitiesAtIndex(activityAt(QStringLiteral("zurich")), 0);
    // The null tag here and the null location below must not turn into blank entries in the lists.
    // The five locations zurich, Zurich, Bern, null and Bern therefore reduce to Bern, zurich,
    // Zurich.
    data.insertObjectInActivitiesAtIndex(activityAt(QStringLiteral("Zurich"), QStringList{QStringLiteral("hill"), QStringLiteral("race"), QString()}), 1);
    data.insertObjectInActivitiesAtIndex(activityAt(QStringLiteral("Bern"), QStringList{QStringLiteral("race")}), 2);
    data.insertObjectInActivitiesAtIndex(activityAt(QString()), 3);
    data.insertObjectInActivitiesAtIndex(activityAt(QStringLiteral("Bern")), 4);

    auto shoe = Equipment::equipmentNamed(QStringLiteral("Shoe"));
    shoe->setBrand(QStringLiteral("Acme"));
    shoe->setStore(QStringLiteral("Corner shop"));
    data.equipment()->addEquipment(shoe);
    data.equipment()->addEquipment(Equipment::equipmentNamed(QStringLiteral("Bike")));
    // A second item with the same name gives no second entry in the names. It has no brand or
    // store, like the bike, and those unset values must not show up in their lists either.
    data.equipment()->addEquipment(Equipment::equipmentNamed(QStringLiteral("Shoe")));

    // The lists are read while the array is being initialised, so each row holds the state after
    // all inserts above.
    struct Case {
        const char* list;
        QStringList got;
        QStringList expected;
    } cases[] = {
        // Letter case makes two entries, the same value on two activities one.
        {"locations", choices.locations(), {"Bern", "zurich", "Zurich"}},
        {"tags", choices.tags(), {"hill", "race"}},
        {"routes", choices.routes(), {}},
        {"equipmentNames", choices.equipmentNames(), {"Bike", "Shoe"}},
        {"equipmentBrands", choices.equipmentBrands(), {"Acme"}},
        {"equipmentStores", choices.equipmentStores(), {"Corner shop"}},
        {"equipmentDescriptions", choices.equipmentDescriptions(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(KesaActivityTypes, APackageRoundTripKeepsTypesEventsAndTheAthleteLog)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Types.kesa");
    auto data = std::make_shared<KesaData>();
    const KesaActivityTypePtr own = data->activityTypes()->addNewType();
    own->setLocalizedName(QStringLiteral("Kettlebell"));
    // The default flag is set on an added type, so finding it again after reading shows that the
    // flag was stored and not merely filled in from the starting types.
    own->setIsDefault(true);
    auto event = std::make_shared<KesaEvent>(platform::Date(800000000.0));
    event->setName(QStringLiteral("Race day"));
    data->events()->addEvent(event);
    auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(799000000.0), 72.5, 48.0, 188.0, 55.0);
    entry->setInjured(true);
    data->athlete()->addNewItem(entry);
    // This entry is added only to be removed again: the log must forget its values but remember
    // its date, and that date has to survive the round trip too.
    auto gone = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(798000000.0), 73.0, std::nullopt,
                                                               std::nullopt, std::nullopt);
    data->athlete()->addNewItem(gone);
    data->athlete()->removeWeightHistoryItem(gone);
    platform::Error error;
    ASSERT_TRUE(data->package().writeToPackage(path, false, &error)) << qPrintable(error.text);

    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(path, false, &error);
    ASSERT_TRUE(read) << qPrintable(error.text);
    // The count includes the one type added above, so it has to be adjusted whenever the set a new
    // document starts with grows or shrinks.
    EXPECT_EQ(read->activityTypes()->items().size(), 105u);
    // The lookup uses the name in lower case while the type was stored as "Kettlebell", so it has
    // to ignore letter case. The id check that follows proves it is the same type and not a new
    // one of that name.
    const KesaActivityTypePtr readOwn = read->documentServices().activityTypeForIdOrName(QStringLiteral("kettlebell"));
    ASSERT_TRUE(readOwn);
    EXPECT_EQ(readOwn->uniqueId(), own->uniqueId());
    EXPECT_EQ(read->documentServices().defaultActivityType(), readOwn);
    EXPECT_TRUE(read->documentServices().usesPaceForActivityType(QStringLiteral("Trail Running")));
    ASSERT_EQ(read->events()->items().size(), 1u);
    EXPECT_EQ(read->events()->items().front()->name(), QStringLiteral("Race day"));
    // Two entries were added and one removed before writing, which leaves the one with a weight of
    // 72.5.
    ASSERT_EQ(read->athlete()->weightHistory().size(), 1u);
    const auto& readEntry = read->athlete()->weightHistory().front();
    EXPECT_EQ(readEntry->weight(), 72.5);
    EXPECT_TRUE(readEntry->injured());
    EXPECT_EQ(read->athlete()->removedHistoryItemDates(), std::vector<platform::Date>{platform::Date(798000000.0)});

    // The document answers type questions from its collection.
    auto activity = Activity::activity();
    activity->setActivityTypeId(QStringLiteral("Running"));
    read->addActivitiesUndoable({activity});
    EXPECT_EQ(read->documentServices().intensityAssignmentForActivity(*activity), KesaIntensityAssignmentTrimp);
    // Compares the pointers, so the services must hand out the collection's own object and not an
    // equal copy.
    EXPECT_EQ(read->documentServices().activityTypeForId(QStringLiteral("Running")),
              read->activityTypes()->activityTypeForId(QStringLiteral("Running")));
}

TEST(KesaSegments, DocumentMatchesNewActivitiesAndSearchesForNewSegments)
{
    auto data = std::make_shared<KesaData>();
    const auto segment = segtest::straightSegment(0, 1000, 1000);
    // No activities are handed over here, so nothing is searched yet. The match expected below
    // comes from adding the activity afterwards, and it must be there at once because no event
    // loop runs in between.
    data->segments()->addSegments({segment});
    const auto activity = segtest::activityAlongTheLine();
    data->addActivitiesUndoable({activity});
    ASSERT_EQ(data->segments()->matchInfosForActivity(*activity).size(), 1u);
    EXPECT_EQ(data->segments()->segmentsForActivity(*activity), std::vector<KesaSegmentPtr>{segment});
    EXPECT_NEAR(segment->matches().front()->duration(), 200, 1e-6);

    // A new segment is looked for by the background task, the priority activity first; an
    // activity far away is not visited.
    const auto later = segtest::straightSegment(100, 600, 500);
    // The track starts at east 50000, far beyond the line the other activity follows, so it can be
    // ruled out by its position.
    std::vector<segtest::Sample> farAway{{.t = 0, .east = 50000}, {.t = 200, .east = 51000}};
    const auto distant = segtest::prepared(Activity::activityWithTrack(segtest::trackOfSamples(farAway)));
    data->addActivitiesUndoable({distant});
    // This task is built only to inspect which activities it would visit and is never queued. The
    // document holds two activities by now, yet only the near one may be listed.
    const auto task = KesaSegments::makeBackgroundTaskForActivities(data->activities(), {later}, activity);
    EXPECT_EQ(task->activityIds(), QStringList{activity->uniqueId()});
    // Unlike the call with segments alone, this one is given the activities and the processor, so
    // the search is queued and the results can be checked only once the processor is idle.
    data->segments()->addSegments({later}, data->activities(), activity, data->backgroundProcessor());
    ASSERT_TRUE(testsupport::runUntil([&] { return !data->backgroundProcessor().isBusy(); }));
    // One pass belongs to the first segment and one to the new one, which shows that the search
    // added to the existing passes instead of replacing them.
    EXPECT_EQ(data->segments()->matchInfosForActivity(*activity).size(), 2u);
    EXPECT_EQ(later->matches().size(), 1u);

    // Removing the activity has to clear its passes from both segments, whether they were found on
    // adding the activity or by the background task.
    data->removeActivities({activity});
    EXPECT_TRUE(segment->matches().empty());
    EXPECT_TRUE(later->matches().empty());
}

// A document whose segments were stored by an older version refreshes every pass's values once
// after it is opened; a current one has nothing to do.
TEST(KesaSegments, AnOlderDocumentQueuesThePassRefreshOnce)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Segments.kesa");
    // Declared outside the block because its id is needed after the document that wrote it is
    // gone.
    const auto activity = segtest::activityAlongTheLine();
    {
        // The block destroys this document before the package is opened again, so what follows
        // depends only on what was written.
        KesaData data;
        data.segments()->addSegments({segtest::straightSegment(0, 1000, 1000)});
        const auto farAway = segtest::trackOfSamples({{.t = 0, .east = 50000}, {.t = 200, .east = 51000}});
        data.addActivitiesUndoable({activity, segtest::prepared(Activity::activityWithTrack(farAway))});
        ASSERT_TRUE(data.package().writeToPackage(path));
    }
    const auto current = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
    ASSERT_TRUE(current);
    // The control case: the package as just written must queue nothing, so the work seen further
    // down is due to the changed key.
    current->startUpgradeTasksIfNecessary();
    EXPECT_FALSE(current->backgroundProcessor().isBusy());

    // The older form: the archive without the version key.
    ASSERT_TRUE(storetest::replaceOnceInFile(path + QStringLiteral("/segments"), "segments_v410", "segments_v409"));
    // The package is read afresh after the edit, since the document opened earlier was loaded with
    // the current key. Both key names have 13 characters, so the replacement leaves the file's
    // length unchanged.
    const auto older = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
    ASSERT_TRUE(older);
    ASSERT_TRUE(older->segments()->requiresUpgrade());
    older->startUpgradeTasksIfNecessary();
    // The second call comes while the first refresh is still under way and must not queue another.
    older->startUpgradeTasksIfNecessary();
    KesaBackgroundProcessor& processor = older->backgroundProcessor();
    // The task has to be current without the event loop having run. The assertion also guards the
    // dereferences that follow.
    ASSERT_TRUE(processor.currentTask());
    EXPECT_EQ(processor.currentTask()->type(), KesaBackgroundTaskTypeUpdateSegmentMatches);
    EXPECT_EQ(processor.currentTask()->activityIds(), QStringList{activity->uniqueId()}); // only the one with a pass
    // The running task is not counted as pending, so a refresh queued twice would show up here as
    // 1.
    EXPECT_EQ(processor.pendingTaskCount(), 0u);
    ASSERT_TRUE(testsupport::runUntil([&] { return !processor.isBusy(); }));
    // After the refresh has finished, a further call on the same document must find nothing left
    // to do.
    older->startUpgradeTasksIfNecessary();
    EXPECT_FALSE(processor.isBusy());
}

} // namespace
