/*
 * Turns a date into a translated word for its local hour, after turning away null and non-date
 * values.
 */
#include "src/core/units/FriendlyTimeOfDayValueTransformer.h"

#include "src/core/units/Units.h"

#include <QDateTime>
#include <cmath>

using platform::Value;

namespace {

// The hour of the day of a date in the local time zone.
int localHourOfDate(platform::Date date)
{
    // Floors before the cast, which truncates towards zero: half a second before 1970 gives -1,
    // not 0, and so stays in the earlier hour.
    const double unixSeconds = std::floor(date.timeIntervalSince1970());
    return QDateTime::fromSecsSinceEpoch(qint64(unixSeconds), Qt::LocalTime).time().hour();
}

} // namespace

Value FriendlyTimeOfDayValueTransformer::transformedValue(const Value& value) const
{
    if (value.isNull()) return Value();
    if (!value.isDate()) {
        reportInvalidValue(QStringLiteral("Value (%1) is not an NSDate.").arg(valueClassName(value)));
        return Value();
    }
    const int hour = localHourOfDate(value.toDate());
    // Stays for the hours no branch takes, 21 to 23 and 0 to 4. Minutes do not count: 8:59 is
    // still morning.
    const char* key = "FTVT:Night";
    if (hour >= 5 && hour <= 8) key = "FTVT:Morning";
    else if (hour >= 9 && hour <= 11) key = "FTVT:Late Morning";
    else if (hour >= 12 && hour <= 13) key = "FTVT:Noon";
    else if (hour >= 14 && hour <= 16) key = "FTVT:Afternoon";
    else if (hour >= 17 && hour <= 20) key = "FTVT:Evening";
    return Value(units::localizedOrKey(key));
}
