#pragma once

#include "BRFramework/controls/BRMarkerPreferences.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"

#include <cstdint>
#include <optional>
#include <vector>

// Where a value-ranges bar puts its value markers.
enum BRValueRangesMarkerAttachment : int32_t {
    BRValueRangesMarkerAttachmentAlternating = 0,      // above, below, ... from range 0; bar centred
    BRValueRangesMarkerAttachmentAlternatingBelow = 1, // below, above, ...; bar centred
    BRValueRangesMarkerAttachmentAbove = 2,            // all above; the bar near the bottom edge
    BRValueRangesMarkerAttachmentBelow = 3,            // all below; the bar near the top edge
};

// The appearance and behaviour of one value-ranges bar and the text styles of its markers. The
// bar's controller makes it; hosts set it up before setting the ranges (the side of the markers,
// the size and the dividers are read when the ranges are set). Changes of isInteractive are
// announced under "isInteractive" (the controller fades its dividers in or out, the value
// markers move into place); every other setting takes effect at the next layout or redraw.
// Main thread only.
class BRValueRangesViewPreferences : public platform::Observable, public BRMarkerPreferences {
public:
    BRValueRangesViewPreferences();

    const char* className() const override { return "BRValueRangesViewPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    // The bold or regular system font of size, the colour (labelColor when none); a paragraph
    // style only with lineBreak (truncating tail) or centered.
    static platform::TextAttributes textAttributesWithSize(double size, bool bold, bool lineBreak, bool centered,
                                                           std::optional<platform::Color> textColor);
    // 0.8 x the small system font size, regular.
    static platform::TextAttributes bubbleTextAttributes(const platform::Color& color);
    static platform::TextAttributes bubbleTextAttributes(const platform::Color& color, double fontSize, bool bold);

    platform::TextAttributes markerBubbleNormalTextAttributes() const override { return m_normal; }
    platform::TextAttributes markerBubbleNormalTextShadowAttributes() const override { return m_normalShadow; }
    platform::TextAttributes markerBubbleAttentionTextAttributes() const override { return m_attention; }
    platform::TextAttributes markerBubbleAttentionTextShadowAttributes() const override { return m_attentionShadow; }
    platform::TextAttributes markerBubbleSelectedTextAttributes() const override { return m_selected; }
    platform::TextAttributes markerBubbleSelectedTextShadowAttributes() const override { return m_selectedShadow; }
    platform::TextAttributes markerBubbleBackgroundTextAttributes() const override { return m_background; }
    platform::TextAttributes markerBubbleBackgroundTextShadowAttributes() const override { return m_backgroundShadow; }
    // The big styles are kept for hosts; no drawing of the bar reads them.
    const platform::TextAttributes& markerBubbleBigTextAttributes() const { return m_big; }
    const platform::TextAttributes& markerBubbleBigTextShadowAttributes() const { return m_bigShadow; }
    void setMarkerBubbleNormalTextAttributes(const platform::TextAttributes& a) { m_normal = a; }
    void setMarkerBubbleNormalTextShadowAttributes(const platform::TextAttributes& a) { m_normalShadow = a; }
    void setMarkerBubbleBigTextAttributes(const platform::TextAttributes& a) { m_big = a; }
    void setMarkerBubbleBigTextShadowAttributes(const platform::TextAttributes& a) { m_bigShadow = a; }
    void setMarkerBubbleAttentionTextAttributes(const platform::TextAttributes& a) { m_attention = a; }
    void setMarkerBubbleAttentionTextShadowAttributes(const platform::TextAttributes& a) { m_attentionShadow = a; }
    void setMarkerBubbleSelectedTextAttributes(const platform::TextAttributes& a) { m_selected = a; }
    void setMarkerBubbleSelectedTextShadowAttributes(const platform::TextAttributes& a) { m_selectedShadow = a; }
    void setMarkerBubbleBackgroundTextAttributes(const platform::TextAttributes& a) { m_background = a; }
    void setMarkerBubbleBackgroundTextShadowAttributes(const platform::TextAttributes& a) { m_backgroundShadow = a; }

    // Dividers exist and can be dragged, ranges clicked, and the bar takes the keyboard focus.
    bool isInteractive() const { return m_isInteractive; }
    void setIsInteractive(bool v) { changeValue(QStringLiteral("isInteractive"), m_isInteractive, v); }
    // A bar that is not interactive still makes its (hidden) dividers and keeps their strip.
    bool canActivate() const { return m_canActivate; }
    void setCanActivate(bool v) { m_canActivate = v; }
    bool fillUsingColorGradient() const { return m_fillUsingColorGradient; }
    void setFillUsingColorGradient(bool v) { m_fillUsingColorGradient = v; }
    bool transparentBackground() const { return m_transparentBackground; }
    void setTransparentBackground(bool v) { m_transparentBackground = v; }
    // Bar 8 pt high with 15-pt overhangs instead of 14 and 25.
    bool smallSize() const { return m_smallSize; }
    void setSmallSize(bool v) { m_smallSize = v; }
    int32_t markerAttachment() const { return m_markerAttachment; }
    void setMarkerAttachment(int32_t v) { m_markerAttachment = v; }
    const std::optional<platform::Color>& markerTintColor() const { return m_markerTintColor; }
    void setMarkerTintColor(std::optional<platform::Color> v) { m_markerTintColor = std::move(v); }
    bool permanentlyHighlightClickedRange() const { return m_permanentlyHighlightClickedRange; }
    void setPermanentlyHighlightClickedRange(bool v) { m_permanentlyHighlightClickedRange = v; }
    // The first and the last divider mark the ends of the scale.
    bool fixedMaximumDividers() const { return m_fixedMaximumDividers; }
    void setFixedMaximumDividers(bool v) { m_fixedMaximumDividers = v; }
    bool allDividersFixed() const { return m_allDividersFixed; }
    void setAllDividersFixed(bool v) { m_allDividersFixed = v; }
    bool shouldTryToAvoidMarkerOverlaps() const { return m_shouldTryToAvoidMarkerOverlaps; }
    void setShouldTryToAvoidMarkerOverlaps(bool v) { m_shouldTryToAvoidMarkerOverlaps = v; }
    bool autoAdjustBoundaryValues() const { return m_autoAdjustBoundaryValues; }
    void setAutoAdjustBoundaryValues(bool v) { m_autoAdjustBoundaryValues = v; }
    // Empty: no factors (every step of the extension is one minimum difference).
    const std::vector<double>& autoAdjustmentAccelerationFactors() const { return m_accelerationFactors; }
    void setAutoAdjustmentAccelerationFactors(std::vector<double> v) { m_accelerationFactors = std::move(v); }

private:
    platform::TextAttributes m_normal, m_normalShadow, m_big, m_bigShadow, m_attention, m_attentionShadow, m_selected,
        m_selectedShadow, m_background, m_backgroundShadow;
    bool m_isInteractive = true;
    bool m_canActivate = false;
    bool m_fillUsingColorGradient = false;
    bool m_transparentBackground = false;
    bool m_smallSize = false;
    int32_t m_markerAttachment = BRValueRangesMarkerAttachmentAlternating;
    std::optional<platform::Color> m_markerTintColor;
    bool m_permanentlyHighlightClickedRange = false;
    bool m_fixedMaximumDividers = true;
    bool m_allDividersFixed = false;
    bool m_shouldTryToAvoidMarkerOverlaps = false;
    bool m_autoAdjustBoundaryValues = false;
    std::vector<double> m_accelerationFactors;
};
