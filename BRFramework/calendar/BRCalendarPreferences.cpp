/*
 * Builds a calendar's settings in layers: metrics per display mode, then the style's flags and
 * colours, then text attributes derived from both. Construction runs these steps in that order,
 * since the text step dereferences the three configurations and reads their font sizes together
 * with the style flag. Lookups afterwards go through the configuration of the current display
 * mode, so changing the mode changes which sets are answered without rebuilding anything. Applying
 * a style again installs new configuration objects, and pointers taken earlier keep referring to
 * the old ones.
 */
#include "BRFramework/calendar/BRCalendarPreferences.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/Font.h"

#include <cmath>

using platform::Color;
using platform::LineBreakMode;
using platform::TextAttributes;

namespace {

// The system font sizes the metrics scale: regular and small.
double systemSize() { return platform::systemFontSizeForControlSize(platform::ControlSize::Regular); }
double smallSystemSize() { return platform::systemFontSizeForControlSize(platform::ControlSize::Small); }

// The plain style's week unit; the month unit starts as a copy of it.
BRCalendarUnitMetrics plainWeekMetrics()
{
    // Fields not assigned here keep the defaults of BRCalendarUnitMetrics. The mini metrics start
    // from this result too, so a change here reaches all three plain configurations unless the
    // mini function overrides the field.
    BRCalendarUnitMetrics m;
    m.name = QStringLiteral("mac-regular");
    m.unitSpacing = 1;
    m.unitMinimumSize = {0, 130};
    m.unitHeadingSpacingLeftRight = 4;
    m.unitHeadingSpacingTop = 4;
    m.unitHeadingSpacingBottom = 4;
    m.unitDayLabelSpacing = 2;
    m.unitHeaderContentSpacing = 3;
    m.unitDayCellSpacing = 1;
    m.unitDayNumberSpacing = {.top = 1, .left = 4, .bottom = 0, .right = 2};
    m.unitDayNumberRadius = 6;
    // The heading is cut to a whole point size while the two smaller fonts keep their fractions: a
    // regular size of 13 gives 18.2 and so 18, a small size of 11 gives day names of 10.45.
    m.fontSizeHeading = std::trunc(1.4 * systemSize());
    m.fontSizeDayNames = 0.95 * smallSystemSize();
    m.fontSizeDayNumbers = 0.9 * smallSystemSize();
    return m;
}

BRCalendarUnitMetrics plainMiniMetrics()
{
    BRCalendarUnitMetrics m = plainWeekMetrics();
    m.name = QStringLiteral("mac-mini");
    m.fillsDay = true;
    // The reverse of the week unit: a minimum width and no minimum height.
    m.unitMinimumSize = {200, 0};
    m.unitDayNumberRadius = 4;
    m.fontSizeHeading = std::trunc(1.1 * systemSize());
    m.fontSizeDayNames = 0.82 * smallSystemSize();
    m.fontSizeDayNumbers = 0.75 * smallSystemSize();
    return m;
}

// The deep purple week unit; month and mini differ in the fields they set.
BRCalendarUnitMetrics deepPurpleWeekMetrics()
{
    // The base for all three deep purple configurations: month and mini copy it and then override,
    // so a field added here applies to them as well.
    BRCalendarUnitMetrics m;
    m.name = QStringLiteral("ios-week");
    m.usesUppercaseDayNames = true;
    m.usesBoldDayNames = true;
    m.fillsDay = true;
    m.unitMargin = 6;
    m.unitBorder = 4;
    m.unitMinimumSize = {0, 150};
    m.unitBorderRadius = 6;
    m.unitHeadingSpacingLeftRight = 4;
    m.unitHeadingSpacingTop = 4;
    m.unitHeadingSpacingBottom = 10;
    m.unitDayLabelSpacing = 2;
    m.unitDayNumbersOnTop = true;
    m.unitHeaderContentSpacing = 4;
    m.unitDayCellSpacing = 1;
    m.unitDayCellBorder = 5;
    m.unitDayItemSpacing = 3;
    // Both sides being positive is what makes BRCalendarItemFrame choose the grid over stacked
    // rows. Equal sides give an aspect of 1, hence square items.
    m.unitDayItemMaxSize = {40, 40};
    // The grid search gives up below 0.6 * 40 = 24 points.
    m.unitDayItemMinShrink = 0.6;
    // At this limit a full-size item still shows 35 percent of its width, so columns are at least
    // 14 points apart.
    m.unitDayItemOverlap = 0.65;
    m.unitDayNumberSpacing = {.top = 1, .left = 4, .bottom = 0, .right = 2};
    m.unitDayNumberRadius = 6;
    m.fontSizeHeading = std::trunc(1.7 * systemSize());
    // Unlike the plain style, the day fonts are cut to whole points here as well: 10.45 becomes
    // 10.
    m.fontSizeDayNames = std::trunc(0.95 * smallSystemSize());
    m.fontSizeDayNumbers = std::trunc(0.9 * smallSystemSize());
    return m;
}

BRCalendarUnitMetrics deepPurpleMonthMetrics()
{
    BRCalendarUnitMetrics m = deepPurpleWeekMetrics();
    m.name = QStringLiteral("ios-month");
    m.unitMinimumSize = {0, 0};
    m.unitDayCellBorder = 4;
    m.unitDayItemSpacing = 1;
    // Raises the floor to 0.8 * 40 = 32 points, so a crowded month day stops showing items sooner
    // than a week day with the same area.
    m.unitDayItemMinShrink = 0.8;
    return m;
}

BRCalendarUnitMetrics deepPurpleMiniMetrics()
{
    BRCalendarUnitMetrics m = deepPurpleWeekMetrics();
    m.name = QStringLiteral("ios-mini");
    m.unitMinimumSize = {256, 250};
    m.unitHeadingSpacingTop = 1;
    m.unitHeadingSpacingBottom = 5;
    m.unitHeaderContentSpacing = 2;
    m.unitDayCellBorder = 2;
    m.unitDayItemSpacing = 1;
    m.unitDayItemMaxSize = {16, 16};
    // With no relative floor, the grid search ends only at its 1 point limit, so items of 16
    // points may shrink much further than in the other two modes.
    m.unitDayItemMinShrink = 0;
    m.unitDayNumberSpacing = {.top = 0, .left = 2, .bottom = -1, .right = 1};
    m.unitDayNumberRadius = 4;
    m.fontSizeHeading = std::trunc(1.1 * systemSize());
    // Replaces the whole-point size taken over from the week metrics with a fractional one.
    m.fontSizeDayNames = 0.82 * smallSystemSize();
    m.fontSizeDayNumbers = 0.7 * smallSystemSize();
    return m;
}

} // namespace

BRCalendarPreferences::BRCalendarPreferences() { setup(); }

const platform::PropertyTable& BRCalendarPreferences::staticPropertyTable()
{
    using C = BRCalendarPreferences;
    // Built once, on the first call, on top of the base class's table. The names must match the
    // keys the setters pass to changeValue, or access by name and change announcements would
    // disagree.
    static const platform::PropertyTable table =
        platform::PropertyTable(Observable::staticPropertyTable())
            .property("displayMode", &C::displayMode, &C::setDisplayMode)
            .property("orderedDescending", &C::orderedDescending, &C::setOrderedDescending)
            .property("usesScopebar", &C::usesScopebar, &C::setUsesScopebar);
    return table;
}

const platform::PropertyTable& BRCalendarPreferences::propertyTable() const { return staticPropertyTable(); }

void BRCalendarPreferences::setup()
{
    // Depends on neither style nor configurations, so it can come first.
    m_scopeBarTextAttributes = scopeBarTextAttributesWithTextColor(Color::calibratedWhite(1));
    setUsesScopebar(true);
    setDisplayMode(BRCalendarDisplayModeWeek);
    // Must precede setupTextAttributes: until a style has been applied the three configuration
    // pointers are null, and the style flag that picks the text colours is not yet set.
    setupPlainStylePreferences();
    setupTextAttributes();
}

void BRCalendarPreferences::setupTextAttributes() const
{
    // The list copies the shared pointers, not the configurations, so the sets are stored in the
    // objects this instance holds. That is also why a const method can fill them.
    for (const auto& configuration : {m_weekConfiguration, m_monthConfiguration, m_miniConfiguration})
        setupTextAttributesWithConfiguration(*configuration);
}

void BRCalendarPreferences::setupPlainStylePreferences()
{
    m_backgroundTexture = BRColors::viewBackgroundColor();
    m_backgroundTextureImageName.clear();
    m_usesFadeLayers = false;
    m_backgroundColor = BRColors::viewBackgroundColor();
    m_scopeBarLineColor = Color::calibratedWhite(0.5, 0.3);
    m_fadeShadowColor = BRColors::gray30();
    m_usesPlainStyleDrawingMode = true;
    // Goes through the setter because this setting is observed; the fields assigned directly
    // around it change without an announcement.
    setOrderedDescending(true);
    m_colorizesOutOfRangeUnits = true;
    m_supportsDayHighlight = true;
    m_transparentBackground = true;
    m_selectionMode = BRCalendarSelectionModeItems;
    m_weekConfiguration = std::make_shared<BRCalendarVisualConfiguration>(plainWeekMetrics());
    // Taken before the week's own flags are set below, so the month gets the same metrics but not
    // mustDisplayMultipleUnits. A separate object also lets later changes to one mode leave the
    // other alone.
    m_monthConfiguration = m_weekConfiguration->copy();
    m_miniConfiguration = std::make_shared<BRCalendarVisualConfiguration>(plainMiniMetrics());
    // Shared by the three modes, and set here rather than in the metrics functions, so the deep
    // purple configurations do not get it.
    for (const auto& configuration : {m_weekConfiguration, m_monthConfiguration, m_miniConfiguration})
        configuration->metrics().autoAdjustUnitsToFillClientHeight = true;
    m_weekConfiguration->metrics().mustDisplayMultipleUnits = true;
    m_miniConfiguration->metrics().mustDisplayMultipleUnits = true;
    m_miniConfiguration->metrics().canDisplayMultipleColumns = true;
}

void BRCalendarPreferences::setupDeepPurplePreferences()
{
    m_selectionMode = BRCalendarSelectionModeDays;
    m_backgroundTexture = BRColors::calendarBackgroundColor();
    m_backgroundTextureImageName = QStringLiteral("BRCalendarBackgroundTexture-white");
    m_usesFadeLayers = true;
    m_backgroundColor = BRColors::calendarBackgroundColor();
    m_scopeBarLineColor = BRColors::viewBackgroundColor();
    m_fadeShadowColor = BRColors::gray30();
    // Switches the colour operations at once, so text attributes built after this point get the
    // deep purple palette.
    m_usesPlainStyleDrawingMode = false;
    m_colorizesOutOfRangeUnits = true;
    // All three are built separately, with no flags added afterwards as in the plain style: what
    // the metrics functions leave out stays at its default.
    m_weekConfiguration = std::make_shared<BRCalendarVisualConfiguration>(deepPurpleWeekMetrics());
    m_monthConfiguration = std::make_shared<BRCalendarVisualConfiguration>(deepPurpleMonthMetrics());
    m_miniConfiguration = std::make_shared<BRCalendarVisualConfiguration>(deepPurpleMiniMetrics());
}

void BRCalendarPreferences::setupTextAttributesWithConfiguration(BRCalendarVisualConfiguration& configuration) const
{
    const BRCalendarUnitMetrics& m = configuration.metrics();
    const auto clipping = LineBreakMode::ByClipping, truncating = LineBreakMode::ByTruncatingTail;
    namespace K = BRCalendarTextKeys;
    // Collected in a local map and handed over whole at the end, so a rebuild replaces the earlier
    // sets instead of mixing with them.
    BRCalendarTextAttributeSets sets;
    sets[K::unitHeading] = calendarTextAttributes(m.fontSizeHeading, true, calendarWeekdaysHeaderText(), 0.7, truncating);
    // Same size, weight and kerning as the heading itself; if they differed, the shadow's glyphs
    // would drift away from the text they belong to.
    sets[K::unitHeadingShadow] =
        calendarTextAttributes(m.fontSizeHeading, true, calendarWeekdaysHeaderTextShadow(), 0.7, truncating);
    // Differs from the drawn heading only in clipping instead of truncating, so no ellipsis takes
    // part when the text is measured.
    sets[K::unitHeadingMeasuring] =
        calendarTextAttributes(m.fontSizeHeading, true, calendarWeekdaysHeaderText(), 0.7, clipping);
    sets[K::weekdays] =
        calendarTextAttributes(m.fontSizeDayNames, m.usesBoldDayNames, calendarWeekdaysHeaderText(), 0.5, clipping);
    sets[K::weekdaysShadow] = calendarTextAttributes(m.fontSizeDayNames, m.usesBoldDayNames,
                                                     calendarWeekdaysHeaderTextShadow(), 0.5, clipping);
    // The five day-number sets share size, weight and zero kerning and differ only in colour, so a
    // number takes the same room whichever set it is drawn with.
    sets[K::dayNumber] = calendarTextAttributes(m.fontSizeDayNumbers, false, calendarDayNumberText(), 0, clipping);
    sets[K::dayNumberNoItems] =
        calendarTextAttributes(m.fontSizeDayNumbers, false, calendarDayNumberTextNoItems(), 0, clipping);
    sets[K::dayNumberShadow] =
        calendarTextAttributes(m.fontSizeDayNumbers, false, calendarDayNumberTextShadow(), 0, clipping);
    sets[K::dayNumberNegative] =
        calendarTextAttributes(m.fontSizeDayNumbers, false, calendarDayNumberTextNegative(), 0, clipping);
    sets[K::dayNumberFaded] =
        calendarTextAttributes(m.fontSizeDayNumbers, false, calendarDayNumberFadedText(), 0, clipping);
    configuration.setTextAttributes(std::move(sets));
}

// Uses nothing but its arguments, so the result does not follow later changes of style or metrics.
TextAttributes BRCalendarPreferences::calendarTextAttributes(double size, bool bold, const Color& color, double kern,
                                                             LineBreakMode lineBreakMode)
{
    TextAttributes attributes;
    attributes.setFont(bold ? platform::boldSystemFont(size) : platform::systemFont(size));
    attributes.setForegroundColor(color);
    attributes.setParagraphStyle({platform::TextAlignment::Left, lineBreakMode});
    attributes.setKerning(kern);
    return attributes;
}

TextAttributes BRCalendarPreferences::scopeBarTextAttributesWithTextColor(const Color& color)
{
    TextAttributes attributes;
    attributes.setFont(platform::systemFont(smallSystemSize()));
    attributes.setForegroundColor(color);
    // Only the line-break mode is changed; the alignment stays at the ParagraphStyle default,
    // whereas calendarTextAttributes asks for left explicitly.
    platform::ParagraphStyle style;
    style.lineBreakMode = LineBreakMode::ByTruncatingTail;
    attributes.setParagraphStyle(style);
    attributes.setKerning(0.0);
    return attributes;
}

BRCalendarVisualConfigurationPtr BRCalendarPreferences::configurationForDisplayMode(int32_t mode) const
{
    // The mode is a plain integer that setDisplayMode stores unchecked, so a value outside the
    // enumeration can arrive here. Callers have to test for null, as attributesForKey does.
    switch (mode) {
    case BRCalendarDisplayModeWeek: return m_weekConfiguration;
    case BRCalendarDisplayModeMonth: return m_monthConfiguration;
    case BRCalendarDisplayModeMini: return m_miniConfiguration;
    default: return nullptr;
    }
}

std::optional<TextAttributes> BRCalendarPreferences::attributesForKey(const QString& key) const
{
    const BRCalendarVisualConfigurationPtr configuration = currentConfiguration();
    // Covers both a display mode without a configuration and a configuration whose sets have not
    // been built yet.
    if (!configuration || !configuration->textAttributes()) return std::nullopt;
    const auto& sets = *configuration->textAttributes();
    const auto it = sets.find(key);
    if (it == sets.end()) return std::nullopt;
    // Returns a copy, so a caller's attributes stay as they are when the sets are rebuilt.
    return it->second;
}

// The flag is read on every call, so code asking for the colour directly sees a change of style
// immediately, unlike code that uses the stored sets.
Color BRCalendarPreferences::calendarWeekdaysHeaderText() const
{
    return m_usesPlainStyleDrawingMode ? BRColors::calendarPlainStyleWeekdaysHeaderText()
                                       : BRColors::calendarDeepPurpleWeekdaysHeaderText();
}

// Chosen by the same flag as the text colour, which keeps text and shadow in one palette. It
// serves both the unit heading and the weekday names.
Color BRCalendarPreferences::calendarWeekdaysHeaderTextShadow() const
{
    return m_usesPlainStyleDrawingMode ? BRColors::calendarPlainStyleWeekdaysHeaderTextShadow()
                                       : BRColors::calendarDeepPurpleWeekdaysHeaderTextShadow();
}

Color BRCalendarPreferences::calendarDayNumberText() const
{
    return m_usesPlainStyleDrawingMode ? BRColors::calendarPlainStyleDayNumberText()
                                       : BRColors::calendarDeepPurpleDayNumberText();
}

Color BRCalendarPreferences::calendarDayNumberTextNoItems() const
{
    return m_usesPlainStyleDrawingMode ? BRColors::calendarPlainStyleDayNumberTextNoItems()
                                       : BRColors::calendarDeepPurpleDayNumberTextNoItems();
}

// Ends up only in the dayNumberShadow set; the negative and faded numbers get no shadow set from
// it.
Color BRCalendarPreferences::calendarDayNumberTextShadow() const
{
    return m_usesPlainStyleDrawingMode ? BRColors::calendarPlainStyleDayNumberTextShadow()
                                       : BRColors::calendarDeepPurpleDayNumberTextShadow();
}

Color BRCalendarPreferences::calendarDayNumberTextNegative() const
{
    return m_usesPlainStyleDrawingMode ? BRColors::calendarPlainStyleDayNumberTextNegative()
                                       : BRColors::calendarDeepPurpleDayNumberTextNegative();
}

// As with the other colours, a new palette value reaches the dayNumberFaded set only when
// setupTextAttributes runs again.
Color BRCalendarPreferences::calendarDayNumberFadedText() const
{
    return m_usesPlainStyleDrawingMode ? BRColors::calendarPlainStyleDayNumberFadedText()
                                       : BRColors::calendarDeepPurpleDayNumberFadedText();
}
