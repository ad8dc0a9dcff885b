#pragma once

#include "platform/foundation/values/Geometry.h"

// The visible rectangle of the world in pixel space: the world is scale × scale pixels with its
// origin at the north-west corner, x growing east and y south.
struct BRMapPixelBounds {
    platform::Point topLeft;
    platform::Size size;
    bool operator==(const BRMapPixelBounds&) const = default;
};
