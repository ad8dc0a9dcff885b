#pragma once

#include "BRFramework/controls/BRMarker.h"

// What the dial's knob asks of its dial.
class BRAngleSliderKnobOwner {
public:
    virtual ~BRAngleSliderKnobOwner() = default;
    // The knob's centre on the dial's circle, in the dial's root layer (points, y up).
    virtual platform::Point knobFrameCenter() const = 0;
    // Whether the dial has the keyboard focus (the knob then draws the focus ring).
    virtual bool knobShowsFocus() const = 0;
};

// The small round knob of an angle dial, placed centred on the dial's circle at the angle: an
// 18 x 18 marker (10-pt disc and a 4-pt margin) filled in the marker colours and stroked, tinted
// red while it is dragged, with the focus ring while the dial has the focus. It has no text and no
// marker preferences. The owner outlives the knob. Main thread only.
class BRAngleSliderKnobMarker : public BRMarker {
public:
    BRAngleSliderKnobMarker(const BRAngleSliderKnobOwner& owner, platform::Layer* parentLayer, double zPosition);

    double margin() const override { return 4.0; }
    platform::Size sizeOfContent() override { return {10 + 2 * margin(), 10 + 2 * margin()}; }
    void drawInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;
    void positionLayerFrameWithContentSize(platform::Size size) override;

private:
    const BRAngleSliderKnobOwner& m_owner;
};
