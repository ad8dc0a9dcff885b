#pragma once

#include "BRFramework/controls/BRMarker.h"

// A rounded, shadowed information bubble without a tip whose content a subclass draws
// (drawGlossyContentInRect). Frame placement is the subclass's. Main thread only.
class BRGlossyContentMarker : public BRMarker {
public:
    using BRMarker::BRMarker;

    virtual double metricMarkerCornerRadius() const { return 5.0; }
    // The rounded body in the type's or tint's colours (blur 8 when shadowed), then a gloss pass.
    virtual void drawGlossyBackgroundInRect(platform::GraphicsContext& context, const platform::Rect& rect,
                                            bool shadow);
    // Base: nothing.
    virtual void drawGlossyContentInRect(platform::GraphicsContext& context, const platform::Rect& rect) {}

    // The body and the content in the bounds inset by the margin, on half points.
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
};
