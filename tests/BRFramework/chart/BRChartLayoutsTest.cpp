/*
 * Checks that a chart's area tree can be saved to a dictionary and restored from it, and that odd
 * or damaged dictionaries still give a definite arrangement. Small builders make layout values by
 * hand, and Restored applies one to a new chart. The outcome is compared as text, in which
 * brackets enclose an area, a star marks the series in front, and the main area itself has no
 * brackets. One test saves a real arrangement and restores it; the two table tests feed in
 * hand-built layouts and compare the resulting tree, the last one the weights as well.
 */
#include "ChartAreaTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;

namespace {

namespace Key = BRChartLayoutKey;

Value ids(const QStringList& list)
{
    ValueArray a;
    for (const QString& id : list) a.push_back(id);
    return Value(std::move(a));
}

// Leaves out the selected-series key when front is null, which the default argument is. An empty
// but non-null string would still be stored.
Value leafLayout(const QStringList& series, const QString& front = {}, Value space = Value(1.0f))
{
    ValueDictionary d{{Key::SeriesIDs, ids(series)}, {Key::AreaSpace, std::move(space)}, {Key::AreaSplit, false}};
    if (!front.isNull()) d.insert(Key::SelectedSeriesID, front);
    return Value(std::move(d));
}

// Writes no series key, since an area that has one is restored as a leaf even if it also lists
// sub-areas.
Value innerLayout(ValueArray subAreas, bool split = false, Value space = Value(1.0f))
{
    return Value(ValueDictionary{
        {Key::SubAreas, Value(std::move(subAreas))}, {Key::AreaSplit, split}, {Key::AreaSpace, std::move(space)}});
}

// A chart with the series named by ids, restored from layout (automatic when it restores nothing).
struct Restored {
    // The order matters: the carousel mode and the series must be in place before the layout is
    // applied, because it can only place series the chart already has. The parameter hides the
    // function ids in here.
    Restored(const QString& ids, const Value& layout, bool carousel = false)
    {
        chart.preferences->setUsesCarouselMode(carousel);
        chart.add(ids);
        chart.main->arrangeSeriesUsingLayout(layout);
    }
    std::string tree() const { return describe(*chart.main); }
    Chart chart;
};

} // namespace

TEST(BRChartLayouts, SavedLayoutsRoundTrip)
{
    Chart empty;
    EXPECT_TRUE(empty.main->saveLayout().isNull());

    Chart chart;
    chart.add("ABCD");
    // Puts all four series into one leaf. With separate areas, the arrangement would have several
    // leaves and the move below would not start from a shared one.
    chart.preferences->setAutoLayoutCreatesAreasForSeries(false);
    chart.main->arrangeSeries(true);
    BRChartArea* leaf = chart.main->areaForSeries(chart.series("A").get());
    leaf->moveSeries(chart.series("D").get(), chart.main->addAreaAtIndex(1).get(), false, false);
    // Neither weight is exact in single precision: 0.3333333333 becomes about 0.3333333433, which
    // the checks below tell apart from the double.
    chart.main->areas()[0]->setSpace(0.3333333333);
    chart.main->areas()[1]->setSpace(0.6666666667);
    // B is not the first series of its leaf, so a restore that ignored the saved selection would
    // show A in front and fail.
    leaf->selectSeriesAndButton(chart.series("B").get());
    ASSERT_EQ(describe(*chart.main), "[[A B* C]] [D*]");

    const Value saved = chart.main->saveLayout();
    const ValueDictionary& top = saved.toDictionary();
    EXPECT_TRUE(top.value(Key::Timestamp).isDate());
    QStringList all;
    for (const Value& id : top.value(Key::AllSeriesIDs).toArray()) all << id.toString();
    // Sorted so that the check doesn't depend on the order in which the identifiers are saved.
    all.sort();
    EXPECT_EQ(all, (QStringList{"A", "B", "C", "D"}));
    const ValueDictionary& first = top.value(Key::SubAreas).toArray()[0].toDictionary();
    const ValueDictionary& firstLeaf = first.value(Key::SubAreas).toArray()[0].toDictionary();
    EXPECT_EQ(firstLeaf.value(Key::SeriesIDs), ids({"A", "B", "C"}));
    EXPECT_EQ(firstLeaf.value(Key::SelectedSeriesID), Value("B"));
    EXPECT_FALSE(first.contains(Key::SeriesIDs));
    // Weights are single precision: the saved double comes back as its nearest float.
    EXPECT_EQ(first.value(Key::AreaSpace).toDouble(), double(float(0.3333333333)));
    EXPECT_NE(first.value(Key::AreaSpace).toDouble(), 0.3333333333);

    // Adding the series in reverse shows that the order within the leaf comes from the layout, not
    // from the order of adding.
    Restored restored("DCBA", saved);
    EXPECT_EQ(restored.tree(), "[[A B* C]] [D*]");
    EXPECT_EQ(restored.chart.main->areas()[0]->space(), double(float(0.3333333333)));
    // Compares the sub-areas only, as the top level also holds a timestamp that differs between
    // saves.
    EXPECT_EQ(restored.chart.main->saveLayout().toDictionary().value(Key::SubAreas), top.value(Key::SubAreas));
}

TEST(BRChartLayouts, RestoringPlacesEachSeriesOnceAndTheRestInTheLargestLeaf)
{
    struct Case {
        const char* name;
        const char* series;
        Value layout;
        bool carousel;
        const char* tree;
    };
    // In the largest-leaf case, A and B weigh 0.6 × 0.5 = 0.3 each and C weighs 0.4 × 1 = 0.4, so
    // D joins C although C's parent is the lighter one. Where the weights tie, as with the ignored
    // top-level keys, the first leaf takes the rest.
    const Case cases[] = {
        {"taken series skipped", "AB", innerLayout({leafLayout({"A"}), leafLayout({"A", "B"})}), false, "[A*] [B*]"},
        {"emptied slot removed", "A", innerLayout({leafLayout({"A"}), leafLayout({"A"})}), false, "[A*]"},
        {"carousel keeps the first", "AB", innerLayout({leafLayout({"A", "B"})}), true, "[A* B]"},
        {"series key wins", "ABC",
         innerLayout({Value(ValueDictionary{{Key::SeriesIDs, ids({"A"})}, {Key::SubAreas, ValueArray{leafLayout({"B"})}}})}),
         false, "[A* B C]"},
        {"front missing: the first", "AB", innerLayout({leafLayout({"A", "B"}, "Z")}), false, "[A* B]"},
        // Remaining series go behind in the leaf of the largest weight (its own times its parent's).
        {"remaining in the largest", "ABCD",
         innerLayout({innerLayout({leafLayout({"A"}, "A", 0.5f), leafLayout({"B"}, "B", 0.5f)}, true, 0.6f),
                      innerLayout({leafLayout({"C"}, "C", 1.0f)}, true, 0.4f)}),
         false, "[[A*] [B*]] [[C* D]]"},
        // Only the stored areas count: top-level keys for other series change nothing.
        {"top-level keys ignored", "BCD",
         Value(ValueDictionary{{Key::SubAreas, ValueArray{leafLayout({"A", "B"}), leafLayout({"C"})}},
                               {Key::AllSeriesIDs, ids({"X", "Y"})}}),
         false, "[B* D] [C*]"},
        {"unknown series: automatic", "AB", innerLayout({leafLayout({"X", "Y"})}), false, "[[A*]] [[B*]]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restored r(k.series, k.layout, k.carousel);
        EXPECT_EQ(r.tree(), k.tree);
    }
}

TEST(BRChartLayouts, MalformedDocumentsRestoreWhatTheyCanAndNothingUnsafe)
{
    Value deep = leafLayout({"A"});
    for (int i = 0; i < 1000; ++i) deep = innerLayout({deep});
    Value shallow = leafLayout({"A"});
    // Five wrappers around a leaf make six levels. The outermost is the main area, so the expected
    // tree has five pairs of brackets.
    for (int i = 0; i < 5; ++i) shallow = innerLayout({shallow});

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Value layout;
        const char* tree;
        std::vector<double> spaces; // of the main area's sub-areas
    };
    // A layout that places nothing falls back to the automatic arrangement, two columns of 0.5
    // each. A missing, NaN or negative weight is expected to read as 0.
    const Case cases[] = {
        {"not a dictionary", Value(ids({"A", "B"})), "[[A*]] [[B*]]", {0.5, 0.5}},
        {"ids not an array", Value(ValueDictionary{{Key::SeriesIDs, Value("A")}}), "[[A*]] [[B*]]", {0.5, 0.5}},
        {"sub-areas of the wrong kinds",
         innerLayout({Value(3), Value("A"), leafLayout({"B"}), Value(ValueArray{leafLayout({"A"})})}), "[B* A]", {1}},
        {"identifiers of the wrong kinds",
         innerLayout({Value(ValueDictionary{{Key::SeriesIDs, Value(ValueArray{Value(7), Value("A")})},
                                            {Key::SelectedSeriesID, Value(9)}})}),
         "[A* B]", {0}},
        {"NaN and negative weights", innerLayout({leafLayout({"A"}, "A", Value(nan)), leafLayout({"B"}, "B", Value(-2.0))}),
         "[A*] [B*]", {0, 0}},
        {"split of the wrong kind", Value(ValueDictionary{{Key::SubAreas, ValueArray{leafLayout({"A"})}},
                                                          {Key::AreaSplit, Value("yes")}}),
         "[A* B]", {1}},
        {"nesting 1,000 deep", deep, "[[A*]] [[B*]]", {0.5, 0.5}},
        {"nesting 6 deep", shallow, "[[[[[A* B]]]]]", {1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Restored r("AB", k.layout);
        EXPECT_EQ(r.tree(), k.tree);
        // Stops here on a different count, since the loop below indexes the areas by the expected
        // number.
        ASSERT_EQ(r.chart.main->areas().size(), k.spaces.size());
        for (size_t i = 0; i < k.spaces.size(); ++i) EXPECT_NEAR(r.chart.main->areas()[i]->space(), k.spaces[i], 1e-6);
    }
}
