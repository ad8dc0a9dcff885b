/*
 * Offers the palette as static functions, so callers ask the class directly and get a colour by
 * value. The functions fall into three kinds: plain ones with a fixed answer, ones that derive a
 * tone from a colour passed in, and ones that choose by flag, index or chart type. Many roles are
 * answered by calling a base colour declared near the top, so an edit there can show up in charts,
 * maps, the calendar and the athlete log alike. Before changing a base colour, look for the roles
 * built on it.
 */
#pragma once

#include "platform/graphics/Color.h"

#include <cstdint>
#include <optional>
#include <vector>

// The palette: every colour the interface draws with, apart from colours the user picks. Each
// function makes its colour anew (nothing is cached). Role colours are defined through the base
// hues, so a change of a base hue carries through. Functions that answer "no colour" return
// std::nullopt.
class BRColors {
public:
    using Color = platform::Color;
    using OptionalColor = std::optional<platform::Color>;

    // The class is a namespace for static functions and holds no data, so creating an object of it
    // is ruled out at compile time.
    BRColors() = delete;

    // Base hues.
    static Color greenColor();
    static Color lightGreenColor();
    static Color lightGreenFadedColor();
    static Color stronglightGreenColor();
    // The two dark greens are separate tones with different hues, and different chart types use
    // them, so they are not interchangeable.
    static Color darkGreenColor();
    static Color darkGreenColor2();
    static Color yellowColor();
    static Color darkYellowColor();
    static Color brownColor();
    static Color lightBrownColor();
    static Color purpleColor();
    static Color purpleGrayColor();
    static Color lightPurpleColor();
    static Color ultraLightPurpleColor();
    static Color purpleBlueColor();
    static Color darkPurpleColor();
    static Color blueColor();
    static Color darkBlueColor();
    // The selection blues are independent of blueColor. The transparent selection tones and the
    // chart selection colours are derived from them.
    static Color selectionBlueColor();
    static Color selectionDarkBlueColor();
    static Color lightBlueColor();
    static Color ultraLightBlueColor();
    static Color lightBlueGrayColor();
    static Color pinkColor();
    static Color darkPinkColor();
    static Color redColor();
    static Color midRedColor();
    static Color lightRedColor();
    static Color darkRedColor();
    static Color orangeColor();
    static Color darkOrangeColor();
    static Color orangeYellowColor();
    static Color lightOrangeColor();
    static Color yellowishGreenColor();
    static Color aquaColor();
    // aquaColor3 and aqua2Color currently give equal colours but are defined separately, so
    // callers should keep to the one that fits their role.
    static Color aquaColor3();
    static Color aqua2Color();
    static Color lightAqua2Color();
    static Color darkAquaColor();
    static Color lightAquaColor();
    static Color ultraLightAquaColor();
    static Color extremeLightAquaColor();
    // The names ending in 4 and 5 belong to two slightly different hues, each shared by its own
    // light or dark variants. aquaWhiteColor and the aqua greys use the hue of the 5 group.
    static Color aquaColor4();
    static Color lightAquaColor4();
    static Color aquaColor5();
    static Color lightAquaColor5();
    static Color darkAquaColor5();
    static Color aquaWhiteColor();
    static Color lightAquaGrayColor();
    static Color ultraLightTransparentAquaGrayColor();
    static Color iOSWindowTintColor();
    // The alpha is passed straight on to the colour, with 0 for invisible and 1 for opaque. At 1
    // the result has the same components as blueColor.
    static Color blueColorWithAlpha(double alpha);
    static Color ultraLightAquaGrayColorWithAlpha(double alpha);

    // Fixed RGB colours.
    static Color tagBlue();
    static Color darkTagBlue();
    static Color textTagBlue();
    static Color multiSplitViewDividerColor();
    static Color chartBarHighlightLineColor();
    static Color charBarHighlightBorderColor();
    static Color chartAreaHighlightLineColor();
    // Made in the device colour space, as is shapeWindowBackgroundColor, while the other fixed
    // colours are calibrated.
    static Color activityCollectionItemButtonGradientBegin();
    static Color shapeWindowBackgroundColor();

    // Greys and the platform's named colours.
    static Color almostBlack();
    static Color gray30();
    static Color gray40();
    static Color gray70();
    static Color grayColor();
    static Color lightGrayColor();
    static Color darkGrayColor();
    static Color blackColor();
    static Color whiteColor();
    // Black with an alpha of 0.85, so text in this colour takes on a little of its background. The
    // colour is a fixed value and does not follow a system appearance setting.
    static Color labelColor();
    static Color controlBackgroundColor();
    // The three stops are meant to be used together: the start is the plain control background,
    // and the other two are progressively shadowed versions of it.
    static Color backgroundGradientStartColor();
    static Color backgroundGradientIntermediateColor();
    static Color backgroundGradientEndColor();

    // Derived base colours.
    static Color selectionBlueTransparentColor();
    static Color lightSelectionBlueTransparentColor();
    static Color selectionDarkBlueTransparentColor();
    static Color lightSelectionDarkBlueTransparentColor();

    // Charts: axes and text.
    static Color chartAxisColor();
    static Color chartAxisAverageColor();
    static Color chartAxisAverageReliefColor();
    static Color chartSelectedTextColor();
    static Color chartTickColor();
    static Color chartLineReliefColor();
    static Color chartSinglePointSelectionBorderColor();
    static Color chartTransparentBackgroundDividerColor();
    // Pass true when the chart is drawn without an opaque background of its own; the lines and
    // text then become dark grey instead of light grey.
    static Color chartGridLineMajor(bool transparentBackground);
    static Color chartGridLineMinor(bool transparentBackground);
    static Color chartGridTextColor(bool transparentBackground);

    // Charts: bars and colour-dependent roles.
    static Color chartBarColorForIndex(int64_t index);
    static Color chartBarSelectionColor();
    static Color chartHighlightColor();
    // With darkBorder the result is borderColorForColor, a shadowed version of the colour; without
    // it, borderLightColorForColor, which is the same for any colour.
    static Color chartBorderColorForColor(const Color& color, bool darkBorder);
    static Color borderColorForColor(const Color& color);
    static Color borderLightColorForColor(const Color& color);
    // Any alpha in the argument is replaced. The bars of the selected chart are the more opaque
    // ones, 0.5 against 0.3.
    static Color chartTranslucentBarColorForColor(const Color& color, bool selectedChart);
    static Color chartHighlightColorForColor(const Color& color);
    // The colour passed in has no effect on this function or on the light variant after it; both
    // return the shared translucent selection blue.
    static Color chartSelectionColorForColor(const Color& color);
    static Color chartLightSelectionColorForColor(const Color& color);
    // Start and end form a pair for one fill: the start is fully transparent, and the end is a
    // slightly greyed version of the colour with alpha 0.43.
    static Color chartAreaFillStartColorForColor(const Color& color);
    static Color chartAreaFillEndColorForColor(const Color& color);

    // Charts: selection.
    static Color chartSelectionBorderColor();
    static Color chartLightSelectionBorderColor();
    // A pale, nearly opaque blue mixed from selectionBlueColor and white, so it follows a change
    // of the selection hue.
    static Color chartLineSelectionReliefColor();

    // Charts: bubbles and legend.
    static Color chartBubbleBorderColor();
    static Color chartBubbleContentGradientBegin();
    static Color chartBubbleContentGradientEnd();
    static Color chartBubbleContentSelectionGradientBegin();
    static Color chartBubbleContentSelectionGradientEnd();
    static Color chartLegendBorder();
    static Color chartLegendBorderOuter();
    static Color chartLegendBackgroundGradientBegin();
    static Color chartLegendBackgroundGradientEnd();
    // The shadow fades from transparent to opaque at one grey level, so draw it with both stops
    // and blending enabled.
    static Color chartLegendShadowGradientBegin();
    static Color chartLegendShadowGradientEnd();
    static Color chartLegendBackgroundSelected();
    static Color chartLegendSwatchBorderSelected();
    // Two independent flags give four greys: `inner` picks the inner or outer line of the border,
    // and `normal` picks the darker tone of each.
    static Color colorSwatchBorderNormal(bool normal, bool inner);

    // Charts: sections and scroll bar.
    static Color chartSectionBackgroundEvenColor();
    static Color chartSectionBackgroundOddColor();
    static Color chartSectionBackgroundBorderColor();
    static Color chartScrollbarBackgroundColor();
    // The scroll bar thumb has three states, each with a start and an end colour: at rest, active
    // and highlit. Take both ends from the same state, since the resting pair is translucent and
    // the others are opaque.
    static Color chartScrollbarThumbGradientStartColor();
    static Color chartScrollbarThumbGradientEndColor();
    static Color chartScrollbarThumbGradientActiveStartColor();
    static Color chartScrollbarThumbGradientActiveEndColor();
    static Color chartScrollbarThumbGradientHighlitStartColor();
    static Color chartScrollbarThumbGradientHighlitEndColor();

    // Collection tiles and lists.
    static Color collectionItemBackgroundMain();
    static Color collectionItemBackgroundNonMain();
    static Color collectionItemOuterBorderColor();
    static Color collectionSelectionGradientStartMain();
    static Color collectionSelectionGradientEndMain();
    static Color collectionSelectionGradientStartNonMain();
    static Color collectionSelectionGradientEndNonMain();
    static Color collectionSelectionBorderMain();
    static Color collectionSelectionBorderNonMain();
    static Color collectionItemContentText();
    static Color collectionItemContentTextRelief();
    static Color collectionItemTagBackground();
    static Color collectionItemTagBorder();
    static Color collectionItemTagText();
    static Color collectionItemPlasticGradientStart();
    static Color collectionItemPlasticGradientEnd();
    static Color commonPlasticGradientStart();
    static Color commonPlasticGradientEnd();
    static Color activityCollectionItemButtonPressedGradientBegin();
    static Color activityCollectionItemButtonBorder();
    static Color activityCollectionItemButtonText();
    // Both end colours of the button gradients are currently empty, so a caller needs a way to
    // draw with the begin colour alone.
    static OptionalColor activityCollectionItemButtonGradientEnd();
    static OptionalColor activityCollectionItemButtonPressedGradientEnd();
    static Color activityOutlineStickyColor();
    static Color badgeColor();
    // A darker badge tone of an RGB colour (greys scaled evenly); other colours come back unchanged.
    static Color outlineBadgeColorWithBaseColor(const Color& color);

    // Tracks and maps.
    static Color thumbnailTrackColor();
    static Color trackColor();
    static Color trackSelectionColor();
    static Color trackSegmentColor();
    // Opaque, where trackSegmentColor is slightly transparent, so an overlap covers what lies
    // beneath it completely.
    static Color trackOverlappingSegmentColor();
    // Currently empty, so callers have to cope with having no marker colour.
    static OptionalColor trackSegmentMarkerColor();
    static Color trackSegmentHeadingBackgroundColor();
    static Color trackSegmentHighlightFastestBackgroundColor();
    static Color trackSegmentHighlightSlowestBackgroundColor();
    static Color trackPeak();
    static Color trackSplitMarkerStart();
    static Color trackSplitMarkerFinish();
    static Color trackStop();
    // Lightens the given heading colour halfway to white, so the paging background stays related
    // to its heading.
    static Color pagingMapMarkerPagingBackgroundWithHeadingColor(const Color& color);

    // Zones. zoneColorWithIndex spreads the six zone colours over up to ten zones (0 to 9); any
    // other index gives zone colour 0.
    static Color zoneColor0();
    // Zone colours 1 to 5 run light aqua, blue, green, orange, red and are slightly transparent,
    // so the map or chart beneath them still shows through.
    static Color zoneColor1();
    static Color zoneColor2();
    static Color zoneColor3();
    static Color zoneColor4();
    static Color zoneColor5();
    static Color zoneColorWithIndex(int64_t index);

    // Athlete log channels.
    static Color athleteWeight();
    // The three heart rate channels are drawn in one chart, in the order resting, maximum,
    // recovery; keep their tones distinct from one another.
    static Color athleteRestingHeartrate();
    static Color athleteMaximumHeartrate();
    static Color athleteRecoveryHeartrate();
    static Color athleteVO2max();
    static Color athleteBMI();
    static Color athleteBasalMetabolicRate();
    static Color athleteActiveMetabolicRate();
    static Color athleteCalorieIntake();
    static Color athleteCalorieDelta();
    static Color athleteBodyFatMass();
    static Color athleteBodyFatPercent();
    static Color athleteTotalBodyWater();
    static Color athleteMetabolicAge();
    static Color athleteBoneMass();
    static Color athleteMuscleMass();
    static Color athleteVisceralFatMass();
    static Color athleteVisceralFatRating();
    static Color athleteSkinfold();
    // Systolic is a lightened form of the diastolic colour, so changing
    // athleteBloodPressureDiastolic alone does not carry over; the shared base is darkRedColor.
    static Color athleteBloodPressureSystolic();
    static Color athleteBloodPressureDiastolic();
    static Color athleteSleepHours();
    static Color athleteLactateThresholdPace();
    static Color athleteLactateThresholdPower();
    static Color athleteLactateThresholdTrimp();
    static Color athleteLactateThresholdSwimPace();
    static Color athleteCholesterolLowDensity();
    static Color athleteCholesterolHighDensity();
    static Color athleteCholesterolTriglyceride();
    static Color athleteBloodSugarFastening();
    static Color athleteBloodSugarTolerance();
    static Color athleteBoneDensity();

    // Views and windows.
    static Color viewBackgroundColor();
    static Color lightViewBackgroundGradientStartColor();
    static Color lightViewBackgroundGradientEndColor();
    static Color iOSSplitPaneVisibleIndicatorColor();
    static Color iOSTableBackgroundColor();
    // Equal to the table background, so a normally selected cell is not marked by its fill; the
    // highlight variant is the one that stands out.
    static Color iOSTableCellNormalSelectedBackgroundColor();
    static Color iOSTableCellHighlightSelectedBackgroundColor();

    // Calendar. The flag `inRange` tells a day inside the shown range from one outside it.
    static Color calendarButtonWeek();
    static Color calendarButtonMonth();
    static Color calendarButtonYear();
    static Color calendarBackgroundColor();
    static Color calendarUnitBackgroundColor(bool inRange);
    static Color calendarUnitGridGradientStart(bool inRange);
    static Color calendarUnitGridGradientEnd(bool inRange);
    // The header background has no gradient at present: both ends are empty for either value of
    // the flag.
    static OptionalColor calendarUnitHeaderBackgroundGradientStart(bool inRange);
    static OptionalColor calendarUnitHeaderBackgroundGradientEnd(bool inRange);
    // The general form behind the start and end functions below, which call it with levels 1 and
    // 0.95 and an alpha of 0.75. `white` is the level for an in-range day; a day out of range is
    // 0.08 darker, and today is mixed half with orange.
    static Color calendarDayFillGradientWithWhite(double white, double alpha, bool inRange, bool today);
    static Color calendarDayFillGradientStart(bool inRange, bool today);
    static Color calendarDayFillGradientEnd(bool inRange, bool today);
    // Has a value only when `today` is true; `inRange` does not affect the answer.
    static OptionalColor calendarDayBorder(bool inRange, bool today);
    // The plain and deep purple styles offer the same set of text roles. A role added to one style
    // needs its partner in the other if the calendar is to be drawn in both.
    static Color calendarPlainStyleWeekdaysHeaderText();
    static Color calendarPlainStyleWeekdaysHeaderTextShadow();
    static Color calendarPlainStyleDayNumberText();
    static Color calendarPlainStyleDayNumberTextNoItems();
    static Color calendarPlainStyleDayNumberTextShadow();
    static Color calendarPlainStyleDayNumberTextNegative();
    static Color calendarPlainStyleDayNumberFadedText();
    static Color calendarDeepPurpleWeekdaysHeaderText();
    static Color calendarDeepPurpleWeekdaysHeaderTextShadow();
    static Color calendarDeepPurpleDayNumberText();
    static Color calendarDeepPurpleDayNumberTextNoItems();
    static Color calendarDeepPurpleDayNumberTextShadow();
    static Color calendarDeepPurpleDayNumberTextNegative();
    static Color calendarDeepPurpleDayNumberFadedText();

    // Chart types (plain integers 0 to 67, as stored): one colour per series of the type, in the
    // order of its series; empty for a value outside 0 to 67.
    static std::vector<Color> colorsForChartType(int32_t chartType);
    // The colour of series `index` where several series of one kind are shown together (gears,
    // several activities): eight palette colours, then the same again blended ever further toward
    // darkPurpleColor (by 1/2, 3/4, 7/8, ...). Negative indexes are taken as 0.
    static Color colorForMultiSeriesChartSeriesWithIndex(int64_t index);
};
