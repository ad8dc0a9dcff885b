#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"

#include <memory>
#include <vector>

// A track: coordinates in order, one array shared by reference between its track controller, the
// drawer, the markers and the caller that fills it.
using BRMapTrack = std::vector<BRMapCoordinatePtr>;
using BRMapTrackPtr = std::shared_ptr<BRMapTrack>;
