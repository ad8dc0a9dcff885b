/*
 * Turns seconds into text in several styles, and clock text back into seconds. The forward methods
 * obtain a number of seconds and hand it to textForSeconds, which splits the absolute value into
 * components and lets the style flags pick the format. The pace classes first convert their input
 * to seconds per distance and then share that formatter. Reading a pace back runs the clock parser
 * first and then inverts the pace into a speed.
 */
#include "src/core/units/TimeIntervalValueTransformer.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/units/Units.h"

#include <cmath>

using platform::Value;
using units::localizedOrKey;

namespace {

struct DurationComponents {
    int64_t days = 0;
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
};

// Splits a non-negative number of seconds; seconds are rounded (halves away from zero) and carried
// into minutes, minutes into hours and, only when days are used, hours into days.
DurationComponents splitDuration(double x, bool useDays)
{
    using platform::ValueTransformer;
    DurationComponents c;
    // Without days the hours are unbounded: 90000 s gives 25 hours, but 1 day and 1 hour when days
    // are used.
    double days = useDays ? std::trunc(x / 86400.0) : 0.0;
    double rest = x - days * 86400.0;
    const double hours = std::trunc(rest / 3600.0);
    rest -= hours * 3600.0;
    const double minutes = std::trunc(rest / 60.0);
    // Only the seconds are rounded, after the larger parts were cut off, so this can yield 60. For
    // 3599.6 s the split is 0 hours, 59 minutes and round(59.6) = 60 seconds, which the carries
    // below turn into 1:00:00.
    const double seconds = std::round(rest - minutes * 60.0);
    c.days = ValueTransformer::truncatedInteger(days);
    c.hours = ValueTransformer::truncatedInteger(hours);
    c.minutes = ValueTransformer::truncatedInteger(minutes);
    c.seconds = ValueTransformer::truncatedInteger(seconds);
    // The carries must run from seconds upwards, because each one can push the next component to
    // its limit.
    if (c.seconds >= 60) {
        c.seconds %= 60;
        c.minutes += 1;
    }
    if (c.minutes >= 60) {
        c.minutes %= 60;
        c.hours += 1;
    }
    // With days in use, 86399.7 s passes through 23:59:60 and ends as 1 day with the rest zero;
    // without them it stays 24:00:00.
    if (useDays && c.hours >= 24) {
        c.hours %= 24;
        c.days += 1;
    }
    return c;
}

// The values index kWords here and the counts and kShortWords arrays in textForSeconds, so all of
// them must keep this order.
enum Component { Days, Hours, Minutes, Seconds };

// The unit word of a component for a count: zero, singular or plural key.
QString unitWord(Component component, int64_t count, bool standalone)
{
    static const char* const kWords[2][4][3] = {
        {{"UNIT:zero-days", "UNIT:day", "UNIT:days"},
         {"UNIT:zero-hours", "UNIT:hour", "UNIT:hours"},
         {"UNIT:zero-minutes", "UNIT:minute", "UNIT:minutes"},
         {"UNIT:zero-seconds", "UNIT:second", "UNIT:seconds"}},
        {{"UNIT:Zero-days", "UNIT:Day", "UNIT:Days"},
         {"UNIT:Zero-hours", "UNIT:Hour", "UNIT:Hours"},
         {"UNIT:Zero-minutes", "UNIT:Minute", "UNIT:Minutes"},
         {"UNIT:Zero-seconds", "UNIT:Second", "UNIT:Seconds"}},
    };
    // Zero has its own key, so a translation can word it differently from the plural.
    const int form = count == 0 ? 0 : (count == 1 ? 1 : 2);
    return localizedOrKey(kWords[standalone ? 1 : 0][component][form]);
}

} // namespace

Value TimeIntervalValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> number = requireDoubleValue(value);
    if (!number) return Value();
    return textForSeconds(*number);
}

Value TimeIntervalValueTransformer::textForSeconds(double x) const
{
    // The sign is taken off first because splitDuration expects a non-negative number; the formats
    // that show it receive it as a separate argument.
    const bool negative = x < 0;
    const QString sign = negative ? localizedOrKey("SIGN:-") : QString();
    const bool useDays = units::isIncludedUnitFlag(unitOptions(), kUnitOptionDHMSTimeIntervals);
    const DurationComponents c = splitDuration(std::fabs(x), useDays);

    if (!m_longFormat) {
        // The format is chosen from the rounded counts, not from x, so 3599.6 s already gets the
        // hour form. 65 s gives 1:05 and 3725 s gives 1:02:05.
        if (c.days < 1 && c.hours < 1) {
            return Value(platform::formatC(localizedOrKey(m_shortFormatUnits ? "TI:%@%ld:%.2ld min" : "TI:%@%ld:%.2ld"),
                                           sign, c.minutes, c.seconds));
        }
        if (c.days < 1) {
            return Value(platform::formatC(
                localizedOrKey(m_shortFormatUnits ? "TI:%@%ld:%.2ld:%.2ld hrs" : "TI:%@%ld:%.2ld:%.2ld"), sign, c.hours,
                c.minutes, c.seconds));
        }
        return Value(platform::formatC(
            localizedOrKey(m_shortFormatUnits ? "TI:%@%ld:%.2ld:%.2ld:%.2ld ds" : "TI:%@%ld:%.2ld:%.2ld:%.2ld"), sign,
            c.days, c.hours, c.minutes, c.seconds));
    }

    const int64_t counts[4] = {c.days, c.hours, c.minutes, c.seconds};
    // The compact style is tested before the largest-unit style and wins if both flags are set.
    // Neither flag matters in clock style, which has returned by now.
    if (m_compactFormat) {
        QString text;
        bool any = false;
        // Each piece is appended through a text table format, so a translation controls how the
        // pieces are joined. For 3601 s the days and minutes are skipped, leaving the hour and the
        // second.
        for (int k = Days; k <= Seconds; ++k) {
            if (counts[k] <= 0) continue;
            const QString piece = platform::formatC(localizedOrKey("TI:%ld %@"), counts[k],
                                                    unitWord(Component(k), counts[k], m_standaloneFormat));
            text = any ? platform::formatC(localizedOrKey("TI:%@ %@"), text, piece) : piece;
            any = true;
        }
        // Reached with no piece when all counts are zero, for example for 0.4 s, which rounds
        // down.
        return Value(any ? text : QStringLiteral("0"));
    }

    if (m_majorUnitOnly) {
        static const char* const kShortWords[4] = {"UNIT:TIME:SHORT:days", "UNIT:TIME:SHORT:hours",
                                                   "UNIT:TIME:SHORT:minutes", "UNIT:TIME:SHORT:seconds"};
        // Smaller components are dropped, not rounded in: 7199 s splits into 1:59:59 and is shown
        // as 1 hour.
        for (int k = Days; k <= Seconds; ++k) {
            if (counts[k] == 0) continue;
            return Value(platform::formatC(localizedOrKey("TI:%@%ld %@"), sign, counts[k], localizedOrKey(kShortWords[k])));
        }
        // A zero duration has no largest component. Callers of textForSeconds that go on to format
        // its result must check for this null.
        return Value();
    }

    auto word = [&](Component k) { return unitWord(k, counts[k], m_standaloneFormat); };
    // Only leading zero components are left out here; later ones stay. 3600 s gives the counts 1,
    // 0 and 0, with the zero words for minutes and seconds.
    if (c.days < 1 && c.hours < 1) {
        return Value(platform::formatC(localizedOrKey("TI:%@%ld %@ %ld %@"), sign, c.minutes, word(Minutes), c.seconds,
                                       word(Seconds)));
    }
    if (c.days < 1) {
        return Value(platform::formatC(localizedOrKey("TI:%@%ld %@ %ld %@ %ld %@"), sign, c.hours, word(Hours),
                                       c.minutes, word(Minutes), c.seconds, word(Seconds)));
    }
    return Value(platform::formatC(localizedOrKey("TI:%@%ld %@ %ld %@ %ld %@ %ld %@"), sign, c.days, word(Days),
                                   c.hours, word(Hours), c.minutes, word(Minutes), c.seconds, word(Seconds)));
}

Value TimeIntervalValueTransformer::reverseTransformedValue(const Value& value) const
{
    if (!value.isString()) return Value();
    // The separator is itself a text table entry and has to match the one in the clock formats for
    // their output to read back.
    const QStringList pieces = value.toString().split(localizedOrKey("TIME:"));
    double seconds = 0;
    double multiplier = 1;
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        seconds += platform::leadingDoubleValue(pieces[i]) * multiplier;
        // The factor goes 1, 60, 3600, 86400 as the loop moves left. "1:02:05" adds 5, then 2 *
        // 60, then 1 * 3600, giving 3725. A text without a separator is one piece and counts as
        // seconds.
        multiplier = multiplier == 1 ? 60 : (multiplier == 60 ? 3600 : 86400);
    }
    return Value(seconds);
}

void TimeIntervalValueTransformer::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The keys must stay identical to those in initWithCoder, or archived styles no longer decode.
    coder.encodeBool(m_longFormat, u"longFormat");
    coder.encodeBool(m_compactFormat, u"compactFormat");
    coder.encodeBool(m_standaloneFormat, u"standaloneFormat");
    coder.encodeBool(m_majorUnitOnly, u"majorUnitOnly");
}

bool TimeIntervalValueTransformer::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_longFormat = coder.decodeBoolForKey(u"longFormat");
    m_compactFormat = coder.decodeBoolForKey(u"compactFormat");
    m_standaloneFormat = coder.decodeBoolForKey(u"standaloneFormat");
    m_majorUnitOnly = coder.decodeBoolForKey(u"majorUnitOnly");
    // Set explicitly because a subclass constructor may already have turned it on.
    m_shortFormatUnits = false;
    return true;
}

Value PaceValueTransformer::transformedValue(const Value& value) const
{
    const std::optional<double> speed = requireDoubleValue(value);
    if (!speed) return Value();
    const int64_t options = unitOptions();
    // At 4 m/s the metric pace is 1000 / 4 = 250 s, shown as 4:10. Swim units count per hundred:
    // 1.25 m/s gives 100 / 1.25 = 80 s, shown as 1:20.
    const double pace =
        m_usesSwimUnits
            ? units::swimPaceFromMetresPerSecond(*speed, units::isIncludedUnitFlag(options, kUnitOptionMetricSwimDistance))
            : units::paceFromMetresPerSecond(*speed, units::isIncludedUnitFlag(options, kUnitOptionMetricSpeed));
    return textForSeconds(pace);
}

Value PaceValueTransformer::reverseTransformedValue(const Value& value) const
{
    // The class name is needed in this call; without it the method would call itself without end.
    const Value seconds = TimeIntervalValueTransformer::reverseTransformedValue(value);
    if (seconds.isNull()) return Value();
    const int64_t options = unitOptions();
    const double speed =
        m_usesSwimUnits
            ? units::metresPerSecondFromSwimPace(seconds.toDouble(),
                                                 units::isIncludedUnitFlag(options, kUnitOptionMetricSwimDistance))
            : units::metresPerSecondFromPace(seconds.toDouble(), units::isIncludedUnitFlag(options, kUnitOptionMetricSpeed));
    // A pace of 0 has no finite speed; storing an infinite speed would poison every sum over it.
    if (!std::isfinite(speed)) return Value();
    return Value(speed);
}

Value PaceDisplayValueTransformer::transformedValue(const Value& value) const
{
    const Value text = PaceValueTransformer::transformedValue(value);
    if (text.isNull()) return Value();
    return Value(platform::format(localizedOrKey("METR-PACE:%@\\U200A%@"), text, units::unitName(UnitName::ShortPace, unitOptions())));
}

Value ZonesPaceValueTransformer::transformedValue(const Value& value) const
{
    std::optional<double> pace = requireDoubleValue(value);
    if (!pace) return Value();
    // The input is already time per kilometre, so it is scaled and not inverted. A mile is longer
    // and takes more time: 300 s becomes about 483 s, or 8:03.
    if (!units::isIncludedUnitFlag(unitOptions(), kUnitOptionMetricSpeed)) *pace *= units::kKilometresPerMile;
    const Value text = textForSeconds(*pace);
    if (text.isNull()) return Value();
    return Value(platform::format(localizedOrKey("METR-PACE:%@\\U200A%@"), text, units::unitName(UnitName::ShortPace, unitOptions())));
}
