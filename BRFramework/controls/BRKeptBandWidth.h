#pragma once

#include <algorithm>
#include <cmath>

// The width of a kept band: a picture that is the same all along one direction (a background
// that varies only from top to bottom) is kept as a band a little wider than the layer that shows
// it and cut off by that layer's bounds, so that a change of width by less than the room left (a
// live resize, a divider drag) draws nothing. A band is made a whole number of steps wide and is
// kept while it is at most two steps wider than the layer. A band made anew leaves at least half a
// step of room both ways: a resize that goes back and forth around a whole number of steps (a
// window dragged wider and back) keeps one band instead of making a new one, tens of megabytes at
// 2x for a chart, each time it crosses.
struct BRKeptBandWidth {
    static constexpr double kStep = 128.0;

    // Whether a band bandWidth points wide still serves a layer hostWidth points wide.
    static bool fits(double bandWidth, double hostWidth)
    {
        return bandWidth >= hostWidth && bandWidth <= hostWidth + 2 * kStep;
    }
    // The width of a band made for a layer hostWidth points wide: between half a step and one and a
    // half steps wider.
    static double forHost(double hostWidth) { return std::max(1.0, std::ceil((hostWidth + kStep / 2) / kStep)) * kStep; }
};
