#pragma once

#include "platform/graphics/Color.h"

// The pure colours tests draw with and look for in the pixels.
namespace testsupport {

inline const platform::Color kRed = platform::Color::calibratedRGB(1, 0, 0);
inline const platform::Color kGreen = platform::Color::calibratedRGB(0, 1, 0);
inline const platform::Color kBlue = platform::Color::calibratedRGB(0, 0, 1);

} // namespace testsupport
