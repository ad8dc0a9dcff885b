/*
 * Checks the short texts that name exchanged objects. A text starts with the kind of object and
 * adds a name, date or place only when the object has one, so an empty object still gets a
 * readable description.
 */
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/peer/KesaNetworkDescriptions.h"
#include "src/core/store/equipment/Equipment.h"

#include <gtest/gtest.h>

TEST(KesaNetworkDescriptions, AnActivityIsNamedByWhatItHas)
{
    const platform::DateFormatter formatter = KesaNetworkDescriptions::dateFormatter();
    EXPECT_EQ(formatter.dateStyle(), platform::DateFormatter::Style::Long);
    EXPECT_EQ(formatter.timeStyle(), platform::DateFormatter::Style::Short);
    const platform::Date start(800000000);
    // The expected texts reuse this formatted date, so the comparisons do not depend on how the
    // locale writes it.
    const QString date = formatter.stringFromDate(start);
    EXPECT_TRUE(date.contains(QStringLiteral("2026"))) << qPrintable(date); // long style: the year written out

    // The four cases are the combinations of date and place. The place stands in brackets only
    // after a date; alone it follows the colon directly.
    const struct {
        std::optional<platform::Date> date;
        QString location;
        QString expected;
    } cases[] = {
        {std::nullopt, QString(), QStringLiteral("Activity")},
        {std::nullopt, QStringLiteral("Zurich"), QStringLiteral("Activity: Zurich")},
        {start, QString(), QStringLiteral("Activity: ") + date},
        {start, QStringLiteral("Zurich"), QStringLiteral("Activity: %1 (Zurich)").arg(date)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.expected));
        Activity activity;
        activity.setDate(c.date);
        activity.setLocation(c.location);
        EXPECT_EQ(KesaNetworkDescriptions::activityDescription(activity, formatter), c.expected);
    }
}

TEST(KesaNetworkDescriptions, EquipmentAthleteLogAndActivityTypes)
{
    Equipment shoes;
    // An unnamed item gives the bare word, without a trailing colon.
    EXPECT_EQ(KesaNetworkDescriptions::equipmentDescription(shoes), QStringLiteral("Equipment"));
    shoes.setName(QStringLiteral("Trail shoes"));
    EXPECT_EQ(KesaNetworkDescriptions::equipmentDescription(shoes), QStringLiteral("Equipment: Trail shoes"));

    KesaAthlete athlete;
    EXPECT_EQ(KesaNetworkDescriptions::athleteLogDescription(athlete), QStringLiteral("Athlete Log"));
    athlete.setName(QStringLiteral("Ada"));
    EXPECT_EQ(KesaNetworkDescriptions::athleteLogDescription(athlete), QStringLiteral("Athlete Log of Ada"));

    EXPECT_EQ(KesaNetworkDescriptions::activityTypesDescription(), QStringLiteral("Activity Types"));
}
