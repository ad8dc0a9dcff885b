/*
 * Checks two parts of chart interaction: a selection that marks its two ends on a series' points,
 * and the lookup that turns a pointer position into a point. The selection tests drag ends about
 * and watch the flags on the points, the return values and the notices sent to observers. The
 * lookup tests give points hand-made rectangles or pie angles, then ask for a hit with the
 * pointer's present and earlier positions. Lines, areas, bars and pies each have their own hit
 * rules, and the last test maps sample indexes to points.
 */
#include "BRFramework/chart/series/BRChartSeriesSelection.h"
#include "BRFramework/chart/series/BRChartSeries.h"

#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include <gtest/gtest.h>

using namespace charttest;

namespace {

// Reads the flag from the series' own point, not from the selection. The index is not
// range-checked.
bool flagged(const BRChartSeries& s, int64_t index) { return s.pointsData()[size_t(index)].isSelectionStartOrEnd(); }

} // namespace

TEST(BRChartSeriesSelection, NewSelectionDragsItsEnd)
{
    auto s = series(std::vector<double>(20, 1.0));
    auto selection = BRChartSeriesSelection::selectionWithSeries(s, 10);
    EXPECT_EQ(selection->startPoint(), 10);
    EXPECT_EQ(selection->endPoint(), 10);
    EXPECT_TRUE(selection->draggingEnd());
    EXPECT_TRUE(flagged(*s, 10));
    // Both ends sit on point 10, yet only the end being dragged lights up.
    selection->setHighlights(10);
    EXPECT_FALSE(selection->startHighlit());
    EXPECT_TRUE(selection->endHighlit());
    EXPECT_EQ(selection->identifier().get(), selection.get());

    // The return value reports a change, so dragging to the point already held gives false.
    EXPECT_FALSE(selection->draggedToPoint(10));
    EXPECT_TRUE(selection->draggedToPoint(3));
    EXPECT_EQ(selection->endPoint(), 3);
    EXPECT_TRUE(flagged(*s, 10)); // still the start
    EXPECT_TRUE(flagged(*s, 3));
    EXPECT_TRUE(selection->draggedToPoint(5));
    // Moving on from 3 to 5 clears the flag on 3, since neither end rests there any more.
    EXPECT_FALSE(flagged(*s, 3));

    // Dragged leftwards from point 10 (samples 100...109) to point 3 (30...39).
    EXPECT_TRUE(selection->setStartPointEndPoint(10, 3));
    EXPECT_FALSE(selection->setStartPointEndPoint(10, 3));
    // The pair keeps the drag's direction. The start is the right end here, so it gives its last
    // sample and the end gives its first, and both outer points are covered whole.
    EXPECT_EQ(selection->selectionIndexBoundary(), std::make_pair(int64_t(109), int64_t(30)));
    for (int64_t i : {3, 7, 10}) EXPECT_TRUE(selection->isPointInside(i)) << i;
    for (int64_t i : {2, 11}) EXPECT_FALSE(selection->isPointInside(i)) << i;
    selection->setStartPointEndPoint(3, 10);
    EXPECT_EQ(selection->selectionIndexBoundary(), std::make_pair(int64_t(30), int64_t(109)));
    EXPECT_TRUE(selection->isPointInside(7));

    // Point 3 is now the start, so picking it up switches dragging from the end to the start.
    selection->startDragAtPoint(3);
    EXPECT_FALSE(selection->draggingEnd());
    EXPECT_TRUE(selection->draggedToPoint(4));
    EXPECT_EQ(selection->startPoint(), 4);

    // The flags sit on the series' points, which outlive the selection, so dropping it has to
    // clear them.
    selection.reset(); // letting go of both ends
    EXPECT_FALSE(flagged(*s, 4));
    EXPECT_FALSE(flagged(*s, 10));
}

TEST(BRChartSeriesSelection, ObserversHearEveryEndPointChange)
{
    auto s = series(std::vector<double>(20, 1.0));
    auto selection = BRChartSeriesSelection::selectionWithSeries(s, 2);
    std::vector<std::pair<QString, int64_t>> heard;
    // Keeps the old value of each change, which is why both observers ask for ObservingOptionOld.
    auto record = [&](const QString& key, platform::Object*, const platform::ValueDictionary& change, const void*) {
        heard.emplace_back(key, change.value(platform::kKeyValueChangeOldKey).toInt());
    };
    auto onStart = selection->addObserver(record, QStringLiteral("startPoint"), platform::ObservingOptionOld);
    auto onEnd = selection->addObserver(record, QStringLiteral("endPoint"), platform::ObservingOptionOld);
    selection->draggedToPoint(6);
    selection->setStartPointEndPoint(1, 6);
    selection->startDragAtPoint(1);
    selection->draggedToPoint(0);
    selection->draggedToPoint(0); // no change, no notice
    using Heard = std::vector<std::pair<QString, int64_t>>;
    // The end goes 2 to 6, then the start goes 2 to 1 while the end stays at 6 unheard, then the
    // start goes 1 to 0. Picking up the drag sends nothing.
    EXPECT_EQ(heard, (Heard{{QStringLiteral("endPoint"), 2}, {QStringLiteral("startPoint"), 2},
                            {QStringLiteral("startPoint"), 1}}));
    // The callback holds the list by reference, and the list is destroyed before the selection, so
    // the observers come off while both are alive.
    selection->removeObserver(onStart.get());
    selection->removeObserver(onEnd.get());
}

// ---- Point lookup ----

namespace {

// Line points 20 pixels apart, each value's rectangle a 4-pixel square around the drawn point.
std::shared_ptr<BRChartSeries> placedLine(const std::vector<double>& values)
{
    // The value serves directly as the y coordinate: 60 gives a square from y 58 to 62.
    auto s = series(values, BRChartDisplayTypeLine);
    for (auto& p : s->pointsData())
        p.setValueRect(platform::Rect(20.0 * double(p.pointIndex()) - 2, p.valueAtIndex(0) - 2, 4, 4), 0);
    return s;
}

// Line points whose rectangles run from the base 0 up to the value, with no width.
std::shared_ptr<BRChartSeries> placedArea(const std::vector<double>& values)
{
    auto s = series(values, BRChartDisplayTypeLine);
    for (auto& p : s->pointsData())
        p.setValueRect(platform::Rect(20.0 * double(p.pointIndex()), 0, 0, p.valueAtIndex(0)), 0);
    return s;
}

// Bars 8 pixels wide, 10 apart, from 0 to their value.
std::shared_ptr<BRChartSeries> placedBars(const std::vector<double>& values)
{
    // Bar 1 covers x 10 to 18, which leaves a gap from 8 to 10 after bar 0.
    auto s = series(values, BRChartDisplayTypeBar);
    for (auto& p : s->pointsData())
        p.setValueRect(platform::Rect(10.0 * double(p.pointIndex()), 0, 8, p.valueAtIndex(0)), 0);
    return s;
}

using platform::Point;

} // namespace

TEST(BRChartSeriesLookup, LinePointIsHitUpToFivePointsBesideIt)
{
    auto s = placedLine({50, 60, 70});
    // Point 1's square spans x 18...22: still hit 4.9 beyond its right edge, not 5.1.
    const BRChartPointHit hit = s->findChartDataPointByPoint({26.9, 60}, {26.9, 60}, true, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.pointIndex, 1);
    EXPECT_EQ(hit.valueIndex, 0);
    EXPECT_EQ(hit.series, s);
    EXPECT_FALSE(s->findChartDataPointByPoint({27.1, 60}, {27.1, 60}, true, false));
    // 13.1 is 4.9 left of the square's edge at 18. Its y of 0 is far from 58...62, so the hit
    // depends on the last argument being true.
    EXPECT_TRUE(s->findChartDataPointByPoint({13.1, 0}, {13.1, 0}, true, true)); // x alone
}

TEST(BRChartSeriesLookup, LineAreaBetweenNeighboursFollowsTheMovement)
{
    auto s = placedArea({40, 40, 40});
    const Point under{30, 20}; // between points 1 and 2, under the line
    EXPECT_FALSE(s->findChartDataPointByPoint(under, under, false, false)); // no movement
    EXPECT_FALSE(s->findChartDataPointByPoint({30, 50}, {40, 50}, false, false)); // above the line

    // Dragging a selection end: the neighbour the pointer moves away from.
    EXPECT_EQ(s->findChartDataPointByPoint(under, {36, 20}, false, false).pointIndex, 2);
    EXPECT_EQ(s->findChartDataPointByPoint(under, {24, 20}, false, false).pointIndex, 1);
    EXPECT_EQ(s->findChartDataPointByPoint(under, {36, 20}, false, false).valueIndex, BRChartNotFound);

    // Starting a selection: only when the movement crossed that neighbour.
    const BRChartPointHit crossed = s->findChartDataPointByPoint(under, {44, 20}, true, false);
    EXPECT_EQ(crossed.pointIndex, 2);
    EXPECT_EQ(crossed.valueIndex, 0);
    EXPECT_FALSE(s->findChartDataPointByPoint(under, {36, 20}, true, false));
    EXPECT_EQ(s->findChartDataPointByPoint(under, {16, 20}, true, false).pointIndex, 1);
}

TEST(BRChartSeriesLookup, NeighboursAreTheNearestVisiblePoints)
{
    auto s = placedLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    for (int64_t i : {3, 4, 5}) s->pointsData()[size_t(i)].setVisible(false);
    // Visibility was changed on the points themselves, so the series is told before any lookup.
    s->pointsDidChange();
    using Pair = std::pair<int64_t, int64_t>;
    // Points 3 to 5 (x 60 to 100) are hidden, so 82 falls between point 2 at 40 and point 6 at
    // 120. An x exactly on a point gives that point on both sides, and a side with no point gives
    // BRChartNotFound.
    EXPECT_EQ(s->findLineNeighborPointsForPoint(82), (Pair{2, 6}));
    EXPECT_EQ(s->findLineNeighborPointsForPoint(40), (Pair{2, 2}));
    EXPECT_EQ(s->findLineNeighborPointsForPoint(-5), (Pair{BRChartNotFound, 0}));
    EXPECT_EQ(s->findLineNeighborPointsForPoint(500), (Pair{9, BRChartNotFound}));
    // The pointer is inside point 4's square (x 78 to 82, y 3 to 7), so only its being hidden
    // prevents the hit.
    EXPECT_FALSE(s->findChartDataPointByPoint({80, 4}, {80, 4}, true, false)); // hidden point 4
}

TEST(BRChartSeriesLookup, BarsNeedMovementOutsideThemAndSubSeriesGiveTheSmallerMagnitude)
{
    auto s = placedBars({30, 50});
    EXPECT_EQ(s->findChartDataPointByPoint({14, 20}, {14, 20}, true, false).pointIndex, 1);
    EXPECT_FALSE(s->findChartDataPointByPoint({14, 70}, {14, 70}, true, false)); // above, no movement
    // Moving from x 4 to 14 enters bar 1's column, and then the height of 70 above a bar of 50 no
    // longer matters.
    EXPECT_EQ(s->findChartDataPointByPoint({14, 70}, {4, 70}, false, false).pointIndex, 1); // dragged sideways
    EXPECT_FALSE(s->findChartDataPointByPoint({9, 20}, {4, 20}, false, false)); // between the columns

    auto parent = std::make_shared<BRChartSeries>();
    auto front = placedBars({30});
    auto back = placedBars({-20});
    back->pointsData()[0].setValueRect(platform::Rect(0, 0, 8, 20), 0); // drawn overlapping the first
    parent->addSubSeries(front);
    parent->addSubSeries(back);
    // The pointer is inside both rectangles. The second bar wins because 20 is smaller than 30
    // once signs are dropped.
    const BRChartPointHit hit = parent->findChartDataPointByPoint({4, 10}, {4, 10}, true, false);
    EXPECT_EQ(hit.series, back);
    EXPECT_EQ(hit.pointIndex, 0);
    // Naming a sub-series in the last argument overrides the magnitude rule.
    EXPECT_EQ(parent->findChartDataPointByPoint({4, 10}, {4, 10}, true, false, front.get()).series, front);
}

TEST(BRChartSeriesLookup, PieSliceFromNinetyToZeroDegrees)
{
    struct Case {
        Point position;
        bool inside;
    };
    // Both edge angles count as inside, while the centre itself does not. The point {20, 0} has a
    // fitting angle but lies beyond the radius of 10.
    const Case cases[] = {{{5, 5}, true},    {{5, 0}, true},     {{0, 5}, true},  {{5, -1}, false},
                          {{-5, 5}, false},  {{-5, -5}, false},  {{20, 0}, false}, {{0, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(BRChartSeries::isPointInPieSlice(c.position, {0, 0}, 10, 90, 0), c.inside)
            << c.position.x << ", " << c.position.y;

    auto pie = series({1, 3}, BRChartDisplayTypePie);
    for (auto& p : pie->pointsData()) {
        auto& value = p.pointValues()[0];
        value.origin = {100, 100};
        value.radius = 50;
        // For a pie the size holds the start and end angles: a quarter from 90 to 0 for value 1,
        // and three quarters from 0 to -270 for value 3.
        value.dimensions = p.pointIndex() == 0 ? platform::Size{90, 0} : platform::Size{0, -270};
    }
    // The offset from the centre is (10, -10), or -45 degrees, which is in the second slice. The
    // next position is at +45 degrees, in the first.
    EXPECT_EQ(pie->findChartDataPointByPoint({110, 90}, {110, 90}, true, false).pointIndex, 1);
    EXPECT_EQ(pie->findChartDataPointByPoint({110, 110}, {110, 110}, true, false).pointIndex, 0);
}

TEST(BRChartSeriesLookup, SourceIndexesMapToPoints)
{
    auto s = series(std::vector<double>(10, 1.0)); // point i: samples 10 i ... 10 i + 9
    std::vector<int64_t> range;
    for (int64_t t = 25; t <= 47; ++t) range.push_back(t);
    // The 23 samples collapse to one entry for each point they touch.
    EXPECT_EQ(s->pointIndexesForStartEndIndexes(range), (std::vector<int64_t>{2, 3, 4}));
    // Indexes beyond the data go to the nearest end point, and the points between the two are not
    // filled in.
    EXPECT_EQ(s->pointIndexesForStartEndIndexes({-5, 1000}), (std::vector<int64_t>{0, 9}));
    EXPECT_EQ(s->pointIndexesForStartEndIndexes({}), std::vector<int64_t>{});
    // With both flags false, an index past the last sample, 99, is not moved to the end point but
    // reported as not found.
    EXPECT_EQ(s->pointIndexOfPointWithStartOrEndIndex(500, 0, false, false), BRChartNotFound);
}
