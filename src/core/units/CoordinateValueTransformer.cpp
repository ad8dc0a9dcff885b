/*
 * Turns an object with latitude and longitude into localized text. The sign of an angle goes into
 * the hemisphere letter and the number is written as its absolute value, so -33.5 degrees of
 * latitude becomes 33.50000 with the south letter. The classic form takes precedence over the
 * single-axis forms, and latitude only over longitude only.
 */
#include "src/core/units/CoordinateValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/PropertyTable.h"
#include "src/core/units/Units.h"

#include <cmath>

using platform::Value;

namespace {

struct DegreesMinutesSeconds {
    int64_t degrees;
    int64_t minutes;
    double seconds; // to a tenth
};

DegreesMinutesSeconds splitAngle(double angle)
{
    const double a = std::fabs(angle);
    const double degrees = std::trunc(a);
    const double minutes = (a - degrees) * 60.0;
    const double wholeMinutes = std::trunc(minutes);
    // 600 is 60 seconds times ten, so truncating here keeps one decimal of the seconds.
    const double tenths = std::trunc((minutes - wholeMinutes) * 600.0);
    return {platform::ValueTransformer::truncatedInteger(degrees),
            platform::ValueTransformer::truncatedInteger(wholeMinutes), tenths / 10.0};
}

} // namespace

Value CoordinateValueTransformer::transformedValue(const Value& value) const
{
    if (value.isNull()) return Value();
    const platform::ObjectPtr object = value.toObject();
    // The pointer is tested first, as a value that holds no object has no property table to ask.
    // Null input has already returned without a report; a wrong kind of value is reported.
    if (!object || !object->propertyTable().contains(QStringLiteral("latitude"))
        || !object->propertyTable().contains(QStringLiteral("longitude"))) {
        reportInvalidValue(
            QStringLiteral("Value (%1) does not respond to -latitude or -longitude.").arg(valueClassName(value)));
        return Value();
    }
    const double latitude = object->valueForKey(QStringLiteral("latitude")).toDouble();
    const double longitude = object->valueForKey(QStringLiteral("longitude")).toDouble();
    const QString northSouth = units::localizedOrKey(latitude >= 0 ? "GPS:N" : "GPS:S");
    const QString eastWest = units::localizedOrKey(longitude <= 0 ? "GPS:W" : "GPS:E");

    if (m_classic) {
        const DegreesMinutesSeconds lat = splitAngle(latitude);
        const DegreesMinutesSeconds lon = splitAngle(longitude);
        return Value(platform::format(units::localizedOrKey("METR-COOR:%ld°%ld′%.1f″%@ %ld°%ld′%.1f″%@"), lat.degrees,
                                      lat.minutes, lat.seconds, northSouth, lon.degrees, lon.minutes, lon.seconds,
                                      eastWest));
    }
    if (m_latitudeOnly) {
        return Value(platform::format(units::localizedOrKey("METR-COOR:%.5f\\UC2B0%@"), std::fabs(latitude), northSouth));
    }
    if (m_longitudeOnly) {
        return Value(platform::format(units::localizedOrKey("METR-COOR:%.5f\\UC2B0%@"), std::fabs(longitude), eastWest));
    }
    return Value(platform::format(units::localizedOrKey("METR-COOR:%.5f\\UC2B0%@ %.5f\\UC2B0%@"), std::fabs(latitude),
                                  northSouth, std::fabs(longitude), eastWest));
}
