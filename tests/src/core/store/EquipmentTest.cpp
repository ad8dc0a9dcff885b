#include "src/core/store/Equipment.h"

#include "platform/foundation/ArchiveTypes.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "src/core/charts/KesaDataMetrics.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/UnitOptionsSupport.h"
#include "src/core/store/EquipmentTestSupport.h"

#include <gtest/gtest.h>

using namespace equipmenttest;

namespace {

ActivityPtr activityWith(std::optional<double> distance, std::optional<double> ascent = std::nullopt,
                         std::optional<double> descent = std::nullopt)
{
    ActivityPtr activity = Activity::activity();
    activity->setDate(platform::Date(700000000.0));
    activity->setDistance(distance);
    activity->setDuration(600.0);
    activity->setAscent(ascent);
    activity->setDescent(descent);
    return activity;
}

TEST(Equipment, CountingOutNeverDrivesACounterBelowZero)
{
    Equipment item;
    item.setDistance(3000.0);
    item.takeNoteOfActivity(*activityWith(5000.0), -1);
    EXPECT_EQ(item.distance(), 0.0);
    EXPECT_EQ(item.duration(), 0.0);
    EXPECT_EQ(item.usageCount(), 0);
}

TEST(Equipment, DescentIsCountedAsAPositiveAmountWhateverItsSign)
{
    Equipment item;
    item.takeNoteOfActivity(*activityWith(1000.0, 80.0, -120.0));
    item.takeNoteOfActivity(*activityWith(1000.0, 0.0, 30.0));
    EXPECT_EQ(item.descent(), 150.0);
    EXPECT_EQ(item.ascent(), 80.0);
    item.takeNoteOfActivity(*activityWith(1000.0, 0.0, -30.0), -1);
    EXPECT_EQ(item.descent(), 120.0);
}

TEST(Equipment, AZeroDistanceLeavesTheCounterAloneButStillCountsAUse)
{
    Equipment item;
    int distanceNotices = 0;
    const auto token = item.addObserver([&](auto&&...) { ++distanceNotices; }, QStringLiteral("distance"));
    item.takeNoteOfActivity(*activityWith(0.0));
    item.takeNoteOfActivity(*activityWith(std::nullopt));
    EXPECT_EQ(distanceNotices, 0);
    EXPECT_EQ(item.usageCount(), 2);
    item.removeObserver(token.get());
}

TEST(Equipment, AnUmbrellaItemIsNeverCounted)
{
    Equipment item;
    item.setIsUmbrellaItem(true);
    item.setDate(std::nullopt);
    item.takeNoteOfActivity(*activityWith(1000.0));
    EXPECT_EQ(item.distance(), std::nullopt);
    EXPECT_EQ(item.date(), std::nullopt);
}

TEST(Equipment, ARecountTurnsExcessIntoAnInitialAmount)
{
    auto activity = activityWith(1000.0);
    auto item = std::make_shared<Equipment>();
    activity->setEquipmentIds(QStringList{item->uniqueId()});
    item->setDistance(13700.0); // 12.7 km more than its one activity
    item->setUsageCount(1);
    item->setDuration(600.004); // within the tolerance
    item->resetCountersUsingAssignedActivitiesFrom({activity});
    EXPECT_EQ(item->initialDistance(), 12700.0);
    EXPECT_EQ(item->distance(), 13700.0);
    EXPECT_EQ(item->initialDuration(), std::nullopt);
    EXPECT_EQ(item->duration(), 600.004);

    // With an initial amount present the counter becomes initial amount + activities.
    item->setDistance(99999.0);
    item->resetCountersUsingAssignedActivitiesFrom({activity});
    EXPECT_EQ(item->distance(), 13700.0);
}

TEST(Equipment, UsageAndExpirationThresholds)
{
    Equipment item;
    auto usages = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckUsages);
    EXPECT_EQ(usages->value().toInt(), 10);
    item.setUsageCount(9);
    EXPECT_FALSE(item.maintenanceCheckSatisfiesFiringCriteria(*usages));
    item.setUsageCount(10);
    EXPECT_TRUE(item.maintenanceCheckSatisfiesFiringCriteria(*usages));

    auto expiration = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckExpiration);
    expiration->setValue(platform::Value(platform::Date::now().dateByAddingTimeInterval(3600)));
    EXPECT_FALSE(item.maintenanceCheckSatisfiesFiringCriteria(*expiration));
    expiration->setValue(platform::Value(platform::Date::now().dateByAddingTimeInterval(-1)));
    EXPECT_TRUE(item.maintenanceCheckSatisfiesFiringCriteria(*expiration));

    auto duration = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckDuration);
    EXPECT_EQ(duration->value().toDouble(), 18000.0);
    duration->setFired(true);
    duration->setType(MaintenanceCheckMileage);
    EXPECT_EQ(duration->value().toDouble(), 0.0);
    EXPECT_FALSE(duration->fired());
}

// Notes are kept as read: a styled text, a plain text from older files, nothing, or (in a damaged
// file) something else; the plain form is the text alone and empty for anything but a text.
TEST(Equipment, PlainNotesOfEveryStoredForm)
{
    const struct {
        const char* name;
        platform::Value notes;
        QString expected;
    } cases[] = {
        {"none", platform::Value(), QString()},
        {"styled", platform::Value(std::make_shared<platform::AttributedString>(QStringLiteral("Chain waxed"))),
         QStringLiteral("Chain waxed")},
        {"plain", platform::Value(QStringLiteral("New cleats")), QStringLiteral("New cleats")},
        {"number", platform::Value(12.5), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Equipment item;
        item.setNotes(c.notes);
        EXPECT_EQ(item.plainNotes(), c.expected);
    }
}

TEST(Equipment, TextsOfNameBrandAndTags)
{
    Equipment item;
    item.setBrand(QStringLiteral("Acme"));
    EXPECT_EQ(item.nameAndBrand(), QStringLiteral("Acme"));
    Equipment a, b;
    EXPECT_EQ(a.nameAndBrandSortComparator(b), 0);
    EXPECT_LT(a.nameAndBrandSortComparator(item), 0);

    item.setTagList(QStringLiteral(" road ,, race ,\n"));
    EXPECT_EQ(item.tags(), (QStringList{QStringLiteral("road"), QStringLiteral("race")}));
    item.setTagList(QStringLiteral(" , ,"));
    EXPECT_EQ(item.tags(), std::nullopt);

    const QString only = QStringLiteral("P");
    item.togglePartId(only);
    item.togglePartId(only);
    EXPECT_EQ(item.partIds(), std::nullopt);
}

TEST(Equipment, TheArchiveKeepsFieldsAndChecks)
{
    Equipment::registerArchiveClasses();
    auto item = Equipment::equipmentNamed(QStringLiteral("Shoe"));
    item->setWeight(0.3);
    item->setUsageCount(4);
    item->setInitialDistance(1000.0);
    item->setRetired(true);
    item->setTags(QStringList{QStringLiteral("road")});
    item->setIsUmbrellaItem(true);
    auto check = MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckUsages);
    check->setMessage(QStringLiteral("New shoes"));
    item->undoableAddMaintenanceCheck(check);

    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(item));
    const auto read = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"Equipment"}, data);
    ASSERT_TRUE(read);
    const auto copy = read->toObject<Equipment>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->uniqueId(), item->uniqueId());
    EXPECT_EQ(copy->name(), QStringLiteral("Shoe"));
    EXPECT_EQ(copy->weight(), 0.3);
    EXPECT_EQ(copy->usageCount(), 4);
    EXPECT_EQ(copy->initialDistance(), 1000.0);
    EXPECT_TRUE(copy->isRetired());
    EXPECT_TRUE(copy->isUmbrellaItem());
    EXPECT_EQ(copy->tags(), item->tags());
    EXPECT_EQ(copy->date(), item->date());
    ASSERT_EQ(copy->maintenanceChecks().size(), 1u);
    EXPECT_EQ(copy->maintenanceChecks()[0]->owner(), copy.get());
    EXPECT_EQ(copy->maintenanceChecks()[0]->message(), QStringLiteral("New shoes"));
    EXPECT_EQ(copy->maintenanceChecks()[0]->value().toInt(), 10);
}

TEST(Equipment, TheDisplayMetricsShowTheItemsCountersWithAPositiveDescent)
{
    ScopedUnitOptions metric{kUnitOptionsAllMetric};
    Equipment item;
    item.setName(QStringLiteral("Bike"));
    item.takeNoteOfActivity(*activityWith(12345.0, 300.0, -250.0));
    KesaDataMetrics metrics;
    metrics.updateForEquipment(item);
    const QString hs = QStringLiteral("\u200A");
    EXPECT_EQ(metrics.metric("name"), QStringLiteral("Bike"));
    EXPECT_EQ(metrics.metric("distance"), "12.35" + hs + "km");
    EXPECT_EQ(metrics.metric("usageCount"), QStringLiteral("1x"));
    EXPECT_EQ(metrics.metric("descent"), "250" + hs + "m");
}

} // namespace
