#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

struct ListDocument {
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    ListDocument()
    {
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
    }
};

std::vector<ActivityPtr> threeActivities()
{
    return {makeActivity(5, 700000000.0), makeActivity(0, 700010000.0), makeActivity(3, 700020000.0)};
}

QSet<QString> idSet(const std::vector<ActivityPtr>& activities)
{
    QSet<QString> ids;
    for (const ActivityPtr& activity : activities) ids.insert(activity->uniqueId());
    return ids;
}

TEST(KesaDataActivityList, TheListIndexFollowsEveryChange)
{
    KesaData data;
    const auto activities = threeActivities();
    data.insertObjectInActivitiesAtIndex(activities[0], 0);
    data.insertObjectInActivitiesAtIndex(activities[1], 0);
    EXPECT_EQ(data.activityWithUniqueId(activities[0]->uniqueId()), activities[0]);
    data.replaceObjectInActivitiesAtIndex(0, activities[2]);
    EXPECT_FALSE(data.activityWithUniqueId(activities[1]->uniqueId()));
    EXPECT_EQ(data.activityWithUniqueId(activities[2]->uniqueId()), activities[2]);
    data.removeObjectFromActivitiesAtIndex(1);
    EXPECT_FALSE(data.activityWithUniqueId(activities[0]->uniqueId()));
    EXPECT_EQ(data.activityIndex().size(), 1);
}

TEST(KesaDataActivityList, AThreeActivityImportIsOneNamedUndoStep)
{
    ListDocument doc;
    const auto activities = threeActivities();
    int groupNotices = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataDidFinishUpdatingActivityGroupsNotificationName, doc.data.get(),
        [&](const platform::Notification&) { ++groupNotices; });
    doc.undo.beginUndoGrouping();
    doc.data->addActivitiesUndoable(activities);
    doc.undo.endUndoGrouping();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(groupNotices, 1);
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Activity Import"));
    EXPECT_EQ(doc.data->countOfActivities(), 3);
    for (const ActivityPtr& a : activities) EXPECT_TRUE(doc.data->documentServices().isLatestImportActivity(*a));

    doc.undo.undo();
    EXPECT_EQ(doc.data->countOfActivities(), 0);
    EXPECT_EQ(doc.data->removedActivityIds(), idSet(activities));
    EXPECT_EQ(doc.data->deletedActivityIdsLocal(), std::nullopt);
    EXPECT_EQ(doc.data->deletedActivityImportHashes(), std::nullopt);
    doc.undo.redo();
    EXPECT_EQ(doc.data->countOfActivities(), 3);
    EXPECT_TRUE(doc.data->removedActivityIds().isEmpty());
}

TEST(KesaDataActivityList, AnImportInsideASyncGroupKeepsTheSyncName)
{
    ListDocument doc;
    doc.undo.beginUndoGrouping();
    doc.undo.setActionName(KesaData::undoName(QStringLiteral("UNDO:Sync")));
    doc.undo.beginUndoGrouping();
    doc.data->addActivitiesUndoable(threeActivities());
    doc.undo.endUndoGrouping();
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Sync"));
    doc.undo.undo();
    EXPECT_EQ(doc.data->countOfActivities(), 0);
}

TEST(KesaDataActivityList, DeletingRemembersIdsAndHashesAndUndoRestoresEverything)
{
    ListDocument doc;
    const auto activities = threeActivities();
    doc.data->addActivitiesNotUndoable(activities);
    activities[1]->setEquipmentIds(QStringList{QStringLiteral("E1")});
    doc.undo.beginUndoGrouping();
    doc.data->removeActivities({activities[1]});
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.data->countOfActivities(), 2);
    EXPECT_EQ(doc.data->deletedActivityIdsLocal(), QSet<QString>{activities[1]->uniqueId()});
    ASSERT_TRUE(doc.data->deletedActivityImportHashes());
    EXPECT_FALSE(activities[1]->importHash().isEmpty());
    EXPECT_TRUE(doc.data->deletedActivityImportHashes()->contains(activities[1]->importHash()));
    EXPECT_EQ(activities[1]->equipmentIds(), std::nullopt);
    EXPECT_EQ(doc.data->allDeletedActivityIds(), QSet<QString>{activities[1]->uniqueId()});

    doc.undo.undo();
    EXPECT_EQ(doc.data->countOfActivities(), 3);
    EXPECT_EQ(activities[1]->equipmentIds(), QStringList{QStringLiteral("E1")});
    EXPECT_EQ(doc.data->deletedActivityIdsLocal(), std::nullopt);
    EXPECT_EQ(doc.data->deletedActivityImportHashes(), std::nullopt);
    EXPECT_EQ(doc.data->allDeletedActivityIds(), std::nullopt);
}

TEST(KesaDataActivityList, APeerVersionReplacesOnlyAnOlderOne)
{
    ListDocument doc;
    ActivityPtr mine = makeActivity(0);
    mine->setModifiedDate(platform::Date(800000000.0));
    doc.data->addActivitiesNotUndoable({mine, makeActivity(0, 700001000.0)});

    const auto peerCopy = [&](double modified) {
        ActivityPtr copy = Activity::activityFromArchive(Activity::archivedSummary(mine));
        copy->setLocation(QStringLiteral("Peer"));
        copy->setModifiedDate(platform::Date(modified));
        return copy;
    };
    doc.undo.beginUndoGrouping();
    doc.data->addActivitiesFromNetworkSync({peerCopy(700000000.0)});
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.data->activityWithUniqueId(mine->uniqueId()), mine);

    ActivityPtr newer = peerCopy(900000000.0);
    doc.undo.beginUndoGrouping();
    doc.data->addActivitiesFromNetworkSync({newer});
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.data->activityWithUniqueId(mine->uniqueId()), newer);
    EXPECT_EQ(doc.data->activities().back(), newer);
    EXPECT_EQ(doc.data->countOfActivities(), 2);
    EXPECT_TRUE(doc.data->removedActivityIds().isEmpty());
    EXPECT_EQ(mine->kesaData(), nullptr);

    doc.undo.undo();
    EXPECT_EQ(doc.data->activityWithUniqueId(mine->uniqueId()), mine);
    EXPECT_EQ(doc.data->countOfActivities(), 2);
}

TEST(KesaDataActivityList, TheClearFlagMakesTheNextImportReplaceTheLatestImportSet)
{
    ListDocument doc;
    const auto first = threeActivities();
    doc.data->addActivitiesUndoable(first);
    doc.data->setClearLatestImportActivityIdsWithFirstNewActivity(true);
    ActivityPtr single = makeActivity(0, 700900000.0);
    doc.data->addActivitiesUndoable({single});
    EXPECT_EQ(doc.data->latestImportActivityIdSet(), QSet<QString>{single->uniqueId()});
    ActivityPtr next = makeActivity(0, 700950000.0);
    doc.data->addActivitiesUndoable({next});
    EXPECT_EQ(doc.data->latestImportActivityIdSet(), (QSet<QString>{single->uniqueId(), next->uniqueId()}));
    EXPECT_TRUE(single->isNewImport());
    EXPECT_FALSE(first[0]->isNewImport());
}

TEST(KesaDataActivityList, AHandEnteredActivityKeepsItsEquipment)
{
    ListDocument doc;
    ActivityPtr manual = makeActivity(0);
    manual->setEquipmentIds(QStringList{QStringLiteral("Shoe")});
    doc.undo.beginUndoGrouping();
    doc.data->addManualActivity(manual);
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("New Activity"));
    EXPECT_EQ(manual->equipmentIds(), QStringList{QStringLiteral("Shoe")});
    EXPECT_TRUE(manual->editable());
    doc.undo.undo();
    EXPECT_EQ(doc.data->countOfActivities(), 0);
}

TEST(KesaDataActivityList, TheImportContainerHasNoPackageMembersAndObservesNothing)
{
    auto collector = KesaData::kesaDataForImport();
    EXPECT_EQ(collector->trackCoordinator(), nullptr);
    EXPECT_EQ(collector->segments(), nullptr);
    EXPECT_EQ(collector->zonesDistributionIndex(), nullptr);
    ActivityPtr activity = makeActivity(4);
    collector->addActivity(activity);
    EXPECT_EQ(activity->kesaData(), nullptr);
    EXPECT_EQ(collector->countOfActivities(), 1);
    collector->removeActivitiesWithIndexesNotUndoable({0});
    EXPECT_EQ(collector->countOfActivities(), 0);

    // Merged into a document: one undoable import.
    ListDocument doc;
    doc.undo.beginUndoGrouping();
    doc.data->addImportedActivities({activity}, *collector->activityTypes(), *collector->equipment(), false);
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.data->activityWithUniqueId(activity->uniqueId()), activity);
    EXPECT_EQ(activity->kesaData(), &doc.data->documentServices());
}

} // namespace
