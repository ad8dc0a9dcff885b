#include "src/core/store/KesaDataFlatDocument.h"

#include "src/core/model/KesaActivityType.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <gtest/gtest.h>

namespace {

TEST(KesaDataFlatDocument, FlatDocumentsGetEquipmentEnergyAndTypesOfTheirTime)
{
    const auto equipment = std::make_shared<KesaEquipment>();
    equipment->setObserveData(false);
    const auto types = std::make_shared<KesaActivityTypes>();
    types->setObserveData(false);
    // Free equipment text: the separator that splits more wins, names are trimmed, a name given
    // twice counts once, an existing item is reused.
    const auto commas = storetest::makeActivity(3);
    commas->setEquipmentOld(QStringLiteral(" Bike A , Shoes; old ,Bike A\n"));
    const auto semicolons = storetest::makeActivity(3, 700100000.0);
    semicolons->setEquipmentOld(QStringLiteral("Shoes; old;bike a"));
    // Power without energy: energy from the track, for the activity and its lap.
    const auto powered = storetest::makeActivity(30, 700200000.0);
    powered->setAveragePower(200);
    powered->setLaps(std::vector<LapMetricsPtr>{std::make_shared<LapMetrics>(powered.get(), 0, 9, 1)});
    // A type named by its name.
    powered->setActivityTypeId(QStringLiteral("Running"));
    const auto unknownType = storetest::makeActivity(0, 700300000.0);
    unknownType->setActivityTypeId(QStringLiteral("Unicycling"));
    const std::vector<ActivityPtr> activities{commas, semicolons, powered, unknownType};

    KesaDataFlatDocument::updateEquipment(activities, *equipment);
    QStringList names;
    for (const auto& item : equipment->items()) names.append(item->name());
    EXPECT_EQ(names, (QStringList{"Bike A", "Shoes; old", "Shoes", "old"}));
    ASSERT_TRUE(commas->equipmentIds());
    EXPECT_EQ(commas->equipmentIds()->size(), 2);
    ASSERT_TRUE(semicolons->equipmentIds());
    // "Shoes", "old" and "bike a": three parts against one, so the semicolons split; "bike a"
    // is the existing "Bike A".
    EXPECT_EQ(semicolons->equipmentIds()->size(), 3);
    EXPECT_TRUE(semicolons->equipmentIds()->contains(commas->equipmentIds()->front()));
    EXPECT_EQ(equipment->findEquipmentNamed(QStringLiteral("Bike A"))->usageCount(), 2);

    KesaDataFlatDocument::updateEnergy(activities);
    ASSERT_TRUE(powered->totalEnergy());
    EXPECT_GT(*powered->totalEnergy(), 0);
    ASSERT_TRUE(powered->laps()->front()->totalEnergy());
    EXPECT_LT(*powered->laps()->front()->totalEnergy(), *powered->totalEnergy());
    EXPECT_FALSE(commas->totalEnergy());

    KesaDataFlatDocument::upgradeActivityTypes(activities, *types);
    const auto running = types->activityTypeForIdOrName(QStringLiteral("Running"), false);
    ASSERT_TRUE(running);
    EXPECT_EQ(powered->activityTypeId(), running->uniqueId());
    const auto made = types->activityTypeForIdOrName(QStringLiteral("Unicycling"), false);
    ASSERT_TRUE(made);
    EXPECT_EQ(unknownType->activityTypeId(), made->uniqueId());
}

} // namespace
