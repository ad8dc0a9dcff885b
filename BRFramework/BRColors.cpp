/*
 * Turns fixed numbers into colours in layers. Base hues, fixed RGB values and greys are built
 * mostly through three small helpers; the role colours for charts, tiles, maps, zones, the athlete
 * log and the calendar either call those bases, often adjusting them by alpha, shadow, highlight
 * or blending, or set a grey of their own. Above them sit selectors that turn an index, a flag or
 * a chart type into one or more of these colours. Apart from the multi-series palette, which is
 * filled on its first use, nothing is kept between calls, so the functions may be called in any
 * order.
 */
#include "BRFramework/BRColors.h"

#include <array>
#include <cmath>

using platform::Color;

namespace {

// Hue is a fraction of the full colour circle, not degrees: 0.2 stands for 72 degrees and 0.55 for
// 198. Leaving out the alpha gives an opaque colour, here and in the two helpers that follow.
Color hsb(double h, double s, double b, double a = 1.0) { return Color::calibratedHSB(h, s, b, a); }
// The level runs from 0 for black to 1 for white, so a larger number is a lighter grey.
Color white(double w, double a = 1.0) { return Color::calibratedWhite(w, a); }
// Components are fractions from 0 to 1, which is why callers holding 8-bit values divide them by
// 255.0 first.
Color rgb(double r, double g, double b, double a = 1.0) { return Color::calibratedRGB(r, g, b, a); }

// The two hues come to about 0.5655 and 0.5710, close neighbours but not equal. The decimal points
// matter: the integer division 203 / 359 would give 0, which is the hue of red.
constexpr double kAqua4Hue = 203.0 / 359.0;
constexpr double kAqua5Hue = 205.0 / 359.0;

} // namespace

// Base hues ------------------------------------------------------------------------------------

Color BRColors::greenColor() { return hsb(0.2, 1, 0.9); }
Color BRColors::lightGreenColor() { return hsb(0.22, 0.8, 1); }
Color BRColors::lightGreenFadedColor() { return hsb(0.22, 0.5, 1); }
Color BRColors::stronglightGreenColor() { return hsb(0.22, 1, 1); }
Color BRColors::darkGreenColor() { return hsb(0.2, 1, 0.6); }
// Same saturation and brightness as darkGreenColor, with the hue moved from 0.2 to 0.252, that is
// from 72 to about 91 degrees. Chart type 34 uses this one, while types 2, 31 and 32 use
// darkGreenColor.
Color BRColors::darkGreenColor2() { return hsb(0.252, 1, 0.6); }
Color BRColors::yellowColor() { return hsb(0.166, 0.9, 1); }
Color BRColors::darkYellowColor() { return hsb(0.166, 1, 0.85); }
Color BRColors::brownColor() { return hsb(0.152, 1, 0.6); }
Color BRColors::lightBrownColor() { return hsb(0.152, 1, 0.85); }
// Five tones share hue 0.816 and differ in saturation and brightness alone; purpleBlueColor stands
// apart at 0.727. To shift the whole family, change the hue in all five, since each spells it out
// for itself.
Color BRColors::purpleColor() { return hsb(0.816, 1, 0.75); }
Color BRColors::purpleGrayColor() { return hsb(0.816, 1, 0.16); }
Color BRColors::lightPurpleColor() { return hsb(0.816, 1, 0.95); }
Color BRColors::ultraLightPurpleColor() { return hsb(0.816, 0.26, 0.95); }
Color BRColors::purpleBlueColor() { return hsb(0.727, 0.78, 0.85); }
// Besides its use for chart types and the active metabolic rate, this is the tone that repeated
// multi-series colours are blended toward, so changing it also alters series 8 and up.
Color BRColors::darkPurpleColor() { return hsb(0.816, 1, 0.41); }
Color BRColors::blueColor() { return hsb(0.62, 0.8, 0.9); }
Color BRColors::darkBlueColor() { return hsb(0.62, 0.8, 0.5); }
// The selection blues have hues of their own, 0.61 and 0.66, so changing blueColor leaves the
// selection tones untouched. The transparent selection colours further down are derived from these
// two.
Color BRColors::selectionBlueColor() { return hsb(0.61, 0.8, 1); }
Color BRColors::selectionDarkBlueColor() { return hsb(0.66, 1, 0.8); }
Color BRColors::lightBlueColor() { return hsb(0.62, 0.56, 1); }
Color BRColors::ultraLightBlueColor() { return hsb(0.62, 0.36, 1); }
Color BRColors::lightBlueGrayColor() { return hsb(0.66, 0.3, 0.7); }
Color BRColors::pinkColor() { return hsb(0.8, 0.5, 1); }
Color BRColors::darkPinkColor() { return hsb(0.8, 0.5, 0.7); }
// Hue 1 is the same point on the colour circle as hue 0. The reds differ in the other two values:
// midRedColor raises the brightness to 1, and lightRedColor raises the saturation as well.
Color BRColors::redColor() { return hsb(1, 0.8, 0.8); }
Color BRColors::midRedColor() { return hsb(1, 0.8, 1); }
Color BRColors::lightRedColor() { return hsb(1, 1, 1); }
Color BRColors::darkRedColor() { return hsb(1, 0.81, 0.38); }
Color BRColors::orangeColor() { return hsb(0.0888, 0.96, 0.91); }
Color BRColors::darkOrangeColor() { return hsb(0.0888, 0.96, 0.81); }
// 13/90 is about 0.144, or 52 degrees, which lies between orangeColor at about 32 degrees and
// yellowColor at about 60.
Color BRColors::orangeYellowColor() { return hsb(13.0 / 90.0, 0.7, 1); }
Color BRColors::lightOrangeColor() { return hsb(0.1166, 1, 1); }
Color BRColors::yellowishGreenColor() { return hsb(0.182, 1, 1); }
Color BRColors::aquaColor() { return hsb(0.55, 0.8, 1); }
Color BRColors::aquaColor3() { return hsb(0.55, 1, 0.9); }
// Has the same components as aquaColor3 but is written out separately, so a change to one does not
// reach the other.
Color BRColors::aqua2Color() { return hsb(0.55, 1, 0.9); }
Color BRColors::lightAqua2Color() { return hsb(0.55, 0.5, 0.9); }
Color BRColors::darkAquaColor() { return hsb(0.55, 1, 0.6); }
Color BRColors::lightAquaColor() { return hsb(0.55, 0.35, 1); }
Color BRColors::ultraLightAquaColor() { return hsb(0.55, 0.08, 1); }
// A saturation of 0.004 leaves this all but white. It is the base of zoneColor0, which also makes
// it half transparent.
Color BRColors::extremeLightAquaColor() { return hsb(0.55, 0.004, 1); }
Color BRColors::aquaColor4() { return hsb(kAqua4Hue, 0.85, 0.9); }
Color BRColors::lightAquaColor4() { return hsb(kAqua4Hue, 0.3, 0.96); }
Color BRColors::aquaColor5() { return hsb(kAqua5Hue, 0.66, 0.92); }
Color BRColors::lightAquaColor5() { return hsb(kAqua5Hue, 0.3, 0.96); }
Color BRColors::darkAquaColor5() { return hsb(kAqua5Hue, 1, 0.6); }
Color BRColors::aquaWhiteColor() { return hsb(kAqua5Hue, 0.02, 0.96); }
Color BRColors::lightAquaGrayColor() { return hsb(kAqua5Hue, 0.08, 0.85); }
// The fourth argument is alpha, so this tone lets 15 percent of what lies beneath show through.
// ultraLightAquaGrayColorWithAlpha repeats the same hue, saturation and brightness for a caller's
// own alpha.
Color BRColors::ultraLightTransparentAquaGrayColor() { return hsb(kAqua5Hue, 0.1, 1, 0.85); }
Color BRColors::iOSWindowTintColor() { return hsb(53.0 / 90.0, 0.83, 0.89); }
// Repeats the components of blueColor instead of calling it, so an edit to blueColor has to be
// made here too if the two are to stay one tone.
Color BRColors::blueColorWithAlpha(double alpha) { return hsb(0.62, 0.8, 0.9, alpha); }
Color BRColors::ultraLightAquaGrayColorWithAlpha(double alpha) { return hsb(kAqua5Hue, 0.1, 1, alpha); }

// Fixed RGB colours ----------------------------------------------------------------------------

Color BRColors::tagBlue() { return rgb(222 / 255.0, 231 / 255.0, 247 / 255.0); }
// The divisor is written 255.0 so that the division is done in floating point; with integers, 145
// / 255 would be 0. The result here is about 0.569, 0.671, 0.855.
Color BRColors::darkTagBlue() { return rgb(145 / 255.0, 171 / 255.0, 218 / 255.0); }
Color BRColors::textTagBlue() { return rgb(45 / 255.0, 71 / 255.0, 118 / 255.0); }
// Divided by 256 on purpose: the divider's tone was tuned with these values.
Color BRColors::multiSplitViewDividerColor() { return rgb(153 / 256.0, 150 / 256.0, 148 / 256.0); }
// White at a low alpha, so what is drawn beneath shows through and is lightened instead of being
// covered.
Color BRColors::chartBarHighlightLineColor() { return rgb(1, 1, 1, 0.15); }
Color BRColors::charBarHighlightBorderColor() { return rgb(1, 1, 1, 0.35); }
Color BRColors::chartAreaHighlightLineColor() { return rgb(1, 1, 1, 0.1); }
// This colour and shapeWindowBackgroundColor are made in the device colour space, unlike the rest
// of the palette, which goes through the calibrated helpers. Replacing them with rgb() or white()
// would change the colour space, not just the spelling.
Color BRColors::activityCollectionItemButtonGradientBegin() { return Color::deviceRGB(1, 1, 1); }
Color BRColors::shapeWindowBackgroundColor() { return Color::deviceWhite(1, 0.98); }

// Greys and named colours ----------------------------------------------------------------------

Color BRColors::almostBlack() { return white(0.1); }
Color BRColors::gray30() { return white(0.3); }
Color BRColors::gray40() { return white(0.4); }
Color BRColors::gray70() { return white(0.92); }
Color BRColors::grayColor() { return white(0.5); }
// Written as 2.0 / 3.0 to stay a floating-point division, giving about 0.667; darkGrayColor is the
// matching third at about 0.333.
Color BRColors::lightGrayColor() { return white(2.0 / 3.0); }
Color BRColors::darkGrayColor() { return white(1.0 / 3.0); }
Color BRColors::blackColor() { return white(0); }
Color BRColors::whiteColor() { return white(1); }
Color BRColors::labelColor() { return white(0, 0.85); }
Color BRColors::controlBackgroundColor() { return white(1); }
Color BRColors::backgroundGradientStartColor() { return controlBackgroundColor(); }
// The three background gradient stops start from the same control background and are shadowed by
// 0, 0.05 and 0.15, so a new controlBackgroundColor moves the whole gradient.
Color BRColors::backgroundGradientIntermediateColor() { return controlBackgroundColor().shadow(0.05); }
Color BRColors::backgroundGradientEndColor() { return controlBackgroundColor().shadow(0.15); }

// Derived base colours -------------------------------------------------------------------------

Color BRColors::selectionBlueTransparentColor() { return selectionBlueColor().withAlphaComponent(0.7); }
// Half the alpha of selectionBlueTransparentColor, 0.35 against 0.7. The dark blue pair keeps the
// same ratio with 0.4 against 0.8.
Color BRColors::lightSelectionBlueTransparentColor() { return selectionBlueColor().withAlphaComponent(0.35); }
Color BRColors::selectionDarkBlueTransparentColor() { return selectionDarkBlueColor().withAlphaComponent(0.8); }
Color BRColors::lightSelectionDarkBlueTransparentColor()
{
    return selectionDarkBlueColor().withAlphaComponent(0.4);
}

// Charts ---------------------------------------------------------------------------------------

Color BRColors::chartAxisColor() { return white(0); }
Color BRColors::chartAxisAverageColor() { return white(0, 0.6); }
// The light counterpart of chartAxisAverageColor: white instead of black at the same alpha of 0.6,
// so the two weigh equally when drawn together.
Color BRColors::chartAxisAverageReliefColor() { return white(1, 0.6); }
Color BRColors::chartSelectedTextColor() { return white(1); }
Color BRColors::chartTickColor() { return white(0); }
Color BRColors::chartLineReliefColor() { return white(1, 0.9); }
Color BRColors::chartSinglePointSelectionBorderColor() { return white(0, 0.8); }
Color BRColors::chartTransparentBackgroundDividerColor() { return white(0.3, 0.4); }
// A transparent background gets the darker grey 0.3 and an opaque one the light grey 0.8. Major
// lines, minor lines and the grid text use the same two levels, each in its own function, so they
// can be set apart without touching the callers.
Color BRColors::chartGridLineMajor(bool transparentBackground) { return white(transparentBackground ? 0.3 : 0.8); }
Color BRColors::chartGridLineMinor(bool transparentBackground) { return white(transparentBackground ? 0.3 : 0.8); }
Color BRColors::chartGridTextColor(bool transparentBackground) { return white(transparentBackground ? 0.3 : 0.8); }

// Cycles through six colours. Index 0 gives green, 1 red, 5 almost black, 6 green again and 7 red
// again.
Color BRColors::chartBarColorForIndex(int64_t index)
{
    switch (index % 6) { // truncating: negative indexes give non-positive remainders
    case 1: return redColor();
    case 2: return blueColor();
    case 3: return aquaColor();
    case 4: return purpleColor();
    case 5: return almostBlack();
    // Remainder 0 lands here, and so does any negative remainder: -7 % 6 is -1, which matches no
    // case. Every negative index is therefore green.
    default: return greenColor();
    }
}

Color BRColors::chartBarSelectionColor() { return selectionBlueColor(); }
Color BRColors::chartHighlightColor() { return redColor(); }

Color BRColors::chartBorderColorForColor(const Color& color, bool darkBorder)
{
    // The dark border is derived from the given colour, while the light one is the same
    // translucent white for any colour.
    return darkBorder ? borderColorForColor(color) : borderLightColorForColor(color);
}

Color BRColors::borderColorForColor(const Color& color) { return color.shadow(0.35); }
// The argument is ignored. It is kept so that the light border can be called in the same way as
// borderColorForColor.
Color BRColors::borderLightColorForColor(const Color&) { return white(1, 0.4); }

Color BRColors::chartTranslucentBarColorForColor(const Color& color, bool selectedChart)
{
    // Replaces the alpha of the given colour, so 0.5 and 0.3 are the final opacities and not
    // factors applied to an alpha it already had.
    return color.withAlphaComponent(selectedChart ? 0.5 : 0.3);
}

Color BRColors::chartHighlightColorForColor(const Color& color) { return color.highlight(0.25); }
// Selection looks the same whatever colour the series has, so the argument is unused here and in
// the lighter variant below.
Color BRColors::chartSelectionColorForColor(const Color&) { return selectionBlueTransparentColor(); }
Color BRColors::chartLightSelectionColorForColor(const Color&) { return lightSelectionBlueTransparentColor(); }
// Fully transparent but still made from the series colour, so that a fill running from here to
// chartAreaFillEndColorForColor fades in from nothing.
Color BRColors::chartAreaFillStartColorForColor(const Color& color) { return color.withAlphaComponent(0); }

Color BRColors::chartAreaFillEndColorForColor(const Color& color)
{
    // Mixes in 30 percent of a dark grey first and sets the alpha last. In that order the result
    // has alpha 0.43 whatever the alpha of the given colour; setting it before the blend would let
    // the opaque grey change it.
    return color.blendedColor(0.3, white(0.2)).withAlphaComponent(0.43);
}

Color BRColors::chartSelectionBorderColor() { return selectionDarkBlueTransparentColor(); }
Color BRColors::chartLightSelectionBorderColor() { return lightSelectionDarkBlueTransparentColor(); }
// Blends selection blue 70 percent of the way to a nearly opaque white, which leaves a pale blue
// relief.
Color BRColors::chartLineSelectionReliefColor() { return selectionBlueColor().blendedColor(0.7, white(1, 0.9)); }

Color BRColors::chartBubbleBorderColor() { return white(0); }
Color BRColors::chartBubbleContentGradientBegin() { return white(0.99); }
Color BRColors::chartBubbleContentGradientEnd() { return white(0.66); }
// The selected bubble runs from 0.55 to 0.12, clearly darker than the unselected run from 0.99 to
// 0.66, so the two ranges do not overlap.
Color BRColors::chartBubbleContentSelectionGradientBegin() { return white(0.55); }
Color BRColors::chartBubbleContentSelectionGradientEnd() { return white(0.12); }
Color BRColors::chartLegendBorder() { return white(0.27); }
Color BRColors::chartLegendBorderOuter() { return white(0.76); }
Color BRColors::chartLegendBackgroundGradientBegin() { return white(0.99); }
Color BRColors::chartLegendBackgroundGradientEnd() { return white(0.66); }
// Both shadow stops have the same level, 0.15, and differ in alpha, 0 and 1. The gradient thus
// changes in opacity alone, with no shift of tone on the way.
Color BRColors::chartLegendShadowGradientBegin() { return white(0.15, 0); }
Color BRColors::chartLegendShadowGradientEnd() { return white(0.15); }
// The selected legend entry has a dark background, and its swatch border turns white to stand out
// against it.
Color BRColors::chartLegendBackgroundSelected() { return white(0.36); }
Color BRColors::chartLegendSwatchBorderSelected() { return white(1); }

Color BRColors::colorSwatchBorderNormal(bool normal, bool inner)
{
    // The inner line is 0.3 lighter than the outer one, and a swatch that is not normal is 0.2
    // lighter than a normal one: inner 0.5 or 0.7, outer 0.2 or 0.4.
    if (inner) return white(normal ? 0.5 : 0.7);
    return white(normal ? 0.2 : 0.4);
}

Color BRColors::chartSectionBackgroundEvenColor() { return white(0.65); }
Color BRColors::chartSectionBackgroundOddColor() { return white(0.75); }
Color BRColors::chartSectionBackgroundBorderColor() { return white(0.35); }
Color BRColors::chartScrollbarBackgroundColor() { return white(0, 0.15); }
// Start and end are equal, so the thumb at rest is a flat translucent black. The active and
// highlit thumbs use opaque greys with a real gradient, each falling by 0.15.
Color BRColors::chartScrollbarThumbGradientStartColor() { return white(0, 0.2); }
Color BRColors::chartScrollbarThumbGradientEndColor() { return white(0, 0.2); }
Color BRColors::chartScrollbarThumbGradientActiveStartColor() { return white(0.45); }
Color BRColors::chartScrollbarThumbGradientActiveEndColor() { return white(0.3); }
Color BRColors::chartScrollbarThumbGradientHighlitStartColor() { return white(0.6); }
Color BRColors::chartScrollbarThumbGradientHighlitEndColor() { return white(0.45); }

// Collection tiles and lists -------------------------------------------------------------------

Color BRColors::collectionItemBackgroundMain() { return hsb(kAqua5Hue, 0.03, 1, 0.95); }
// Differs from the main variant in alpha alone, 0.8 against 0.95, so more of the background shows
// through.
Color BRColors::collectionItemBackgroundNonMain() { return hsb(kAqua5Hue, 0.03, 1, 0.8); }
Color BRColors::collectionItemOuterBorderColor() { return white(0.35); }
Color BRColors::collectionSelectionGradientStartMain() { return lightAquaColor5(); }
Color BRColors::collectionSelectionGradientEndMain() { return aquaColor5(); }
// The main selection is drawn in aqua tones and the non-main one mostly in greys, with
// lightAquaGrayColor keeping a faint trace of the hue at its start.
Color BRColors::collectionSelectionGradientStartNonMain() { return lightAquaGrayColor(); }
Color BRColors::collectionSelectionGradientEndNonMain() { return white(0.7); }
Color BRColors::collectionSelectionBorderMain() { return darkAquaColor5(); }
Color BRColors::collectionSelectionBorderNonMain() { return white(0.2); }
Color BRColors::collectionItemContentText() { return white(0.2); }
Color BRColors::collectionItemContentTextRelief() { return white(1); }
Color BRColors::collectionItemTagBackground() { return tagBlue(); }
Color BRColors::collectionItemTagBorder() { return darkTagBlue(); }
Color BRColors::collectionItemTagText() { return textTagBlue(); }
Color BRColors::collectionItemPlasticGradientStart() { return whiteColor().withAlphaComponent(0.2); }
Color BRColors::collectionItemPlasticGradientEnd() { return whiteColor().withAlphaComponent(0.5); }
Color BRColors::commonPlasticGradientStart() { return whiteColor().withAlphaComponent(0.1); }
Color BRColors::commonPlasticGradientEnd() { return whiteColor().withAlphaComponent(0.4); }
Color BRColors::activityCollectionItemButtonPressedGradientBegin() { return white(0.86); }
Color BRColors::activityCollectionItemButtonBorder() { return white(0.5); }
Color BRColors::activityCollectionItemButtonText() { return white(0); }
// There is no end colour, although activityCollectionItemButtonGradientBegin supplies a start.
// Callers have to test the optional before reading it.
BRColors::OptionalColor BRColors::activityCollectionItemButtonGradientEnd() { return std::nullopt; }
BRColors::OptionalColor BRColors::activityCollectionItemButtonPressedGradientEnd() { return std::nullopt; }
Color BRColors::activityOutlineStickyColor() { return redColor(); }
Color BRColors::badgeColor() { return blueColor(); }

Color BRColors::outlineBadgeColorWithBaseColor(const Color& color)
{
    // Four components means red, green, blue and alpha. Colours with another count, such as a grey
    // held as white and alpha, are returned before their red, green and blue are asked for.
    if (color.numberOfComponents() != 4) return color;
    double r = color.redComponent();
    double g = color.greenComponent();
    double b = color.blueComponent();
    // Exact equality decides what counts as grey. A grey of 0.5 becomes 0.3315 in all three
    // components and stays neutral. With the factors of the other branch it would become 0.31,
    // 0.34, 0.41, a bluish tone.
    if (r == b && r == g) {
        r *= 0.663;
        g *= 0.663;
        b *= 0.663;
    } else {
        // Red is reduced most and blue least, so the darker tone also leans toward blue: 0.2, 0.4,
        // 0.8 becomes 0.124, 0.272, 0.656.
        r *= 0.62;
        g *= 0.68;
        b *= 0.82;
    }
    // The alpha is carried over unchanged, and the result is a calibrated RGB colour whatever
    // space the argument came from.
    return rgb(r, g, b, color.alphaComponent());
}

// Tracks and maps ------------------------------------------------------------------------------

Color BRColors::thumbnailTrackColor() { return white(0.5); }
Color BRColors::trackColor() { return aquaColor5(); }
Color BRColors::trackSelectionColor() { return midRedColor(); }
Color BRColors::trackSegmentColor() { return yellowColor().withAlphaComponent(0.95); }
// Fully opaque, where a plain segment has alpha 0.95; the hue is the same yellow.
Color BRColors::trackOverlappingSegmentColor() { return yellowColor().withAlphaComponent(1); }
BRColors::OptionalColor BRColors::trackSegmentMarkerColor() { return std::nullopt; }
Color BRColors::trackSegmentHeadingBackgroundColor() { return lightAquaColor(); }
Color BRColors::trackSegmentHighlightFastestBackgroundColor() { return greenColor(); }
Color BRColors::trackSegmentHighlightSlowestBackgroundColor() { return lightRedColor(); }
Color BRColors::trackPeak() { return purpleColor(); }
Color BRColors::trackSplitMarkerStart() { return grayColor(); }
Color BRColors::trackSplitMarkerFinish() { return blackColor(); }
Color BRColors::trackStop() { return redColor().highlight(0.2); }

Color BRColors::pagingMapMarkerPagingBackgroundWithHeadingColor(const Color& color)
{
    // An even mix with opaque white, giving a pale tint of the heading colour for the paging
    // state.
    return color.blendedColor(0.5, white(1));
}

// Zones ----------------------------------------------------------------------------------------

Color BRColors::zoneColor0() { return extremeLightAquaColor().withAlphaComponent(0.5); }
// Zone colours 1 to 5 follow one recipe: a base hue with its alpha set to 0.85, then passed
// through shadow(0). Keep them alike, because zoneColorWithIndex mixes neighbours.
Color BRColors::zoneColor1() { return lightAquaColor().withAlphaComponent(0.85).shadow(0); }
Color BRColors::zoneColor2() { return blueColor().withAlphaComponent(0.85).shadow(0); }
Color BRColors::zoneColor3() { return greenColor().withAlphaComponent(0.85).shadow(0); }
Color BRColors::zoneColor4() { return orangeColor().withAlphaComponent(0.85).shadow(0); }
Color BRColors::zoneColor5() { return redColor().withAlphaComponent(0.85).shadow(0); }

Color BRColors::zoneColorWithIndex(int64_t index)
{
    // Odd indexes 1 to 9 are the pure zone colours, numbered (index + 1) / 2, so 7 gives
    // zoneColor4. Even indexes 2 to 8 are half-and-half blends of the zone colours on either side,
    // so 4 mixes zoneColor2 and zoneColor3.
    switch (index) {
    case 1: return zoneColor1();
    case 2: return zoneColor2().blendedColor(0.5, zoneColor1());
    case 3: return zoneColor2();
    case 4: return zoneColor3().blendedColor(0.5, zoneColor2());
    case 5: return zoneColor3();
    case 6: return zoneColor4().blendedColor(0.5, zoneColor3());
    case 7: return zoneColor4();
    case 8: return zoneColor5().blendedColor(0.5, zoneColor4());
    case 9: return zoneColor5();
    // Takes index 0 as well as negative indexes and those above 9. There is no blended step
    // between zoneColor0 and zoneColor1.
    default: return zoneColor0();
    }
}

// Athlete log channels -------------------------------------------------------------------------

Color BRColors::athleteWeight() { return greenColor(); }
Color BRColors::athleteRestingHeartrate() { return lightRedColor(); }
// Shares its base with the recovery heart rate but is shadowed by 0.3, which keeps the two apart
// in chart type 39, where they appear together with the resting rate.
Color BRColors::athleteMaximumHeartrate() { return redColor().shadow(0.3); }
Color BRColors::athleteRecoveryHeartrate() { return redColor(); }
Color BRColors::athleteVO2max() { return blueColor(); }
Color BRColors::athleteBMI() { return darkGrayColor(); }
Color BRColors::athleteBasalMetabolicRate() { return purpleBlueColor(); }
Color BRColors::athleteActiveMetabolicRate() { return darkPurpleColor(); }
Color BRColors::athleteCalorieIntake() { return lightPurpleColor(); }
Color BRColors::athleteCalorieDelta() { return lightGreenColor().highlight(0.3); }
Color BRColors::athleteBodyFatMass() { return brownColor(); }
// The body fat and visceral fat channels are one brown at rising shadow levels: none for fat mass,
// then 0.15, 0.25 and 0.35.
Color BRColors::athleteBodyFatPercent() { return brownColor().shadow(0.15); }
Color BRColors::athleteTotalBodyWater() { return aquaColor(); }
Color BRColors::athleteMetabolicAge() { return purpleGrayColor(); }
Color BRColors::athleteBoneMass() { return lightGrayColor(); }
Color BRColors::athleteMuscleMass() { return lightBlueGrayColor(); }
Color BRColors::athleteVisceralFatMass() { return brownColor().shadow(0.25); }
Color BRColors::athleteVisceralFatRating() { return brownColor().shadow(0.35); }
Color BRColors::athleteSkinfold() { return orangeColor(); }
// Lightened from the diastolic tone, so the two pressures read as a pair in chart type 52 and yet
// can be told apart.
Color BRColors::athleteBloodPressureSystolic() { return darkRedColor().highlight(0.3); }
Color BRColors::athleteBloodPressureDiastolic() { return darkRedColor(); }
Color BRColors::athleteSleepHours() { return almostBlack(); }
Color BRColors::athleteLactateThresholdPace() { return greenColor(); }
Color BRColors::athleteLactateThresholdPower() { return lightBlueColor(); }
Color BRColors::athleteLactateThresholdTrimp() { return redColor().shadow(0.15); }
// Same green as the running pace threshold; the two belong to different chart types, 64 and 54.
Color BRColors::athleteLactateThresholdSwimPace() { return greenColor(); }
Color BRColors::athleteCholesterolLowDensity() { return greenColor().shadow(0.1); }
Color BRColors::athleteCholesterolHighDensity() { return greenColor().shadow(0.3); }
Color BRColors::athleteCholesterolTriglyceride() { return greenColor().shadow(0.3); }
Color BRColors::athleteBloodSugarFastening() { return pinkColor(); }
Color BRColors::athleteBloodSugarTolerance() { return pinkColor().shadow(0.15); }
Color BRColors::athleteBoneDensity() { return grayColor(); }

// Views and windows ----------------------------------------------------------------------------

Color BRColors::viewBackgroundColor() { return gray30(); }
Color BRColors::lightViewBackgroundGradientStartColor() { return white(1); }
Color BRColors::lightViewBackgroundGradientEndColor() { return white(0.92); }
Color BRColors::iOSSplitPaneVisibleIndicatorColor() { return lightBlueColor().withAlphaComponent(0.7); }
Color BRColors::iOSTableBackgroundColor() { return aquaWhiteColor(); }
// The same tone as the table background itself; the highlight variant below uses a strong
// yellowish green instead.
Color BRColors::iOSTableCellNormalSelectedBackgroundColor() { return aquaWhiteColor(); }
Color BRColors::iOSTableCellHighlightSelectedBackgroundColor() { return yellowishGreenColor(); }

// Calendar -------------------------------------------------------------------------------------

Color BRColors::calendarButtonWeek() { return greenColor(); }
Color BRColors::calendarButtonMonth() { return purpleColor(); }
Color BRColors::calendarButtonYear() { return blueColor(); }
Color BRColors::calendarBackgroundColor() { return white(1); }
Color BRColors::calendarUnitBackgroundColor(bool inRange) { return white(inRange ? 1 : 0.92); }
Color BRColors::calendarUnitGridGradientStart(bool inRange) { return white(inRange ? 0.92 : 0.82); }
// Out-of-range units are 0.1 darker at both ends, so their gradient starts at 0.82, just where the
// in-range one ends.
Color BRColors::calendarUnitGridGradientEnd(bool inRange) { return white(inRange ? 0.82 : 0.72); }
BRColors::OptionalColor BRColors::calendarUnitHeaderBackgroundGradientStart(bool) { return std::nullopt; }
BRColors::OptionalColor BRColors::calendarUnitHeaderBackgroundGradientEnd(bool) { return std::nullopt; }

// The level parameter is called w here because a parameter named white would hide the white()
// helper that the body calls.
Color BRColors::calendarDayFillGradientWithWhite(double w, double alpha, bool inRange, bool today)
{
    // A day outside the range is 0.08 darker: 1 becomes 0.92 and 0.95 becomes 0.87. Nothing here
    // clamps the level, so w has to be at least 0.08 when inRange is false.
    const Color fill = white(inRange ? w : w - 0.08, alpha);
    // Today is an even mix of orange and the fill computed above, so it still differs between
    // in-range and out-of-range days.
    return today ? orangeColor().blendedColor(0.5, fill) : fill;
}

Color BRColors::calendarDayFillGradientStart(bool inRange, bool today)
{
    return calendarDayFillGradientWithWhite(1, 0.75, inRange, today);
}

Color BRColors::calendarDayFillGradientEnd(bool inRange, bool today)
{
    return calendarDayFillGradientWithWhite(0.95, 0.75, inRange, today);
}

BRColors::OptionalColor BRColors::calendarDayBorder(bool, bool today)
{
    // Only today gets a border, in the darker orange so that it shows against the orange-tinted
    // fill. Whether the day is in range makes no difference.
    if (today) return darkOrangeColor();
    return std::nullopt;
}

Color BRColors::calendarPlainStyleWeekdaysHeaderText() { return white(0.2); }
Color BRColors::calendarPlainStyleWeekdaysHeaderTextShadow() { return white(1); }
Color BRColors::calendarPlainStyleDayNumberText() { return white(0.2); }
Color BRColors::calendarPlainStyleDayNumberTextNoItems() { return white(0.2); }
Color BRColors::calendarPlainStyleDayNumberTextShadow() { return white(1); }
Color BRColors::calendarPlainStyleDayNumberTextNegative() { return white(1); }
// The same level as the normal day number, faded by an alpha of 0.3. The deep purple style fades
// white instead, although its normal day number is black.
Color BRColors::calendarPlainStyleDayNumberFadedText() { return white(0.2, 0.3); }
Color BRColors::calendarDeepPurpleWeekdaysHeaderText() { return white(1); }
Color BRColors::calendarDeepPurpleWeekdaysHeaderTextShadow() { return white(0.2); }
Color BRColors::calendarDeepPurpleDayNumberText() { return white(0); }
Color BRColors::calendarDeepPurpleDayNumberTextNoItems() { return white(0.2); }
Color BRColors::calendarDeepPurpleDayNumberTextShadow() { return white(1); }
Color BRColors::calendarDeepPurpleDayNumberTextNegative() { return white(1); }
Color BRColors::calendarDeepPurpleDayNumberFadedText() { return white(1, 0.3); }

// Chart types ----------------------------------------------------------------------------------

std::vector<Color> BRColors::colorsForChartType(int32_t chartType)
{
    // The cases are grouped by colour and not by number, so look for a type's number across the
    // whole switch before adding it; a duplicate case label does not compile.
    switch (chartType) {
    case 0: case 1: case 19: case 20: case 25: return {greenColor()};
    case 2: case 31: case 32: return {darkGreenColor()};
    case 34: return {darkGreenColor2()};
    case 3: case 26: return {blueColor()};
    case 28: case 35: case 62: case 66: return {darkBlueColor()};
    case 8: case 21: case 57: return {lightBlueColor()};
    case 15: case 18: return {lightBlueGrayColor()};
    case 4: case 58: return {purpleColor()};
    case 5: return {purpleGrayColor()};
    case 16: return {lightPurpleColor()};
    case 10: case 65: return {darkPurpleColor()};
    case 6: return {redColor()};
    case 9: case 63: return {darkRedColor()};
    case 17: return {lightRedColor()};
    // Types 22, 23 and 24 show orange, light orange and brown singly, and type 36 returns these
    // three together. Change them in both places to keep a series recognisable from chart to
    // chart.
    case 22: return {orangeColor()};
    case 7: case 23: return {lightOrangeColor()};
    case 33: return {darkOrangeColor()};
    case 24: return {brownColor()};
    case 11: return {darkYellowColor()};
    case 12: return {aquaColor()};
    case 13: case 27: return {darkAquaColor()};
    case 29: return {pinkColor()};
    case 30: return {darkPinkColor()};
    case 14: return {gray40()};
    case 67: return {gray30()};
    // The combined training-stress chart shows the three stress series.
    case 36: return {orangeColor(), lightOrangeColor(), brownColor()};
    case 37: return {athleteWeight()};
    case 38: return {athleteBMI()};
    // Several entries mean several series, and the position in the list ties a colour to its
    // series, so reordering them would swap the colours on the chart.
    case 39: return {athleteRestingHeartrate(), athleteMaximumHeartrate(), athleteRecoveryHeartrate()};
    case 40: return {athleteVO2max()};
    case 41: return {athleteCalorieIntake()};
    case 42: return {athleteBodyFatMass()};
    case 43: return {athleteBodyFatPercent()};
    case 44: return {athleteTotalBodyWater()};
    // The third entry is the colour that type 41 returns alone, so calorie intake looks the same
    // in both charts.
    case 45: return {athleteBasalMetabolicRate(), athleteActiveMetabolicRate(), athleteCalorieIntake()};
    case 46: return {athleteMetabolicAge()};
    case 47: return {athleteBoneMass()};
    case 48: return {athleteMuscleMass()};
    case 49: return {athleteVisceralFatMass()};
    case 50: return {athleteVisceralFatRating()};
    case 51: return {athleteSkinfold()};
    case 52: return {athleteBloodPressureSystolic(), athleteBloodPressureDiastolic()};
    case 53: return {athleteSleepHours()};
    case 54: return {athleteLactateThresholdPace()};
    case 55: return {athleteLactateThresholdPower()};
    case 56: return {athleteLactateThresholdTrimp()};
    case 59:
        return {athleteCholesterolLowDensity(), athleteCholesterolHighDensity(), athleteCholesterolTriglyceride()};
    case 60: return {athleteBloodSugarFastening(), athleteBloodSugarTolerance()};
    case 61: return {athleteBoneDensity()};
    case 64: return {athleteLactateThresholdSwimPace()};
    // An unknown type gives an empty vector, so callers must check the size before taking the
    // first element.
    default: return {};
    }
}

Color BRColors::colorForMultiSeriesChartSeriesWithIndex(int64_t index)
{
    // Built once (thread-safe static initialisation) and kept for the run.
    static const std::array<Color, 8> palette = {redColor(),       greenColor(),    blueColor(),
                                                 orangeColor(),    lightAquaColor(), darkYellowColor(),
                                                 lightBlueColor(), darkGreenColor()};
    // Taken from the palette itself, so the wrap-around and the blending rounds follow if the
    // palette's size is changed.
    constexpr int64_t n = int64_t(palette.size());
    // Must come before the remainder: -1 % 8 is -1, which as size_t would be a huge subscript far
    // outside the palette.
    if (index < 0) index = 0;
    const Color& base = palette[size_t(index % n)];
    // The first round uses the palette colours as they are; blending starts with index 8.
    if (index < n) return base;
    // The integer division index / n counts completed rounds. Index 8 is red in round 1 with
    // fraction 0.5, and index 17 is green in round 2 with 1 - 0.25 = 0.75. For very large indexes
    // the fraction reaches 1, and the series can no longer be told apart.
    const double fraction = 1.0 - std::pow(0.5, double(index / n));
    return base.blendedColor(fraction, darkPurpleColor());
}
