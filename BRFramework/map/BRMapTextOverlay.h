#pragma once

#include "BRFramework/map/BRMapInfoOverlay.h"

#include <QString>

// A heading line and a text block: a floating panel (status messages), or with drawsOnMap a flat
// translucent label without panel margin (the attribution). A neighbour overlay in the same row
// keeps its width free. Without a heading and a text the overlay hides. Main thread only.
class BRMapTextOverlay : public BRMapInfoOverlay {
public:
    BRMapTextOverlay(std::shared_ptr<const BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                     platform::Layer* parentLayer, bool drawsOnMap);

    const QString& heading() const { return m_heading; }
    void setHeading(const QString& heading);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool drawsOnMap() const { return m_drawsOnMap; }
    const std::shared_ptr<BRMapInfoOverlay>& neighborOverlay() const { return m_neighborOverlay; }
    void setNeighborOverlay(std::shared_ptr<BRMapInfoOverlay> neighbor) { m_neighborOverlay = std::move(neighbor); }
    bool hasContent() const { return !m_heading.isEmpty() || !m_text.isEmpty(); }

    void updateContentAndPosition() override;
    double margin() const override { return m_drawsOnMap ? 0.0 : 10.0; }
    BRMapInnerMargin innerMargin() const override;
    double cornerRadius() const override { return 6.0; }
    platform::Size sizeOfContent() override;
    void drawInnerRect(platform::GraphicsContext& context, const platform::Rect& inner,
                       const platform::Rect& boundsRect) override;
    void drawBackgroundInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

protected:
    const platform::TextAttributes& textAttributes() const;

private:
    QString m_heading, m_text;
    bool m_drawsOnMap;
    std::shared_ptr<BRMapInfoOverlay> m_neighborOverlay;
};
