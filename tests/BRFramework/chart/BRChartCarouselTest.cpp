/*
 * Drives a carousel chart with synthetic mouse events and checks which series are on show, which
 * wait and where the rows stand. The fixture arranges a one-column chart, and its text helpers
 * turn the area tree into short strings such as "A* (B*)" to compare. Animations run on a stepped
 * clock, so a test swipes or changes the series, advances the clock, and only then reads the
 * settled layout. A swipe stays pressed until release() is called, which lets one press cover
 * several drags.
 */
#include "ChartAreaTestSupport.h"
#include "ChartHostTestSupport.h"

#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;

namespace {

// A carousel chart of rows rows (one column of 600 x 400) over the series named by ids.
struct Carousel : Chart {
    // The preferences and the series must be in place before arrangeSeries, which lays out the
    // areas that column() and row() index without checks.
    Carousel(const QString& ids, int64_t rows) : Chart({600, 401})
    {
        main->setChartHost(&host);
        preferences->setAutoLayoutCreatesAreasForSeries(false);
        preferences->setUsesCarouselMode(true);
        preferences->setAutoLayoutCarouselRows(rows);
        add(ids);
        main->arrangeSeries(true);
    }
    // The host is a member here and is destroyed before the Chart base that holds main, so main
    // has to drop its pointer first.
    ~Carousel() { main->setChartHost(nullptr); }
    BRChartArea& column() const { return *main->areas()[0]; }
    BRChartArea& row(size_t i) const { return *column().areas()[i]; }
    // The rows' series, bottom first, then the carousel order with waiting leaves in brackets.
    std::string shown() const { return describe(column()); }
    // A leaf without a super area is waiting. Five series in two rows give "A* B* (C*) (D*) (E*)".
    std::string order() const
    {
        std::string text;
        for (const auto& leaf : main->carouselAreas()) {
            const std::string id = describe(*leaf);
            text += (text.empty() ? "" : " ") + (leaf->superArea() ? id : "(" + id + ")");
        }
        return text;
    }
    // Presses the front button of row i and drags dx points sideways (not released).
    void swipe(size_t i, double dx)
    {
        BRChartArea& leaf = row(i);
        const auto button = leaf.scopeBar()->buttonRepresentingObject(leaf.selectedSeries().get());
        const LayerPtr& layer = button->layer();
        // The events go to the main area, so the button's centre is converted from its own layer
        // to main's coordinates.
        const Point start = layer->convertPointToLayer({layer->bounds().midX(), layer->bounds().midY()}, main->layer().get());
        InputEvent down;
        down.type = InputEventType::MouseDown;
        down.location = start;
        down.clickCount = 1;
        main->mouseClickedAtPoint(start, down);
        drag(start, dx);
        // Kept so that later drags and the release refer to the same press.
        pressPoint = start;
    }
    // dx is the whole distance from start, not a step since the last drag. The direction shows
    // only in the location, as the distance passed along is absolute.
    void drag(Point start, double dx)
    {
        InputEvent moved;
        moved.type = InputEventType::MouseDragged;
        moved.location = {start.x + dx, start.y};
        main->mouseDraggedToPoint(moved.location, std::fabs(dx), 0.0, moved);
    }
    void release() { main->mouseClickEndedAtPoint(pressPoint, 0.0); }
    // Zero at rest, negative while the row is pushed left.
    double rowShift(size_t i) const { return row(i).layer()->position().x - row(i).frame().minX(); }

    RecordingHost host;
    Point pressPoint;
};

} // namespace

TEST(BRChartCarousel, FiveSeriesInTwoRowsSwipeWithResistanceThenRotateWithPausesBetween)
{
    testsupport::SteppedClock clock;
    Carousel chart("ABCDE", 2);
    EXPECT_EQ(chart.shown(), "[A*] [B*]");
    EXPECT_EQ(chart.order(), "A* B* (C*) (D*) (E*)");
    EXPECT_EQ(chart.row(0).space(), 0.5);
    EXPECT_EQ(chart.row(1).space(), 0.5);
    EXPECT_FALSE(chart.main->carouselAreas()[2]->selectedDisplayController()->isVisible());

    // 40 pt left only shifts the row, by at most 20 pt, and the release puts it back.
    chart.swipe(0, -40);
    EXPECT_TRUE(chart.main->didStartCarousel());
    EXPECT_LT(chart.rowShift(0), 0);
    EXPECT_GE(chart.rowShift(0), -BRChartMainArea::kCarouselMaxOffset);
    chart.release();
    clock.advance(0.5);
    EXPECT_EQ(chart.rowShift(0), 0);
    EXPECT_EQ(chart.shown(), "[A*] [B*]");

    // 50 pt left brings the next waiting series in from the right.
    chart.swipe(0, -50);
    EXPECT_TRUE(chart.main->carouselRotating());
    BRChartArea& incoming = *chart.main->carouselAreas()[2];
    EXPECT_GT(incoming.layer()->presentation().position().x, 0) << "comes in from the right";
    clock.advance(0.25);
    EXPECT_FALSE(chart.main->carouselRotating());
    EXPECT_EQ(chart.shown(), "[C*] [B*]");
    // Held beyond the threshold: the next rotation waits 0.3 s after the last one ended.
    chart.drag(chart.pressPoint, -60);
    EXPECT_FALSE(chart.main->carouselRotating());
    // A hair past the pause: the clock's time is a large number, so a step of exactly 0.3 s can
    // measure a rounding error short of it.
    clock.advance(0.3 + 1e-6);
    // The same offset is sent again, because the check is made on a drag event that arrives after
    // the pause.
    chart.drag(chart.pressPoint, -60);
    EXPECT_TRUE(chart.main->carouselRotating());
    clock.advance(0.25);
    EXPECT_EQ(chart.shown(), "[D*] [B*]");
    chart.release();
    // Row 0 went from A to C to D. The carousel order itself is unchanged; only the waiting marks
    // moved.
    EXPECT_EQ(chart.order(), "(A*) B* (C*) D* (E*)");
    EXPECT_EQ(chart.row(0).frame(), Rect(0, 0, 600, 200)) << "laid out after the rotations";

    // Dragging right brings the previous waiting leaf in from the left.
    chart.swipe(0, 70);
    clock.advance(0.25);
    chart.release();
    // Going back from D, the nearest waiting leaf is C.
    EXPECT_EQ(chart.shown(), "[C*] [B*]");
}

TEST(BRChartCarousel, AsManyRowsAsSeriesNeverRotate)
{
    testsupport::SteppedClock clock;
    Carousel chart("AB", 2);
    // Four times the 50 points that rotate a fuller carousel, yet no leaf is waiting to come in.
    chart.swipe(1, -200);
    clock.advance(0.5);
    chart.release();
    EXPECT_FALSE(chart.main->carouselRotating());
    EXPECT_EQ(chart.shown(), "[A*] [B*]");
    EXPECT_EQ(chart.order(), "A* B*");
}

TEST(BRChartCarousel, AddingAndRemovingSeriesRotateRows)
{
    testsupport::SteppedClock clock;
    struct Case {
        const char* name;
        QString ids;
        int64_t rows;
        std::function<void(Carousel&)> act;
        const char* shown;
        const char* order;
    };
    const auto addTo = [](size_t row, const char* id) {
        // Captured by value, since the returned function runs after addTo has ended.
        return [row, id](Carousel& chart) {
            const auto series = namedSeries(id);
            chart.main->addSeries(series);
            BRChartArea& leaf = chart.row(row);
            leaf.addAndSelectSeries(series);
            chart.main->updateLayoutForSeries(series.get(), &leaf);
        };
    };
    // In the fourth case the leaf before B is A, which is already shown, so the search goes round
    // to the end and brings in D.
    const Case cases[] = {
        {"adding to a full column: after the row's series, rotated in", "ABC", 2, addTo(1, "X"), "[A*] [X*]",
         "A* (B*) X* (C*)"},
        {"a free row takes it without rotation", "A", 2, addTo(0, "X"), "[A*] [X*]", "A* X*"},
        {"removing a shown series with none waiting slides its row out", "ABC", 3,
         [](Carousel& chart) { chart.main->removeSeries(chart.series("B")); }, "[A*] [C*]", "A* C*"},
        {"removing a shown series brings the previous waiting one in", "ABCD", 2,
         [](Carousel& chart) { chart.main->removeSeries(chart.series("B")); }, "[A*] [D*]", "A* (C*) D*"},
        {"removing a waiting series drops its leaf", "ABCD", 2,
         [](Carousel& chart) { chart.main->removeSeries(chart.series("C")); }, "[A*] [B*]", "A* B* (D*)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Carousel chart(c.ids, c.rows);
        c.act(chart);
        clock.advance(0.3);
        EXPECT_EQ(chart.shown(), c.shown);
        EXPECT_EQ(chart.order(), c.order);
        double total = 0;
        for (const auto& row : chart.column().areas()) total += row->frame().height();
        // Each row may fall short by up to a point: two rows must cover at least 398 of the 400.
        EXPECT_GE(total, 400 - double(chart.column().areas().size())) << "the rows share the column";
    }
}

TEST(BRChartCarousel, ShakesStartWithASwingOfAFifthOfHalfTheWidth)
{
    testsupport::SteppedClock clock;
    // At 200 points, half the width is 100 and a fifth of that is 20. At 800 the swing is 32, not
    // 80, so it does not keep growing in proportion.
    for (const auto& [width, swing] : {std::pair{800.0, 32.0}, std::pair{200.0, 20.0}}) {
        SCOPED_TRACE(width);
        Chart chart({width, 300});
        chart.add("A");
        chart.main->arrangeSeries(true);
        BRChartArea& leaf = *chart.main->areas()[0]->areas()[0];
        leaf.visualizeCarouselWithDirection(1);
        // Read before the clock moves: the first swing is already set in full.
        EXPECT_EQ(leaf.layer()->transform(), Transform3D::makeTranslation(swing, 0));
        clock.advance(0.35);
        // For the 32-point swing this is -22.4.
        EXPECT_NEAR(leaf.layer()->transform().m41, -0.7 * swing, 1e-9) << "the second swing, back";
        clock.advance(0.9);
        EXPECT_EQ(leaf.layer()->transform(), Transform3D());
    }
}
