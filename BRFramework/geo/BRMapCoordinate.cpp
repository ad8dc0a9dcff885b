/*
 * Implements a map position: normalising on creation, offsetting, comparing, measuring and
 * projecting. Normalisation happens only in the constructor, so the setters and the in-place
 * offset can leave values outside the usual ranges. Distances come from the shared Vincenty code,
 * and the projection both returns its point and keeps it in the coordinate.
 */
#include "BRFramework/geo/BRMapCoordinate.h"

#include "BRFramework/geo/BRGeodesy.h"
#include "platform/foundation/text/Format.h"

#include <cfloat>
#include <cmath>

namespace {

// 190 becomes fmod(370, 360) - 180 = -170, and -190 becomes fmod(-10, 360) + 180 = 170. NaN fails
// the range test and comes out as NaN.
double normalizedLongitude(double longitude)
{
    // Values already in range are kept bit for bit: shifting them by 180 and back would round
    // them (8.2 would come back as 8.1999999999999886).
    if (longitude >= -180.0 && longitude <= 180.0) return longitude;
    // fmod keeps the sign of the dividend, so values below -180 land in (-360, 0] and need the
    // opposite shift.
    const double w = std::fmod(longitude + 180.0, 360.0);
    if (longitude < -180.0 || longitude == 180.0) return w + 180.0;
    return w - 180.0;
}

// In degrees. At this latitude the spherical Mercator map is as tall as it is wide, which makes
// the whole world a square.
constexpr double kMercatorLatitudeLimit = 85.0511287798;

} // namespace

// Latitude 95 is stored as 90. NaN passes through the clamp unchanged, because std::min and
// std::max return their first argument when the comparison is false.
BRMapCoordinate::BRMapCoordinate(double latitude, double longitude, double altitude, bool /*noWrap*/)
    : m_latitude(std::max(std::min(latitude, 90.0), -90.0)),
      m_longitude(normalizedLongitude(longitude)),
      m_altitude(altitude)
{
}

BRMapCoordinatePtr BRMapCoordinate::mapCoordinateWithLatitude(double latitude, double longitude, double altitude,
                                                              bool noWrap)
{
    return std::make_shared<BRMapCoordinate>(latitude, longitude, altitude, noWrap);
}

BRMapCoordinatePtr BRMapCoordinate::copy() const
{
    // The stored values go over as they are: a copy of a coordinate moved past the poles by
    // offsetByLatitude keeps that latitude.
    auto result = std::make_shared<BRMapCoordinate>(0, 0, 0);
    // Assigned directly, because passing the values to the constructor would clamp and wrap them.
    result->m_latitude = m_latitude;
    result->m_longitude = m_longitude;
    result->m_altitude = m_altitude;
    return result;
}

void BRMapCoordinate::offsetByLatitude(double deltaLatitude, double deltaLongitude, double deltaAltitude)
{
    setLatitude(m_latitude + deltaLatitude);
    setLongitude(m_longitude + deltaLongitude);
    setAltitude(m_altitude + deltaAltitude);
}

BRMapCoordinatePtr BRMapCoordinate::mapCoordinateWithOffsetLatitude(double deltaLatitude, double deltaLongitude,
                                                                    double deltaAltitude) const
{
    // From longitude 175 an offset of 10 gives -175 here, while offsetByLatitude would leave 185.
    return mapCoordinateWithLatitude(m_latitude + deltaLatitude, m_longitude + deltaLongitude,
                                     m_altitude + deltaAltitude);
}

// Compares exactly, without tolerance, so longitudes 180 and -180 differ although they are the
// same meridian.
bool BRMapCoordinate::isEqualToCoordinate(const BRMapCoordinate& other, bool excludingAltitude) const
{
    return m_latitude == other.m_latitude && m_longitude == other.m_longitude &&
           (excludingAltitude || m_altitude == other.m_altitude);
}

double BRMapCoordinate::distanceTo(const BRMapCoordinate& other) const
{
    if (!isValid() || !other.isValid()) return 0;
    const auto distance = BRVincentyDistance(m_latitude, m_longitude, other.m_latitude, other.m_longitude);
    // An unsettled pair ranks as farther than any measured one. Callers adding up distances must
    // watch for this value, as it swamps the sum.
    return distance ? *distance : DBL_MAX;
}

// Altitude is not compared, so 0 does not mean that the coordinates are equal in full. NaN is
// neither less nor greater and counts as a tie.
int BRMapCoordinate::compare(const BRMapCoordinate& other) const
{
    if (m_latitude < other.m_latitude) return -1;
    if (m_latitude > other.m_latitude) return 1;
    if (m_longitude < other.m_longitude) return -1;
    if (m_longitude > other.m_longitude) return 1;
    return 0;
}

platform::Point BRMapCoordinate::fastSphericalMercatorProjectionWithScale(double scale, const platform::Rect& bounds,
                                                                          platform::Point* mappedPoint)
{
    // The logarithm below grows without bound towards the poles. Only this local value is clamped;
    // the stored latitude stays.
    const double phi = std::max(std::min(m_latitude, kMercatorLatitudeLimit), -kMercatorLatitudeLimit);
    // With scale 256 and minX 0, longitude -180 maps to 0, 0 to 128 and 90 to 192.
    const double x = (m_longitude * M_PI / 180.0 * (1.0 / (2.0 * M_PI)) + 0.5) * scale - bounds.minX();
    // The inner term counts from the north edge down, and subtracting it from the height turns it
    // round. With scale and height 256 and minY 0, the equator gives 128 and the northern limit
    // 256.
    const double y = bounds.height() -
                     ((-std::log(std::tan(phi * M_PI / 180.0 * 0.5 + M_PI / 4.0)) * (1.0 / (2.0 * M_PI)) + 0.5) *
                          scale -
                      bounds.minY());
    m_mapPoint = platform::Point{x, y};
    if (mappedPoint) *mappedPoint = m_mapPoint;
    return m_mapPoint;
}

QString BRMapCoordinate::shortDescription() const
{
    // An altitude of exactly 0 is treated as absent and left out of the text.
    if (m_altitude != 0)
        return platform::formatC(QStringLiteral("{ lat %.6f, lng %.6f, alt %.1f }"), m_latitude, m_longitude,
                                 m_altitude);
    return platform::formatC(QStringLiteral("{ lat %.6f, lng %.6f }"), m_latitude, m_longitude);
}

QString BRMapCoordinate::description() const
{
    // The address tells apart coordinates that have equal values but are different objects.
    return QString::asprintf("<%s: %p> ", className(), static_cast<const void*>(this)) + shortDescription();
}
