/*
 * Holds a chart's settings as fields with inline accessors. Axis styles are read by reference,
 * while bubble styles are handed out by value through the BRMarkerPreferences interface. Five
 * settings are written through changeValue, under a key that also stands in the property table;
 * the others are simply assigned. The setters check neither ranges nor one setting against
 * another, so callers must pass values that fit together. Defaults come from the field
 * initialisers first and then from setup, which the constructor runs.
 */
#pragma once

#include "BRFramework/chart/settings/BRChartNumberFormatter.h"
#include "BRFramework/controls/BRMarkerPreferences.h"
#include "platform/foundation/values/Observable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// The settings of one chart, in memory only: text styles, spacings, zoom limits and behaviour
// flags. The chart view makes one; every part of that chart holds the same object (through
// BRChartObject) and reads it when it lays out or draws. Hosts change settings at any time.
//
// Changes of showGridLines, lineEpsilon, horizontalZoom, horizontalScrollOffsetFactor and
// showSelectionMetrics are announced under those keys (with old and new values on request); the
// other settings take effect at the next layout or redraw. Main thread only.
class BRChartPreferences : public platform::Observable, public BRMarkerPreferences {
public:
    // Once this returns, the axis and bubble styles, the spacings and the number formatter are in
    // place, so a host can adjust single settings without preparing the others.
    BRChartPreferences();

    const char* className() const override { return "BRChartPreferences"; }
    // Returns the same table as the static method, so that code holding only a base reference can
    // find the settings of this class by name.
    const platform::PropertyTable& propertyTable() const override;
    // Static so that a derived class can start its own table from this one, as this class starts
    // from Observable's.
    static const platform::PropertyTable& staticPropertyTable();

    // ---- Text style builders ----

    // The system font of size; the colour, or the default grey (white 0.23); a paragraph style
    // only when lineBreak (truncating tail) or centered is asked for; a shadow (blur 1, white at
    // 0.4 alpha, one point down) only when shadow is.
    static platform::TextAttributes textAttributes(double size, bool lineBreak, bool centered,
                                                   std::optional<platform::Color> textColor, bool shadow);
    // Axis text: 9.5 points (7 for small label text); white for the relief copy, else the default.
    static platform::TextAttributes axisTextAttributes(bool lineBreak, bool centered, bool relief, bool shadow,
                                                       bool smallLabelText = false);
    // Bubble text: 0.9 x the small system font size, plain.
    static platform::TextAttributes bubbleTextAttributes(std::optional<platform::Color> textColor);
    // Legend text: truncating tail, no kerning.
    static platform::TextAttributes legendItemTextAttributes(const platform::Color& textColor, double textSize);

    // ---- Text styles ----

    const platform::TextAttributes& verticalAxisLabelTextAttributes() const { return m_verticalAxisLabel; }
    // Replaces the whole attribute set, not just the attributes present in the argument. To change
    // one attribute, copy the current style, alter the copy and pass that. The getter returns a
    // reference to the field, so a reference kept by a caller shows the new style after this call.
    void setVerticalAxisLabelTextAttributes(const platform::TextAttributes& a) { m_verticalAxisLabel = a; }
    const platform::TextAttributes& verticalAxisLabelTextShadowAttributes() const { return m_verticalAxisLabelShadow; }
    // The shadow style is stored apart from its label style and does not follow it. A host that
    // changes the label's font should set the same font here, or the two copies of the text will
    // differ in size.
    void setVerticalAxisLabelTextShadowAttributes(const platform::TextAttributes& a) { m_verticalAxisLabelShadow = a; }
    const platform::TextAttributes& verticalAxisUnitLabelTextAttributes() const { return m_verticalAxisUnitLabel; }
    // The unit label starts at 7 points against 9.5 for the axis labels; setting one leaves the
    // other as it is.
    void setVerticalAxisUnitLabelTextAttributes(const platform::TextAttributes& a) { m_verticalAxisUnitLabel = a; }
    const platform::TextAttributes& verticalAxisUnitLabelTextShadowAttributes() const { return m_verticalAxisUnitLabelShadow; }
    void setVerticalAxisUnitLabelTextShadowAttributes(const platform::TextAttributes& a) { m_verticalAxisUnitLabelShadow = a; }
    const platform::TextAttributes& horizontalAxisLabelTextAttributes() const { return m_horizontalAxisLabel; }
    // The default is centred and has no truncation, whereas the vertical axis label truncates and
    // is not centred. A replacement style has to bring its own paragraph style if that layout is
    // to stay.
    void setHorizontalAxisLabelTextAttributes(const platform::TextAttributes& a) { m_horizontalAxisLabel = a; }
    const platform::TextAttributes& horizontalAxisLabelTextShadowAttributes() const { return m_horizontalAxisLabelShadow; }
    void setHorizontalAxisLabelTextShadowAttributes(const platform::TextAttributes& a) { m_horizontalAxisLabelShadow = a; }
    // Made as the vertical axis' unit label styles; each can be set on its own afterwards.
    const platform::TextAttributes& horizontalAxisUnitLabelTextAttributes() const { return m_horizontalAxisUnitLabel; }
    void setHorizontalAxisUnitLabelTextAttributes(const platform::TextAttributes& a) { m_horizontalAxisUnitLabel = a; }
    const platform::TextAttributes& horizontalAxisUnitLabelTextShadowAttributes() const { return m_horizontalAxisUnitLabelShadow; }
    void setHorizontalAxisUnitLabelTextShadowAttributes(const platform::TextAttributes& a) { m_horizontalAxisUnitLabelShadow = a; }
    // Starts as 7 point text in mid grey (white 0.5), centred and truncated at the tail. Unlike
    // the label styles it has no shadow counterpart.
    const platform::TextAttributes& horizontalAxisHintTextAttributes() const { return m_horizontalAxisHintStyle; }
    void setHorizontalAxisHintTextAttributes(const platform::TextAttributes& a) { m_horizontalAxisHintStyle = a; }

    // The bubble getters implement BRMarkerPreferences, so marker code can read them without
    // knowing this class. They return copies: a style fetched earlier does not change when a
    // setter is called later.
    platform::TextAttributes markerBubbleNormalTextAttributes() const override { return m_bubbleNormal; }
    platform::TextAttributes markerBubbleNormalTextShadowAttributes() const override { return m_bubbleNormalShadow; }
    // Slightly darker than the normal bubble text (white 0.14 against 0.23), with a shadow at 0.8
    // alpha instead of an opaque one.
    platform::TextAttributes markerBubbleAttentionTextAttributes() const override { return m_bubbleAttention; }
    platform::TextAttributes markerBubbleAttentionTextShadowAttributes() const override { return m_bubbleAttentionShadow; }
    platform::TextAttributes markerBubbleSelectedTextAttributes() const override { return m_bubbleSelected; }
    platform::TextAttributes markerBubbleSelectedTextShadowAttributes() const override { return m_bubbleSelectedShadow; }
    platform::TextAttributes markerBubbleBackgroundTextAttributes() const override { return m_bubbleBackground; }
    platform::TextAttributes markerBubbleBackgroundTextShadowAttributes() const override { return m_bubbleBackgroundShadow; }
    // The bubble setters carry no override and store only the one style they name. Text and shadow
    // of a state are separate fields, so a new text colour usually calls for a matching shadow as
    // well.
    void setMarkerBubbleNormalTextAttributes(const platform::TextAttributes& a) { m_bubbleNormal = a; }
    void setMarkerBubbleNormalTextShadowAttributes(const platform::TextAttributes& a) { m_bubbleNormalShadow = a; }
    void setMarkerBubbleAttentionTextAttributes(const platform::TextAttributes& a) { m_bubbleAttention = a; }
    void setMarkerBubbleAttentionTextShadowAttributes(const platform::TextAttributes& a) { m_bubbleAttentionShadow = a; }
    void setMarkerBubbleSelectedTextAttributes(const platform::TextAttributes& a) { m_bubbleSelected = a; }
    void setMarkerBubbleSelectedTextShadowAttributes(const platform::TextAttributes& a) { m_bubbleSelectedShadow = a; }
    void setMarkerBubbleBackgroundTextAttributes(const platform::TextAttributes& a) { m_bubbleBackground = a; }
    void setMarkerBubbleBackgroundTextShadowAttributes(const platform::TextAttributes& a) { m_bubbleBackgroundShadow = a; }

    // White small-control legend text, made on every read; what the setter stores is not returned.
    platform::TextAttributes scopeBarTextAttributes() const;
    void setScopeBarTextAttributes(const platform::TextAttributes& a) { m_scopeBarTextAttributes = a; }

    // ---- Observed settings ----

    bool showGridLines() const { return m_showGridLines; }
    // The key must be spelled as in staticPropertyTable, since observers and access by name rely
    // on the same string. Assigning the field directly would skip the announcement, so changes
    // have to pass through changeValue; this holds for all five observed settings.
    void setShowGridLines(bool v) { changeValue(QStringLiteral("showGridLines"), m_showGridLines, v); }
    // Tolerance of the point reduction in pixels; 0 or less chooses it automatically.
    double lineEpsilon() const { return m_lineEpsilon; }
    void setLineEpsilon(double v) { changeValue(QStringLiteral("lineEpsilon"), m_lineEpsilon, v); }
    double horizontalZoom() const { return m_horizontalZoom; }
    // The zoom limits are not applied here: with the default maximum of 10, a value of 20 is
    // handed on as 20. Callers that want the limits must clamp against horizontalZoomMinimum and
    // horizontalZoomMaximum first.
    void setHorizontalZoom(double v) { changeValue(QStringLiteral("horizontalZoom"), m_horizontalZoom, v); }
    // Shared horizontal scroll position, a fraction.
    double horizontalScrollOffsetFactor() const { return m_horizontalScrollOffsetFactor; }
    // The value is passed on without clamping, so the caller keeps it a valid fraction.
    void setHorizontalScrollOffsetFactor(double v)
    {
        changeValue(QStringLiteral("horizontalScrollOffsetFactor"), m_horizontalScrollOffsetFactor, v);
    }
    bool showSelectionMetrics() const { return m_showSelectionMetrics; }
    void setShowSelectionMetrics(bool v) { changeValue(QStringLiteral("showSelectionMetrics"), m_showSelectionMetrics, v); }

    // ---- Plain settings ----

    bool transparentBackground() const { return m_transparentBackground; }
    // From here on setters only assign. Nothing is announced, so a host that wants the change to
    // show at once has to cause a layout or redraw itself.
    void setTransparentBackground(bool v) { m_transparentBackground = v; }
    bool transparentScopebar() const { return m_transparentScopebar; }
    void setTransparentScopebar(bool v) { m_transparentScopebar = v; }
    bool glassScopebar() const { return m_glassScopebar; }
    // Independent of transparentScopebar: setting one does not clear the other, so both can be
    // true at the same time.
    void setGlassScopebar(bool v) { m_glassScopebar = v; }
    bool hidesLegend() const { return m_hidesLegend; }
    void setHidesLegend(bool v) { m_hidesLegend = v; }
    bool fillSelectedLine() const { return m_fillSelectedLine; }
    void setFillSelectedLine(bool v) { m_fillSelectedLine = v; }
    bool thickSelectedLine() const { return m_thickSelectedLine; }
    void setThickSelectedLine(bool v) { m_thickSelectedLine = v; }
    bool singlePointSelection() const { return m_singlePointSelection; }
    void setSinglePointSelection(bool v) { m_singlePointSelection = v; }
    bool clearBubbleOnClick() const { return m_clearBubbleOnClick; }
    void setClearBubbleOnClick(bool v) { m_clearBubbleOnClick = v; }
    double horizontalZoomMinimum() const { return m_horizontalZoomMinimum; }
    // Neither compared with the maximum nor applied to the current zoom. Raising it to 2 while
    // horizontalZoom is 1 leaves the zoom at 1 until somebody sets it.
    void setHorizontalZoomMinimum(double v) { m_horizontalZoomMinimum = v; }
    double horizontalZoomMaximum() const { return m_horizontalZoomMaximum; }
    // Lowering this to 5 while horizontalZoom is 8 likewise leaves the zoom at 8, so the caller
    // has to set the zoom again.
    void setHorizontalZoomMaximum(double v) { m_horizontalZoomMaximum = v; }
    // The position kept in place while zooming, a fraction of the horizontal axis' width.
    double horizontalZoomCenter() const { return m_horizontalZoomCenter; }
    // A value of 0.5 stands for the middle of the axis. Set it before changing horizontalZoom,
    // because observers of the zoom may read it while they handle that change.
    void setHorizontalZoomCenter(double v) { m_horizontalZoomCenter = v; }
    bool incrementalZoomInProgress() const { return m_incrementalZoomInProgress; }
    // A running state rather than a preference. Nothing in this class resets it, so code that sets
    // it to true must set it back to false when the zooming ends.
    void setIncrementalZoomInProgress(bool v) { m_incrementalZoomInProgress = v; }
    bool usesSynchronizedScrolling() const { return m_usesSynchronizedScrolling; }
    void setUsesSynchronizedScrolling(bool v) { m_usesSynchronizedScrolling = v; }
    double verticalAxisOverhang() const { return m_verticalAxisOverhang; }
    void setVerticalAxisOverhang(double v) { m_verticalAxisOverhang = v; }
    double horizontalAxisOverhang() const { return m_horizontalAxisOverhang; }
    void setHorizontalAxisOverhang(double v) { m_horizontalAxisOverhang = v; }
    double chartContentTopSpacing() const { return m_chartContentTopSpacing; }
    void setChartContentTopSpacing(double v) { m_chartContentTopSpacing = v; }
    double chartContentRightSpacing() const { return m_chartContentRightSpacing; }
    void setChartContentRightSpacing(double v) { m_chartContentRightSpacing = v; }
    // The chart's formatter; a host may replace its duration transformer.
    const std::shared_ptr<BRChartNumberFormatter>& numberFormatter() const { return m_numberFormatter; }
    bool autoLayoutCreatesAreasForSeries() const { return m_autoLayoutCreatesAreasForSeries; }
    void setAutoLayoutCreatesAreasForSeries(bool v) { m_autoLayoutCreatesAreasForSeries = v; }
    bool autoLayoutSeriesSideBySide() const { return m_autoLayoutSeriesSideBySide; }
    void setAutoLayoutSeriesSideBySide(bool v) { m_autoLayoutSeriesSideBySide = v; }
    bool autoLayoutSeriesVerticalLayout() const { return m_autoLayoutSeriesVerticalLayout; }
    void setAutoLayoutSeriesVerticalLayout(bool v) { m_autoLayoutSeriesVerticalLayout = v; }
    int64_t autoLayoutCarouselRows() const { return m_autoLayoutCarouselRows; }
    // Stored as given, zero and negative numbers included; the default is 0.
    void setAutoLayoutCarouselRows(int64_t v) { m_autoLayoutCarouselRows = v; }
    bool usesCarouselMode() const { return m_usesCarouselMode; }
    void setUsesCarouselMode(bool v) { m_usesCarouselMode = v; }
    bool allowsLayoutChanges() const { return m_allowsLayoutChanges; }
    void setAllowsLayoutChanges(bool v) { m_allowsLayoutChanges = v; }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool v) { m_allowsSelection = v; }
    double areaDividerWidth() const { return m_areaDividerWidth; }
    void setAreaDividerWidth(double v) { m_areaDividerWidth = v; }
    bool drawVerticalAxisUnitLabelBackground() const { return m_drawVerticalAxisUnitLabelBackground; }
    void setDrawVerticalAxisUnitLabelBackground(bool v) { m_drawVerticalAxisUnitLabelBackground = v; }
    // Options of the chart image: 4 paints the view background behind the areas, 8 makes it grey.
    uint64_t printOptions() const { return m_printOptions; }
    // Replaces the whole bit set. The values combine with a bitwise or, so 4 | 8 = 12 asks for a
    // grey background; to add one option, pass printOptions() | option.
    void setPrintOptions(uint64_t v) { m_printOptions = v; }
    const std::optional<platform::Color>& areaBackgroundColor() const { return m_areaBackgroundColor; }
    // Passing std::nullopt removes a colour set earlier and returns to the initial state, in which
    // no colour is given. An optional keeps "no colour" apart from a fully transparent one.
    void setAreaBackgroundColor(std::optional<platform::Color> v) { m_areaBackgroundColor = std::move(v); }
    const QString& horizontalAxisHint() const { return m_horizontalAxisHint; }
    void setHorizontalAxisHint(const QString& v) { m_horizontalAxisHint = v; }

private:
    // Meant to run once, from the constructor. It assigns the fields directly, without
    // announcements, and a second run would discard the host's text styles and spacings and
    // replace the formatter that others may already hold.
    void setup();

    // The axis and bubble styles have no initialisers here; their defaults are built in setup, so
    // a new style field of this kind needs a line there.
    platform::TextAttributes m_verticalAxisLabel, m_verticalAxisLabelShadow;
    platform::TextAttributes m_verticalAxisUnitLabel, m_verticalAxisUnitLabelShadow;
    platform::TextAttributes m_horizontalAxisLabel, m_horizontalAxisLabelShadow;
    platform::TextAttributes m_horizontalAxisUnitLabel, m_horizontalAxisUnitLabelShadow;
    platform::TextAttributes m_horizontalAxisHintStyle;
    platform::TextAttributes m_bubbleNormal, m_bubbleNormalShadow;
    platform::TextAttributes m_bubbleAttention, m_bubbleAttentionShadow;
    platform::TextAttributes m_bubbleSelected, m_bubbleSelectedShadow;
    platform::TextAttributes m_bubbleBackground, m_bubbleBackgroundShadow;
    platform::TextAttributes m_scopeBarTextAttributes;

    bool m_transparentBackground = false;
    bool m_transparentScopebar = false;
    bool m_glassScopebar = true;
    bool m_showGridLines = false;
    bool m_hidesLegend = false;
    bool m_fillSelectedLine = true;
    bool m_thickSelectedLine = false;
    bool m_singlePointSelection = false;
    bool m_clearBubbleOnClick = true;
    // Zero selects the automatic tolerance, so that is what a new chart uses.
    double m_lineEpsilon = 0.0;
    // Equal to the default minimum, so a new chart starts at the lower end of its zoom range of 1
    // to 10.
    double m_horizontalZoom = 1.0;
    double m_horizontalZoomMinimum = 1.0;
    double m_horizontalZoomMaximum = 10.0;
    double m_horizontalZoomCenter = 0.0;
    bool m_incrementalZoomInProgress = false;
    bool m_usesSynchronizedScrolling = true;
    double m_horizontalScrollOffsetFactor = 0.0;
    // The zeros of these four spacings last only until setup sets them to 5, 10, 12 and 20. A
    // changed default belongs there; a change here would have no effect.
    double m_verticalAxisOverhang = 0.0;
    double m_horizontalAxisOverhang = 0.0;
    double m_chartContentTopSpacing = 0.0;
    double m_chartContentRightSpacing = 0.0;
    // Created in setup and without a setter, so the object stays the same while the preferences
    // live, and a replaced duration transformer reaches everyone who shares it. A copied pointer
    // can outlive the preferences.
    std::shared_ptr<BRChartNumberFormatter> m_numberFormatter;
    bool m_autoLayoutCreatesAreasForSeries = true;
    bool m_autoLayoutSeriesSideBySide = false;
    bool m_autoLayoutSeriesVerticalLayout = false;
    int64_t m_autoLayoutCarouselRows = 0;
    bool m_usesCarouselMode = false;
    bool m_allowsLayoutChanges = true;
    bool m_allowsSelection = true;
    double m_areaDividerWidth = 1.0;
    bool m_drawVerticalAxisUnitLabelBackground = false;
    uint64_t m_printOptions = 0;
    // Empty from the start, so readers must test it before taking the colour.
    std::optional<platform::Color> m_areaBackgroundColor;
    // Observed, although it stands among plain fields: write it through its setter so that the
    // change is announced.
    bool m_showSelectionMetrics = true;
    QString m_horizontalAxisHint;
};
