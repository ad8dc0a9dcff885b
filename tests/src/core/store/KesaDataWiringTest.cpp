#include "src/core/store/groups/KesaSelectionChoices.h"

#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <gtest/gtest.h>

namespace {

ActivityPtr activity(const QString& location, std::optional<QStringList> tags = std::nullopt)
{
    ActivityPtr a = Activity::activity();
    a->setLocation(location);
    a->setTags(std::move(tags));
    return a;
}

TEST(KesaSelectionChoices, ListsAreTheDistinctSortedValuesOfTheDocument)
{
    KesaData data;
    const KesaSelectionChoices& choices = data.selectionChoices();
    EXPECT_TRUE(choices.locations().isEmpty());
    EXPECT_TRUE(choices.tags().isEmpty());
    EXPECT_TRUE(choices.equipmentNames().isEmpty());

    data.insertObjectInActivitiesAtIndex(activity(QStringLiteral("zurich")), 0);
    data.insertObjectInActivitiesAtIndex(activity(QStringLiteral("Zurich"), QStringList{QStringLiteral("hill"), QStringLiteral("race"), QString()}), 1);
    data.insertObjectInActivitiesAtIndex(activity(QStringLiteral("Bern"), QStringList{QStringLiteral("race")}), 2);
    data.insertObjectInActivitiesAtIndex(activity(QString()), 3);
    data.insertObjectInActivitiesAtIndex(activity(QStringLiteral("Bern")), 4);

    auto shoe = Equipment::equipmentNamed(QStringLiteral("Shoe"));
    shoe->setBrand(QStringLiteral("Acme"));
    shoe->setStore(QStringLiteral("Corner shop"));
    data.equipment()->addEquipment(shoe);
    data.equipment()->addEquipment(Equipment::equipmentNamed(QStringLiteral("Bike")));
    data.equipment()->addEquipment(Equipment::equipmentNamed(QStringLiteral("Shoe")));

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

} // namespace
