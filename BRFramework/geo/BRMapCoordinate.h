#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Object.h"
#include "platform/graphics/Color.h"

#include <QString>
#include <memory>
#include <optional>

class BRMapCoordinate;
class BRMapExtents;
using BRMapCoordinatePtr = std::shared_ptr<BRMapCoordinate>;
using BRMapExtentsPtr = std::shared_ptr<BRMapExtents>;

// A position on the map: latitude, longitude and altitude, where the map engine last projected it,
// and how it is decorated when drawn as a track point. Coordinates have identity: tracks are
// searched for them and they key dictionaries by identity, so they live in shared pointers.
class BRMapCoordinate : public platform::Object {
public:
    // Normalises on creation: latitude clamped to [-90, 90], longitude wrapped into [-180, 180]
    // (180 and -180 both stay as they are). The no-wrap flag is accepted and has no effect.
    BRMapCoordinate(double latitude, double longitude, double altitude, bool noWrap = false);

    static BRMapCoordinatePtr mapCoordinateWithLatitude(double latitude, double longitude, double altitude,
                                                        bool noWrap = false);

    const char* className() const override { return "BRMapCoordinate"; }

    // A new coordinate with the same latitude, longitude and altitude only: visible, strength 1,
    // no colours, no represented object, map point zero.
    BRMapCoordinatePtr copy() const;

    // Adds the deltas in place through the plain setters (no normalisation).
    void offsetByLatitude(double deltaLatitude, double deltaLongitude, double deltaAltitude);
    // A new, normalised coordinate at the sums.
    BRMapCoordinatePtr mapCoordinateWithOffsetLatitude(double deltaLatitude, double deltaLongitude,
                                                       double deltaAltitude) const;

    bool isEqualToCoordinate(const BRMapCoordinate& other, bool excludingAltitude) const;
    bool isSouthOf(const BRMapCoordinate& other) const { return m_latitude < other.m_latitude; }
    bool isNorthOf(const BRMapCoordinate& other) const { return m_latitude > other.m_latitude; }
    bool isWestOf(const BRMapCoordinate& other) const { return m_longitude < other.m_longitude; }
    bool isEastOf(const BRMapCoordinate& other) const { return m_longitude > other.m_longitude; }

    // Invalid only at exactly (0, 0); a coordinate holding a NaN counts as valid.
    bool isValid() const { return !(m_latitude == 0 && m_longitude == 0); }

    // Metres on WGS-84 (Vincenty), rounded to the millimetre; 0 when either coordinate is invalid
    // or both coincide; the largest finite double when the iteration does not settle.
    double distanceTo(const BRMapCoordinate& other) const;

    // -1 when the receiver sorts first, 1 when it sorts last: by latitude, then longitude.
    int compare(const BRMapCoordinate& other) const;

    // Spherical Mercator at the given scale inside the bounds (y grows northwards). Stores the
    // result in mapPoint and, when given, in *mappedPoint.
    platform::Point fastSphericalMercatorProjectionWithScale(double scale, const platform::Rect& bounds,
                                                             platform::Point* mappedPoint = nullptr);

    QString shortDescription() const;
    QString description() const;

    double latitude() const { return m_latitude; }
    void setLatitude(double latitude) { m_latitude = latitude; }
    double longitude() const { return m_longitude; }
    void setLongitude(double longitude) { m_longitude = longitude; }
    platform::Point mapPoint() const { return m_mapPoint; }
    void setMapPoint(platform::Point point) { m_mapPoint = point; }
    double altitude() const { return m_altitude; }
    void setAltitude(double altitude) { m_altitude = altitude; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    const std::optional<platform::Color>& decorationColor() const { return m_decorationColor; }
    void setDecorationColor(std::optional<platform::Color> color) { m_decorationColor = color; }
    double decorationStrength() const { return m_decorationStrength; }
    void setDecorationStrength(double strength) { m_decorationStrength = strength; }
    const std::optional<platform::Color>& secondaryDecorationColor() const { return m_secondaryDecorationColor; }
    void setSecondaryDecorationColor(std::optional<platform::Color> color) { m_secondaryDecorationColor = color; }
    const platform::ObjectPtr& representedObject() const { return m_representedObject; }
    void setRepresentedObject(platform::ObjectPtr object) { m_representedObject = std::move(object); }

private:
    double m_latitude = 0;
    double m_longitude = 0;
    platform::Point m_mapPoint;
    double m_altitude = 0;
    bool m_visible = true;
    std::optional<platform::Color> m_decorationColor;
    double m_decorationStrength = 1;
    std::optional<platform::Color> m_secondaryDecorationColor;
    platform::ObjectPtr m_representedObject;
};
