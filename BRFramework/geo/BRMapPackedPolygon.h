#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/geo/BRMapExtents.h"
#include "platform/foundation/values/Error.h"

#include <QByteArray>
#include <optional>
#include <span>
#include <vector>

// The packed form of a division outline as the region files store it: n vertices of 16 bytes, each
// the longitude then the latitude in degrees as little-endian IEEE-754 doubles; no header, no
// count. The outline closes implicitly (a closing copy of the first vertex changes nothing).
//
// Region files can be damaged, so a block whose length is not a whole number of vertices is
// refused everywhere: unpacking gives an error, the point test finds nothing and the extents are
// none. The functions keep no state and may be called from any thread.

using BRMapPolygon = std::vector<BRMapCoordinatePtr>;

inline constexpr qsizetype kBRMapPackedVertexSize = 16;

// True when the block holds whole vertices only (an empty block counts as well formed).
inline bool BRMapPackedPolygonIsWellFormed(const QByteArray& data)
{
    return data.size() % kBRMapPackedVertexSize == 0;
}

QByteArray BRMapPackedPolygonFromPolygon(std::span<const BRMapCoordinatePtr> polygon);
// One normalised coordinate (altitude 0) per vertex; an empty list for an empty block; nullopt and
// *error for a block that is not a whole number of vertices.
std::optional<BRMapPolygon> BRMapPolygonFromPackedPolygon(const QByteArray& data, platform::Error* error = nullptr);

// Even-odd rule on plain degrees: an edge counts when exactly one of its ends lies strictly north
// of the point and the point lies strictly west of where the edge crosses its latitude. Edges
// along a parallel never count, fewer than three vertices contain nothing, nothing wraps at the
// 180° meridian.
bool BRMapPackedPolygonContainsPoint(const QByteArray& data, double latitude, double longitude);
bool BRMapPolygonContainsPoint(std::span<const BRMapCoordinatePtr> polygon, double latitude, double longitude);

// From the smallest to the largest latitude and longitude of the vertices (altitude 0); nullptr
// for a block without a whole vertex or a malformed one.
BRMapExtentsPtr BRMapPackedPolygonExtents(const QByteArray& data);
BRMapExtentsPtr BRMapPolygonExtents(std::span<const BRMapCoordinatePtr> polygon);
