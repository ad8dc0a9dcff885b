/*
 * Checks how saved chart layouts are filed under a key made from their series identifiers and how
 * the best one is chosen for a wanted set of series. The helpers build layouts as value
 * dictionaries and file them through saveLayout, so the key comes from the code under test; a
 * chosen layout is then recognised by its name. The tests go from the key to the counts behind the
 * ranking, then to the choice itself, and end with malformed entries and with replacement.
 */
#include "src/presentation/panes/ChartLayoutIndex.h"

#include <gtest/gtest.h>

using namespace chartlayoutindex;
using platform::Date;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

// A layout as the chart engine saves it, told apart by name; timestamp < 0: none.
Value layout(const QString& name, const QStringList& ids, double timestamp = 100)
{
    ValueArray array;
    for (const QString& id : ids) array.push_back(id);
    ValueDictionary d{{QStringLiteral("name"), name}, {QStringLiteral("BRChartLayoutAllSeriesIdsKey"), array}};
    // Zero still stores a date; a negative number leaves the key out, which is how the undated
    // layout of the ranking cases is made.
    if (timestamp >= 0) d.insert(QStringLiteral("BRChartLayoutTimestampKey"), Date(timestamp));
    return d;
}

// A search without a result gives a value that is not a dictionary. It becomes "none" here, so
// found and missing layouts can be compared through the same string.
QString nameOf(const Value& v)
{
    return v.isDictionary() ? v.toDictionary().value(QStringLiteral("name")).toString() : QStringLiteral("none");
}

ValueDictionary indexOf(std::initializer_list<Value> layouts)
{
    ValueDictionary index;
    for (const Value& l : layouts) saveLayout(index, l);
    return index;
}

} // namespace

TEST(ChartLayoutIndex, KeyIsTheSortedIdentifiersJoinedSoEitherOrderFindsTheSavedLayout)
{
    EXPECT_EQ(layoutIDForSeries({"CT:Speed", "CT:Heart Rate"}), "CT:Heart Rate|CT:Speed");
    EXPECT_EQ(layoutIDForSeries({"b", "a", "b"}), "a|b|b") << "duplicates stay";
    EXPECT_EQ(layoutIDForSeries({}), "");

    const ValueDictionary index = indexOf({layout("two", {"CT:Speed", "CT:Heart Rate"})});
    EXPECT_TRUE(index.contains("CT:Heart Rate|CT:Speed"));
    EXPECT_EQ(nameOf(suitableLayoutForSeriesIDs({"CT:Heart Rate", "CT:Speed"}, index, false)), "two");
    EXPECT_EQ(nameOf(suitableLayoutForSeriesIDs({"CT:Speed", "CT:Heart Rate"}, index, false)), "two");
}

TEST(ChartLayoutIndex, MatchRecordCountsMatchingMissingAndAdditionalIdentifiers)
{
    // The wanted "a" appears twice and both count as matching: five wanted less x and y gives 3,
    // although the layout shares just two distinct identifiers with the list.
    const Match m = matchComparingSeriesIDs({"a", "a", "b", "x", "y"}, layout("l", {"a", "b", "c"}, 42));
    EXPECT_EQ(m.missing, 2);    // x, y
    EXPECT_EQ(m.matching, 3);   // five wanted less two distinct missing
    EXPECT_EQ(m.additional, 1); // c
    ASSERT_TRUE(m.timestamp);
    EXPECT_EQ(m.timestamp->timeIntervalSinceReferenceDate, 42);
}

TEST(ChartLayoutIndex, ChoosesAmongSavedLayoutsAsTheRankingSays)
{
    struct Case {
        const char* what;
        std::vector<Value> saved;
        QStringList wanted;
        bool carousel;
        const char* expected;
    };
    // Missing identifiers outnumbering matching ones rule a layout out unless the carousel flag is
    // set: {A, X, Y} against {A, B} has one matching and two missing. With {A, D} against {A, B}
    // and {A, C} the counts are equal, so the timestamp decides. {A, Q} against {A, B, C} and {A,
    // D} ties on matching and on timestamp as well, and the layout with one additional series
    // beats the one with two.
    const std::vector<Case> cases = {
        {"a third series restores the two-series layout", {layout("two", {"A", "B"})}, {"A", "B", "C"}, false, "two"},
        {"one series of a saved four restores it", {layout("four", {"A", "B", "C", "D"})}, {"B"}, false, "four"},
        {"one matching, two missing: nothing", {layout("old", {"A", "B"})}, {"A", "X", "Y"}, false, "none"},
        {"one matching, two missing: taken in carousel mode", {layout("old", {"A", "B"})}, {"A", "X", "Y"}, true, "old"},
        {"newer timestamp wins", {layout("older", {"A", "B"}, 10), layout("newer", {"A", "C"}, 20)}, {"A", "D"}, false,
         "newer"},
        {"a layout without timestamp loses", {layout("dated", {"A", "C"}, 1), layout("undated", {"A", "B"}, -1)},
         {"A", "D"}, false, "dated"},
        {"more matching beats newer", {layout("newer", {"A", "C"}, 50), layout("more", {"A", "B"}, 1)}, {"A", "B", "E"},
         false, "more"},
        {"fewer additional breaks a tie", {layout("wide", {"A", "B", "C"}, 5), layout("narrow", {"A", "D"}, 5)},
         {"A", "Q"}, false, "narrow"},
        {"an empty index arranges automatically", {}, {"A"}, false, "none"},
        {"entirely new series arrange automatically", {layout("old", {"A", "B"})}, {"X", "Y"}, false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueDictionary index;
        for (const Value& l : c.saved) saveLayout(index, l);
        EXPECT_EQ(nameOf(suitableLayoutForSeriesIDs(c.wanted, index, c.carousel)), c.expected);
    }
}

TEST(ChartLayoutIndex, EntriesFromADocumentOfTheWrongKindAreSkipped)
{
    ValueDictionary index;
    index.insert("A", Value("not a layout"));
    // Inserted directly, not through saveLayout, so the key can name "B" while the stored list
    // holds a number and "A". The counts below follow the list, not the key.
    index.insert("A|B", ValueDictionary{{"BRChartLayoutAllSeriesIdsKey", ValueArray{Value(7), Value("A")}},
                                        {"BRChartLayoutTimestampKey", Value("yesterday")},
                                        {"name", "mixed"}});
    // The text entry is not a layout; of the mixed one only "A" counts and its timestamp is absent.
    EXPECT_EQ(nameOf(suitableLayoutForSeriesIDs({"A"}, index, false)), "mixed");
    const Match m = matchComparingSeriesIDs({"A"}, index.value("A|B"));
    EXPECT_EQ(m.matching, 1);
    EXPECT_EQ(m.additional, 0);
    EXPECT_FALSE(m.timestamp);

    saveLayout(index, Value(3));
    EXPECT_EQ(index.size(), 2) << "a value that is not a dictionary is not filed";
}

TEST(ChartLayoutIndex, SavingReplacesTheLayoutOfTheSameSeries)
{
    ValueDictionary index;
    // Both identifier orders sort to "A|B", so the second call meets the entry of the first and
    // the size stays 1.
    saveLayout(index, layout("first", {"B", "A"}));
    saveLayout(index, layout("second", {"A", "B"}));
    EXPECT_EQ(index.size(), 1);
    EXPECT_EQ(nameOf(index.value("A|B")), "second");
}
