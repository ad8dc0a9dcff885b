#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/layers/Layer.h"

// The feedback of a bubble dragged away and let go (a torn-off selection bubble removing its
// selection): a small grey puff at the pointer that grows and fades out over kDuration, then takes
// its layer away. The running animation keeps the layer alive; nothing else refers to it.
// Main thread only.
class BRMapPoofEffect {
public:
    static constexpr double kDuration = 0.25;
    static constexpr double kSide = 32;
    static constexpr double kStartScale = 0.6, kEndScale = 1.4;
    static constexpr double kZPosition = 200;

    // Adds the puff to parent, centred on point (the parent's coordinates), and starts it.
    static platform::LayerPtr showAtPoint(platform::Layer& parent, platform::Point point);
};
