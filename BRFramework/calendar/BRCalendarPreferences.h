#pragma once

#include "BRFramework/calendar/BRCalendarVisualConfiguration.h"
#include "platform/foundation/values/Observable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"

#include <QString>
#include <cstdint>
#include <optional>

// What a calendar shows as one unit: a week, a month, or a small month of the mini grid.
enum BRCalendarDisplayMode : int32_t {
    BRCalendarDisplayModeWeek = 0,
    BRCalendarDisplayModeMonth = 1,
    BRCalendarDisplayModeMini = 2,
};

// What a click selects.
enum BRCalendarSelectionMode : int32_t {
    BRCalendarSelectionModeItems = 0,
    BRCalendarSelectionModeDays = 1,
};

// The keys of a configuration's text attribute sets.
namespace BRCalendarTextKeys {
inline const QString unitHeading = QStringLiteral("kBRCalendarUnitHeadingTextAttributes");
inline const QString unitHeadingShadow = QStringLiteral("kBRCalendarUnitHeadingTextShadowAttributes");
inline const QString unitHeadingMeasuring = QStringLiteral("kBRCalendarUnitHeadingMeasuringTextAttributes");
inline const QString weekdays = QStringLiteral("kBRCalendarWeekdaysTextAttributes");
inline const QString weekdaysShadow = QStringLiteral("kBRCalendarWeekdaysTextShadowAttributes");
inline const QString dayNumber = QStringLiteral("kBRCalendarDayNumberTextAttributes");
inline const QString dayNumberNoItems = QStringLiteral("kBRCalendarDayNumberTextNoItemsAttributes");
inline const QString dayNumberShadow = QStringLiteral("kBRCalendarDayNumberTextShadowAttributes");
inline const QString dayNumberNegative = QStringLiteral("kBRCalendarDayNumberNegativeAttributes");
inline const QString dayNumberFaded = QStringLiteral("kBRCalendarDayNumberFadedTextAttributes");
// Looked up by the drawing but never built: they answer none, and no shadow is drawn for them.
inline const QString dayNumberNegativeShadow = QStringLiteral("kBRCalendarDayNumberNegativeShadowAttributes");
inline const QString dayNumberFadedShadow = QStringLiteral("kBRCalendarDayNumberFadedTextShadowAttributes");
} // namespace BRCalendarTextKeys

// The settings of one calendar: behaviour flags, colours, the scope bar's text and one visual
// configuration per display mode. The calendar view makes one; its controller and every unit
// controller hold the same object (BRCalendarObject) and read it when they lay out or draw.
//
// Two styles: the plain style (setup; the one the program uses: transparent, grey text, white day
// fills, an orange today) and the deep purple style (setupDeepPurplePreferences: opaque units on a
// dark purple ground, bold uppercase day names, items in an overlapping grid, day selection). The
// colour operations answer the palette colour of the style usesPlainStyleDrawingMode names; text
// attribute sets take their colours when they are built, so a later change of style does not
// recolour them.
//
// Changes of displayMode, orderedDescending and usesScopebar are announced under those keys; the
// other settings take effect at the next layout or drawing. Main thread only.
class BRCalendarPreferences : public platform::Observable {
public:
    using Color = platform::Color;
    using TextAttributes = platform::TextAttributes;

    // Runs setup.
    BRCalendarPreferences();

    const char* className() const override { return "BRCalendarPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    // The scope bar's text, white; then the plain style with the text attributes of its three
    // configurations.
    void setup();
    void setupPlainStylePreferences();
    // Replaces the three configurations without building their text attributes: a host applying
    // this style builds them afterwards (setupTextAttributes), as setup does.
    void setupDeepPurplePreferences();
    // Builds the ten text attribute sets from the configuration's sizes with the colours of the
    // current style.
    void setupTextAttributesWithConfiguration(BRCalendarVisualConfiguration& configuration) const;
    // The same for the week, month and mini configurations.
    void setupTextAttributes() const;

    // The system font (bold when asked) of the size, the colour, a left-aligned paragraph with the
    // line-break mode, and the kerning.
    static TextAttributes calendarTextAttributes(double size, bool bold, const Color& color, double kern,
                                                 platform::LineBreakMode lineBreakMode);
    // The small control size's system font, the colour, truncating-tail lines, no kerning.
    static TextAttributes scopeBarTextAttributesWithTextColor(const Color& color);

    // The week, month or mini configuration; null for any other mode.
    BRCalendarVisualConfigurationPtr configurationForDisplayMode(int32_t mode) const;
    BRCalendarVisualConfigurationPtr currentConfiguration() const { return configurationForDisplayMode(m_displayMode); }
    const BRCalendarVisualConfigurationPtr& weekConfiguration() const { return m_weekConfiguration; }
    const BRCalendarVisualConfigurationPtr& monthConfiguration() const { return m_monthConfiguration; }
    const BRCalendarVisualConfigurationPtr& miniConfiguration() const { return m_miniConfiguration; }

    // The current configuration's set under key; none without a configuration or set.
    std::optional<TextAttributes> attributesForKey(const QString& key) const;

    // ---- colour operations (by usesPlainStyleDrawingMode) ----
    Color calendarWeekdaysHeaderText() const;
    Color calendarWeekdaysHeaderTextShadow() const;
    Color calendarDayNumberText() const;
    Color calendarDayNumberTextNoItems() const;
    Color calendarDayNumberTextShadow() const;
    Color calendarDayNumberTextNegative() const;
    Color calendarDayNumberFadedText() const;

    // ---- observed settings ----
    int32_t displayMode() const { return m_displayMode; }
    void setDisplayMode(int32_t mode) { changeValue(QStringLiteral("displayMode"), m_displayMode, mode); }
    // Units run from newer (top) to older dates.
    bool orderedDescending() const { return m_orderedDescending; }
    void setOrderedDescending(bool v) { changeValue(QStringLiteral("orderedDescending"), m_orderedDescending, v); }
    bool usesScopebar() const { return m_usesScopebar; }
    void setUsesScopebar(bool v) { changeValue(QStringLiteral("usesScopebar"), m_usesScopebar, v); }

    // ---- other settings ----
    const TextAttributes& scopeBarTextAttributes() const { return m_scopeBarTextAttributes; }
    void setScopeBarTextAttributes(const TextAttributes& a) { m_scopeBarTextAttributes = a; }
    int32_t selectionMode() const { return m_selectionMode; }
    void setSelectionMode(int32_t mode) { m_selectionMode = mode; }
    // Kept for the host; the calendar does not consult it.
    bool doubleTapToEdit() const { return m_doubleTapToEdit; }
    void setDoubleTapToEdit(bool v) { m_doubleTapToEdit = v; }
    // The fill of the calendar's background and fade bands, and, when not empty, the name of the
    // image resource tiled over it.
    const Color& backgroundTexture() const { return m_backgroundTexture; }
    void setBackgroundTexture(const Color& c) { m_backgroundTexture = c; }
    const QString& backgroundTextureImageName() const { return m_backgroundTextureImageName; }
    void setBackgroundTextureImageName(const QString& name) { m_backgroundTextureImageName = name; }
    bool usesFadeLayers() const { return m_usesFadeLayers; }
    void setUsesFadeLayers(bool v) { m_usesFadeLayers = v; }
    const Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color& c) { m_backgroundColor = c; }
    const Color& scopeBarLineColor() const { return m_scopeBarLineColor; }
    void setScopeBarLineColor(const Color& c) { m_scopeBarLineColor = c; }
    const Color& fadeShadowColor() const { return m_fadeShadowColor; }
    void setFadeShadowColor(const Color& c) { m_fadeShadowColor = c; }
    bool usesPlainStyleDrawingMode() const { return m_usesPlainStyleDrawingMode; }
    void setUsesPlainStyleDrawingMode(bool v) { m_usesPlainStyleDrawingMode = v; }
    // Units and days outside the items' date range are drawn greyer.
    bool colorizesOutOfRangeUnits() const { return m_colorizesOutOfRangeUnits; }
    void setColorizesOutOfRangeUnits(bool v) { m_colorizesOutOfRangeUnits = v; }
    // The day-number tab answers the pointer.
    bool supportsDayHighlight() const { return m_supportsDayHighlight; }
    void setSupportsDayHighlight(bool v) { m_supportsDayHighlight = v; }
    // No background of its own: no unit or day fills except today's.
    bool transparentBackground() const { return m_transparentBackground; }
    void setTransparentBackground(bool v) { m_transparentBackground = v; }

private:
    TextAttributes m_scopeBarTextAttributes;
    BRCalendarVisualConfigurationPtr m_weekConfiguration;
    BRCalendarVisualConfigurationPtr m_monthConfiguration;
    BRCalendarVisualConfigurationPtr m_miniConfiguration;
    int32_t m_displayMode = BRCalendarDisplayModeWeek;
    bool m_orderedDescending = false;
    int32_t m_selectionMode = BRCalendarSelectionModeItems;
    bool m_usesScopebar = false;
    bool m_doubleTapToEdit = false;
    Color m_backgroundTexture;
    QString m_backgroundTextureImageName;
    bool m_usesFadeLayers = false;
    Color m_backgroundColor;
    Color m_scopeBarLineColor;
    Color m_fadeShadowColor;
    bool m_usesPlainStyleDrawingMode = false;
    bool m_colorizesOutOfRangeUnits = false;
    bool m_supportsDayHighlight = false;
    bool m_transparentBackground = false;
};
