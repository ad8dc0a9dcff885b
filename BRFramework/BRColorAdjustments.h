#pragma once

#include "platform/graphics/Color.h"

// Small colour operations used by views that pick text or badge colours from a background.

// The model of the colour's space (Color::MonochromeModel or Color::RGBModel).
platform::Color::Model colorSpaceModel(const platform::Color& color);
// True when the colour's grey level is below the threshold (0 to 1); a level equal to it is not.
bool isDarkerThan(const platform::Color& color, float threshold);
// Opaque white on colours darker than 0.5, else opaque black: a text colour readable on `color`.
platform::Color whiteContrastColor(const platform::Color& color);
// The grey of equal lightness, as a calibrated RGB colour with the same alpha.
platform::Color desaturatedColor(const platform::Color& color);
// RGB colours: (1 - r, 1 - g, 1 - b); white colours: 1 - w; alpha is kept.
platform::Color invertedColor(const platform::Color& color);
