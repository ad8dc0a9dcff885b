#pragma once

#include "BRFramework/controls/BRMarker.h"

#include <cstdint>
#include <memory>
#include <vector>

class BRMapPreferences;

// One colour of a cluster's pie and how many of its places have it.
struct BRMapPlaceColorCount {
    platform::Color color;
    int64_t count = 0;
    bool operator==(const BRMapPlaceColorCount&) const = default;
};
using BRMapPlaceColorInfo = std::vector<BRMapPlaceColorCount>;

// The disc of a place on the map: tinted with the place's colour, a ring for a single place, the
// number of places for a cluster, and a pie of the cluster's colours when they are two or more.
// Centred on the place's view point (anchorOrigin). It pops when the pointer is over it and grows
// in when revealed. Main thread only.
class BRMapPlaceMarker : public BRMarker {
public:
    BRMapPlaceMarker(std::shared_ptr<const BRMapPreferences> preferences, platform::Layer* parentLayer);

    const QString& markerText() const { return m_markerText; }
    void setMarkerText(const QString& text) { m_markerText = text; }

    // Ignored when equal to the current information; empty for none.
    void setColorInfo(const BRMapPlaceColorInfo& info);
    const BRMapPlaceColorInfo& colorInfo() const { return m_colorInfo; }
    int64_t colorInfoSum() const { return m_colorInfoSum; }
    // 0 for a place in no cluster.
    void setNumberOfRepresentingPlaces(int64_t count);
    int64_t numberOfRepresentingPlaces() const { return m_numberOfRepresentingPlaces; }
    QString counterText() const;
    // max(12, the counter's text width) + 18, measured once per count.
    double diameter();

    double margin() const override { return 8.0; }
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    // A scale about the frame's centre.
    platform::Transform3D transformWithScale(double scale) const;
    platform::Transform3D activeTransform() const override { return transformWithScale(1.0); }
    platform::Transform3D overdriveTransform() const override { return transformWithScale(1.1); }
    platform::Transform3D inactiveTransform() const override { return transformWithScale(0.85); }
    platform::Transform3D underdriveTransform() const override { return transformWithScale(0.75); }
    platform::Transform3D revealStartTransform() const override { return transformWithScale(0.01); }
    platform::Transform3D revealOverdriveTransform() const override { return transformWithScale(1.15); }
    bool supportsActivation() const override { return true; }
    bool supportsRevealing() const override { return true; }
    std::optional<platform::TextAttributes> bubbleTextAttr() const override;
    std::optional<platform::TextAttributes> bubbleShadowAttr() const override { return std::nullopt; }

    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    void drawColorPieInRect(platform::GraphicsContext& context, const platform::Rect& rect) const;
    void drawPlaceMarkerTextInRect(platform::GraphicsContext& context, const platform::Rect& rect) const;
    // Whether the body gets a pie (two or more colours with a positive sum, standing for places).
    bool drawsColorPie() const;

private:
    std::shared_ptr<const BRMapPreferences> m_mapPreferences;
    QString m_markerText;
    BRMapPlaceColorInfo m_colorInfo;
    int64_t m_colorInfoSum = 0;
    int64_t m_numberOfRepresentingPlaces = 0;
    double m_diameter = 0.0;
};
