/*
 * Exercises how a chart's main area divides into sub-areas and how a series is dragged between
 * them. Two fixtures build small charts: one takes bare weights, so divider geometry can be
 * checked in exact points, and the other takes columns of lettered series with scope bar buttons
 * to drag. The later tests follow a drag through its steps: a button yields a text payload, the
 * main area decodes it and shows a gap or placeholder, and a drop is recorded as a command. That
 * command changes the layout only when the stepped clock advances, so drop tests check the
 * arrangement both before and after that.
 */
#include "ChartAreaTestSupport.h"
#include "ChartHostTestSupport.h"

#include "support/SteppedClock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;

namespace {

// A chart of leaves whose layout tests set by hand: n sub-areas of the main area with weights,
// side by side or stacked, laid out in size.
struct Split : Chart {
    Split(Size size, std::vector<double> weights, bool stacked) : Chart(size)
    {
        // The host must be set before layout and the sub-areas must exist before their weights are
        // assigned, so the final layout call sees the complete description.
        main->setChartHost(&host);
        main->setSplitSubareasVertically(stacked);
        main->setNumberOfSubareas(weights.size());
        for (size_t i = 0; i < weights.size(); ++i) main->areas()[i]->setSpace(weights[i]);
        main->layout(true);
    }
    // The host member is destroyed before the Chart base that owns the main area, so the pointer
    // is cleared here; otherwise the area would briefly refer to a dead host.
    ~Split() { main->setChartHost(nullptr); }
    // Size along the split axis: height when stacked, width when side by side. Dividers take 1 pt
    // each, so 501 pt with weights 0.6 and 0.4 gives 300 and 200.
    double extent(size_t i) const
    {
        const Rect& f = main->areas()[i]->frame();
        return main->splitSubareasVertically() ? f.height() : f.width();
    }
    RecordingHost host;
};

// A chart arranged from a layout description: columns of leaves of the series' letters, e.g.
// {{"AB"}, {"C"}} is a column with a leaf showing A and B, and a column with C.
struct Arranged : Chart {
    // Builds the two-level layout top down, columns first and then the leaves stacked in each,
    // with equal weights on both levels.
    explicit Arranged(const std::vector<std::vector<QString>>& columns, Size size = {903, 400}) : Chart(size)
    {
        main->setChartHost(&host);
        // All series are added before any leaf refers to one. Reading order also fixes their
        // indexes in the chart: {{"AB"}, {"C"}} gives A 0, B 1 and C 2, which the payload test
        // depends on.
        for (const auto& column : columns)
            for (const QString& leaf : column) add(leaf);
        main->setNumberOfSubareas(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            BRChartArea& column = *main->areas()[c];
            column.setSpace(1.0 / double(columns.size()));
            column.setSplitSubareasVertically(true);
            column.setNumberOfSubareas(columns[c].size());
            for (size_t l = 0; l < columns[c].size(); ++l) {
                BRChartArea& leaf = *column.areas()[l];
                leaf.setSpace(1.0 / double(columns[c].size()));
                for (QChar id : columns[c][l]) leaf.addControllerForSeries(series(QString(id)));
            }
        }
        main->layout(true);
    }
    // As in Split, the host dies before the base, so the main area has to let go of it first.
    ~Arranged() { main->setChartHost(nullptr); }
    // The series must be shown in some leaf, because the result of the lookup is dereferenced
    // unchecked. The reference is into the live layout and should not be kept across a change that
    // may remove the leaf.
    BRChartArea& leafOf(const QString& id) const { return *main->areaContainingSeries(series(id).get()); }
    // Makes the drag information a real drag would carry, without starting one: the payload comes
    // from the series' own button in its own leaf, while the point is free to choose.
    BRChartDraggingInfo dragOf(const QString& id, Point at) const
    {
        const auto button = leafOf(id).scopeBar()->buttonRepresentingObject(series(id).get());
        return {at, leafOf(id).dragDataForButton(*button)};
    }
    RecordingHost host;
};

} // namespace

TEST(BRChartSplitting, DividersMoveWithinTheMinimumExtentsAndShowWhichWayTheyCanGo)
{
    // 300 and 200 pt side by side: +150 is limited to +80 (200 − 120).
    Split wide({501, 100}, {0.6, 0.4}, false);
    ASSERT_EQ(wide.extent(0), 300);
    ASSERT_EQ(wide.extent(1), 200);
    EXPECT_EQ(wide.main->splitResizeCursorAtIndex(1), Cursor::ResizeLeftRight);
    // The requested 150 pt would leave the right area 50 pt. The move stops at 80 pt, the returned
    // point reports where the divider really went, and the weights follow the new extents: 380 /
    // 500 = 0.76 and 120 / 500 = 0.24.
    const Point next = wide.main->resizeAreasAtIndex(1, {300, 50}, {450, 50});
    EXPECT_EQ(next, Point(380, 50));
    EXPECT_NEAR(wide.main->areas()[0]->space(), 0.76, 1e-12);
    EXPECT_NEAR(wide.main->areas()[1]->space(), 0.24, 1e-12);
    EXPECT_EQ(wide.extent(1), 120) << "laid out";
    // The right area is now at its 120-pt minimum, so the divider can go left only.
    EXPECT_EQ(wide.main->splitResizeCursorAtIndex(1), Cursor::ResizeLeft);

    // 95 and 400 pt stacked: only the upper one can give, so the cursor says up and −10 does
    // nothing, not even to the start point.
    Split tall({100, 496}, {95.0 / 495.0, 400.0 / 495.0}, true);
    ASSERT_EQ(tall.extent(0), 95);
    ASSERT_EQ(tall.extent(1), 400);
    EXPECT_EQ(tall.main->splitResizeCursorAtIndex(1), Cursor::ResizeUp);
    EXPECT_EQ(tall.main->resizeAreasAtIndex(1, {50, 95}, {50, 85}), Point(50, 95));
    EXPECT_EQ(tall.main->areas()[0]->space(), 95.0 / 495.0);

    // The ends are no dividers.
    for (int64_t index : {0, 2}) {
        EXPECT_EQ(wide.main->splitResizeCursorAtIndex(index), std::nullopt);
        EXPECT_EQ(wide.main->resizeAreasAtIndex(index, {10, 10}, {40, 10}), Point(10, 10));
    }
}

TEST(BRChartSplitting, DivisionsAreHitInABandAroundTheDivider)
{
    // Sub-areas 0...100 and 101...201 with a 1-pt divider at 100.
    Split chart({201, 100}, {0.5, 0.5}, false);
    ASSERT_EQ(chart.main->areas()[1]->frame().minX(), 101);
    struct Case {
        double x;
        double band;
        int64_t index; // −1: none
    };
    // The band extends by half its size on either side of the 1-pt divider and is half open: band
    // 4 covers 98 up to but not including 103, and band 20 covers 90 up to 111. The outer edges
    // count as divisions 0 and 2, since a drop can insert there too.
    const Case cases[] = {
        {97.9, 4, -1}, {98, 4, 1}, {100.5, 4, 1}, {102.9, 4, 1}, {103, 4, -1},
        {89.9, 20, -1}, {90, 20, 1}, {110.9, 20, 1}, {111, 20, -1},
        {1, 4, 0}, {200, 4, 2}, {50, 20, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " band " << c.band);
        int64_t index = -1;
        BRChartArea* hit = chart.main->areaForSplitDivisionNearPoint({c.x, 50}, &index, nullptr, c.band);
        // The index is meaningful only when an area is returned, so a miss is mapped to −1 here.
        EXPECT_EQ(hit ? index : -1, c.index);
    }
    // Without layout changes even the point in the middle of the divider, a hit above, finds
    // nothing.
    chart.preferences->setAllowsLayoutChanges(false);
    int64_t index = -1;
    EXPECT_EQ(chart.main->areaForSplitDivisionNearPoint({100.5, 50}, &index, nullptr, 4), nullptr);
}

TEST(BRChartSplitting, AGapOpensAtTheInsertionIndexAndClosesAgain)
{
    Split chart({302, 100}, {1, 1, 1}, false);
    struct Case {
        int64_t index;
        double offsets[3];
    };
    // The gap is 20 pt wide. At an end all areas shift by the full 20; at index 2 the two areas
    // before it give 10 to the left and the one after it 10 to the right.
    for (const Case& c : {Case{0, {20, 20, 20}}, Case{2, {-10, -10, 10}}, Case{3, {-20, -20, -20}}}) {
        SCOPED_TRACE(c.index);
        chart.main->makeRoomForDragAreaAtIndex(c.index);
        for (size_t i = 0; i < 3; ++i) {
            const BRChartArea& sub = *chart.main->areas()[i];
            // Only the layers move. The frames keep the laid-out geometry, which is why the offset
            // can be measured against them and the reset can restore it.
            EXPECT_EQ(sub.layer()->position().x - sub.frame().minX(), c.offsets[i]) << i;
            EXPECT_EQ(sub.layer()->position().y, sub.frame().minY());
        }
        chart.main->resetAreaPositions();
        for (const auto& sub : chart.main->areas()) EXPECT_EQ(sub->layer()->position(), sub->frame().origin);
    }
}

TEST(BRChartSplitting, PayloadsAreReadOnlyByTheChartAndProcessThatWroteThem)
{
    Arranged chart({{"AB"}, {"C"}});
    Arranged other({{"A"}});
    const auto button = chart.leafOf("B").scopeBar()->buttonRepresentingObject(chart.series("B").get());
    const QByteArray payload = chart.leafOf("B").dragDataForButton(*button);
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray id = QByteArray::number(qulonglong(chart.main->chartIdentity()));
    // The fields are tag, process id, chart identity and the index of the series in the chart's
    // list, separated by single spaces. B was added second, hence 1.
    EXPECT_EQ(payload, "brchart-series " + pid + " " + id + " 1");

    struct Case {
        const char* name;
        QByteArray data;
        int64_t index;
    };
    // Each bad entry departs from the valid payload in one respect. "+1" and "01" would both parse
    // as the number 1, so decoding has to insist on the exact written form, and the huge index
    // must be refused rather than wrap.
    const Case cases[] = {
        {"own", payload, 1},
        {"another chart", "brchart-series " + pid + " " + QByteArray::number(qulonglong(other.main->chartIdentity())) + " 1", -1},
        {"another process", "brchart-series " + QByteArray::number(qlonglong(QCoreApplication::applicationPid()) + 1) + " " + id + " 1", -1},
        {"signed index", "brchart-series " + pid + " " + id + " +1", -1},
        {"leading zero", "brchart-series " + pid + " " + id + " 01", -1},
        {"negative index", "brchart-series " + pid + " " + id + " -1", -1},
        {"extra field", payload + " 2", -1},
        {"two spaces", "brchart-series  " + pid + " " + id + " 1", -1},
        {"other tag", "chart-series " + pid + " " + id + " 1", -1},
        {"empty", QByteArray(), -1},
        {"huge index", "brchart-series " + pid + " " + id + " 99999999999999999999999", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(chart.main->decodeDragData(c.data), c.index) << c.name;

    // An index past the end of the list (a series removed during the drag) names no series.
    EXPECT_EQ(chart.main->draggedSeriesFromInfo({{}, payload}), chart.series("B"));
    // Three series occupy indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(chart.main->draggedSeriesFromInfo({{}, "brchart-series " + pid + " " + id + " 3"}), nullptr);

    // A button whose series is not in the list has no payload.
    auto stray = chart.leafOf("C").scopeBar()->addButtonWithTitle("X", std::nullopt, QImage());
    // This series is created apart from the chart and never added to it, so no index can be
    // written for it.
    stray->setRepresentedObject(namedSeries("X"));
    EXPECT_TRUE(chart.leafOf("C").dragDataForButton(*stray).isEmpty());
}

TEST(BRChartSplitting, ABigEnoughGapOpensOnlyAfterFourUpdatesOverOneDivision)
{
    Arranged chart({{"A"}, {"B"}, {"C"}});
    // Over the division between the second and third column, with A dragged.
    const double division = chart.main->areas()[2]->frame().minX() - 0.5;
    const BRChartDraggingInfo info = chart.dragOf("A", {division, 200});
    const auto offsetOfThird = [&] {
        const BRChartArea& third = *chart.main->areas()[2];
        return third.layer()->position().x - third.frame().minX();
    };
    // The same information is sent each time, so the updates count towards one division. The first
    // three leave the layers alone; the fourth opens the gap at index 2, which moves the third
    // column by half of 20 pt.
    for (int update = 1; update <= 4; ++update) {
        EXPECT_EQ(chart.main->draggingUpdated(info), BRChartDragOperation::Move);
        EXPECT_EQ(offsetOfThird(), update < 4 ? 0 : 10) << update;
    }
    // Leaving the chart closes the gap again.
    chart.main->draggingExited(info);
    EXPECT_EQ(offsetOfThird(), 0);

    // Over a leaf that is not the source: its bar shows a placeholder for the series.
    const BRChartDraggingInfo overB = chart.dragOf("A", {chart.main->areas()[1]->frame().midX(), 200});
    // A placeholder that is missing and one that is merely hidden both count as not shown.
    const auto showsPlaceholder = [&](const QString& id) {
        const auto& placeholder = chart.leafOf(id).scopeBar()->placeHolder();
        return placeholder && !placeholder->hidden();
    };
    chart.main->draggingUpdated(overB);
    EXPECT_TRUE(showsPlaceholder("B"));
    EXPECT_FALSE(showsPlaceholder("A"));
    // Concluding the drag must take the placeholder away, whether or not anything was dropped.
    chart.main->concludeDragOperation(overB);
    EXPECT_FALSE(showsPlaceholder("B"));
}

TEST(BRChartSplitting, DropsMoveTheSeriesIntoALeafOrANewOneOnceTheDragHasEnded)
{
    // Declared ahead of the charts so that it outlives them; the recorded drop waits for this
    // clock.
    testsupport::SteppedClock clock;
    struct Case {
        const char* name;
        std::vector<std::vector<QString>> columns;
        QString dragged;
        // Where the drop lands: a leaf's centre (by a series it shows) or a main-area division.
        QString ontoLeafOf;
        int64_t atDivision;
        bool dropped;
        const char* after;
    };
    // Division indexes count the columns as they stand before the move. Dropping A at 2 in A B C
    // means between B and C; A's emptied column then disappears, which leaves B A C. In the
    // expected text the star marks the series in front of its leaf.
    const Case cases[] = {
        {"B from [A B] onto C: B in front, C behind", {{"AB"}, {"C"}}, "B", "C", -1, true, "[[A*]] [[C B*]]"},
        {"the only series of a column between two others", {{"A"}, {"B"}, {"C"}}, "A", "", 2, true,
         "[[B*]] [[A*]] [[C*]]"},
        {"onto its own leaf", {{"A"}, {"B"}}, "A", "A", -1, false, "[[A*]] [[B*]]"},
        {"next to itself: no insertion, and its own leaf is refused", {{"A"}, {"B"}}, "A", "", 1, false,
         "[[A*]] [[B*]]"},
        {"from a leaf of two to the end", {{"AB"}, {"C"}}, "A", "", 2, true, "[[B*]] [[C*]] [[A*]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arranged chart(c.columns);
        Point at;
        if (c.atDivision >= 0) {
            // Divisions before a column are aimed at the middle of its divider. The last one has
            // no column after it, so the point lies 1 pt inside the right edge.
            const auto& columns = chart.main->areas();
            at = {c.atDivision < int64_t(columns.size()) ? columns[size_t(c.atDivision)]->frame().minX() - 0.5
                                                         : chart.main->frame().maxX() - 1,
                  200};
        } else {
            const BRChartArea& leaf = chart.leafOf(c.ontoLeafOf);
            // A leaf's frame is in the coordinates of its column, while drag points are in those
            // of the main area, so the centre has to be converted.
            at = chart.main->layer()->convertPointFromLayer({leaf.frame().midX(), leaf.frame().midY()},
                                                            leaf.layer()->superlayer());
        }
        // The drag runs in the host; the drop is recorded while it runs and carried out afterwards.
        BRChartArea& source = chart.leafOf(c.dragged);
        const auto button = source.scopeBar()->buttonRepresentingObject(chart.series(c.dragged).get());
        // The host calls this while the drag is running, inside the request below, so it plays the
        // part of the drag's destination. The button must count as dragged away for just that
        // time.
        chart.host.whileDragging = [&](const DragStart& drag) {
            EXPECT_TRUE(button->draggingAway());
            EXPECT_EQ(drag.data.at(0).first, "com.brightmere.brchart.pboardtype.chartseries");
            const BRChartDraggingInfo info{at, drag.data.at(0).second};
            chart.main->draggingEntered(info);
            // A drop can be refused at either step, and performing is skipped when preparing says
            // no.
            const bool dropped = chart.main->prepareForDragOperation(info) && chart.main->performDragOperation(info);
            chart.main->concludeDragOperation(info);
            return dropped;
        };
        source.BRScopeBarRequestsDragStartForButton(*source.scopeBar(), *button, {0, 0}, QImage());
        ASSERT_EQ(chart.host.drags.size(), 1u);
        EXPECT_FALSE(button->draggingAway());
        // A successful drop leaves a pending command and a refused one leaves none. The layout is
        // still that of a freshly built chart in both cases.
        EXPECT_EQ(bool(chart.main->draggingCommand()), c.dropped);
        EXPECT_EQ(describe(*chart.main), describe(Arranged(c.columns).main->rootArea())) << "not before the next turn";
        // Runs the pending command. The move may remove the source's column, so the source
        // reference is not used after this point.
        clock.advance(0.01);
        EXPECT_FALSE(chart.main->draggingCommand());
        EXPECT_EQ(describe(*chart.main), c.after);
    }
}

TEST(BRChartSplitting, NoDragStartsWithoutLayoutChangesOrForASeriesThatLeftAndNoDropRunsForOne)
{
    testsupport::SteppedClock clock;
    Arranged chart({{"AB"}, {"C"}});
    BRChartArea& source = chart.leafOf("A");
    const auto button = source.scopeBar()->buttonRepresentingObject(chart.series("A").get());
    // With layout changes off the request is dropped before it reaches the host, and the button is
    // never marked as dragged away.
    chart.preferences->setAllowsLayoutChanges(false);
    source.BRScopeBarRequestsDragStartForButton(*source.scopeBar(), *button, {0, 0}, QImage());
    EXPECT_TRUE(chart.host.drags.empty());
    EXPECT_FALSE(button->draggingAway());
    chart.preferences->setAllowsLayoutChanges(true);

    // The dragged series is removed while the drag runs: the recorded drop does nothing.
    const Point ontoC(chart.main->areas()[1]->frame().midX(), 200);
    // The drop is accepted while A still exists and A is removed before the command runs, so the
    // command has to check again that its series is in the chart. The source leaf itself survives
    // because it still shows B.
    chart.host.whileDragging = [&](const DragStart& drag) {
        const BRChartDraggingInfo info{ontoC, drag.data.at(0).second};
        EXPECT_TRUE(chart.main->performDragOperation(info));
        chart.main->removeSeries(chart.series("A"));
        return true;
    };
    source.BRScopeBarRequestsDragStartForButton(*source.scopeBar(), *button, {0, 0}, QImage());
    clock.advance(0.01);
    // A is gone, B has come to the front of its leaf, and C's leaf has gained nothing.
    EXPECT_EQ(describe(*chart.main), "[[B*]] [[C*]]");
}
