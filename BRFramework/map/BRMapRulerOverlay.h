#pragma once

#include "BRFramework/map/BRMapTextOverlay.h"

#include <memory>

namespace platform {
class KeyValueObserver;
}

// The length of the ruler and what it reads.
struct BRMapRulerMeasure {
    double width = 0; // pixels
    QString text;
};

// The attribution text with a distance ruler at its left: the ruler shows the nice distance
// (steps of 1, 2, 2.5, 5 × 10^n) closest to what 100 pixels show, in the settings' units, and is
// redrawn at once when the units change. Without ruler (showsRuler false) only the text is drawn;
// with an empty text the whole overlay hides. Main thread only.
class BRMapRulerOverlay : public BRMapTextOverlay {
public:
    BRMapRulerOverlay(std::shared_ptr<BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                      platform::Layer* parentLayer, bool drawsOnMap);
    ~BRMapRulerOverlay() override;

    // d: the north-south distance shown, in metres; height: the view's height in pixels.
    static BRMapRulerMeasure rulerForDistance(double metres, double height, const BRMapPreferences& preferences);
    BRMapRulerMeasure normalizedRulerWidth() const;

    bool showsRuler() const { return m_showsRuler; }
    void setShowsRuler(bool shows);
    platform::Size rulerSize() const { return m_rulerSize; }

    void updateContentAndPosition() override;
    BRMapInnerMargin innerMargin() const override { return {10, 10, 3, 3}; }
    platform::Size sizeOfRuler() const;
    platform::Size sizeOfContent() override;
    void drawInnerRect(platform::GraphicsContext& context, const platform::Rect& inner,
                       const platform::Rect& boundsRect) override;
    void drawRulerInRect(platform::GraphicsContext& context, const platform::Rect& rect) const;

private:
    std::shared_ptr<BRMapPreferences> m_observedPreferences;
    std::shared_ptr<platform::KeyValueObserver> m_unitsObservation;
    platform::Size m_rulerSize;
    bool m_showsRuler = true;
};
