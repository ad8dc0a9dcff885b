/*
 * Checks the rules behind the athlete's log table without the table itself: body mass index, the
 * anchor square of a row, columns with their titles and first sort, cell texts, cell style and new
 * entries. A column is looked up by its identifier and then passed to columnTitle or
 * cellTransformer. A transformer keeps the shared UnitChoice it was made with, so a later change
 * of units reaches it.
 */
#include "src/presentation/panes/AthleteLogPresentation.h"

#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/units/Units.h"

#include <gtest/gtest.h>

TEST(AthleteLogPresentationTest, BodyMassIndexNeedsAPositiveWeightAndSize)
{
    // Weight in kilograms over the square of the size in metres: 70 / (1.75 * 1.75) = 70 / 3.0625
    // = 22.857.
    EXPECT_NEAR(*athletelog::bodyMassIndex(70.0, 1.75), 22.857142857, 1e-9);
    // Each row spoils one of the two values. A negative size needs its own check, because squaring
    // hides the sign: -1.75 would give 22.857 again.
    const struct {
        std::optional<double> weight, size;
    } none[] = {{std::nullopt, 1.75}, {70.0, std::nullopt}, {0.0, 1.75}, {70.0, 0.0}, {-70.0, 1.75}, {70.0, -1.75}};
    for (const auto& c : none) EXPECT_FALSE(athletelog::bodyMassIndex(c.weight, c.size)) << c.weight.value_or(-1) << " " << c.size.value_or(-1);
}

TEST(AthleteLogPresentationTest, TheAnchorIsASquareInTheMiddleOfTheRowsVisiblePart)
{
    const platform::Rect visible(0, 0, 400, 100);
    // The row is cut to the visible part, then narrowed on both sides by half of width minus
    // height, truncated. The half hidden row keeps a height of 10, so x is (400 - 10) / 2 = 195.
    // In the odd row (381 - 20) / 2 becomes 180, which gives x = 10 + 180 = 190 and a width of 381
    // - 360 = 21.
    const struct {
        const char* name;
        platform::Rect row, anchor;
    } cases[] = {
        {"whole row", {0, 20, 400, 20}, {190, 20, 20, 20}},
        {"half hidden below", {0, 90, 400, 20}, {195, 90, 10, 10}},
        {"wider than the view, scrolled left", {-200, 40, 800, 20}, {190, 40, 20, 20}},
        {"odd difference truncated", {10, 0, 381, 20}, {190, 0, 21, 20}},
        {"out of view", {0, 140, 400, 20}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(athletelog::anchorSquare(c.row, visible), c.anchor) << c.name;
}

TEST(AthleteLogPresentationTest, ColumnsOrderAndTitles)
{
    const QStringList expected = {"date", "time", "weight", "restingHeartrate", "maximumHeartrate", "basalMetabolicRate",
                                  "activeMetabolicRate", "calorieIntake", "bodyFatMass", "bodyFatPercent"};
    // Compared as a list, so the order counts. Columns such as muscleMass exist as well but are
    // not visible by default.
    EXPECT_EQ(athletelog::defaultVisibleColumns(), expected);
    ASSERT_TRUE(athletelog::columnWithIdentifier(QStringLiteral("date")));
    EXPECT_STREQ(athletelog::columnWithIdentifier(QStringLiteral("date"))->sortKey, "dateOnly");

    // With nothing stored the sort is by date, newest first, whatever direction is passed in; a
    // stored key keeps the direction passed with it.
    const platform::SortKey fresh = athletelog::initialSortKey(QString(), true);
    EXPECT_EQ(fresh.keyPath, QStringLiteral("dateOnly"));
    EXPECT_FALSE(fresh.ascending);
    const platform::SortKey stored = athletelog::initialSortKey(QStringLiteral("weight"), true);
    EXPECT_EQ(stored.keyPath, QStringLiteral("weight"));
    EXPECT_TRUE(stored.ascending);

    const struct {
        const char* identifier;
        const char* title;
    } titles[] = {{"weight", "Weight (lbs)"}, {"muscleMass", "Muscle (lbs)"}, {"boneMass", "Bone (lbs)"},
                  {"visceralFatMass", "V. Fat (lbs)"}, {"bodyFatMass", "Fat (lbs)"}};
    for (const auto& t : titles)
        EXPECT_EQ(athletelog::columnTitle(*athletelog::columnWithIdentifier(QString::fromLatin1(t.identifier)), QStringLiteral("lbs")),
                  QString::fromLatin1(t.title));
    EXPECT_EQ(athletelog::massColumns().size(), 5);
}

TEST(AthleteLogPresentationTest, CellsFollowTheSharedUnitChoice)
{
    auto units = std::make_shared<athletelog::UnitChoice>();
    units->unitOptions = kUnitOptionsAllMetric;
    const auto weight = athletelog::cellTransformer(*athletelog::columnWithIdentifier(QStringLiteral("weight")), units);
    const auto percent = athletelog::cellTransformer(*athletelog::columnWithIdentifier(QStringLiteral("bodyFatPercent")), units);
    const auto heart = athletelog::cellTransformer(*athletelog::columnWithIdentifier(QStringLiteral("restingHeartrate")), units);
    // Weight and percentage show one decimal, so 18.26 becomes 18.3, and the heart rate shows
    // none. A null value stays null instead of turning into a text.
    EXPECT_EQ(weight->transformedValue(platform::Value(72.5)).toString(), QStringLiteral("72.5"));
    EXPECT_EQ(percent->transformedValue(platform::Value(18.26)).toString(), QStringLiteral("18.3"));
    EXPECT_EQ(heart->transformedValue(platform::Value(48.0)).toString(), QStringLiteral("48"));
    EXPECT_TRUE(weight->transformedValue(platform::Value()).isNull());
    // Clears the weight bit and leaves the other units metric. The transformers are not made
    // again, so they have to read the choice at each call: 72.5 * 2.20462 = 159.83, shown as
    // 159.8.
    units->unitOptions = kUnitOptionsAllMetric & ~int64_t(kUnitOptionMetricWeight);
    EXPECT_EQ(weight->transformedValue(platform::Value(72.5)).toString(), QStringLiteral("159.8"));
    EXPECT_EQ(heart->transformedValue(platform::Value(48.0)).toString(), QStringLiteral("48"));
}

TEST(AthleteLogPresentationTest, CurrentEntryBoldAndWhiteOthersWhiteOnlyWhenSelected)
{
    // Being current decides size and bold, with or without selection; for other entries selection
    // changes just the colour.
    const struct {
        bool current, selected;
        double size;
        bool bold, white;
    } cases[] = {{true, false, 12.1, true, true}, {true, true, 12.1, true, true}, {false, true, 11, false, true}, {false, false, 11, false, false}};
    for (const auto& c : cases) {
        const athletelog::CellStyle style = athletelog::cellStyle(c.current, c.selected);
        EXPECT_NEAR(style.pointSize, c.size, 1e-9);
        EXPECT_EQ(style.bold, c.bold);
        EXPECT_EQ(style.white, c.white);
    }
}

TEST(AthleteLogPresentationTest, ANewEntryCopiesTheCurrentOneDatedNow)
{
    auto current = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(7.9e8), 72.5, 48.0, 185.0, std::nullopt);
    current->setNotes(platform::Value(QStringLiteral("after the race")));
    const platform::Date now(8.0e8);
    const auto entry = athletelog::newEntry(current, now);
    // Has to be a second object: with a shared one, setting the new date would also move the
    // current entry, which the last check of this part rules out.
    ASSERT_NE(entry, current);
    EXPECT_EQ(entry->date(), now);
    EXPECT_EQ(entry->weight(), 72.5);
    EXPECT_EQ(entry->restingHeartrate(), 48.0);
    EXPECT_EQ(current->date(), platform::Date(7.9e8)) << "the current entry keeps its date";

    // Without a current entry there is nothing to copy, so a null pointer is accepted and the
    // first entry of a log gets its date and no measurements.
    const auto first = athletelog::newEntry(nullptr, now);
    EXPECT_EQ(first->date(), now);
    EXPECT_FALSE(first->weight());
    EXPECT_EQ(first->numberOfClonableNonNilValues(), 1) << "only the date";
}
