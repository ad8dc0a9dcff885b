/*
 * Pins the application's colours by rebuilding each expected value from plain components or from
 * other named colours. It covers fixed roles, colours picked by index or chart type with their
 * fallbacks, and the operations that derive one colour from another. The last test reads a colour
 * list from a file it writes itself. Changing a base colour can therefore fail checks on roles
 * mixed from it as well as its own.
 */
#include "BRFramework/BRColorList.h"
#include "BRFramework/BRColors.h"
#include "BRFramework/BRColorAdjustments.h"

#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::Color;

namespace {

::testing::AssertionResult Same(const Color& actual, const Color& expected)
{
    // The tolerance absorbs rounding from blending and colour conversion. Checks that use
    // EXPECT_EQ on colours instead ask for equality as the colour type defines it.
    if (actual.isApproximatelyEqual(expected, 1e-9)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.debugDescription().toStdString() << " is not "
                                         << expected.debugDescription().toStdString();
}

} // namespace

TEST(BRColors, BaseAndRoleColours)
{
    // Where a role derives from another colour, the expected side repeats the derivation, so the
    // case checks the recipe (blend fraction, alpha, highlight) and not just the resulting
    // numbers.
    struct Case {
        Color actual;
        Color expected;
    } cases[] = {
        {BRColors::greenColor(), Color::calibratedHSB(0.2, 1, 0.9)},
        {BRColors::redColor(), Color::calibratedHSB(0, 0.8, 0.8)},
        {BRColors::aquaColor4(), Color::calibratedHSB(203.0 / 359.0, 0.85, 0.9)},
        {BRColors::multiSplitViewDividerColor(), Color::calibratedRGB(0.59765625, 0.5859375, 0.578125)},
        {BRColors::gray70(), Color::calibratedWhite(0.92)},
        {BRColors::chartLineSelectionReliefColor(),
         BRColors::selectionBlueColor().blendedColor(0.7, Color::calibratedWhite(1, 0.9))},
        {BRColors::chartAreaFillEndColorForColor(BRColors::blueColor()),
         BRColors::blueColor().blendedColor(0.3, Color::calibratedWhite(0.2)).withAlphaComponent(0.43)},
        {BRColors::trackStop(), BRColors::redColor().highlight(0.2)},
        {BRColors::athleteMaximumHeartrate(), BRColors::redColor().shadow(0.3)},
        {BRColors::borderLightColorForColor(BRColors::redColor()), Color::calibratedWhite(1, 0.4)},
        {BRColors::calendarDayFillGradientStart(false, false), Color::calibratedWhite(0.92, 0.75)},
        {BRColors::calendarDayFillGradientEnd(true, true),
         BRColors::orangeColor().blendedColor(0.5, Color::calibratedWhite(0.95, 0.75))},
        {BRColors::colorSwatchBorderNormal(false, true), Color::calibratedWhite(0.7)},
    };
    for (const Case& c : cases) EXPECT_TRUE(Same(c.actual, c.expected));
    // Roles that deliberately have no colour.
    EXPECT_FALSE(BRColors::trackSegmentMarkerColor());
    // The two flags decide whether there is a border at all: this pair gives none, the opposite
    // pair gives dark orange.
    EXPECT_FALSE(BRColors::calendarDayBorder(true, false));
    EXPECT_TRUE(Same(*BRColors::calendarDayBorder(false, true), BRColors::darkOrangeColor()));
}

TEST(BRColors, IndexedColoursWrapAndFallBack)
{
    // Six bar colours repeat: index 6 gives the colour of 0 and 7 that of 1. A negative index does
    // not wrap backwards; -1 gives the first colour, not the sixth.
    const std::pair<int64_t, Color> bars[] = {
        {0, BRColors::greenColor()}, {1, BRColors::redColor()}, {5, BRColors::almostBlack()},
        {6, BRColors::greenColor()}, {7, BRColors::redColor()}, {-1, BRColors::greenColor()},
    };
    for (const auto& [index, colour] : bars) EXPECT_TRUE(Same(BRColors::chartBarColorForIndex(index), colour)) << index;

    EXPECT_TRUE(Same(BRColors::zoneColorWithIndex(10), BRColors::zoneColor0()));
    EXPECT_TRUE(Same(BRColors::zoneColorWithIndex(-1), BRColors::zoneColor0()));
    // The index is not the number in the colour's name: 3 gives zoneColor2, and 4 gives an even
    // mix of zoneColor3 and zoneColor2. Indexes outside the range, such as 10 and -1, fall back to
    // zoneColor0.
    EXPECT_TRUE(Same(BRColors::zoneColorWithIndex(3), BRColors::zoneColor2()));
    EXPECT_TRUE(Same(BRColors::zoneColorWithIndex(4), BRColors::zoneColor3().blendedColor(0.5, BRColors::zoneColor2())));
    EXPECT_DOUBLE_EQ(BRColors::zoneColor5().alphaComponent(), 0.85);
}

TEST(BRColors, ChartTypeColours)
{
    // Valid chart types run from 0 to 67. The types on either side give an empty list, so a caller
    // must check before taking the first colour.
    EXPECT_TRUE(BRColors::colorsForChartType(-1).empty());
    EXPECT_TRUE(BRColors::colorsForChartType(68).empty());
    for (int32_t t = 0; t < 68; ++t) EXPECT_FALSE(BRColors::colorsForChartType(t).empty()) << t;

    // ASSERT ends the test when the size is wrong, so the index 2 below cannot read past the end.
    ASSERT_EQ(BRColors::colorsForChartType(36).size(), 3u);
    EXPECT_TRUE(Same(BRColors::colorsForChartType(36)[2], BRColors::brownColor()));
    EXPECT_TRUE(Same(BRColors::colorsForChartType(67)[0], BRColors::gray30()));
    EXPECT_TRUE(Same(BRColors::colorsForChartType(14)[0], BRColors::gray40()));
    EXPECT_TRUE(Same(BRColors::colorsForChartType(35)[0], BRColors::darkBlueColor()));
    ASSERT_EQ(BRColors::colorsForChartType(52).size(), 2u);
    EXPECT_TRUE(Same(BRColors::colorsForChartType(52)[0], BRColors::athleteBloodPressureSystolic()));

    // Index 7 still gives a plain colour. Indexes 8 and 16 both start from red, so the series
    // repeats after eight, mixed with dark purple at 0.5 in the second round and 0.75 in the
    // third.
    EXPECT_TRUE(Same(BRColors::colorForMultiSeriesChartSeriesWithIndex(7), BRColors::darkGreenColor()));
    EXPECT_TRUE(Same(BRColors::colorForMultiSeriesChartSeriesWithIndex(8),
                     BRColors::redColor().blendedColor(0.5, BRColors::darkPurpleColor())));
    EXPECT_TRUE(Same(BRColors::colorForMultiSeriesChartSeriesWithIndex(16),
                     BRColors::redColor().blendedColor(0.75, BRColors::darkPurpleColor())));
}

TEST(BRColors, OutlineBadge)
{
    const Color grey = Color::calibratedWhite(0.5);
    // The colour model matters here, not the look: a calibrated white comes back unchanged, while
    // an RGB grey of the same 0.5 is darkened to 0.3315 with its alpha kept.
    EXPECT_EQ(BRColors::outlineBadgeColorWithBaseColor(grey), grey);
    EXPECT_TRUE(Same(BRColors::outlineBadgeColorWithBaseColor(Color::calibratedRGB(0.5, 0.5, 0.5, 0.4)),
                     Color::calibratedRGB(0.3315, 0.3315, 0.3315, 0.4)));
    // Components do not shrink by one common factor: 1 keeps 62 percent, 0.5 keeps 68 and 0.25
    // keeps 82, so bright parts lose the most.
    EXPECT_TRUE(Same(BRColors::outlineBadgeColorWithBaseColor(Color::calibratedRGB(1, 0.5, 0.25)),
                     Color::calibratedRGB(0.62, 0.34, 0.205)));
}

TEST(BRColors, ColourOperations)
{
    // The comparison is strict, so a colour exactly at the limit is not darker. 0.5 has an exact
    // float value, so the float limit adds no rounding here.
    EXPECT_FALSE(isDarkerThan(Color::calibratedWhite(0.5), 0.5f));
    EXPECT_TRUE(isDarkerThan(Color::calibratedWhite(0.49), 0.5f));
    EXPECT_EQ(whiteContrastColor(BRColors::darkBlueColor()), Color::calibratedWhite(1));
    EXPECT_EQ(whiteContrastColor(BRColors::yellowColor()), Color::calibratedWhite(0));

    // Each colour component becomes one minus itself (0.2 to 0.8, 1 to 0) while alpha stays at
    // 0.5.
    EXPECT_TRUE(Same(invertedColor(Color::calibratedRGB(0.2, 0.4, 1, 0.5)), Color::calibratedRGB(0.8, 0.6, 0, 0.5)));
    const Color inverseGrey = invertedColor(Color::calibratedWhite(0.25, 0.3));
    // A grey stays in the monochrome model when inverted; code that then asks for its white
    // component depends on that.
    EXPECT_EQ(colorSpaceModel(inverseGrey), Color::MonochromeModel);
    EXPECT_TRUE(Same(inverseGrey, Color::calibratedWhite(0.75, 0.3)));

    const Color desaturated = desaturatedColor(BRColors::redColor().withAlphaComponent(0.6));
    // The result looks grey but keeps the RGB model, so its red and blue components can still be
    // read and compared.
    EXPECT_EQ(colorSpaceModel(desaturated), Color::RGBModel);
    EXPECT_DOUBLE_EQ(desaturated.redComponent(), desaturated.blueComponent());
    EXPECT_DOUBLE_EQ(desaturated.alphaComponent(), 0.6);
}

TEST(BRColorList, ReadsNamedColours)
{
    const BRColorList& shared = BRColorList::sharedColorList();
    // This must stop the test when the name is missing, since the next line dereferences the
    // result.
    ASSERT_TRUE(shared.colorWithName(QStringLiteral("ac:water_sports")));
    EXPECT_TRUE(shared.colorWithName(QStringLiteral("ac:water_sports"))->isApproximatelyEqual(BRColors::blueColor(), 1e-5));
    EXPECT_FALSE(shared.colorWithName(QStringLiteral("AC:Water Sports")));

    const QString path = testsupport::temporaryFolder() + QStringLiteral("/list.tsv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A line is a name, a tab and three or four numbers, the fourth being alpha; a carriage return
    // at the end is tolerated. The comment, the values above 1, the line with two numbers and the
    // one with an empty name are each skipped without losing the good lines.
    file.write("# comment\nat_running\t1 0.5 0\r\nhalf\t0 0 1 0.5\nbroken\t1 2 3\nshort\t1 1\n\tno name 1 1 1\n");
    // Closing flushes the buffered text to disk; the list opened next by path could otherwise find
    // the file empty.
    file.close();
    const BRColorList list(path);
    EXPECT_EQ(list.allKeys(), (QStringList{"at_running", "half"}));
    EXPECT_EQ(*list.colorWithName(QStringLiteral("at_running")), Color::calibratedRGB(1, 0.5, 0));
    EXPECT_DOUBLE_EQ(list.colorWithName(QStringLiteral("half"))->alphaComponent(), 0.5);
    // A file that does not exist gives an empty list, not an error.
    EXPECT_TRUE(BRColorList(path + QStringLiteral(".missing")).allKeys().isEmpty());
}
