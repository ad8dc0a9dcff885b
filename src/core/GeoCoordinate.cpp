#include "src/core/GeoCoordinate.h"

#include "BRFramework/map/BRGeodesy.h"
#include "BRFramework/map/BRMapCoordinate.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace {

// printf formatting in the C locale. Hash texts must come out exactly as the C library prints
// them (round-half-even on exact ties, which Qt's own formatter does not do) and must not depend
// on LC_NUMERIC.
QString formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString formatC(const char* format, ...)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    QString text;
    if (length >= 0 && size_t(length) < sizeof buffer) {
        text = QString::fromLatin1(buffer, length);
    } else if (length >= 0) {
        QByteArray big(length + 1, Qt::Uninitialized);
        va_start(args, format);
        std::vsnprintf(big.data(), big.size(), format, args);
        va_end(args);
        text = QString::fromLatin1(big.constData(), length);
    }
    uselocale(previous);
    return text;
}

int compareDoubles(double a, double b)
{
    const double d = a - b;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// The largest single-precision value, as the model has always reported a distance it could not
// compute.
constexpr double kUnsettledDistance = double(FLT_MAX);

} // namespace

GeoCoordinatePtr GeoCoordinate::geoCoordinateWithLatitude(double latitude, double longitude, double altitude)
{
    return std::make_shared<GeoCoordinate>(latitude, longitude, altitude, altitude);
}

GeoCoordinatePtr GeoCoordinate::copy() const
{
    return std::make_shared<GeoCoordinate>(m_latitude, m_longitude, m_altitudeRaw, m_altitude);
}

bool GeoCoordinate::setNilValueForKey(const QString& key)
{
    if (key == u"latitude") m_latitude = 0;
    else if (key == u"longitude") m_longitude = 0;
    else if (key == u"altitudeRaw") m_altitudeRaw = 0;
    else if (key == u"altitude") m_altitude = 0;
    else return false;
    return true;
}

double GeoCoordinate::distanceTo(const GeoCoordinate& other) const
{
    if (!isValid() || !other.isValid()) return 0;
    const auto distance = BRVincentyDistance(m_latitude, m_longitude, other.m_latitude, other.m_longitude);
    return distance ? *distance : kUnsettledDistance;
}

double GeoCoordinate::distanceDegreesTo(const GeoCoordinate& other) const
{
    const double dLat = other.m_latitude - m_latitude;
    const double dLon = other.m_longitude - m_longitude;
    if (dLat == 0 && dLon == 0) return 0;
    return std::sqrt(dLat * dLat + dLon * dLon);
}

int GeoCoordinate::compare(const GeoCoordinate& other) const
{
    if (int c = compareDoubles(m_latitude, other.m_latitude)) return c;
    if (int c = compareDoubles(m_longitude, other.m_longitude)) return c;
    return compareDoubles(m_altitudeRaw, other.m_altitudeRaw);
}

bool GeoCoordinate::isEqualToCoordinate(const GeoCoordinate& other) const
{
    return isValid() && other.isValid() && m_latitude == other.m_latitude && m_longitude == other.m_longitude;
}

std::optional<QString> GeoCoordinate::newHashableString() const
{
    if (isValid()) return formatC("c%.7f/%.7fA%.2f", m_latitude, m_longitude, m_altitudeRaw);
    if (m_altitudeRaw != 0) return formatC("A%.2f", m_altitudeRaw);
    return std::nullopt;
}

QString GeoCoordinate::description() const
{
    return formatC("((lat: %.6f; lon: %.6f))", m_latitude, m_longitude);
}

std::shared_ptr<BRMapCoordinate> GeoCoordinate::BRMapCoordinate() const
{
    if (!isValid()) return nullptr;
    return ::BRMapCoordinate::mapCoordinateWithLatitude(m_latitude, m_longitude, m_altitude);
}

GeoCoordinatePtr GeoCoordinate::fromBRMapCoordinate(const ::BRMapCoordinate& coordinate)
{
    return geoCoordinateWithLatitude(coordinate.latitude(), coordinate.longitude(), coordinate.altitude());
}
