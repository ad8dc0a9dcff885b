#include "BRFramework/chart/series/BRChartSeries.h"
#include "BRFramework/chart/series/BRChartSeriesSelection.h"

#include "BRFramework/chart/series/ChartSeriesTestSupport.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace charttest;

namespace {

// Repeatable numbers in [0, 1) from a linear congruential sequence started at seed.
struct UniformNoise {
    explicit UniformNoise(uint32_t seed) : state(seed) {}
    double operator()()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 24);
    }
    uint32_t state;
};

// A jagged line: a slow wave with noise, as a sampled heart rate looks.
std::shared_ptr<BRChartSeries> noisySeries(int count)
{
    std::vector<double> values;
    uint32_t noise = 12345;
    for (int i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        values.push_back(150 + 20 * std::sin(i * 0.01) + double(noise >> 24) / 16.0);
    }
    return series(values);
}

// How the points of a random walk are laid out along x.
enum class WalkShape {
    OneValue,
    // Each point has a second value that mirrors the first, each value has runs of NaN of its own,
    // and the points have different widths.
    TwoValuesWithGaps,
    // Runs of points without width (the line stands still along x) between points of one unit.
    Stalls,
    // Now and then a point of negative width: the line steps back along x.
    StepsBack,
};

// A random walk of 40,000 points laid out as shape says.
std::shared_ptr<BRChartSeries> randomWalk(WalkShape shape)
{
    UniformNoise next(2024);
    std::vector<BRChartPoint> points;
    double y = 100;
    for (int i = 0; i < 40000; ++i) {
        y += (next() - 0.5) * 4;
        switch (shape) {
        case WalkShape::OneValue: points.push_back(point({y}, 1.0, i)); break;
        case WalkShape::TwoValuesWithGaps: {
            const double units = 0.5 + next();
            const bool gapInFirst = (i / 700) % 5 == 3, gapInSecond = (i / 900) % 7 == 2;
            points.push_back(point({gapInFirst ? kNaN : y, gapInSecond ? kNaN : 200 - y * 0.5}, units, i));
            break;
        }
        case WalkShape::Stalls: points.push_back(point({y}, (i / 40) % 3 == 1 ? 0.0 : 1.0, i)); break;
        case WalkShape::StepsBack: points.push_back(point({y}, i % 97 == 50 ? -2.5 : 1.0, i)); break;
        }
    }
    auto s = std::make_shared<BRChartSeries>();
    s->setDisplayType(BRChartDisplayTypeLine);
    s->addPoints(std::move(points));
    return s;
}

// The visible indexes as "count: first-last single ..." (runs of neighbours written as ranges).
QString visibleRuns(const BRChartSeries& s)
{
    const std::vector<int64_t> visible = visibleIndexes(s);
    QString text = QString::number(visible.size()) + QLatin1Char(':');
    for (size_t i = 0; i < visible.size();) {
        size_t end = i;
        while (end + 1 < visible.size() && visible[end + 1] == visible[end] + 1) ++end;
        text += QLatin1Char(' ') + QString::number(visible[i]);
        if (end > i) text += QLatin1Char('-') + QString::number(visible[end]);
        i = end + 1;
    }
    return text;
}

} // namespace

TEST(BRChartSeriesReduction, FewOrWidelySpacedPointsAreAllShown)
{
    struct Case {
        int points;
        double width;
    };
    for (const Case c : {Case{2, 1}, Case{10, 20}, Case{1000, 2000}}) {
        SCOPED_TRACE(testing::Message() << c.points << " points over " << c.width);
        auto s = noisySeries(c.points);
        for (auto& p : s->pointsData()) p.setVisible(false);
        s->pointsDidChange();
        s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(10, c.width, 0);
        EXPECT_EQ(visibleIndexes(*s).size(), size_t(c.points));
    }
}

TEST(BRChartSeriesReduction, StraightLineKeepsItsEndsAndAPointAboutEveryTwoPixels)
{
    std::vector<double> values;
    for (int i = 0; i < 10000; ++i) values.push_back(i * 0.5);
    auto s = series(values);
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(0.01, 500, 0);
    const std::vector<int64_t> visible = visibleIndexes(*s);
    ASSERT_GE(visible.size(), 2u);
    EXPECT_EQ(visible.front(), 0);
    EXPECT_EQ(visible.back(), 9999);
    // 0.05 pixels a point (a unit each): the gap filling shows every 41st point (2.05 pixels on),
    // measured between the points' right edges as the reduction works them out.
    const auto rightEdge = [](int64_t index) { return double(index + 1) * (500.0 / 10000.0); };
    for (size_t i = 1; i + 1 < visible.size(); ++i) {
        const double gap = rightEdge(visible[i]) - rightEdge(visible[i - 1]);
        EXPECT_GT(gap, 2.0);
        EXPECT_LT(gap, 2.1);
    }
    EXPECT_NEAR(double(visible.size()), 500 / 2.05, 2);
    // Hidden points keep their place and index.
    ASSERT_EQ(s->count(), 10000);
    for (int64_t i = 0; i < s->count(); i += 997) EXPECT_EQ(s->pointsData()[size_t(i)].pointIndex(), i);
}

TEST(BRChartSeriesReduction, SpikeStaysAndRequiredPointsShow)
{
    for (double epsilon : {0.0, 3.0}) {
        SCOPED_TRACE(epsilon);
        std::vector<double> values(5000, 10.0);
        values[2345] = 90;
        auto s = series(values);
        s->pointsData()[100].setAnnotation(QStringLiteral("Lap 2"));
        s->pointsDidChange();
        auto selection = BRChartSeriesSelection::selectionWithSeries(s, 4000);
        s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(1, 200, epsilon);
        for (int64_t i : {0, 100, 2345, 4000, 4999}) EXPECT_TRUE(s->pointsData()[size_t(i)].visible()) << i;
    }
}

TEST(BRChartSeriesReduction, AllNaNSeriesShowsOnlyAnnotatedAndSelectionEndPoints)
{
    auto s = series(std::vector<double>(1000, kNaN));
    s->pointsData()[998].setAnnotation(QStringLiteral("note"));
    s->pointsDidChange();
    auto selection = BRChartSeriesSelection::selectionWithSeries(s, 999);
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(1, 100, 0);
    EXPECT_EQ(visibleIndexes(*s), (std::vector<int64_t>{998, 999}));
}

TEST(BRChartSeriesReduction, OnlyTheAutomaticToleranceIsDoubledAndAtMostThreeTimes)
{
    // 20,000 jagged points over 300 pixels: the automatic tolerance starts at 0.5 pixels, and 0.5
    // and 1 keep more than 300 / 0.6 points, so the selection is made again with 1 and with 2
    // pixels, as a given tolerance of 2 does in a single run.
    auto automatic = noisySeries(20000);
    automatic->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 300, 0);
    auto givenTwo = noisySeries(20000);
    givenTwo->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 300, 2.0);
    EXPECT_EQ(visibleIndexes(*automatic), visibleIndexes(*givenTwo));

    // A given tolerance is used as it is: 0.5 keeps many more points.
    auto givenHalf = noisySeries(20000);
    givenHalf->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 300, 0.5);
    EXPECT_GT(visibleIndexes(*givenHalf).size(), 5 * visibleIndexes(*automatic).size());
}

TEST(BRChartSeriesReduction, TheAutomaticToleranceIsDoubledFromTheFirstCountTooManyForTheWidth)
{
    // 30 spikes of 0.4 pixels on a flat line of 1,000 points: the automatic tolerance of 0.25
    // pixels keeps each spike and its two neighbours, 90 points; 0.5 keeps none of them. 90
    // points are not too many for 54 pixels (54 / 90 is 0.6), but are for a hair less.
    std::vector<double> values(1000, 0.0);
    for (size_t k = 0; k < 30; ++k) values[15 + 33 * k] = 0.4;
    const auto reduced = [&](double width, double epsilon) {
        auto s = series(values);
        s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(1, width, epsilon);
        return visibleIndexes(*s);
    };
    const struct {
        double width;
        double tolerance; // the automatic one's outcome
    } cases[] = {{54.0, 0.25}, {std::nextafter(54.0, 0.0), 0.5}, {53.99, 0.5}, {55.0, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(reduced(c.width, 0.25).size(), 92u); // the 90 points and the line's ends
        ASSERT_NE(reduced(c.width, 0.25), reduced(c.width, 0.5));
        EXPECT_EQ(reduced(c.width, 0.0), reduced(c.width, c.tolerance));
    }
}

TEST(BRChartSeriesReduction, RepeatedKeyDoesNoWork)
{
    auto s = noisySeries(5000);
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 300, 0);
    EXPECT_EQ(s->reductionCount(), 1);
    s->setNanPointsVisible(false); // as the display does after each reduction
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 300, 0);
    EXPECT_EQ(s->reductionCount(), 1);

    // Each part of the key counts: zoom (width), y scale, tolerance, and any change of the points.
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 3000, 0);
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(6, 3000, 0);
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(6, 3000, 1);
    EXPECT_EQ(s->reductionCount(), 4);
    s->addPoint(point({1}));
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(6, 3000, 1);
    EXPECT_EQ(s->reductionCount(), 5);
    // A new selection end must become visible.
    const int64_t hidden = [&] {
        for (const auto& p : s->pointsData())
            if (!p.visible()) return p.pointIndex();
        return int64_t(-1);
    }();
    ASSERT_GE(hidden, 0);
    auto selection = BRChartSeriesSelection::selectionWithSeries(s, hidden);
    s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(6, 3000, 1);
    EXPECT_EQ(s->reductionCount(), 6);
    EXPECT_TRUE(s->pointsData()[size_t(hidden)].visible());

    // A parent reduces each sub-series by itself.
    auto parent = std::make_shared<BRChartSeries>();
    auto sub = noisySeries(100);
    parent->addSubSeries(sub);
    parent->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 50, 0);
    EXPECT_EQ(sub->reductionCount(), 1);
    EXPECT_EQ(parent->reductionCount(), 0);
}

TEST(BRChartSeriesReduction, TheGenerationMovesOnlyWhenAPointsVisibilityOrValueChanges)
{
    auto s = noisySeries(5000);
    s->addPoint(point({std::nan("")}));
    // As the display does at every layout: reduce, then hide the NaN points.
    const auto layout = [&](double width) {
        s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, width, 0);
        s->setNanPointsVisible(false);
        return s->generation();
    };
    const uint64_t first = layout(300);
    EXPECT_FALSE(s->pointsData().back().visible());
    EXPECT_EQ(layout(300), first) << "a repeated layout keeps the points and their identity";
    s->setNanPointsVisible(false);
    s->resetPointVisibility(true);
    const uint64_t shown = s->generation();
    EXPECT_NE(shown, first) << "the reduced-away points show again";
    s->resetPointVisibility(true);
    EXPECT_EQ(s->generation(), shown);
    EXPECT_NE(layout(300), shown) << "a reduction after the reset hides them again";
    const uint64_t wide = layout(3000);
    EXPECT_NE(wide, first);
    s->addPoint(point({1}));
    EXPECT_NE(s->generation(), wide);
}

// The kept points of long random walks, as recorded from a reduction known to be right: a faster
// reduction must keep exactly the same points (BR_UPDATE_FIXTURES=1 records them anew).
TEST(BRChartSeriesReduction, RandomWalksKeepTheRecordedPoints)
{
    struct Case {
        const char* name;
        WalkShape shape;
        double width;
        double epsilon;
    };
    const Case cases[] = {
        {"zoom1", WalkShape::OneValue, 1000, 0},
        {"zoom10", WalkShape::OneValue, 10000, 0},
        {"givenTolerance", WalkShape::OneValue, 3000, 1.5},
        {"twoValuesWithGaps", WalkShape::TwoValuesWithGaps, 2500, 0},
        {"stalls", WalkShape::Stalls, 3000, 0},
        {"stepsBack", WalkShape::StepsBack, 3000, 0},
    };
    QStringList lines;
    for (const Case& c : cases) {
        auto s = randomWalk(c.shape);
        s->pointsData()[12345].setAnnotation(QStringLiteral("note"));
        s->pointsDidChange();
        auto selection = BRChartSeriesSelection::selectionWithSeries(s, 23456);
        s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(400 / (s->maxPointValue() - s->minPointValue()), c.width,
                                                              c.epsilon);
        lines << QString::fromLatin1(c.name) + QLatin1Char(' ') + visibleRuns(*s);
    }
    const QString path = QStringLiteral("chart/reduction-random-walks.txt");
    if (testsupport::rewriteFixtureWhenAsked("BR_UPDATE_FIXTURES", path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        return;
    QFile file(testsupport::fixturePath(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    const QStringList recorded = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(recorded.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == recorded[i]) continue;
        // The first run that differs, not the whole line of thousands of indexes.
        const QStringList now = lines[i].split(QLatin1Char(' ')), then = recorded[i].split(QLatin1Char(' '));
        qsizetype k = 0;
        while (k < now.size() && k < then.size() && now[k] == then[k]) ++k;
        ADD_FAILURE() << cases[i].name << ": kept " << qPrintable(now.value(1)) << " points, recorded "
                      << qPrintable(then.value(1)) << "; first difference: " << qPrintable(now.value(k))
                      << " instead of " << qPrintable(then.value(k));
    }
}

namespace {

// Series a zoom may meet: noise over a slow wave, integer steps (exact ties between points), a
// random walk with two values, gaps and uneven widths, and a spike on a flat line.
std::shared_ptr<BRChartSeries> zoomSeries(int kind)
{
    UniformNoise next(77 + uint32_t(kind));
    std::vector<BRChartPoint> points;
    double walk = 100;
    for (int i = 0; i < 12000; ++i) {
        switch (kind) {
        case 0: points.push_back(point({150 + 20 * std::sin(i * 0.01) + next() * 8}, 1.0, i)); break;
        case 1: points.push_back(point({85.0 + (i * 13) % 7}, 3.5 + 0.3 * std::sin(i / 700.0), i)); break;
        case 2: {
            walk += (next() - 0.5) * 4;
            const bool gapInFirst = (i / 700) % 5 == 3, gapInSecond = (i / 900) % 7 == 2;
            points.push_back(point({gapInFirst ? kNaN : walk, gapInSecond ? kNaN : 200 - walk * 0.5}, 0.5 + next(), i));
            break;
        }
        default: points.push_back(point({i == 5000 ? 90.0 : 10.0}, 1.0, i)); break;
        }
    }
    auto s = std::make_shared<BRChartSeries>();
    s->setDisplayType(BRChartDisplayTypeLine);
    s->addPoints(std::move(points));
    return s;
}

} // namespace

// A zoom reduces the same points again and again at other widths: each step must keep exactly the
// points a series reduced once at that step's width keeps, whatever the steps before asked.
TEST(BRChartSeriesReduction, EveryZoomStepKeepsWhatAFreshReductionKeeps)
{
    struct Step {
        double width, yPixelsPerUnit, epsilon;
    };
    struct Path {
        const char* name;
        std::vector<Step> steps;
    };
    const auto animation = [](double from, double to, double y) {
        std::vector<Step> steps;
        for (int i = 0; i <= 12; ++i) steps.push_back({from + (to - from) * i / 12.0, y, 0});
        return steps;
    };
    const Path paths[] = {
        {"zooming in", animation(1000, 4000, 5)},
        {"zooming out", animation(4000, 900, 5)},
        {"in, out and in again", {{2000, 5, 0}, {6000, 5, 0}, {600, 5, 0}, {3000, 5, 0}, {2000, 5, 0}}},
        {"y scale and tolerance change", {{3000, 5, 0}, {3000, 0.5, 0}, {3000, 40, 0}, {3000, 40, 1.5}, {3100, 40, 0.3}}},
        {"past every point and back", {{1500, 5, 0}, {30000, 5, 0}, {1400, 5, 0}}},
    };
    for (int kind = 0; kind < 4; ++kind) {
        for (const Path& path : paths) {
            SCOPED_TRACE(testing::Message() << "series " << kind << ", " << path.name);
            auto zoomed = zoomSeries(kind);
            for (size_t i = 0; i < path.steps.size(); ++i) {
                const Step& step = path.steps[i];
                zoomed->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(step.yPixelsPerUnit, step.width,
                                                                           step.epsilon);
                zoomed->setNanPointsVisible(false); // as the display does after each reduction
                auto fresh = zoomSeries(kind);
                fresh->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(step.yPixelsPerUnit, step.width,
                                                                          step.epsilon);
                fresh->setNanPointsVisible(false);
                ASSERT_EQ(visibleIndexes(*zoomed), visibleIndexes(*fresh)) << "step " << i;
            }
        }
    }
}

// What a reduction kept of the points is not used once they changed: a value, a required point, a
// point without values or a new point between two zoom steps shows in the next one.
TEST(BRChartSeriesReduction, AZoomStepAfterAChangeOfThePointsSeesTheChange)
{
    const std::vector<std::function<void(BRChartSeries&)>> changes = {
        [](BRChartSeries& s) { s.pointsData()[3000].pointValues()[0].value = 400; },
        [](BRChartSeries& s) { s.pointsData()[4321].setAnnotation(QStringLiteral("note")); },
        [](BRChartSeries& s) { s.addPoint(point({500}, 1.0, 12000)); },
        [](BRChartSeries& s) {
            for (size_t i = 2000; i < 2100; ++i) s.pointsData()[i].pointValues()[0].value = kNaN;
        },
    };
    for (size_t c = 0; c < changes.size(); ++c) {
        SCOPED_TRACE(c);
        auto zoomed = zoomSeries(0), fresh = zoomSeries(0);
        zoomed->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 2000, 0);
        zoomed->setNanPointsVisible(false);
        changes[c](*zoomed);
        changes[c](*fresh);
        zoomed->pointsDidChange();
        fresh->pointsDidChange();
        for (auto* s : {zoomed.get(), fresh.get()}) {
            s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 2100, 0);
            s->setNanPointsVisible(false);
        }
        EXPECT_EQ(visibleIndexes(*zoomed), visibleIndexes(*fresh));
    }
}

// The series' own changes of visibility between two zoom steps (hiding or showing the points
// without values, showing or hiding all) do not mislead the next step: it leaves every point as a
// series reduced once at that width does.
TEST(BRChartSeriesReduction, AZoomStepAfterTheSeriesChangedVisibilityKeepsWhatAFreshReductionKeeps)
{
    const std::vector<std::function<void(BRChartSeries&)>> changes = {
        [](BRChartSeries& s) { s.setNanPointsVisible(false); },
        [](BRChartSeries& s) { s.setNanPointsVisible(true); },
        [](BRChartSeries& s) { s.resetPointVisibility(false); },
        [](BRChartSeries& s) { s.resetPointVisibility(true); },
    };
    for (size_t c = 0; c < changes.size(); ++c) {
        SCOPED_TRACE(c);
        auto zoomed = zoomSeries(2), fresh = zoomSeries(2);
        zoomed->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 2000, 0);
        changes[c](*zoomed);
        zoomed->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 2600, 0);
        fresh->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, 2600, 0);
        EXPECT_EQ(visibleIndexes(*zoomed), visibleIndexes(*fresh));
    }
}

// Points read ahead of the first reduction (as a built line is) are hidden until it, and it then
// shows what it shows of points it reads itself: of every layout of points, after a change of the
// points in between, and at a width that shows them all. Other series are left as they are.
TEST(BRChartSeriesReduction, PointsReadAheadReduceAsPointsReadByTheReduction)
{
    struct Case {
        const char* what;
        std::function<std::shared_ptr<BRChartSeries>()> make;
        std::function<void(BRChartSeries&)> change; // between the reading ahead and the reduction
        double width;
    };
    const auto unchanged = [](BRChartSeries&) {};
    const std::vector<Case> cases = {
        {"one value", [] { return randomWalk(WalkShape::OneValue); }, unchanged, 600},
        {"two values with gaps", [] { return randomWalk(WalkShape::TwoValuesWithGaps); }, unchanged, 600},
        {"stalls", [] { return randomWalk(WalkShape::Stalls); }, unchanged, 600},
        {"steps back", [] { return randomWalk(WalkShape::StepsBack); }, unchanged, 600},
        {"a value changed", [] { return randomWalk(WalkShape::OneValue); },
         [](BRChartSeries& s) {
             s.pointsData()[3000].pointValues()[0].value = 400;
             s.pointsDidChange();
         },
         600},
        {"a point added", [] { return randomWalk(WalkShape::OneValue); },
         [](BRChartSeries& s) { s.addPoint(point({500}, 1.0, 40000)); }, 600},
        {"every point shown", [] { return noisySeries(1000); }, unchanged, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ahead = c.make(), fresh = c.make();
        ahead->readPointsAheadOfReduction();
        EXPECT_TRUE(visibleIndexes(*ahead).empty());
        c.change(*ahead);
        c.change(*fresh);
        for (auto* s : {ahead.get(), fresh.get()}) {
            s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(5, c.width, 0);
            s->setNanPointsVisible(false);
        }
        EXPECT_EQ(visibleRuns(*ahead), visibleRuns(*fresh));
        EXPECT_FALSE(visibleIndexes(*ahead).empty());
    }
    auto bars = series({3, 1, 4, 1, 5}, BRChartDisplayTypeBar);
    bars->readPointsAheadOfReduction();
    EXPECT_EQ(visibleIndexes(*bars).size(), 5u);
}

// Long lines as an activity's charts thin them, pinned to the points kept (their count and a
// digest of the indexes): a cadence that steps 85 ... 91 and back every seven samples, where
// nearly every long span's farthest point lies next to one of its ends, and a noisy slow wave.
TEST(BRChartSeriesReduction, LongLinesKeepTheRecordedPoints)
{
    std::vector<BRChartPoint> steps, wave;
    UniformNoise next(4242);
    for (int i = 0; i < 36000; ++i) {
        steps.push_back(point({85.0 + i % 7}, 3.5 + 0.3 * std::sin(i / 700.0), i));
        wave.push_back(point({140 + 25 * std::sin(i * 0.0007) + next() * 12}, 1.0, i));
    }
    struct Case {
        const char* name;
        const std::vector<BRChartPoint>* points;
        double width, yPixelsPerUnit;
        size_t kept;
        uint64_t digest;
    };
    const Case cases[] = {
        {"steps", &steps, 335, 1.00649, 10236, 10543798898825949117ull},
        {"steps narrow", &steps, 145, 3.6431, 10176, 18172825095084361061ull},
        {"wave", &wave, 340, 0.329262, 717, 2251024000279657119ull},
        {"wave zoomed", &wave, 3400, 0.329262, 4089, 2565874215399341584ull},
    };
    for (const Case& c : cases) {
        auto s = std::make_shared<BRChartSeries>();
        s->setDisplayType(BRChartDisplayTypeLine);
        s->addPoints(std::vector<BRChartPoint>(*c.points));
        s->reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(c.yPixelsPerUnit, c.width, 0);
        const std::vector<int64_t> visible = visibleIndexes(*s);
        uint64_t digest = 14695981039346656037ull; // FNV-1a over the indexes
        for (const int64_t index : visible) digest = (digest ^ uint64_t(index)) * 1099511628211ull;
        EXPECT_EQ(visible.size(), c.kept) << c.name;
        EXPECT_EQ(digest, c.digest) << c.name;
    }
}
