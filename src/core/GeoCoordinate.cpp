/*
 * Holds a position with two altitudes, a raw one and a second that may differ, and measures,
 * orders, hashes and converts it. Validity gates the metric distance, equality and the map
 * conversion, while the degree distance, the ordering and the description use whatever numbers are
 * stored. Equality ignores altitude but the ordering and the hash text include the raw one, so two
 * coordinates can be equal and still order apart.
 */
#include "src/core/GeoCoordinate.h"

#include "BRFramework/BRNumbers.h"
#include "BRFramework/map/BRGeodesy.h"
#include "BRFramework/map/BRMapCoordinate.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/PropertyTable.h"

#include <cfloat>
#include <cmath>

namespace {

// The largest single-precision value, as the model has always reported a distance it could not
// compute.
constexpr double kUnsettledDistance = double(FLT_MAX);

} // namespace

GeoCoordinatePtr GeoCoordinate::geoCoordinateWithLatitude(double latitude, double longitude, double altitude)
{
    return std::make_shared<GeoCoordinate>(latitude, longitude, altitude, altitude);
}

// Passes the two altitudes separately; going through the factory above would make them the same.
GeoCoordinatePtr GeoCoordinate::copy() const
{
    return std::make_shared<GeoCoordinate>(m_latitude, m_longitude, m_altitudeRaw, m_altitude);
}

const platform::PropertyTable& GeoCoordinate::staticPropertyTable()
{
    static const platform::PropertyTable table = platform::PropertyTable(Object::staticPropertyTable())
        .property("latitude", &GeoCoordinate::latitude, &GeoCoordinate::setLatitude)
        .property("longitude", &GeoCoordinate::longitude, &GeoCoordinate::setLongitude)
        .property("altitudeRaw", &GeoCoordinate::altitudeRaw, &GeoCoordinate::setAltitudeRaw)
        .property("altitude", &GeoCoordinate::altitude, &GeoCoordinate::setAltitude)
        .property("isIgnored", &GeoCoordinate::isIgnored, &GeoCoordinate::setIsIgnored);
    return table;
}

void GeoCoordinate::setNilValueForKey(const QString& key)
{
    if (key == u"latitude") m_latitude = 0;
    else if (key == u"longitude") m_longitude = 0;
    else if (key == u"altitudeRaw") m_altitudeRaw = 0;
    else if (key == u"altitude") m_altitude = 0;
    else Object::setNilValueForKey(key);
}

// An invalid end gives 0, the same answer as for identical points, so a caller that must tell them
// apart checks validity first.
double GeoCoordinate::distanceTo(const GeoCoordinate& other) const
{
    if (!isValid() || !other.isValid()) return 0;
    const auto distance = BRVincentyDistance(m_latitude, m_longitude, other.m_latitude, other.m_longitude);
    return distance ? *distance : kUnsettledDistance;
}

// Plain Pythagoras on degrees: differences of 3 and 4 give 5. Longitude is neither scaled by
// latitude nor wrapped, so 179 to -179 counts as 358 degrees.
double GeoCoordinate::distanceDegreesTo(const GeoCoordinate& other) const
{
    const double dLat = other.m_latitude - m_latitude;
    const double dLon = other.m_longitude - m_longitude;
    if (dLat == 0 && dLon == 0) return 0;
    return std::sqrt(dLat * dLat + dLon * dLon);
}

int GeoCoordinate::compare(const GeoCoordinate& other) const
{
    if (int c = BRCompareDoubles(m_latitude, other.m_latitude)) return c;
    if (int c = BRCompareDoubles(m_longitude, other.m_longitude)) return c;
    return BRCompareDoubles(m_altitudeRaw, other.m_altitudeRaw);
}

bool GeoCoordinate::isEqualToCoordinate(const GeoCoordinate& other) const
{
    return isValid() && other.isValid() && m_latitude == other.m_latitude && m_longitude == other.m_longitude;
}

// Latitude 48.5, longitude 9.25 and raw altitude 300 give "c48.5000000/9.2500000A300.00". An
// invalid position with a raw altitude gives the "A" part alone, and one without gives nullopt.
std::optional<QString> GeoCoordinate::newHashableString() const
{
    if (isValid()) return platform::formatC(QStringLiteral("c%.7f/%.7fA%.2f"), m_latitude, m_longitude, m_altitudeRaw);
    if (m_altitudeRaw != 0) return platform::formatC(QStringLiteral("A%.2f"), m_altitudeRaw);
    return std::nullopt;
}

QString GeoCoordinate::description() const
{
    return platform::formatC(QStringLiteral("((lat: %.6f; lon: %.6f))"), m_latitude, m_longitude);
}

std::shared_ptr<BRMapCoordinate> GeoCoordinate::BRMapCoordinate() const
{
    if (!isValid()) return nullptr;
    return ::BRMapCoordinate::mapCoordinateWithLatitude(m_latitude, m_longitude, m_altitude);
}

// The single map altitude fills both fields, so a trip through the map type loses a differing raw
// altitude.
GeoCoordinatePtr GeoCoordinate::fromBRMapCoordinate(const ::BRMapCoordinate& coordinate)
{
    return geoCoordinateWithLatitude(coordinate.latitude(), coordinate.longitude(), coordinate.altitude());
}
