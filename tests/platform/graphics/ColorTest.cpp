/*
 * Checks colour arithmetic: HSB conversion, blending, grey levels, the trip through QColor and the
 * text colour taken from the palette. Computed components are compared within a tolerance because
 * they round, while plain equality is kept for values that must be exact and for telling spaces
 * apart. The last test changes the application's palette, which is shared state, and puts it back.
 */
#include "platform/graphics/Color.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

using namespace platform;

namespace {
// Wide enough for rounding in double arithmetic, yet far finer than one step of an 8-bit or 16-bit
// channel.
constexpr double kTolerance = 1e-9;
}

TEST(Color, HSBRoundTrips)
{
    // Saturation and brightness stay above zero, since a grey or black has no hue to recover. Hue
    // 0.166 falls just short of the first sixth of the circle (0.166 * 6 = 0.996) and 0.999 just
    // short of the wrap to red.
    const double samples[][3] = {{0.2, 1, 0.9},     {0.816, 1, 0.75}, {0.62, 0.8, 0.9}, {0.0888, 0.96, 0.91},
                                 {0.999, 0.5, 0.5}, {0.5, 0.3, 0.1},  {0.166, 0.9, 1}};
    for (const auto& s : samples) {
        const Color c = Color::calibratedHSB(s[0], s[1], s[2], 0.7);
        double h = 0, sat = 0, b = 0;
        c.getHSB(&h, &sat, &b);
        EXPECT_NEAR(h, s[0], kTolerance);
        EXPECT_NEAR(sat, s[1], kTolerance);
        EXPECT_NEAR(b, s[2], kTolerance);
        EXPECT_DOUBLE_EQ(c.alphaComponent(), 0.7);
        EXPECT_TRUE(Color::calibratedHSB(h, sat, b, 0.7).isApproximatelyEqual(c, kTolerance));
    }
    // Hue 1 is the same red as hue 0; known corners.
    EXPECT_TRUE(Color::calibratedHSB(1, 0.8, 0.8).isApproximatelyEqual(Color::calibratedHSB(0, 0.8, 0.8)));
    EXPECT_TRUE(Color::calibratedHSB(1.0 / 3, 1, 1).isApproximatelyEqual(Color::calibratedRGB(0, 1, 0)));
    // Hue 0.5 is cyan; half saturation lifts its red from 0 to 1 * (1 - 0.5) = 0.5.
    EXPECT_TRUE(Color::calibratedHSB(0.5, 0.5, 1).isApproximatelyEqual(Color::calibratedRGB(0.5, 1, 1)));
    // A grey has no spread between its channels to divide by, so hue and saturation must be
    // exactly 0.
    EXPECT_EQ(Color::calibratedWhite(0.4).hueComponent(), 0.0);
    EXPECT_EQ(Color::calibratedWhite(0.4).saturationComponent(), 0.0);
}

TEST(Color, BlendsHighlightsAndShadows)
{
    const Color red = Color::calibratedRGB(0.8, 0.2, 0.1, 1.0);
    const Color grey = Color::calibratedWhite(0.2, 0.5);
    // Blending is linear in each component, alpha included: at 0.3 red gives 0.8 * 0.7 + 0.2 * 0.3
    // = 0.62 and alpha 0.7 + 0.5 * 0.3 = 0.85. A highlight moves towards opaque white, so grey at
    // 0.5 goes from 0.2 to 0.6 and its alpha from 0.5 to 0.75. A shadow of 0.35 scales the
    // channels by 0.65, 0.8 becoming 0.52.
    struct Case {
        Color result;
        Color expected;
    } cases[] = {
        {red.blendedColor(0, grey), red},
        {red.blendedColor(1, grey), Color::calibratedRGB(0.2, 0.2, 0.2, 0.5)},
        {red.blendedColor(0.3, grey), Color::calibratedRGB(0.62, 0.2, 0.13, 0.85)},
        {red.highlight(0.25), Color::calibratedRGB(0.85, 0.4, 0.325, 1)},
        {red.shadow(0.35), Color::calibratedRGB(0.52, 0.13, 0.065, 1)},
        {red.withAlphaComponent(0.85).shadow(0), red.withAlphaComponent(0.85)},
        {grey.highlight(0.5), Color::calibratedRGB(0.6, 0.6, 0.6, 0.75)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.result.isApproximatelyEqual(c.expected, kTolerance))
            << c.result.debugDescription().toStdString() << " vs " << c.expected.debugDescription().toStdString();
        // Holds for the grey receiver too: results are in calibrated RGB whatever space they
        // started from.
        EXPECT_EQ(c.result.space(), Color::Space::CalibratedRGB);
    }
}

TEST(Color, SpacesWhiteLevelAndQColor)
{
    const Color w = Color::calibratedWhite(0.5, 0.3);
    EXPECT_EQ(w.numberOfComponents(), 2);
    EXPECT_EQ(w.colorSpaceModel(), Color::MonochromeModel);
    EXPECT_EQ(w.whiteComponent(), 0.5);
    EXPECT_EQ(Color::deviceRGB(1, 0, 0).numberOfComponents(), 4);
    EXPECT_EQ(Color::deviceRGB(1, 0, 0).colorSpaceModel(), Color::RGBModel);
    // Greys keep their level through RGB; green looks lighter than blue of the same brightness.
    EXPECT_NEAR(Color::calibratedRGB(0.3, 0.3, 0.3).whiteComponent(), 0.3, kTolerance);
    EXPECT_GT(Color::calibratedRGB(0, 1, 0).whiteComponent(), 0.5);
    EXPECT_LT(Color::calibratedRGB(0, 0, 1).whiteComponent(), 0.5);
    const Color desaturated = Color::calibratedRGB(0.8, 0.2, 0.1).toCalibratedWhite().toCalibratedRGB();
    EXPECT_EQ(desaturated.redComponent(), desaturated.blueComponent());

    const Color c = Color::calibratedRGB(0.25, 0.5, 0.75, 0.5);
    // QColor keeps 16-bit channels, with steps of about 1.5e-5, so kTolerance would be too strict;
    // rounding to 8 bits would be off by about 1e-3 and fail.
    EXPECT_TRUE(Color::fromQColor(c.toQColor()).isApproximatelyEqual(c, 1e-4));
    EXPECT_EQ(c.toQColor().name(), QStringLiteral("#4080bf"));
    // Equality takes the space into account, whereas the approximate comparison matches the same
    // white across spaces.
    EXPECT_NE(Color::calibratedRGB(1, 1, 1), Color::calibratedWhite(1));
    EXPECT_TRUE(Color::calibratedRGB(1, 1, 1).isApproximatelyEqual(Color::calibratedWhite(1)));
}

TEST(Color, TextColorFollowsTheApplicationPalette)
{
    const QPalette saved = QGuiApplication::palette();
    EXPECT_TRUE(Color::textColor().isApproximatelyEqual(Color::fromQColor(saved.color(QPalette::Text))));
    QPalette changed = saved;
    changed.setColor(QPalette::Text, QColor(255, 255, 0));
    QGuiApplication::setPalette(changed);
    // The colour is asked for again after the change, so a value cached from the first call would
    // fail.
    EXPECT_TRUE(Color::textColor().isApproximatelyEqual(Color::calibratedRGB(1, 1, 0)));
    // The checks above are EXPECTs, which do not leave the test, so a failed one still reaches
    // this restore.
    QGuiApplication::setPalette(saved);
}
