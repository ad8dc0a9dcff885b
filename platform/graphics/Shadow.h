#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <optional>

namespace platform {

// A drop shadow: offset in the drawing's units (y up, so a negative height puts the shadow below),
// blur radius (0 is a sharp copy), and colour; without a colour, black at one third alpha.
struct Shadow {
    Size offset;
    double blurRadius = 0.0;
    std::optional<Color> color;

    Color effectiveColor() const { return color.value_or(Color::calibratedWhite(0.0, 1.0 / 3.0)); }
    bool operator==(const Shadow&) const = default;
};

} // namespace platform
