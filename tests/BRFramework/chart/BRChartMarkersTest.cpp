// The four chart markers: the value bubble's text, the annotation tag's styles and slant, the
// selection handle's growth and bounce, and where the metrics bubble stands beside the handles.
#include "BRFramework/chart/BRChartAnnotationMarker.h"
#include "BRFramework/chart/BRChartMultiLineMetricMarker.h"
#include "BRFramework/chart/settings/BRChartNumberFormatter.h"
#include "BRFramework/chart/BRChartPointHighlightMarker.h"
#include "BRFramework/chart/BRChartPointSelectionMarker.h"
#include "BRFramework/chart/settings/BRChartPreferences.h"
#include "platform/layers/Transaction.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Makes one point for each inner list, whose numbers become that point's several values. The
// single chart colour is the one the annotation test expects back as a tint.
std::shared_ptr<BRChartSeries> seriesOf(BRChartDisplayType type, const std::vector<std::vector<double>>& points)
{
    auto s = std::make_shared<BRChartSeries>();
    s->setDisplayType(type);
    s->setUnitValue(1.0);
    s->setChartColors({Color::calibratedRGB(0.8, 0.2, 0.1)});
    int64_t i = 0;
    for (const auto& values : points) {
        s->addPoint(BRChartPoint(QString(), values, 1.0, i, i, std::nullopt));
        ++i;
    }
    return s;
}

// Markers are given the parent as a bare pointer, so the fixture owns the layer and keeps it alive
// through the test body. Its 400 x 300 bounds are the space in which the metrics bubble is placed.
struct Markers : ::testing::Test {
    std::shared_ptr<BRChartPreferences> preferences = std::make_shared<BRChartPreferences>();
    LayerPtr parent = Layer::layer();
    Markers() { parent->setBounds(Rect(0, 0, 400, 300)); }
};

} // namespace

TEST_F(Markers, ValueBubbleShowsTheValueUnderItsNameAndSitsInsidePieSlices)
{
    // Three values but two names, so that the value at index 2 has none and shows its number
    // alone.
    auto series = seriesOf(BRChartDisplayTypeLine, {{12.5, 40, 7}});
    series->setValueNames({QStringLiteral("Left"), QStringLiteral("Right")});
    BRChartPointHighlightMarker bubble(preferences, parent.get());
    EXPECT_EQ(bubble.layerZPosition(), 4000);
    EXPECT_TRUE(bubble.valueText().isNull()); // no point yet
    // The expected number comes from the preferences' own formatter, so the test checks how name
    // and number are joined and not how numbers are written.
    const auto text = [&](double v) { return preferences->numberFormatter()->numberText(v, *series); };
    struct Case {
        int64_t valueIndex;
        QString expected;
    };
    for (const Case& c : {Case{0, QStringLiteral("Left\n") + text(12.5)}, Case{1, QStringLiteral("Right\n") + text(40)},
                          Case{2, text(7)}}) {
        bubble.setPoint(series, 0, c.valueIndex);
        EXPECT_EQ(bubble.valueText(), c.expected) << c.valueIndex;
    }
    // One past the last of the three values: the text goes back to null instead of keeping the
    // previous one.
    bubble.setPoint(series, 0, 3);
    EXPECT_TRUE(bubble.valueText().isNull());
    EXPECT_FALSE(bubble.usesCircularAnchor());
    bubble.setPoint(seriesOf(BRChartDisplayTypePie, {{3}}), 0, 0);
    EXPECT_TRUE(bubble.usesCircularAnchor());
}

TEST_F(Markers, AnnotationTagsTakeTheirStyleAndSlantAwayFromTheBar)
{
    struct Case {
        int32_t style;
        double value; // the anchored bar's height
        double z;
        int32_t type;
        std::optional<Color> tint;
        double scale;
        double angle;
    };
    const Color seriesColor = Color::calibratedRGB(0.8, 0.2, 0.1);
    const double slant = BRChartAnnotationMarker::kSlant;
    // Style 7 has no look of its own and comes out like style 0. The slant follows the sign of the
    // bar: negative for the bars of 30, positive for the one of -30.
    for (const Case& c : {Case{2, 30, 105, BRMarkerTypeBackground, Color::calibratedWhite(0.1, 0.1), 0.7, -slant},
                          Case{1, 30, 1000, BRMarkerTypeNormal, std::nullopt, 0.85, -slant},
                          Case{0, 30, 1000, BRMarkerTypeSelected, seriesColor, 0.85, -slant},
                          Case{7, -30, 1000, BRMarkerTypeSelected, seriesColor, 0.85, slant}}) {
        SCOPED_TRACE(c.style);
        // The tagged bar is the second point, so a tag that read the first one would show up by
        // its missing annotation.
        auto series = seriesOf(BRChartDisplayTypeBar, {{1}, {c.value}});
        BRChartPoint& point = *series->pointAtIndex(1);
        point.setAnnotation(QStringLiteral("Summit"));
        point.setAnnotationStyle(c.style);
        BRChartAnnotationMarker tag(series, 1, 0, preferences, parent.get());
        EXPECT_EQ(tag.valueText(), QStringLiteral("Summit"));
        EXPECT_EQ(tag.layerZPosition(), c.z);
        EXPECT_EQ(tag.type(), c.type);
        EXPECT_EQ(tag.tintColor(), c.tint);

        // The x of 100.3 is off the whole points on purpose, to leave a remainder for the layer
        // offset.
        tag.setAnchorOrigin({100.3, 50});
        tag.setAnchorDimensions({10, c.value});
        tag.positionLayerFrameWithContentSize({60, 17});
        // The right end on the bar's top (or bottom) centre, on whole points.
        const Point top{105.3, 50 + c.value};
        // For a bar of 30 the top centre is (100.3 + 5, 50 + 30) = (105.3, 80), rounded to (105,
        // 80).
        EXPECT_EQ(tag.layerFrame(), Rect(std::round(top.x), std::round(top.y), 60, 17));
        // What rounding took away is kept as the offset, here 105.3 - 105 = 0.3.
        EXPECT_NEAR(tag.layerOffset().x, top.x - std::round(top.x), 1e-9);
        // In y the remainder is that of the tag's middle line: 80 - 8.5 = 71.5 rounds to 72 and
        // leaves -0.5.
        EXPECT_NEAR(tag.layerOffset().y, (top.y - 8.5) - std::round(top.y - 8.5), 1e-9);
        // Shifted by the margin, turned, scaled.
        const Transform3D& t = tag.layerTransform();
        // The origin is moved by the margin alone, which shows that the 6 points are neither
        // scaled nor turned.
        EXPECT_EQ(t.applyTo({0, 0}), Point(6, 0));
        // Taking the shift off the image of the unit x vector leaves the turned and scaled axis:
        // its length is the scale and its direction the slant.
        const Point axis{t.applyTo({1, 0}).x - 6, t.applyTo({1, 0}).y};
        EXPECT_NEAR(std::hypot(axis.x, axis.y), c.scale, 1e-12);
        EXPECT_NEAR(std::atan2(axis.y, axis.x), c.angle, 1e-12);
    }
}

TEST_F(Markers, HandleGrowsWhenHighlitAndBouncesBothWays)
{
    // Animation time moves only when the test advances this clock, so the states part way through
    // can be read exactly.
    testsupport::SteppedClock clock;
    // No series is needed, as the anchor is set by hand below.
    auto handle = std::make_shared<BRChartPointSelectionMarker>(nullptr, 0, preferences, parent.get(), false);
    EXPECT_EQ(handle->layerZPosition(), 3000);
    handle->setAnchorOrigin({100.25, 80});
    handle->setAnchorDimensions({5, 0});
    handle->moveIntoPlaceWithAnimation(false);
    // Centred across the value's width: 102.75 - 8.5 = 94.25, kept as the mid-point offset.
    EXPECT_EQ(handle->layer()->frame(), Rect(94, 72, 17, 17));
    // 94.25 - 94 = 0.25.
    EXPECT_DOUBLE_EQ(handle->midPointOffset().x, 0.25);
    Transaction::flush();

    handle->setHighlit(true);
    // The layer's own bounds take the final size at once; the growth from 17 to 20 shows only in
    // the presentation, over 0.1 seconds.
    EXPECT_EQ(handle->layer()->bounds().size, Size(20, 20));
    clock.advance(0.05);
    const double halfway = handle->layer()->presentation().bounds().width();
    EXPECT_GT(halfway, 17);
    EXPECT_LT(halfway, 20);
    clock.advance(0.05);
    EXPECT_EQ(handle->layer()->presentation().bounds().width(), 20);
    EXPECT_FALSE(handle->layer()->hasAnimations());
    handle->setHighlit(true); // the same: nothing moves
    EXPECT_FALSE(handle->layer()->hasAnimations());

    struct Case {
        int direction;
        double factor;
    };
    // Direction -1 swells the handle to 1.2 and direction 1 shrinks it to 0.85.
    for (const Case& c : {Case{-1, 1.2}, Case{1, 0.85}}) {
        SCOPED_TRACE(c.direction);
        handle->bounceWithDirection(c.direction);
        clock.advance(0.05);
        // The peak is read half way, at 0.05 seconds. By 0.1 the transform is the identity again,
        // so the second case starts from rest.
        const Transform3D peak = handle->layer()->presentation().transform();
        EXPECT_NEAR(peak.m11, c.factor, 1e-9);
        // About the centre: the middle of the 20-point layer stays.
        EXPECT_NEAR(peak.applyTo({10, 10}).x, 10, 1e-9);
        clock.advance(0.05);
        EXPECT_TRUE(handle->layer()->presentation().transform().isIdentity());
        EXPECT_FALSE(handle->layer()->hasAnimations());
    }
}

TEST_F(Markers, MetricsBubbleStandsOutsideTheSelectionWhereItFits)
{
    struct Case {
        const char* name;
        double start, end; // the handles' anchor x
        double y;          // the handles' anchor y
        double x, expectedY;
    };
    // A 400 x 300 parent: right limit 410, left limit 20, top limit 280; bubble 120 x 50, margin 11.
    for (const Case& c : {Case{"right of the end", 100, 300, 40, 300, 40},
                          Case{"inside against the end", 100, 320, 40, 200, 40},
                          Case{"left of the start", 200, 320, 40, 80, 40},
                          Case{"dragged leftwards: left of the end first", 320, 200, 40, 80, 40},
                          Case{"dragged leftwards: right of the start", 300, 100, 40, 300, 40},
                          Case{"dragged leftwards: inside against the end", 320, 100, 40, 100, 40},
                          Case{"kept under the top", 100, 300, 250, 300, 230}}) {
        SCOPED_TRACE(c.name);
        auto start = std::make_shared<BRChartPointSelectionMarker>(nullptr, 0, preferences, parent.get(), false);
        auto end = std::make_shared<BRChartPointSelectionMarker>(nullptr, 1, preferences, parent.get(), true);
        // Both handles share one y, so the expected height depends on the top limit alone: at 250
        // the bubble would reach 300, and it is lowered to 280 - 50 = 230.
        start->setAnchorOrigin({c.start, c.y});
        end->setAnchorOrigin({c.end, c.y});
        BRChartMultiLineMetricMarker bubble(nullptr, start, end, preferences, parent.get());
        EXPECT_EQ(bubble.layerZPosition(), 2400);
        bubble.positionLayerFrameWithContentSize({120, 50});
        EXPECT_EQ(bubble.layerFrame(), Rect(c.x, c.expectedY, 120, 50));
    }
}
