#pragma once

#include "BRFramework/controls/BRTextMarker.h"

// The point bubble: a rounded body with a tip resting on its anchor and the value text inside,
// the value bubble of charts, maps and the zones bar. Placed centred over a rectangular anchor
// (above it, or below it for an object of negative height, never with its tip above the top edge
// of anchorLimits), or at two thirds of a circular anchor's radius (pie slices). The layer frame
// stays on whole points; layerOffset keeps the fraction so that the tip sits exactly on the anchor.
// Main thread only.
class BRBubbleTextPointMarker : public BRTextMarker {
public:
    BRBubbleTextPointMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer,
                            double zPosition);

    virtual double bubbleCornerRadius() const { return 4.0; }
    virtual double bubbleTextVerticalSpacing() const { return 2.0; }
    virtual double bubbleTextHorizontalSpacing() const { return 1.0; }
    // Twice the corner radius plus the smallest text width (the zones bar uses it).
    virtual double bubbleMinimumWidth() const { return 2.0 * bubbleCornerRadius() + kMinimumTextWidth; }
    virtual bool usesCircularAnchor() const { return false; }

    // The layer size for the text (the text area at least 12 points wide); stores textRect.
    platform::Size measureBubbleWithValueText(const QString& text, bool showTip);
    // The outline in rect (the inset bounds), inset further by inset; gives where the text's
    // reference corner lies and the fraction of the outline's height the tip takes.
    platform::BezierPath constructBubbleInRect(const platform::Rect& rect, bool showTip,
                                               platform::Point* textReferenceLocation, double* tipBase,
                                               double inset) const;
    // Body (shadow, blur 3) and text. selectionBubble is not consulted.
    void drawHighlightBubbleWithText(platform::GraphicsContext& context, const QString& text,
                                     const platform::Rect& rect, bool showTip, bool selectionBubble);

    const QString& currentText() const { return m_currentText; }
    void setCurrentText(const QString& text) { m_currentText = text; }
    platform::Point layerOffset() const { return m_layerOffset; }

    // Flags an update only when valueText differs from the text drawn last.
    void setNeedsUpdateConditionally() override;
    platform::Size sizeOfContent() override;
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    // The body with its shadow, and the text with room for its glyphs' ink around its lines.
    std::optional<platform::Rect> drawnRectInRect(const platform::Rect& rect) override;
    void positionLayerFrameWithContentSize(platform::Size size) override;

    static constexpr double kMinimumTextWidth = 12.0;

protected:
    void setLayerOffset(platform::Point offset) { m_layerOffset = offset; }

private:
    // Where drawHighlightBubbleWithText lays the text out, the outline's text reference corner given.
    platform::Rect bubbleTextRect(const platform::Rect& rect, platform::Point reference) const;

    platform::Point m_layerOffset;
    QString m_currentText;
};
