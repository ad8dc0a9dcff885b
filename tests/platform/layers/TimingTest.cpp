/*
 * Checks the two calculations an animation is built from: a timing curve that turns elapsed
 * fraction into progress, and the interpolation that turns progress into a value between two layer
 * values. Both are pure calls here, with no clock, layer or transaction. The results are compared
 * with numbers that can be worked out by hand or from the curve's control points.
 */
#include "platform/layers/LayerValue.h"
#include "platform/layers/TimingFunction.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TimingFunctionTest, NamedCurvesAtStartMiddleAndEnd)
{
    struct Case {
        TimingFunction::Name name;
        double atHalf;
    };
    // Mid values of the cubic curves, computed independently from their control points.
    for (const Case& c : {Case{TimingFunction::Name::Linear, 0.5}, Case{TimingFunction::Name::EaseInEaseOut, 0.5},
                          Case{TimingFunction::Name::EaseIn, 0.3153}, Case{TimingFunction::Name::EaseOut, 0.6847},
                          Case{TimingFunction::Name::Default, 0.8024}}) {
        TimingFunction f = TimingFunction::named(c.name);
        // The ends must be exact, without a tolerance, so that an animation starts and finishes on
        // its given values.
        EXPECT_EQ(f.valueAt(0.0), 0.0);
        EXPECT_EQ(f.valueAt(1.0), 1.0);
        // EaseIn and EaseOut mirror each other, so their mid values add up to 1 (0.3153 + 0.6847).
        EXPECT_NEAR(f.valueAt(0.5), c.atHalf, 1e-3) << int(c.name);
    }
    // Monotonic: no step backwards anywhere.
    TimingFunction f = TimingFunction::named(TimingFunction::Name::Default);
    double last = 0.0;
    for (int i = 1; i <= 100; ++i) {
        double v = f.valueAt(i / 100.0);
        EXPECT_GE(v, last);
        last = v;
    }
}

TEST(LayerValueTest, InterpolatesEachKind)
{
    EXPECT_EQ(std::get<double>(interpolateLayerValue(2.0, 4.0, 0.5)), 3.0);
    EXPECT_EQ(std::get<Point>(interpolateLayerValue(Point{0, 0}, Point{10, -10}, 0.25)), (Point{2.5, -2.5}));
    // Each of the four numbers is interpolated on its own: the width goes from 10 to 20 and gives
    // 15, the height from 10 to 0 and gives 5.
    EXPECT_EQ(std::get<Rect>(interpolateLayerValue(Rect(0, 0, 10, 10), Rect(10, 10, 20, 0), 0.5)), Rect(5, 5, 15, 5));
    auto t = std::get<Transform3D>(interpolateLayerValue(Transform3D(), Transform3D::makeScale(3, 3), 0.5));
    // The matrix is interpolated by element: m11 goes from 1 in the identity to 3, so half-way is
    // 2.
    EXPECT_EQ(t.m11, 2.0);
    // A colour appearing fades in from its transparent self; "no colour" stays at the end only.
    auto c = std::get<Color>(interpolateLayerValue(LayerValue(), Color::calibratedRGB(1, 0, 0, 1), 0.5));
    // Red stays at 1 while only alpha is halved. Mixing with transparent black would darken the
    // colour as well.
    EXPECT_NEAR(c.redComponent(), 1.0, 1e-12);
    EXPECT_NEAR(c.alphaComponent(), 0.5, 1e-12);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(interpolateLayerValue(Color(), LayerValue(), 1.0)));
}
