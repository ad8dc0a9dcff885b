#pragma once

#include "platform/input/InputEvent.h"

// The precise scrolling deltas (points) of a touchpad or similar device: true with *dx and *dy
// filled when the scroll event carries them; false, and both left as they are, for events that
// only carry wheel notches.
bool BREventScrollingDeltas(const platform::InputEvent& event, double* dx, double* dy);
