#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/values/Geometry.h"

// Turns coordinates into projected points and back. The base projects everything to (0, 0) and
// unprojects to null; the map works in the spherical Mercator, the ellipsoidal one stands beside it.
// Stateless: usable from any thread.
class BRMapProjection {
public:
    virtual ~BRMapProjection() = default;
    virtual platform::Point project(const BRMapCoordinate& coordinate) const { return {}; }
    virtual BRMapCoordinatePtr unproject(platform::Point point, bool noWrap) const { return nullptr; }
};

// x = longitude in radians, y = ln(tan(π/4 + φ/2)) with the latitude clamped to ±kMaxLatitude.
class BRMapProjectionSphericalMercator final : public BRMapProjection {
public:
    static constexpr double kMaxLatitude = 85.0511287798;
    platform::Point project(const BRMapCoordinate& coordinate) const override;
    BRMapCoordinatePtr unproject(platform::Point point, bool noWrap) const override;
};

// The ellipsoidal Mercator on WGS-84, latitude clamped to ±kMaxLatitude; unprojection iterates at
// most 14 times to 1e-7 radians.
class BRMapProjectionMercator final : public BRMapProjection {
public:
    static constexpr double kMaxLatitude = 85.0840591556;
    static constexpr double r_major() { return 6378137.0; }
    static constexpr double r_minor() { return 6356752.3142; }
    platform::Point project(const BRMapCoordinate& coordinate) const override;
    BRMapCoordinatePtr unproject(platform::Point point, bool noWrap) const override;
};
