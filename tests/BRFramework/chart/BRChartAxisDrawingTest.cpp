// Drawing of both axes: a few pixel probes per rule. Labels are sized by injected widths; the text
// itself is drawn with the system font (DejaVu Sans in the tests).
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/chart/axes/AxisTestSupport.h"
#include "BRFramework/chart/series/ChartSeriesTestSupport.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/GraphicsContext.h"

#include "support/TestColors.h"

#include <gtest/gtest.h>

#include <cmath>

using charttest::isPainted;
using charttest::pixelAt;
using platform::Rect;

namespace {

using testsupport::kRed;
using testsupport::kGreen;
using testsupport::kBlue;

// Whether any pixel of the rectangle (points, y up) is drawn.
bool anyPainted(const QImage& image, const Rect& rect)
{
    for (double y = rect.minY(); y < rect.maxY(); y += 1.0)
        for (double x = rect.minX(); x < rect.maxX(); x += 1.0)
            if (isPainted(image, x, y)) return true;
    return false;
}

// Whether any pixel of the rectangle is darker than the grey level (0..255).
bool anyDarkerThan(const QImage& image, const Rect& rect, int level)
{
    for (double y = rect.minY(); y < rect.maxY(); y += 1.0)
        for (double x = rect.minX(); x < rect.maxX(); x += 1.0) {
            const QColor c = pixelAt(image, x, y);
            if (c.alpha() > 0 && c.red() < level) return true;
        }
    return false;
}

template <typename Draw>
QImage draw(platform::Size size, Draw&& body)
{
    platform::BitmapContext bitmap(size);
    body(bitmap.context());
    return bitmap.takeImage();
}

std::shared_ptr<BRChartPreferences> preferences()
{
    return std::make_shared<BRChartPreferences>();
}

// An integer series whose axis on an 80-point height carries 0, 2.5, 5, 7.5 and 10.
std::shared_ptr<BRChartVerticalAxis> quarterStepAxis()
{
    auto series = charttest::series({1, 9});
    series->setYValueType(BRChartValueTypeInteger);
    series->setPresetMaxAxisValue(10);
    auto axis = std::make_shared<BRChartVerticalAxis>(preferences());
    axis->setTextMeasure(charttest::FixedTextMeasure{20, 12, {}}.function());
    axis->setMinMax(series, true);
    axis->setTextSize(12);
    axis->buildLabelsForMaximumSize({100, 80});
    return axis;
}

} // namespace

TEST(BRChartAxisDrawing, ReliefCopyIsOptional)
{
    auto axis = std::make_shared<BRChartVerticalAxis>(preferences());
    platform::TextAttributes text;
    text.setForegroundColor(platform::Color::calibratedWhite(0));
    platform::TextAttributes relief;
    relief.setForegroundColor(kRed);
    const auto redPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor c = image.pixelColor(x, y); c.alpha() > 0 && c.red() > c.green() + 80) ++count;
        return count;
    };
    const QImage with = draw({60, 30}, [&](auto& c) { axis->drawAxisLabelText(c, "Label", {5, 5, 50, 20}, text, &relief); });
    const QImage without = draw({60, 30}, [&](auto& c) { axis->drawAxisLabelText(c, "Label", {5, 5, 50, 20}, text, nullptr); });
    EXPECT_GT(redPixels(with), 0);
    EXPECT_EQ(redPixels(without), 0);
    EXPECT_TRUE(anyPainted(without, {5, 5, 50, 20}));
}

TEST(BRChartAxisDrawing, VerticalLabelsTicksAndGrid)
{
    auto axis = quarterStepAxis();
    ASSERT_EQ(axis->entries().size(), 5u);
    const Rect rect(0, 0, 60, 80);
    // The integer series skips 2.5 and 7.5 in labels, ticks and grid lines.
    const QImage labelled = draw({70, 90}, [&](auto& c) { axis->drawVerticalAxisLabelsInRect(c, rect, true); });
    EXPECT_TRUE(isPainted(labelled, 55, 40));   // tick of 5
    EXPECT_FALSE(isPainted(labelled, 55, 20));  // none of 2.5
    EXPECT_FALSE(isPainted(labelled, 55, 60));
    EXPECT_TRUE(anyPainted(labelled, {26, 34, 20, 12}));   // the label of 5, 14 points left of the edge
    EXPECT_FALSE(anyPainted(labelled, {26, 15, 20, 10}));
    // Without labels the ticks stay.
    axis->setPrintLabels(false);
    const QImage ticksOnly = draw({70, 90}, [&](auto& c) { axis->drawVerticalAxisLabelsInRect(c, rect, true); });
    EXPECT_TRUE(isPainted(ticksOnly, 55, 40));
    EXPECT_FALSE(anyPainted(ticksOnly, {26, 34, 20, 12}));

    // Grid: dots 1 on, 5 off, moving with the scroll offset.
    const Rect content(0, 0, 60, 80);
    const auto grid = [&](double offset) {
        return draw({80, 90}, [&](auto& c) { axis->drawVerticalAxisGridInRect(c, content, offset); });
    };
    const QImage still = grid(0);
    const QImage scrolled = grid(2);
    EXPECT_TRUE(isPainted(still, 1.5, 40) && !isPainted(still, 3.5, 40));
    EXPECT_TRUE(isPainted(scrolled, 3.5, 40) && !isPainted(scrolled, 1.5, 40));
    EXPECT_FALSE(isPainted(still, 1.5, 20));   // 2.5 has no grid line either
}

TEST(BRChartAxisDrawing, GridDotsFilledStraightAreTheDashedStrokesDots)
{
    // The grid's dots where they fall on whole device pixels are filled straight into the picture;
    // a picture clipped to itself takes the dashed stroke instead. Both give the same pixels, at
    // scroll offsets whose dots fall on whole pixels and others, for lines on half points (whole
    // pixels at 1x) and whole points (at 2x only), starting inside the picture or left of it (where
    // Qt dashes an unscaled line from where it enters).
    auto axis = quarterStepAxis();
    const struct {
        const char* name;
        Rect content;
        double offset;
    } cases[] = {
        {"still", {0, 0.5, 60, 80}, 0},
        {"still, on whole points", {0, 0, 60, 80}, 0},
        {"scrolled", {0, 0.5, 60, 80}, 2},
        {"scrolled a whole pattern and more", {3, 0.5, 57, 80}, 13},
        {"scrolled off the pixels", {0, 0.5, 60, 80}, 0.75},
        {"starting left of the picture", {-7, 0.5, 70, 80}, 1},
    };
    for (const auto& c : cases) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << scale);
            const auto grid = [&](bool clipped) {
                platform::BitmapContext bitmap({80, 90}, scale);
                if (clipped) bitmap.context().clipToRect(Rect(0, 0, 80, 90));
                axis->drawVerticalAxisGridInRect(bitmap.context(), c.content, c.offset);
                return bitmap.takeImage();
            };
            const QImage straight = grid(false), stroked = grid(true);
            EXPECT_TRUE(straight == stroked);
            QImage blank(straight.size(), straight.format());
            blank.fill(0);
            EXPECT_FALSE(straight == blank);
        }
    }
}

TEST(BRChartAxisDrawing, VerticalColourStripFadesFromTheZeroLine)
{
    auto series = charttest::series({5, 10});
    series->addColor(kRed);
    auto green = charttest::series({1});
    green->addColor(kGreen);
    auto blue = charttest::series({1});
    blue->addColor(kBlue);
    auto axis = std::make_shared<BRChartVerticalAxis>(preferences());
    axis->setMinMax(series, true);
    const Rect rect(0, 0, 30, 100);

    // Zero line at the bottom: one gradient, full at the bottom, faint at the top.
    axis->setZeroOffset(0);
    QImage image = draw({30, 100}, [&](auto& c) { axis->drawVerticalAxisBackground(c, rect); });
    EXPECT_GT(pixelAt(image, 25, 1).alpha(), 240);
    EXPECT_LT(pixelAt(image, 25, 98).alpha(), 15);
    EXPECT_FALSE(isPainted(image, 19, 1));   // 10 points at the right edge
    // At the top: only the lower one, full at the top.
    axis->setZeroOffset(1);
    image = draw({30, 100}, [&](auto& c) { axis->drawVerticalAxisBackground(c, rect); });
    EXPECT_GT(pixelAt(image, 25, 98).alpha(), 240);
    EXPECT_LT(pixelAt(image, 25, 1).alpha(), 15);

    // Two series sharing the axis: three stripes of 3.33 points, the own colour first.
    series->addAxisPointsOf(green);
    series->addAxisPointsOf(blue);
    axis->setZeroOffset(0);
    image = draw({30, 100}, [&](auto& c) { axis->drawVerticalAxisBackground(c, rect); });
    const QColor first = pixelAt(image, 21.5, 1), second = pixelAt(image, 25, 1), third = pixelAt(image, 28.5, 1);
    EXPECT_GT(first.red(), 200);
    EXPECT_GT(second.green(), 200);
    EXPECT_GT(third.blue(), 200);
}

TEST(BRChartAxisDrawing, VerticalUnitLabelIsCutToItsWidthWithItsTab)
{
    auto series = charttest::series({5, 10});
    series->setUnitLabel(QStringLiteral("beats per minute, averaged"));
    auto prefs = preferences();
    auto axis = std::make_shared<BRChartVerticalAxis>(prefs);
    axis->setMinMax(series, true);
    const Rect unitRect(0, 0, 20, 30);
    QImage image = draw({80, 30}, [&](auto& c) { axis->drawVerticalAxisUnitLabel(c, unitRect); });
    const double h = axis->verticalAxisUnitLabelSize().height;
    EXPECT_TRUE(anyPainted(image, {4, 30 - h - 1, 20, h}));
    EXPECT_FALSE(anyPainted(image, {25, 0, 55, 30}));   // cut at 4 + 20

    prefs->setDrawVerticalAxisUnitLabelBackground(true);
    image = draw({80, 30}, [&](auto& c) { axis->drawVerticalAxisUnitLabel(c, unitRect); });
    // The tab starts at the rectangle's left edge and ends in a quarter circle past the text.
    const double middle = 30 - h / 2 - 1;
    EXPECT_GT(pixelAt(image, 1.5, middle).alpha(), 240);
    EXPECT_GT(pixelAt(image, 24 + 0.2 * h, middle + h / 4).alpha(), 0);
    EXPECT_FALSE(isPainted(image, 24 + 1.2 * h, middle));
}

TEST(BRChartAxisDrawing, PieLegend)
{
    auto pie = std::make_shared<BRChartSeries>();
    pie->setDisplayType(BRChartDisplayTypePie);
    pie->addPoint(BRChartPoint(1.0, "Run", 1, 0, 0, kRed));
    pie->addPoint(BRChartPoint(1.0, "Ride", 1, 1, 1, kBlue));
    auto axis = std::make_shared<BRChartVerticalAxis>(preferences());
    axis->setTextMeasure(charttest::FixedTextMeasure{30, 12, {}}.function());
    axis->setMinMax(pie, true);
    axis->buildLabelsForMaximumSize({200, 40});
    ASSERT_EQ(axis->width(), 46.0);
    const Rect rect(0, 0, 100, 40);
    QImage image = draw({100, 40}, [&](auto& c) { axis->drawVerticalAxis(c, rect, {}); });
    // Right-aligned: the swatches at x 54, one row above the other, filled with their colours.
    const double top = 40 - std::trunc((40 - 28) / 2.0);
    EXPECT_GT(pixelAt(image, 60, top - 6).red(), 200);
    EXPECT_GT(pixelAt(image, 60, top - 22).blue(), 200);
    EXPECT_FALSE(anyPainted(image, {0, 0, 50, 40}));
    // No room for 10 points of text: no legend.
    axis->buildLabelsForMaximumSize({20, 40});
    image = draw({100, 40}, [&](auto& c) { axis->drawVerticalAxis(c, rect, {}); });
    EXPECT_FALSE(anyPainted(image, rect));
}

TEST(BRChartAxisDrawing, HorizontalScrollerOrHint)
{
    auto series = charttest::series(std::vector<double>(10, 1.0));
    auto prefs = preferences();
    prefs->setHorizontalZoom(4);
    prefs->setHorizontalAxisHint(QStringLiteral("Drag to select"));
    BRChartHorizontalAxis axis(prefs);
    axis.setMinMax(series);
    const Rect visible(0, 0, 100, 30);

    // Not zoomed: no scroller, the hint instead.
    QImage image = draw({100, 30}, [&](auto& c) { EXPECT_FALSE(axis.drawHorizontalAxisScroller(c, visible, visible, visible, 0, 0)); });
    EXPECT_EQ(axis.scrollerThumbRect(), Rect());
    EXPECT_FALSE(anyPainted(image, visible));
    image = draw({100, 30}, [&](auto& c) { axis.drawHorizontalAxis(c, visible, visible, visible, 0, 0, BRChartNotFound); });
    EXPECT_TRUE(anyPainted(image, {0, 2, 100, 12}));

    // Zoomed 4 times and scrolled to the end: a quarter-wide thumb at the track's end.
    const Rect zoomed(-300, 0, 400, 30);
    image = draw({100, 30}, [&](auto& c) { EXPECT_TRUE(axis.drawHorizontalAxisScroller(c, zoomed, visible, visible, -300, 0)); });
    EXPECT_EQ(axis.scrollerThumbRect(), Rect(75, 0, 25, 5));
    EXPECT_GT(pixelAt(image, 87, 2).alpha(), pixelAt(image, 50, 2).alpha());
    EXPECT_GT(pixelAt(image, 50, 2).alpha(), 0);
}

TEST(BRChartAxisDrawing, HorizontalLabelsAndTicks)
{
    auto series = charttest::series(std::vector<double>(4, 1.0));
    series->setUnitValue(1);
    BRChartHorizontalAxis axis(preferences());
    axis.setTextMeasure(charttest::FixedTextMeasure{10, 12, {}}.function());
    axis.setMinMax(series);
    axis.buildLabelsForRect({0, 0, 400, 30});
    const Rect rect(0, 0, 400, 30);
    ASSERT_EQ(axis.entries().size(), 5u);   // 0 ... 4, 100 points apart
    QImage image = draw({420, 30}, [&](auto& c) { axis.drawHorizontalAxisEntries(c, rect, rect); });
    EXPECT_TRUE(isPainted(image, 100, 27));   // a 5-point tick below the axis line at 30
    EXPECT_TRUE(isPainted(image, 100, 25.5));

    // Centred labels move half a unit (50 points) and get 3-point ticks.
    series->setCenterLablesOnXAxis(true);
    Rect last;
    image = draw({420, 30}, [&](auto& c) { last = axis.drawHorizontalAxisEntries(c, rect, rect); });
    EXPECT_EQ(last.midX(), 350.0);   // the label of 4 would stand at 450, outside the clip
    EXPECT_TRUE(isPainted(image, 150, 28));
    EXPECT_FALSE(isPainted(image, 150, 25.5));
    EXPECT_FALSE(isPainted(image, 100, 28));

    // Minor ticks draw nothing at all.
    series->setCenterLablesOnXAxis(false);
    axis.resetEntryVisibility();
    image = draw({420, 30}, [&](auto& c) { last = axis.drawHorizontalAxisEntries(c, rect, rect); });
    EXPECT_EQ(last, Rect());
    EXPECT_FALSE(anyPainted(image, rect));
}

TEST(BRChartAxisDrawing, HorizontalTimelineLabelStandsInItsPeriod)
{
    auto series = std::make_shared<BRChartSeries>();
    for (int i = 0; i < 3; ++i) series->addPoint(BRChartPoint(1.0, QString(), 86400, i, i));
    series->setIsTimeline(true);
    series->setTimelineType(BRChartTimelineTypeYear);
    BRChartHorizontalAxis axis(preferences());
    axis.setTextMeasure(charttest::FixedTextMeasure{20, 12, {}}.function());
    axis.setMinMax(series);
    const Rect rect(0, 0, 300, 30);
    axis.buildLabelsForRect(rect);
    Rect last;
    draw({300, 30}, [&](auto& c) { last = axis.drawHorizontalAxisEntries(c, rect, rect); });
    EXPECT_EQ(last.midX(), 250.0);   // between 200 and the axis end
}

TEST(BRChartAxisDrawing, HorizontalBands)
{
    auto prefs = preferences();
    const Rect rect(0, 0, 600, 40);
    const auto sectionAxis = [&](std::vector<BRChartSeriesSection> sections, double totalUnits) {
        auto series = charttest::series(std::vector<double>(size_t(totalUnits), 1.0));
        series->setUnitValue(1);
        series->setSections(std::move(sections));
        auto axis = std::make_shared<BRChartHorizontalAxis>(prefs);
        axis->setTextMeasure(charttest::FixedTextMeasure{30, 12, {}}.function());
        axis->setMinMax(series);
        axis->measureSpaceReserve();
        axis->buildLabelsForRect(rect);
        return axis;
    };
    // Above the band texts.
    const auto band = [](const QImage& image, double x) { return pixelAt(image, x, 30); };

    // Equal neighbouring names form one band; the colours alternate between drawn bands.
    auto axis = sectionAxis({{100, "A", {}}, {100, "A", {}}, {400, "B", {}}}, 600);
    QImage image = draw({600, 40}, [&](auto& c) { axis->drawHorizontalAxisEntrySections(c, rect, rect, BRChartNotFound); });
    EXPECT_EQ(band(image, 50), band(image, 150));
    EXPECT_NE(band(image, 150).red(), band(image, 250).red());
    // Unless duplicates are allowed.
    axis->series()->setAllowsDuplicateSectionLabels(true);
    const QImage apart = draw({600, 40}, [&](auto& c) { axis->drawHorizontalAxisEntrySections(c, rect, rect, BRChartNotFound); });
    EXPECT_NE(band(apart, 50), band(apart, 150));
    axis->series()->setAllowsDuplicateSectionLabels(false);
    // A 400-point band writes its 30-point text once, in its middle (inner 204...596).
    EXPECT_TRUE(anyDarkerThan(image, {385, 2, 30, 12}, 120));
    EXPECT_FALSE(anyDarkerThan(image, {206, 2, 175, 12}, 120));
    EXPECT_FALSE(anyDarkerThan(image, {419, 2, 175, 12}, 120));
    // Zoomed so that only its first 100 points are in view: the text once, in the middle of that
    // part (inner 204...296), and nothing of it outside the view.
    const Rect view(0, 0, 300, 40);
    const QImage zoomed = draw({600, 40}, [&](auto& c) { axis->drawHorizontalAxisEntrySections(c, rect, view, BRChartNotFound); });
    EXPECT_TRUE(anyDarkerThan(zoomed, {235, 2, 30, 12}, 120));
    EXPECT_FALSE(anyDarkerThan(zoomed, {206, 2, 27, 12}, 120));
    EXPECT_FALSE(anyDarkerThan(zoomed, {268, 2, 330, 12}, 120));

    // A band under a point is not drawn but counts: highlighting band 1 darkens the third.
    // (Neither the names nor the short names fit beside the narrow band: the short names are used.)
    auto narrow = sectionAxis({{100, "A", "a"}, {0.5, "B", "b"}, {499.5, "C", "c"}}, 600);
    const QImage plain = draw({600, 40}, [&](auto& c) { narrow->drawHorizontalAxisEntrySections(c, rect, rect, BRChartNotFound); });
    const QImage highlighted = draw({600, 40}, [&](auto& c) { narrow->drawHorizontalAxisEntrySections(c, rect, rect, 2); });
    EXPECT_NE(band(plain, 50).red(), band(plain, 300).red());   // the hidden band took no colour
    EXPECT_LT(band(highlighted, 300).red(), band(plain, 300).red());
    EXPECT_EQ(band(highlighted, 50), band(plain, 50));
}

TEST(BRChartAxisDrawing, HorizontalTimelineBandRows)
{
    const auto timelineAxis = [](BRChartTimelineType type, int days, double labelWidth) {
        auto series = std::make_shared<BRChartSeries>();
        for (int i = 0; i < days; ++i) series->addPoint(BRChartPoint(1.0, QString(), 86400, i, i));
        series->setUnitStartValue(420000000.0);   // April 2014
        series->setIsTimeline(true);
        series->setTimelineType(type);
        auto axis = std::make_shared<BRChartHorizontalAxis>(std::make_shared<BRChartPreferences>());
        axis->setTextMeasure(charttest::FixedTextMeasure{labelWidth, 12, {}}.function());
        axis->setMinMax(series);
        axis->measureSpaceReserve();
        return axis;
    };
    const Rect rect(0, 0, 600, 40);
    // A yearly timeline has no band row.
    auto yearly = timelineAxis(BRChartTimelineTypeYear, 60, 20);
    yearly->buildLabelsForRect(rect);
    QImage image = draw({600, 40}, [&](auto& c) { yearly->drawHorizontalAxisEntrySections(c, rect, rect, BRChartNotFound); });
    EXPECT_FALSE(anyPainted(image, rect));

    // Daily labels over two months: the month names fit.
    auto daily = timelineAxis(BRChartTimelineTypeDay, 60, 20);
    daily->buildLabelsForRect(rect);
    EXPECT_EQ(daily->indexOfFirstFittingTimelineSectionTextForEntriesInRect(rect), 0);
    // Texts wider than every band: the shortest bands, shaded without text.
    auto crowded = timelineAxis(BRChartTimelineTypeDay, 60, 900);
    crowded->buildLabelsForRect(rect);
    EXPECT_EQ(crowded->indexOfFirstFittingTimelineSectionTextForEntriesInRect(rect), BRChartNotFound);
    image = draw({600, 40}, [&](auto& c) { crowded->drawHorizontalAxisEntrySections(c, rect, rect, BRChartNotFound); });
    EXPECT_TRUE(isPainted(image, 300, 10));
    EXPECT_FALSE(anyDarkerThan(image, rect, 120));
}

TEST(BRChartAxisDrawing, HorizontalUnitLabelAtTheRightEnd)
{
    auto series = charttest::series(std::vector<double>(4, 1.0));
    BRChartHorizontalAxis axis(preferences());
    axis.setTextMeasure(charttest::FixedTextMeasure{30, 12, {}}.function());
    axis.setMinMax(series);
    const Rect rect(0, 0, 400, 30);
    // Nothing for an empty label.
    QImage image = draw({420, 30}, [&](auto& c) { axis.drawHorizontalAxisUnitLabel(c, rect, {300, 11, 30, 12}); });
    EXPECT_FALSE(anyPainted(image, rect));
    axis.setUnitLabel(QStringLiteral("km"));
    // Beside a last label that leaves room: right-aligned at the axis end.
    image = draw({420, 30}, [&](auto& c) { axis.drawHorizontalAxisUnitLabel(c, rect, {300, 11, 30, 12}); });
    EXPECT_TRUE(anyPainted(image, {370, 0, 30, 30}));
    EXPECT_FALSE(anyPainted(image, {0, 0, 365, 30}));
    // Wider than the room beside the last label and taller than the tick area: not drawn.
    image = draw({420, 30}, [&](auto& c) { axis.drawHorizontalAxisUnitLabel(c, rect, {340, 11, 40, 19}); });
    EXPECT_FALSE(anyPainted(image, rect));
}

TEST(BRChartAxisDrawing, LabelsAtTheEndsOfAnAxisMoveInsideRatherThanBeingCut)
{
    // Vertical: 0 at the bottom edge and 10 at the top edge of an 80-point axis, labels 12 high.
    auto vertical = quarterStepAxis();
    const Rect rect(0, 0, 60, 80);
    const QImage labelled = draw({70, 100}, [&](auto& c) { vertical->drawVerticalAxisLabelsInRect(c, rect, false); });
    EXPECT_TRUE(anyPainted(labelled, {26, 68, 20, 12}));   // 10, below the top edge
    EXPECT_FALSE(anyPainted(labelled, {0, 80.5, 70, 19}));  // nothing above it
    EXPECT_TRUE(anyPainted(labelled, {26, 0, 20, 12}));    // 0, above the bottom edge

    // Horizontal: 0 at the left end and 4 at the right end of a 400-point axis, labels 10 wide.
    auto series = charttest::series(std::vector<double>(4, 1.0));
    series->setUnitValue(1);
    BRChartHorizontalAxis horizontal(preferences());
    horizontal.setTextMeasure(charttest::FixedTextMeasure{10, 12, {}}.function());
    horizontal.setMinMax(series);
    const Rect axis(10, 0, 400, 30);
    horizontal.buildLabelsForRect(axis);
    Rect last;
    const QImage image = draw({430, 30}, [&](auto& c) { last = horizontal.drawHorizontalAxisEntries(c, axis, axis); });
    EXPECT_EQ(last.maxX(), 410.0);                        // the label of 4 ends at the axis' end
    // The label row (11 to 23 points up): 0 starts at the left end, and nothing of a label stands
    // outside the axis (the ticks at the ends may fringe a pixel over).
    EXPECT_TRUE(anyPainted(image, {10, 11, 10, 12}));
    EXPECT_FALSE(anyPainted(image, {0, 11, 8, 12}));
    EXPECT_FALSE(anyPainted(image, {412, 11, 18, 12}));
}

TEST(BRChartAxisDrawing, LabelsScrolledPartlyOutOfViewAreLeftOutAndTheHintHasItsOwnRow)
{
    // Zoomed 1.5 times and scrolled by 150: the labels of 0...4 stand at -150, 0, 150, 300, 450.
    auto series = charttest::series(std::vector<double>(4, 1.0));
    series->setUnitValue(1);
    auto prefs = preferences();
    BRChartHorizontalAxis axis(prefs);
    axis.setTextMeasure(charttest::FixedTextMeasure{10, 12, {}}.function());
    axis.setMinMax(series);
    const Rect zoomed(-150, 0, 600, 30);
    const Rect view(0, 0, 400, 30);
    axis.buildLabelsForRect(zoomed);
    Rect last;
    QImage image = draw({420, 30}, [&](auto& c) { last = axis.drawHorizontalAxisEntries(c, zoomed, view); });
    EXPECT_EQ(last.midX(), 300.0);
    // The label of 1 would be cut in half at the view's left edge: neither it nor its tick.
    EXPECT_FALSE(anyPainted(image, {0, 0, 8, 30}));
    EXPECT_TRUE(anyPainted(image, {145, 11, 10, 12}));

    // A hint: the axis grows by a row, and the hint stands wholly below the labels.
    axis.measureSpaceReserve();
    const double plainHeight = axis.height();
    prefs->setHorizontalAxisHint(QStringLiteral("Drag to select"));
    axis.measureSpaceReserve();
    EXPECT_GT(axis.height(), plainHeight);
    const Rect rect(0, 0, 400, axis.height());
    axis.buildLabelsForRect(rect);
    const auto paintedRows = [&](const QImage& drawn) {
        double low = rect.height(), high = 0;
        for (double y = 0.5; y < rect.height(); y += 1.0)
            if (anyPainted(drawn, {0, y, 400, 0.5})) low = std::min(low, y), high = std::max(high, y);
        return std::pair{low, high};
    };
    const auto hint = paintedRows(draw({400, rect.height()}, [&](auto& c) { axis.drawHorizontalAxisHint(c, rect, rect); }));
    const auto labels = paintedRows(draw({400, rect.height()}, [&](auto& c) { axis.drawHorizontalAxisEntries(c, rect, rect); }));
    EXPECT_LT(hint.first, hint.second);
    EXPECT_LT(hint.second, labels.first);
}
