/*
 * Converts between seconds and colon-style duration texts. The forward path splits the magnitude
 * into days, hours, minutes and seconds, rounds only the seconds, carries, and then picks a format
 * by the largest unit in use. The reverse path weights the split parts from the right. Formats,
 * sign and separator are looked up through chartText on each call.
 */
#include "BRFramework/chart/settings/BRChartTimeIntervalValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/TextTable.h"

#include <cmath>

using platform::Value;

namespace {

QString chartText(const QString& key)
{
    // An empty lookup falls back to the key, so formatting and splitting still have a text to work
    // with.
    const QString text = platform::localized(key);
    return text.isEmpty() ? key : text;
}

} // namespace

Value BRChartTimeIntervalValueTransformer::transformedValue(const Value& value) const
{
    if (value.isNull()) return Value();
    const std::optional<double> number = doubleValue(value);
    if (!number) {
        platform::logText(QStringLiteral("Value (%1) does not respond to -doubleValue.").arg(valueClassName(value)));
        return Value();
    }
    const bool negative = *number < 0;
    const double v = std::fabs(*number);
    // The parts stay doubles so that the fraction survives to the final rounding: 93784 gives 1
    // day, 2 hours, 3 minutes and 4 seconds.
    const double wholeDays = std::trunc(v / 86400.0);
    double rest = v - wholeDays * 86400.0;
    const double wholeHours = std::trunc(rest / 3600.0);
    rest -= wholeHours * 3600.0;
    const double wholeMinutes = std::trunc(rest / 60.0);
    int64_t days = truncatedInteger(wholeDays);
    int64_t hours = truncatedInteger(wholeHours);
    int64_t minutes = truncatedInteger(wholeMinutes);
    int64_t seconds = truncatedInteger(std::round(rest - wholeMinutes * 60.0));
    // Rounding can yield 60: 3599.7 splits into 59 minutes and 59.7 seconds, which carries up to
    // "1:00:00". The order from seconds to hours matters, as each carry may cause the next.
    if (seconds >= 60) {
        seconds %= 60;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes %= 60;
        ++hours;
    }
    if (hours >= 24) {
        hours %= 24;
        ++days;
    }

    const QString sign = negative ? chartText(QStringLiteral("BRCHART:-")) : QString();
    // Tested after the carries, so 86399.6 already uses the format with days.
    if (days > 0)
        return Value(platform::format(chartText(QStringLiteral("BRCHART:%@%d:%.2d:%.2d:%.2d")), sign, days, hours,
                                      minutes, seconds));
    if (hours < 1)
        return Value(platform::format(chartText(QStringLiteral("BRCHART:%@%d:%.2d")), sign, minutes, seconds));
    return Value(platform::format(chartText(QStringLiteral("BRCHART:%@%d:%.2d:%.2d")), sign, hours, minutes, seconds));
}

Value BRChartTimeIntervalValueTransformer::reverseTransformedValue(const Value& value) const
{
    if (!value.isString()) return Value();
    const QStringList parts = value.toString().split(chartText(QStringLiteral("BRCHART::")));
    static const double kFactors[] = {1.0, 60.0, 3600.0, 86400.0};
    double seconds = 0.0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[parts.size() - 1 - i];
        const double factor = i < 4 ? kFactors[i] : 86400.0;
        // With the default separator "1:02:03" adds 3 + 120 + 3600 = 3723. A part without a number
        // counts as 0.
        seconds += doubleValue(Value(part)).value_or(0.0) * factor;
    }
    return Value(seconds);
}
