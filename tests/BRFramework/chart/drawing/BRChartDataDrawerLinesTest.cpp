// Lines and dots of the data drawer: point placement, the visible range, single points, zone bands,
// stacked layers, selected runs, dots and the relief, as geometry and a few pixel probes.
#include "BRFramework/chart/drawing/BRChartDataDrawer.h"
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/chart/axes/AxisTestSupport.h"
#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/GraphicsContext.h"
#include "tests/scenes/ChartDrawerFixtures.h"

#include "support/TestColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

using charttest::isPainted;
using charttest::kNaN;
using charttest::pixelAt;
using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

using testsupport::kRed;
using testsupport::kBlue;
using testsupport::kGreen;

// A line series drawn into a 200 × 100 picture; units of 10 pt, points at their left edges.
struct LineStage {
    std::shared_ptr<BRChartPreferences> preferences = std::make_shared<BRChartPreferences>();
    std::shared_ptr<BRChartSelectionList> selections = std::make_shared<BRChartSelectionList>();
    BRChartVerticalAxis vertical{preferences};
    BRChartHorizontalAxis horizontal{preferences};
    BRChartDataDrawer drawer{preferences, selections};
    std::shared_ptr<BRChartSeries> series;
    Rect rect;

    explicit LineStage(const std::vector<std::vector<double>>& values, BRChartDisplayType type = BRChartDisplayTypeLine,
              bool stacked = false, BRChartLinePointOrigin origin = BRChartLinePointOriginStart)
    {
        series = std::make_shared<BRChartSeries>();
        series->setDisplayType(type);
        series->setStackedDisplay(stacked);
        series->setLinePointOrigin(origin);
        series->setChartColors({kBlue});
        for (size_t i = 0; i < values.size(); ++i) series->addPoint(charttest::point(values[i], 1.0, int64_t(i)));
        rect = {0, 0, 10.0 * double(values.size()), 100};
    }
    void prepare()
    {
        vertical.setMinMax(series, true);
        horizontal.setMinMax(series);
        drawer.prepareDrawSeriesForAxis(vertical, horizontal, rect, rect);
    }
    Point at(int64_t point, int64_t value = 0) const { return series->pointAtIndex(point)->valuePointAtIndex(value); }
    QImage draw(BRChartDrawMode mode = BRChartDrawModeSeries, bool fill = false, bool zones = false, Rect clip = {},
                double scale = 1.0)
    {
        platform::BitmapContext bitmap({200, 100}, scale);
        drawer.drawSeries(bitmap.context(), *series, vertical, {0, 0}, clip, fill, zones, mode);
        return bitmap.takeImage();
    }
    // The filled line drawn only within strip (as a zoomed line's strips draw) into a 400 × 100 picture.
    QImage drawStrip(const Rect& strip)
    {
        platform::BitmapContext bitmap({400, 100}, 1.0);
        drawer.drawSeries(bitmap.context(), *series, vertical, {0, 0}, strip, true, false, BRChartDrawModeSeries);
        return bitmap.takeImage();
    }
};

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(BRChartDataDrawerLines, PointsSitByTheirOriginAndNaNOnTheBase)
{
    const struct {
        BRChartLinePointOrigin origin;
        size_t count;
        double firstX;
    } cases[] = {{BRChartLinePointOriginCenter, 3, 5}, {BRChartLinePointOriginStart, 3, 0},
                 {BRChartLinePointOriginStart, 1, 5}, {BRChartLinePointOriginEnd, 3, 10}};
    for (const auto& c : cases) {
        LineStage stage(std::vector<std::vector<double>>(c.count, {10.0}), BRChartDisplayTypeLine, false, c.origin);
        stage.prepare();
        EXPECT_DOUBLE_EQ(stage.at(0).x, c.firstX) << c.origin << " " << c.count;
        if (c.count > 1) {
            EXPECT_DOUBLE_EQ(stage.at(1).x, c.firstX + 10);
        }
    }
    // A two-value unstacked line: the NaN of index 1 sits on the base (the zero line).
    LineStage stage({{10, 20}, {10, kNaN}, {10, 20}});
    stage.prepare();
    const double zeroY = stage.series->drawData()->zeroY;
    EXPECT_DOUBLE_EQ(stage.at(1, 1).y, zeroY);
    EXPECT_GT(stage.at(0, 1).y, zeroY + 10);
    // ... and is drawn there: the line of index 1 dips to the zero line.
    stage.drawer.setReliefStyle(BRChartReliefStyle::None);
    const QImage image = stage.draw();
    EXPECT_TRUE(isPainted(image, stage.at(1, 1).x, zeroY));
}

TEST(BRChartDataDrawerLines, GapsJoinNeighboursAndLonePointsAreCircles)
{
    {  // a NaN in the middle: one straight segment from x 0 to x 20
        LineStage stage({{50}, {kNaN}, {50}});
        stage.prepare();
        stage.drawer.setReliefStyle(BRChartReliefStyle::None);
        const QImage image = stage.draw();
        EXPECT_TRUE(isPainted(image, 10, stage.at(0).y));
        EXPECT_FALSE(isPainted(image, 10, stage.series->drawData()->zeroY + 2));
    }
    {  // one point: a 4-pt circle around it
        LineStage stage(std::vector<std::vector<double>>{{50}});
        stage.prepare();
        stage.drawer.setReliefStyle(BRChartReliefStyle::None);
        const Point p = stage.at(0);
        const QImage image = stage.draw();
        EXPECT_TRUE(isPainted(image, p.x + 1.8, p.y));
        EXPECT_TRUE(isPainted(image, p.x - 2.2, p.y));
        EXPECT_FALSE(isPainted(image, p.x + 4, p.y));
    }
    {  // the only visible point of a longer series: the same circle
        LineStage stage({{50}, {60}, {70}});
        stage.prepare();
        stage.drawer.setReliefStyle(BRChartReliefStyle::None);
        stage.series->pointAtIndex(0)->setVisible(false);
        stage.series->pointAtIndex(2)->setVisible(false);
        stage.series->pointsDidChange();
        const Point p = stage.at(1);
        const QImage image = stage.draw();
        EXPECT_TRUE(isPainted(image, p.x + 1.8, p.y));
        EXPECT_FALSE(isPainted(image, p.x + 4, p.y));
        EXPECT_FALSE(isPainted(image, p.x - 6, stage.at(0).y));
    }
}

TEST(BRChartDataDrawerLines, VisibleRangeKeepsOnePointBeyondEachEdge)
{
    std::vector<std::vector<double>> values(20, {10.0});
    LineStage stage(values);
    stage.prepare();
    // Points at 0, 10, ... 190; a clip from 50 to 100 widened to 48...102.
    const auto [start, end] = BRChartDataDrawer::visibleLineRange(*stage.series, 0, {0, 0}, {50, 0, 50, 100}, true);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 11);
    // Scrolled by 100: the same points move left.
    const auto [scrolledStart, scrolledEnd] =
        BRChartDataDrawer::visibleLineRange(*stage.series, 0, {-100, 0}, {50, 0, 50, 100}, true);
    EXPECT_EQ(scrolledStart, 14);
    EXPECT_EQ(scrolledEnd, 19);
}

// The range as a scan from the first point finds it: the last drawable point at or left of the
// widened clip, the first at or right of it.
std::pair<int64_t, int64_t> scannedLineRange(const BRChartSeries& series, int64_t valueIndex, double originX,
                                             const Rect& clip, bool independent)
{
    const int64_t count = series.count();
    const double left = clip.minX() - 2.0, right = clip.maxX() + 2.0;
    auto drawable = [&](int64_t index) {
        const BRChartPoint& point = *series.pointAtIndex(index);
        return point.visible() && !std::isnan(point.valueAtIndex(valueIndex));
    };
    int64_t start = 0, end = -1;
    bool metDrawable = false;
    for (int64_t index = 0; index < count; ++index) {
        if (!drawable(index)) {
            if (!metDrawable && independent) start = index;
            continue;
        }
        metDrawable = true;
        const double x = series.pointAtIndex(index)->valuePointAtIndex(valueIndex).x + originX;
        if (x <= left) start = index;
        if (x >= right) {
            end = index;
            break;
        }
    }
    if (end < 0) end = count - 1;
    if (independent)
        while (end > start && !drawable(end)) --end;
    return {start, end};
}

TEST(BRChartDataDrawerLines, VisibleRangeIsTheRangeAScanFromTheFirstPointFinds)
{
    // Series with runs of hidden points and of missing values (at either end too), clips on,
    // between and beyond the points (at 0, 10, ...), both kinds of line.
    std::mt19937 random(83);
    for (int round = 0; round < 300; ++round) {
        const int count = int(random() % 30);
        const int nanPercent = int(random() % 4) * 25, hiddenPercent = int(random() % 4) * 25;
        std::vector<std::vector<double>> values;
        for (int i = 0; i < count; ++i)
            values.push_back({int(random() % 100) < nanPercent ? NAN : double(random() % 100),
                              int(random() % 100) < nanPercent ? NAN : double(random() % 100)});
        LineStage stage(values);
        stage.prepare();
        for (int i = 0; i < count; ++i)
            if (int(random() % 100) < hiddenPercent) stage.series->pointAtIndex(i)->setVisible(false);
        stage.series->pointsDidChange();
        for (int c = 0; c < 8; ++c) {
            const Rect clip(double(int(random() % 340) - 40) - (c % 2 ? 0.0 : 0.5), 0, double(1 + random() % 120), 100);
            const double originX = double(int(random() % 5) - 2) * 10.0;
            for (const int64_t valueIndex : {0, 1}) {
                for (const bool independent : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " clip " << clip.minX() << "+"
                                                    << clip.width() << " origin " << originX << " value "
                                                    << valueIndex << " independent " << independent);
                    EXPECT_EQ(BRChartDataDrawer::visibleLineRange(*stage.series, valueIndex, {originX, 0}, clip, independent),
                              scannedLineRange(*stage.series, valueIndex, originX, clip, independent));
                }
            }
        }
    }
}

// A line drawn between changes of its points' visibility (reductions at two widths, the points
// without values hidden and shown, a point hidden through the live list) draws the points a series
// brought straight to the same state draws: whole, in a strip, as dots and as a selected run.
TEST(BRChartDataDrawerLines, ALineDrawnAfterVisibilityChangesDrawsWhatAFreshSeriesDraws)
{
    std::vector<std::vector<double>> values;
    for (int i = 0; i < 90; ++i) values.push_back({(i >= 30 && i < 36) || i == 61 ? kNaN : 50 + 40 * std::sin(i * 0.45)});
    const std::vector<std::pair<const char*, std::function<void(BRChartSeries&)>>> steps = {
        {"reduced at 70", [](BRChartSeries& s) { s.reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(1, 70, 0); }},
        {"NaN points hidden", [](BRChartSeries& s) { s.setNanPointsVisible(false); }},
        {"reduced at 130", [](BRChartSeries& s) { s.reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(1, 130, 0); }},
        {"NaN points shown", [](BRChartSeries& s) { s.setNanPointsVisible(true); }},
        {"a point hidden by hand",
         [](BRChartSeries& s) {
             s.pointsData()[s.visibleIndexes()[4]].setVisible(false);
             s.pointsDidChange();
         }},
        {"NaN points hidden again", [](BRChartSeries& s) { s.setNanPointsVisible(false); }},
    };
    for (const auto type : {BRChartDisplayTypeLine, BRChartDisplayTypeDots}) {
        auto staged = [&](size_t upTo) {
            auto stage = std::make_unique<LineStage>(values, type);
            stage->rect = {0, 0, 200, 100};
            stage->prepare();
            stage->selections->push_back(BRChartSeriesSelection::selectionWithSeries(stage->series, 20));
            stage->selections->back()->setEndPoint(50);
            for (size_t i = 0; i < upTo; ++i) steps[i].second(*stage->series);
            return stage;
        };
        auto drawings = [](LineStage& stage) {
            return std::vector<QImage>{stage.draw(BRChartDrawModeSeries, true, true), stage.drawStrip({70, 0, 40, 100}),
                                       stage.draw(BRChartDrawModeSelection)};
        };
        auto kept = staged(0);
        drawings(*kept);
        for (size_t step = 0; step < steps.size(); ++step) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << steps[step].first);
            steps[step].second(*kept->series);
            auto fresh = staged(step + 1);
            EXPECT_EQ(kept->series->visibleIndexes(), charttest::visibleIndexes(*kept->series));
            EXPECT_EQ(kept->series->visibleIndexes(), fresh->series->visibleIndexes());
            EXPECT_EQ(drawings(*kept), drawings(*fresh));
        }
    }
}

TEST(BRChartDataDrawerLines, AStripDrawnAgainAfterTheLineIsLaidOutAgainTakesTheNewWholeFillsGradient)
{
    // A peak left of the strip sets the top of the whole fill's gradient; lowering it and laying
    // the line out again (same axis, series and number of points) must move the gradient of a strip
    // drawn before, as if that strip had never been drawn.
    std::vector<std::vector<double>> values;
    for (int i = 0; i < 40; ++i) values.push_back({i < 8 ? 95.0 : 20.0 + 8.0 * std::sin(i * 0.7)});
    const Rect strip{256, 0, 64, 100};
    auto lowerThePeak = [&](LineStage& stage) {
        for (int i = 0; i < 8; ++i) stage.series->pointAtIndex(i)->setValue(30.0, 0);
        stage.series->pointsDidChange();
        stage.drawer.prepareDrawSeriesForAxis(stage.vertical, stage.horizontal, stage.rect, stage.rect);
    };
    LineStage drawnBefore(values), fresh(values);
    drawnBefore.prepare();
    fresh.prepare();
    const QImage before = drawnBefore.drawStrip(strip);
    lowerThePeak(drawnBefore);
    lowerThePeak(fresh);
    const QImage again = drawnBefore.drawStrip(strip);
    EXPECT_NE(again, before);
    EXPECT_EQ(again, fresh.drawStrip(strip));
}

// A layout after another writes what a first one would: the heights are left in place only while
// the values, the axis' range, the heights around the zero line and the summing are the same, and
// no other layout wrote the rectangles in between. Each case changes a stage laid out before and a
// fresh one alike; the stage laid out before may take a detour first.
TEST(BRChartDataDrawerLines, ALayoutAfterAnotherPlacesEveryValueAsAFirstLayoutDoes)
{
    std::vector<std::vector<double>> values;
    for (int i = 0; i < 12; ++i) values.push_back({i == 3 ? kNaN : 20.0 + 8.0 * std::sin(i * 0.7), i % 4 - 1.5});
    const auto nothing = [](LineStage&) {};
    struct Case {
        const char* name;
        std::function<void(LineStage&)> change, detour;
    };
    const Case cases[] = {
        {"wider (a zoom step)", [](LineStage& s) { s.rect.size.width *= 2.5; }, nothing},
        {"taller", [](LineStage& s) { s.rect.size.height = 140; }, nothing},
        {"values changed",
         [](LineStage& s) {
             s.series->pointAtIndex(5)->setValue(27.5, 0);
             s.series->pointsDidChange();
         },
         nothing},
        {"axis range widened by another series",
         [](LineStage& s) { s.series->setAxisPoints(charttest::series({-30.0, 60.0})); }, nothing},
        {"stacked", [](LineStage& s) { s.series->setStackedDisplay(true); }, nothing},
        {"points hidden by the series", [](LineStage& s) { s.series->resetPointVisibility(false); }, nothing},
        {"laid out as bars in between", nothing,
         [](LineStage& s) {
             s.series->setDisplayType(BRChartDisplayTypeBar);
             s.prepare();
             s.series->setDisplayType(BRChartDisplayTypeLine);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStage before(values), fresh(values);
        before.prepare();
        c.detour(before);
        c.change(before);
        before.prepare();
        c.change(fresh);
        fresh.prepare();
        for (int64_t p = 0; p < fresh.series->count(); ++p) {
            for (int64_t v = 0; v < 2; ++v) {
                EXPECT_EQ(before.series->pointAtIndex(p)->valueRectAtIndex(v), fresh.series->pointAtIndex(p)->valueRectAtIndex(v))
                    << "point " << p << " value " << v;
            }
        }
    }
}

// A strip's fill takes the rows of the whole line from what the layout noted of the drawn points
// while that holds, else from a walk over the points: a strip drawn right after the layout, one
// drawn after other lines were laid out, and one drawn after the points' visibility changed must
// each be the strip a fresh stage draws. What lies left of the strip sets the gradient: a hidden
// peak, stacked values, a point without the second value (drawn at the picture's corner, here
// below the base).
TEST(BRChartDataDrawerLines, AStripsFillTakesTheRowsOfTheDrawnPointsOfTheWholeLine)
{
    const Rect strip{256, 0, 64, 100};
    auto hidePeak = [](LineStage& stage) {
        for (int i = 2; i < 5; ++i) stage.series->pointAtIndex(i)->setVisible(false);
        stage.series->pointsDidChange();
    };
    struct Case {
        const char* name;
        std::function<std::vector<double>(int)> values;
        bool stacked = false, hidden = false;
    };
    const auto wave = [](int i) { return 20.0 + 8.0 * std::sin(i * 0.7); };
    const Case cases[] = {
        {"hidden peak", [&](int i) { return std::vector<double>{i >= 2 && i < 5 ? 95.0 : wave(i)}; }, false, true},
        {"stacked", [&](int i) { return std::vector<double>{i < 8 ? 60.0 : wave(i), wave(i) / 3}; }, true},
        {"point without a second value", [&](int i) {
             return i == 3 ? std::vector<double>{-wave(i)} : std::vector<double>{-wave(i), 60 - wave(i)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<double>> values;
        for (int i = 0; i < 40; ++i) values.push_back(c.values(i));
        auto stage = [&]() {
            auto made = std::make_unique<LineStage>(values, BRChartDisplayTypeLine, c.stacked);
            if (c.hidden) hidePeak(*made);
            made->prepare();
            return made;
        };
        const QImage expected = stage()->drawStrip(strip); // right after its layout
        const auto laidOutBefore = stage();
        stage()->prepare(); // another line laid out since
        EXPECT_EQ(laidOutBefore->drawStrip(strip), expected) << "after another line's layout";
        if (!c.hidden) continue;
        // Shown before the layout and hidden after it: the same strip as hidden before the layout.
        auto shownWhenLaidOut = std::make_unique<LineStage>(values, BRChartDisplayTypeLine, c.stacked);
        shownWhenLaidOut->prepare();
        hidePeak(*shownWhenLaidOut);
        EXPECT_EQ(shownWhenLaidOut->drawStrip(strip), expected) << "hidden after the layout";
    }
}

TEST(BRChartDataDrawerLines, ZoneBandsChangeColourWhereTheLineCrossesABound)
{
    EXPECT_EQ(BRChartDataDrawer::zoneAreaClipPointForPoint({5, 25}, 0, false), (Point{5, 0}));
    EXPECT_EQ(BRChartDataDrawer::zoneAreaClipPointForPoint({5, 100}, 0, false), (Point{5, 60}));
    EXPECT_EQ(BRChartDataDrawer::zoneAreaClipPointForPoint({5, 100}, 0, true), (Point{5, 93}));
    EXPECT_EQ(BRChartDataDrawer::zoneAreaClipPointForPoint({5, -100}, 0, false), (Point{5, -60}));

    // Zones up to 100 (red) and 150 (green); points at x 0, 10, 20 with 90, 130, 130: the red run
    // ends at 2.5; with the point at 10 as the end index it reaches 10.
    for (const bool mirrored : {false, true}) {
        const double sign = mirrored ? -1 : 1;
        LineStage stage({{sign * 90}, {sign * 130}, {sign * 130}, {sign * 130}});
        stage.series->addZone(QStringLiteral("low"), kRed, 100);
        stage.series->addZone(QStringLiteral("high"), kGreen, 150);
        stage.series->setZonesMirrorNegative(mirrored);
        stage.rect.size.height = 30;  // a gentle slope, so that the stroke leaves the band visible
        stage.prepare();
        stage.drawer.setReliefStyle(BRChartReliefStyle::None);
        // The band lies 7 pt deep (no fill) towards the zero line; probe 4 pt from the line.
        auto probe = [&](const QImage& image, double x) {
            const double lineY = stage.at(0).y + (stage.at(1).y - stage.at(0).y) * std::min(x, 10.0) / 10.0;
            return pixelAt(image, x, lineY - sign * 4.5);
        };
        const QImage all = stage.draw(BRChartDrawModeSeries, false, true, {0, 0, 17, 100});
        EXPECT_TRUE(near(probe(all, 1.5), kRed.toQColor(), 10)) << mirrored;
        EXPECT_TRUE(near(probe(all, 4), kGreen.toQColor(), 10)) << mirrored;
        EXPECT_TRUE(near(probe(all, 15), kGreen.toQColor(), 10)) << mirrored;
        const QImage endAtTen = stage.draw(BRChartDrawModeSeries, false, true, {0, 0, 7, 100});
        EXPECT_TRUE(near(probe(endAtTen, 6), kRed.toQColor(), 10)) << mirrored;
    }
}

TEST(BRChartDataDrawerLines, StackedLayersFillBetweenLinesWithTheFirstLineOnTop)
{
    LineStage stage({{40, 0}, {40, 0}, {40, 40}, {40, 40}, {40, 40}}, BRChartDisplayTypeLine, true);
    stage.series->setChartColors({kRed, kBlue});
    stage.series->setPreventMultiValueColorShading(false);
    stage.prepare();
    stage.drawer.setReliefStyle(BRChartReliefStyle::None);
    const QImage image = stage.draw(BRChartDrawModeSeries, true, false);
    // Where both lines coincide the first (red) is stroked last, on top.
    const QColor onLine = pixelAt(image, 5, stage.at(0, 0).y);
    EXPECT_GT(onLine.red(), 200);
    EXPECT_LT(onLine.blue(), 60);
    // The second layer's fill is the band between the lines (blue), not below the first line.
    const double between = (stage.at(3, 0).y + stage.at(3, 1).y) / 2;
    const double below = stage.at(3, 0).y - 10;
    EXPECT_GT(pixelAt(image, 35, between).blue(), pixelAt(image, 35, between).red());
    EXPECT_GE(pixelAt(image, 35, below).red(), pixelAt(image, 35, below).blue());
}

TEST(BRChartDataDrawerLines, SelectedRunsShowAreaLineAndEdges)
{
    LineStage stage({{50}, {50}, {50}, {50}, {50}, {50}});
    stage.prepare();
    auto run = BRChartSeriesSelection::selectionWithSeries(stage.series, 1);
    run->setEndPoint(3);
    auto single = BRChartSeriesSelection::selectionWithSeries(stage.series, 5);
    stage.selections->push_back(run);
    stage.selections->push_back(single);
    const QImage image = stage.draw(BRChartDrawModeSelection);
    const double zeroY = stage.series->drawData()->zeroY;
    const double lineY = stage.at(0).y;
    EXPECT_TRUE(isPainted(image, 20, (zeroY + lineY) / 2));   // the area under points 1...3
    EXPECT_FALSE(isPainted(image, 5, (zeroY + lineY) / 2));   // point 0 not selected
    EXPECT_FALSE(isPainted(image, 40, (zeroY + lineY) / 2));  // nor point 4
    const QColor edge = BRColors::chartSelectionBorderColor().toQColor();
    EXPECT_TRUE(near(pixelAt(image, 10, (zeroY + lineY) / 2), edge, 40));  // start line at x 10
    EXPECT_TRUE(near(pixelAt(image, 29.5, (zeroY + lineY) / 2), edge, 40));  // end line at x 30
    // One point: a vertical line only, from the base to the point.
    EXPECT_TRUE(isPainted(image, 50, (zeroY + lineY) / 2));
    EXPECT_FALSE(isPainted(image, 53, (zeroY + lineY) / 2));
}

// A hidden selected point still opens or closes a run where it is the run's first or last point;
// inside a run (touching selections make one run) it is passed over like any hidden point.
TEST(BRChartDataDrawerLines, SelectedRunsKeepHiddenPointsOnlyAtTheirEnds)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, int64_t>> selections;
        std::vector<int64_t> hidden;
        bool peakDrawn;
    };
    const Case cases[] = {
        {"all shown", {{1, 6}}, {}, true},
        {"ends and peak hidden", {{1, 6}}, {1, 3, 6}, false},
        {"touching selections, peak hidden", {{1, 3}, {4, 6}}, {1, 3, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStage stage({{50}, {50}, {50}, {90}, {50}, {50}, {50}, {50}});
        stage.prepare();
        for (const auto& [first, last] : c.selections) {
            stage.selections->push_back(BRChartSeriesSelection::selectionWithSeries(stage.series, first));
            stage.selections->back()->setEndPoint(last);
        }
        for (const int64_t i : c.hidden) stage.series->pointAtIndex(i)->setVisible(false);
        stage.series->pointsDidChange();
        const QImage image = stage.draw(BRChartDrawModeSelection);
        const double zeroY = stage.series->drawData()->zeroY, lineY = stage.at(0).y;
        const QColor edge = BRColors::chartSelectionBorderColor().toQColor();
        EXPECT_TRUE(near(pixelAt(image, 10, (zeroY + lineY) / 2), edge, 40));    // starts at point 1
        EXPECT_TRUE(near(pixelAt(image, 59.5, (zeroY + lineY) / 2), edge, 40));  // ends at point 6
        EXPECT_TRUE(isPainted(image, 35, (zeroY + lineY) / 2));                  // one run throughout
        EXPECT_EQ(isPainted(image, 30, (stage.at(3).y + lineY) / 2), c.peakDrawn);
    }
}

TEST(BRChartDataDrawerLines, DotsAreOutlinedDarkerAndNeverFilledFromTheContext)
{
    LineStage stage({{50}, {60}, {70}}, BRChartDisplayTypeDots);
    stage.series->addZone(QStringLiteral("all"), kGreen, 1000);
    stage.prepare();
    const Point p = stage.at(1);
    const QImage image = stage.draw(BRChartDrawModeSeries, true, true);
    EXPECT_TRUE(near(pixelAt(image, p.x + 2.4, p.y), kBlue.shadow(0.3).toQColor(), 30));
    EXPECT_FALSE(isPainted(image, p.x, p.y - 6));  // no zone band, no fill under the dots

    // Without a fill colour in effect (a sub-series) a dot is filled with its line colour's area
    // fill colour, not with what the context holds.
    auto parent = std::make_shared<BRChartSeries>();
    parent->setDisplayType(BRChartDisplayTypeDots);
    parent->addSubSeries(stage.series);
    stage.series->setChartColors({});
    parent->setChartColors({kBlue});
    stage.vertical.setMinMax(parent, true);
    stage.horizontal.setMinMax(parent);
    stage.drawer.prepareDrawSeriesForAxis(stage.vertical, stage.horizontal, stage.rect, stage.rect);
    platform::BitmapContext bitmap({200, 100});
    bitmap.context().setFillColor(kRed);
    stage.drawer.drawSeries(bitmap.context(), *parent, stage.vertical, {0, 0}, {}, true, true, BRChartDrawModeSeries);
    const QImage sub = bitmap.takeImage();
    const Point q = stage.at(1);
    EXPECT_LT(pixelAt(sub, q.x, q.y).red(), 60);
}

TEST(BRChartDataDrawerLines, ReliefLiesBelowTheLineLikeTheBlurredShadow)
{
    for (const double scale : {1.0, 2.0}) {
        LineStage stage({{50}, {50}, {50}, {50}, {50}});
        stage.prepare();
        const double y = stage.at(0).y;
        auto render = [&](BRChartReliefStyle style) {
            platform::BitmapContext bitmap({200, 100}, scale);
            bitmap.context().setFillColor(Color::calibratedWhite(0.5));
            bitmap.context().fillRect({0, 0, 200, 100});
            stage.drawer.setReliefStyle(style);
            stage.drawer.drawSeries(bitmap.context(), *stage.series, stage.vertical, {0, 0}, {}, false, false,
                                    BRChartDrawModeSeries);
            return bitmap.takeImage();
        };
        const QImage offset = render(BRChartReliefStyle::Offset);
        const QImage blurred = render(BRChartReliefStyle::Blurred);
        const QImage none = render(BRChartReliefStyle::None);
        // On the line: the line colour in every style.
        for (const QImage* image : {&offset, &blurred, &none})
            EXPECT_TRUE(near(pixelAt(*image, 20, y, scale), kBlue.toQColor(), 12)) << scale;
        // 1 and 2 pt below its centre: lighter than the grey ground with a relief, as with the blur.
        for (const double below : {1.5, 2.0}) {
            const int ground = pixelAt(none, 20, y - below - 0.25, scale).green();
            EXPECT_GT(pixelAt(offset, 20, y - below - 0.25, scale).green(), ground + 20) << scale << " " << below;
            EXPECT_GT(pixelAt(blurred, 20, y - below - 0.25, scale).green(), ground + 10) << scale << " " << below;
        }
        // 4 pt below nothing of either.
        EXPECT_EQ(pixelAt(offset, 20, y - 4, scale).green(), pixelAt(none, 20, y - 4, scale).green());
    }
}

// Lines of 16 and more points take a faster route: their fills, zone bands and strokes are filled
// through coverage computed here, in slices of 64 device columns, the zone colours and the
// gradient as a colour a column or a row. A context with a shadow takes the general one (the fill
// and the band as clips, Qt's strokes); a shadow of no colour draws nothing, so both pictures must
// agree up to rounding where a zone boundary meets the band's soft edge, and along the edges of
// each fill's bounds: the general route clips the gradient to the bounds as well as to the fill,
// which takes a partly covered pixel's share twice there (a row or a column each). Lines stay
// under 256 segments, which the general route strokes whole. Slices cross the picture every 64
// pixels, also scrolled by a fraction, over a stack of fills between lines, and under a jagged
// line whose stroke overlaps itself at every point.
TEST(BRChartDataDrawerLines, LongLinesLookTheSameOnTheFastRoute)
{
    struct Case {
        double scale;
        bool stacked;
        double zoom, offset;
        bool jagged;
        BRChartDisplayType type = BRChartDisplayTypeLine;
    };
    const Case cases[] = {{1, false, 1, 0, false}, {2, false, 1, 0, false}, {2, true, 1, 0, false},
                          {2, false, 3, 200.5, false}, {1, false, 1, 0, true}, {2, false, 1, 0, true},
                          {1, false, 1, 0, false, BRChartDisplayTypeDots}, {2, false, 1, 0, true, BRChartDisplayTypeDots}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " stacked " << c.stacked << " zoom " << c.zoom
                                        << " jagged " << c.jagged << " dots " << (c.type == BRChartDisplayTypeDots));
        chartfixtures::Options options;
        options.type = c.type;
        options.pointCount = 200;
        options.jagged = c.jagged;
        options.scale = c.scale;
        options.stacked = c.stacked;
        options.zoom = c.zoom;
        options.scrollOffset = c.offset;
        chartfixtures::Scene scene;
        chartfixtures::buildScene(scene, options);
        const auto render = [&](bool general) {
            platform::BitmapContext bitmap({options.width, options.height}, options.scale);
            platform::GraphicsContext& context = bitmap.context();
            context.setFillColor(Color::calibratedWhite(0.96));
            context.fillRect({0, 0, options.width, options.height});
            if (general) context.setShadow(platform::Shadow{{0, 0}, 0.0, Color::calibratedWhite(0, 0)});
            scene.drawer.drawSeries(context, *scene.series, scene.vertical, {-options.scrollOffset, 0},
                                    {0, 0, options.width, options.height}, true, true, BRChartDrawModeSeries);
            return bitmap.takeImage().convertToFormat(QImage::Format_ARGB32);
        };
        const QImage fast = render(false), general = render(true);
        int largest = 0;
        int64_t visible = 0, far = 0;
        for (int y = 0; y < fast.height(); ++y) {
            for (int x = 0; x < fast.width(); ++x) {
                const QRgb a = fast.pixel(x, y), b = general.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                largest = std::max(largest, d);
                visible += d > 8;
                far += d > 24;
            }
        }
        EXPECT_LE(largest, 48);
        if (c.type == BRChartDisplayTypeDots) {
            // Each dot is filled and outlined from one coverage of its exact circle: its soft edge
            // differs from Qt's by a few levels all round, by more only on a few pixels a dot (the
            // probe marker bodies are held to).
            EXPECT_LE(far, int64_t(4 * c.scale * c.scale) * options.pointCount);
        } else {
            EXPECT_LE(visible, int64_t(fast.width()) * fast.height() / 1000 + 2 * (fast.width() + fast.height()));
        }
    }
}

// A zoomed chart draws its content in strips, each with the strip as its clip. Each strip's fill
// takes the gradient of the whole line's fill, so the strips meet without a step in colour: the
// picture drawn strip by strip is the one drawn in one piece (but for rounding inside the
// gradient). A line high on its left and low on its right: a strip on the right alone would
// spread the gradient over its own, lower rows.
TEST(BRChartDataDrawerLines, FillDrawnInStripsIsTheFillDrawnInOnePiece)
{
    std::vector<std::vector<double>> values;
    for (int i = 0; i < 40; ++i) values.push_back({i < 8 ? 95.0 : 20.0 + 8.0 * std::sin(i * 0.7)});
    for (const bool stacked : {false, true}) {
        std::vector<std::vector<double>> layers = values;
        if (stacked)
            for (auto& v : layers) v.push_back(v[0] / 3);
        LineStage stage(layers, BRChartDisplayTypeLine, stacked);
        stage.prepare();
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(::testing::Message() << "stacked " << stacked << " scale " << scale);
            const platform::Size size{400, 100};
            platform::BitmapContext whole(size, scale);
            stage.drawer.drawSeries(whole.context(), *stage.series, stage.vertical, {0, 0}, {{0, 0}, size}, true,
                                    true, BRChartDrawModeSeries);
            platform::BitmapContext strips(size, scale);
            for (double x = 0; x < size.width; x += 64) {
                const Rect strip{x, 0, 64, size.height};
                platform::GraphicsStateSaver saver(strips.context());
                strips.context().clipToRect(strip);
                stage.drawer.drawSeries(strips.context(), *stage.series, stage.vertical, {0, 0}, strip, true, true,
                                        BRChartDrawModeSeries);
            }
            // Compared as premultiplied channels: the colour of a nearly transparent edge pixel is
            // not what the eye sees.
            const QImage a = whole.takeImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage b = strips.takeImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            int largest = 0;
            QPoint where;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    const int difference = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                    if (difference > largest) largest = difference, where = {x, y};
                }
            EXPECT_LE(largest, 5) << "at " << where.x() << ", " << where.y(); // antialiasing where a strip cuts the line
        }
    }
}

namespace {

// FNV-1a over the picture's pixels, row by row (not the padding past a row's last pixel).
uint64_t pictureDigest(const QImage& picture)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    uint64_t digest = 0xcbf29ce484222325ull;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        for (qsizetype i = 0; i < qsizetype(pixels.width()) * 4; ++i) digest = (digest ^ row[i]) * 0x100000001b3ull;
    }
    return digest;
}

// A long line reduced for a narrow content as a chart pane reduces it, drawn with its gradient
// fill, zone bands and the offset relief on a light ground.
QImage drawReducedLine(const std::vector<BRChartPoint>& points, double width, double height, double scale)
{
    auto preferences = std::make_shared<BRChartPreferences>();
    BRChartVerticalAxis vertical(preferences);
    BRChartHorizontalAxis horizontal(preferences);
    BRChartDataDrawer drawer(preferences, nullptr);
    auto series = std::make_shared<BRChartSeries>();
    series->setDisplayType(BRChartDisplayTypeLine);
    series->setChartColors({Color::calibratedRGB(0.95, 0.6, 0.1)});
    series->addZone(QStringLiteral("easy"), Color::calibratedRGB(0.3, 0.75, 0.3), 87.5);
    series->addZone(QStringLiteral("hard"), Color::calibratedRGB(0.9, 0.25, 0.2), 1000.0);
    series->addPoints(std::vector<BRChartPoint>(points));
    vertical.setMinMax(series, true);
    horizontal.setMinMax(series);
    const Rect content{0, 0, width, height};
    drawer.prepareDrawSeriesForAxis(vertical, horizontal, content, content);
    series->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(height / (vertical.maxValue() - vertical.minValue()),
                                                               width, 0);
    platform::BitmapContext bitmap({width, height}, scale);
    bitmap.context().setFillColor(Color::calibratedWhite(0.96));
    bitmap.context().fillRect(content);
    drawer.drawSeries(bitmap.context(), *series, vertical, {0, 0}, content, true, true, BRChartDrawModeSeries);
    return bitmap.takeImage();
}

} // namespace

// The pictures of two long lines, pinned to the pixel: a cadence that steps 85 ... 91 and back
// every seven samples (thousands of steep segments kept, several to a pixel column, whose strokes
// overlap) and an ordinary wavy line with a little noise, each at 1x and 2x. The digests are
// those of pictures looked at; a change of how lines are drawn must leave them as they are.
TEST(BRChartDataDrawerLines, LongLinePicturesStayPixelForPixel)
{
    std::vector<BRChartPoint> steps, wave;
    uint32_t noise = 12345;
    for (int i = 0; i < 6000; ++i) {
        steps.emplace_back(85.0 + i % 7, QString(), 3.5 + 0.3 * std::sin(i / 700.0), i, i);
        noise = noise * 1664525u + 1013904223u;
        const double jitter = (double(noise >> 8) / double(1 << 24) - 0.5) * 1.5;
        wave.emplace_back(88.0 + 4.0 * std::sin(i * 0.004) + jitter, QString(), 1.0, i, i);
    }
    struct Case {
        const char* name;
        const std::vector<BRChartPoint>* points;
        double scale;
        uint64_t digest;
    };
    const Case cases[] = {{"steps", &steps, 1, 7433672726986442681ull},
                          {"steps", &steps, 2, 17737546148579597960ull},
                          {"wave", &wave, 1, 13376336846428032141ull},
                          {"wave", &wave, 2, 11973327061831657462ull}};
    for (const Case& c : cases) {
        EXPECT_EQ(pictureDigest(drawReducedLine(*c.points, 340, 80, c.scale)), c.digest)
            << c.name << " at " << c.scale << "x";
    }
}
