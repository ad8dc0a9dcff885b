#pragma once

#include "BRFramework/controls/BRTextMarker.h"

// The rounded red badge: a white-rimmed red pill with a soft shadow and the text inside. It has
// no place of its own (frame at the origin; hosts move it) and draws only when it has a text, but
// measures without one as a 1 x 10 text. Main thread only.
class BRBadgeMarker : public BRTextMarker {
public:
    BRBadgeMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer,
                  double zPosition);

    const BRMarkerContentSpacing& contentSpacing() const { return m_contentSpacing; }
    // Stores textRect and textOffset.
    platform::Size measureSizeWithValueText(const QString& text);
    // Nothing for a null text.
    void drawBadge(platform::GraphicsContext& context, const QString& text, const platform::Rect& rect);

    double margin() const override { return 8.0; }
    platform::Size sizeOfContent() override { return measureSizeWithValueText(valueText()); }
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    BRMarkerContentSpacing m_contentSpacing{6.0, 6.0, 0.0, 1.0};
};

// The badge in the top-left corner of a collection tile (the parent layer), overhanging it by
// 2 points both ways. Its text is badgeText; setting a different one flags an update.
class BRCollectionBadgeMarker : public BRBadgeMarker {
public:
    using BRBadgeMarker::BRBadgeMarker;

    const QString& badgeText() const { return m_badgeText; }
    void setBadgeText(const QString& text);

    QString valueText() const override { return m_badgeText; }
    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    QString m_badgeText;
};
