/*
 * Moves and compares dates through a calendar, and turns time-stamp texts into dates and back. The
 * calendar functions mostly cut a date down to the start of its day, month or year first and then
 * add whole calendar units. Reading a time stamp tries a strict digit-by-digit reader first; what
 * that declines is cut into date, time and zone by a scanner, rebuilt in one fixed pattern and
 * given to a shared formatter. A zone given by name, or by the caller, is applied last, to a time
 * first read as UTC.
 */
#include "BRFramework/BRDateArithmetic.h"

#include "BRFramework/BRNumbers.h"
#include "BRFramework/BRFirstWeekday.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/values/Log.h"

#include <algorithm>
#include <climits>

using platform::Calendar;
using platform::Date;
using platform::DateComponents;
using platform::TimeZone;

// ---- calendar arithmetic ----------------------------------------------------------------------

int compareByEraYearMonthDay(Date date, Date other, const Calendar& calendar)
{
    // The era has to be compared too, because year numbers alone repeat: year 5 of two eras would
    // otherwise count as the same year.
    const Calendar::Units units = Calendar::Era | Calendar::Year | Calendar::Month | Calendar::Day;
    const DateComponents a = calendar.components(units, date);
    const DateComponents b = calendar.components(units, other);
    // The fields run from the most to the least significant, and the first difference decides: for
    // 31 May against 1 June the month gives the answer before the day is looked at.
    for (auto field : {&DateComponents::era, &DateComponents::year, &DateComponents::month, &DateComponents::day}) {
        const int order = BRCompareIntegers((a.*field).value_or(0), (b.*field).value_or(0));
        if (order != 0) return order;
    }
    return 0;
}

int compareByEraYearMonthDay(Date date, Date other)
{
    return compareByEraYearMonthDay(date, other, currentCalendarWithCustomFirstWeekDay());
}

Date startOfDay(Date date, const Calendar& calendar)
{
    return calendar.startOfDay(date);
}

Date startOfDay(Date date)
{
    return startOfDay(date, currentCalendarWithCustomFirstWeekDay());
}

Date startOfNextDay(Date date, const Calendar& calendar)
{
    // Adds a calendar day rather than 86400 seconds, since a day on which the clocks change has 23
    // or 25 hours.
    return calendar.dateByAddingUnit(Calendar::Day, 1, calendar.startOfDay(date));
}

Date startOfNextDay(Date date)
{
    return startOfNextDay(date, currentCalendarWithCustomFirstWeekDay());
}

Date firstDayOfWeek(Date date, const Calendar& calendar)
{
    const int weekday = calendar.component(Calendar::Weekday, date);
    // The step back to the first weekday must not be positive. With a first weekday of 2, a date
    // on weekday 4 gives -2, while weekday 1 gives 1 and becomes 1 - 7 = -6, which stays in the
    // week already begun.
    int delta = calendar.firstWeekday() - weekday;
    if (delta > 0) delta -= calendar.maximumRangeOfUnit(Calendar::Weekday).length;
    // Shifting by days keeps the time of day, so the cut to midnight comes last.
    return calendar.startOfDay(calendar.dateByAddingUnit(Calendar::Day, delta, date));
}

Date firstDayOfWeek(Date date)
{
    return firstDayOfWeek(date, currentCalendarWithCustomFirstWeekDay());
}

Date lastDayOfWeek(Date date, const Calendar& calendar)
{
    const int days = calendar.maximumRangeOfUnit(Calendar::Weekday).length;
    return calendar.dateByAddingUnit(Calendar::Day, days - 1, firstDayOfWeek(date, calendar));
}

Date lastDayOfWeek(Date date)
{
    return lastDayOfWeek(date, currentCalendarWithCustomFirstWeekDay());
}

Date firstDayOfNextWeek(Date date, const Calendar& calendar)
{
    return calendar.dateByAddingUnit(Calendar::WeekOfYear, 1, firstDayOfWeek(date, calendar));
}

Date firstDayOfNextWeek(Date date)
{
    return firstDayOfNextWeek(date, currentCalendarWithCustomFirstWeekDay());
}

Date firstDayOfMonth(Date date, const Calendar& calendar)
{
    return calendar.startOfMonth(date);
}

Date firstDayOfMonth(Date date)
{
    return firstDayOfMonth(date, currentCalendarWithCustomFirstWeekDay());
}

Date firstDayOfNextMonth(Date date, const Calendar& calendar)
{
    // Going to the first of the month before adding avoids days the next month lacks, such as 31
    // January plus one month.
    return calendar.dateByAddingUnit(Calendar::Month, 1, calendar.startOfMonth(date));
}

Date firstDayOfNextMonth(Date date)
{
    return firstDayOfNextMonth(date, currentCalendarWithCustomFirstWeekDay());
}

Date firstDayOfYear(Date date, const Calendar& calendar)
{
    return calendar.startOfYear(date);
}

Date firstDayOfYear(Date date)
{
    return firstDayOfYear(date, currentCalendarWithCustomFirstWeekDay());
}

int64_t numberOfDaysSince(Date date, Date earlier, const Calendar& calendar)
{
    // The calendar counts from its first date to its second, so `earlier` goes first here although
    // it is the second parameter.
    return calendar.components(Calendar::Day, earlier, date).day.value_or(0);
}

int64_t numberOfDaysSince(Date date, Date earlier)
{
    return numberOfDaysSince(date, earlier, currentCalendarWithCustomFirstWeekDay());
}

Date dateBySubtractingUnits(Date date, unsigned units, int64_t offset, const Calendar& calendar)
{
    // The offset is clamped before the multiplication so that even the quarter's factor of 3 fits
    // an int: INT_MAX / 3 is 715827882, and three times that is 2147483646. Larger offsets stop at
    // this bound instead of wrapping round.
    const auto amount = [offset](int64_t factor) {
        return int(std::clamp<int64_t>(offset, INT_MIN / 3, INT_MAX / 3) * factor);
    };
    if (units & BRDateUnitHour) return calendar.dateByAddingUnit(Calendar::Hour, amount(1), date);
    if (units & BRDateUnitDay) return calendar.dateByAddingUnit(Calendar::Day, amount(1), date);
    if (units & BRDateUnitWeek) return calendar.dateByAddingUnit(Calendar::WeekOfYear, amount(1), date);
    if (units & BRDateUnitMonth) return calendar.dateByAddingUnit(Calendar::Month, amount(1), date);
    // The calendar is asked for months here: an offset of -2 quarters becomes -6 months.
    if (units & BRDateUnitQuarter) return calendar.dateByAddingUnit(Calendar::Month, amount(3), date);
    if (units & BRDateUnitYear) return calendar.dateByAddingUnit(Calendar::Year, amount(1), date);
    return date;
}

Date dateBySubtractingUnits(Date date, unsigned units, int64_t offset)
{
    return dateBySubtractingUnits(date, units, offset, currentCalendarWithCustomFirstWeekDay());
}

Date dateBySubtractingUnitsFromToday(unsigned units, int64_t offset, const Calendar& calendar, Date now)
{
    // This bit only picks the starting point; the shift below does not test it. A mask of 2 + 8
    // with offset -1 gives the start of yesterday, and a mask of 2 alone gives the start of today.
    const Date start = (units & BRDateUnitStartOfToday) ? calendar.startOfDay(now) : now;
    return dateBySubtractingUnits(start, units, offset, calendar);
}

Date dateBySubtractingUnitsFromToday(unsigned units, int64_t offset, const Calendar& calendar)
{
    return dateBySubtractingUnitsFromToday(units, offset, calendar, Date::now());
}

Date dateBySubtractingUnitsFromToday(unsigned units, int64_t offset)
{
    return dateBySubtractingUnitsFromToday(units, offset, currentCalendarWithCustomFirstWeekDay());
}

// ---- time stamps ------------------------------------------------------------------------------

namespace {

const platform::DateFormatter& timestampReader()
{
    // Built once, on the first call, and then shared. The pattern wants an offset without a colon,
    // which is why callers bring "+02:00" into the form "+0200" first.
    static const platform::DateFormatter reader =
        platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd HH:mm:ss xxxx"), TimeZone::utc());
    return reader;
}

// Reads a time stamp piece by piece, skipping white space before each piece.
class TimestampScanner {
public:
    // Only a view is kept, so the text must outlive the scanner and the pieces it hands out.
    explicit TimestampScanner(QStringView text) : m_text(text) {}

    // The characters up to the first one that stops; empty when there are none.
    template <class Stop> QStringView scanUpTo(Stop stops)
    {
        skipWhitespace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !stops(m_text[m_pos])) ++m_pos;
        // The character that stopped the scan stays unread, so the caller can look at it with
        // peek() or pass it with skipOne().
        return m_text.mid(start, m_pos - start);
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    // At the end this gives a null character, which equals none of the separators, so callers may
    // compare without asking atEnd() first.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
    void skipOne() { if (!atEnd()) ++m_pos; }
    QStringView rest() const { return m_text.mid(m_pos); }

private:
    void skipWhitespace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace()) ++m_pos;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

bool isCapitalLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// The moment at which a zone's clocks show the wall-clock time `wall` (read as if it were UTC).
// The offset is the zone's offset at that moment, so a summer date gets the summer offset.
Date wallClockTimeInZone(Date wall, const TimeZone& zone)
{
    // The first guess looks up the offset as if `wall` were UTC, which can be wrong near a clock
    // change. Berlin, 30 March 2014, 01:30: the guess is 7200, giving 23:30 UTC the day before,
    // where the offset is really 3600; the second step then gives 00:30 UTC.
    const int guess = zone.secondsFromGMT(wall);
    Date moment = wall.dateByAddingTimeInterval(-guess);
    const int actual = zone.secondsFromGMT(moment);
    if (actual != guess) moment = wall.dateByAddingTimeInterval(-actual);
    return moment;
}

std::optional<Date> couldNotDecodeDate(const QString& text)
{
    platform::logText(QStringLiteral("Could not decode date \"%1\"").arg(text));
    return std::nullopt;
}

// The common form of activity files, "yyyy-MM-ddTHH:mm:ss" with an optional fraction and "Z" or a
// numeric offset ("+hh:mm", "+hhmm"), read without the formatter: a track holds one per point.
// Anything else (other widths, blanks, zone names, years before 1900, values out of range) is
// left to the formatter, so both paths give the same date for every text the fast one takes.
struct FastTimestamp {
    Date date;
    bool hasDesignator = false;
};

// `text` is a callable that gives the character at an index, so UTF-8 bytes and UTF-16 units share
// this code. An empty result means only that the text is not in this form, not that it is no date.
template <typename Text>
std::optional<FastTimestamp> readCanonicalTimestamp(const Text& text, qsizetype size)
{
    const auto digit = [&](qsizetype i) -> int {
        // Positions past the end count as non-digits, so the loops and number() below need no
        // length checks of their own.
        if (i >= size) return -1;
        const auto c = text(i);
        return c >= '0' && c <= '9' ? int(c - '0') : -1;
    };
    const auto number = [&](qsizetype at, int width) -> int {
        int value = 0;
        for (int k = 0; k < width; ++k) {
            const int d = digit(at + k);
            if (d < 0) return -1;
            value = value * 10 + d;
        }
        return value;
    };
    // The length test must come first: the form without fraction and zone has 19 characters, and
    // the tests after it read up to index 16.
    if (size < 19 || text(4) != '-' || text(7) != '-' || (text(10) != 'T' && text(10) != ' ') || text(13) != ':'
        || text(16) != ':')
        return std::nullopt;
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // number() gives -1 for anything but digits, and the lower bounds reject that too. The month
    // must be proven to lie in 1 to 12 before it indexes the table below.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59)
        return std::nullopt;
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;

    qsizetype i = 19;
    if (i < size && text(i) == '.') {
        ++i;
        while (digit(i) >= 0) ++i;
    }
    int offsetSeconds = 0;
    bool hasDesignator = false;
    if (i < size) {
        hasDesignator = true;
        const auto c = text(i);
        // "Z" leaves the offset at 0 and has to be the last character.
        if (c == 'Z' && i + 1 == size) {
        } else if (c == '+' || c == '-') {
            const int hours = number(i + 1, 2);
            // With i = 19, "+02:00" has its minutes at 23 and must end at 25; "+0200" has them at
            // 22 and must end at 24.
            const bool colon = i + 3 < size && text(i + 3) == ':';
            const int minutes = number(i + (colon ? 4 : 3), 2);
            if (hours < 0 || minutes < 0 || i + (colon ? 6 : 5) != size) return std::nullopt;
            // The sign covers the minutes as well: "-03:30" gives -12600.
            offsetSeconds = (hours * 3600 + minutes * 60) * (c == '-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    // Days since 1970-01-01 of the proleptic Gregorian calendar (civil-from-days inverted).
    const int y = month <= 2 ? year - 1 : year;
    // Years are counted from March, so a leap day falls at the end of its year. For 2014-05-01:
    // era 5, year of era 14, day of year (153 * 2 + 2) / 5 = 61, day of era 5110 + 3 + 61 = 5174,
    // and days = 730485 + 5174 - 719468 = 16191.
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = int64_t(era) * 146097 + dayOfEra - 719468;
    // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00 UTC.
    const double unix = double(days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds);
    return FastTimestamp{Date::fromUnixTime(unix), hasDesignator};
}

} // namespace

std::optional<Date> dateWithGPSTimeStampUTF8(std::string_view text)
{
    const auto at = [&](qsizetype i) { return text[size_t(i)]; };
    if (const std::optional<FastTimestamp> fast = readCanonicalTimestamp(at, qsizetype(text.size())))
        return fast->date;
    return dateWithGPSTimeStamp(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::optional<Date> dateWithTimestamp(const QString& text)
{
    return timestampReader().dateFromString(text);
}

std::optional<Date> dateWithGPSTimeStampInTimeZone(const QString& text, const std::optional<TimeZone>& zone,
                                                   bool useTimeZone)
{
    // Only a null text leaves silently here; an empty one goes on and is logged as undecodable.
    if (text.isNull()) return std::nullopt;
    const auto at = [&](qsizetype i) { return text[i].unicode(); };
    if (const std::optional<FastTimestamp> fast = readCanonicalTimestamp(at, text.size())) {
        // A text without zone may stand for wall-clock time of the caller's zone.
        if (fast->hasDesignator || !useTimeZone || !zone) return fast->date;
    }

    TimestampScanner scanner(text);
    const QStringView datePart = scanner.scanUpTo([](QChar c) { return c == QLatin1Char('T') || c == QLatin1Char(' '); });
    // Reaching the end right after the date means there is no separator and so no time.
    if (datePart.isEmpty() || scanner.atEnd()) return couldNotDecodeDate(text);
    scanner.skipOne(); // the separator
    // A minus can end the time because the hyphens of the date have already been read with the
    // date part.
    const auto endsTime = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char('+') || c == QLatin1Char('-') || isCapitalLetter(c);
    };
    const QStringView timePart = scanner.scanUpTo(endsTime);
    if (timePart.isEmpty()) return couldNotDecodeDate(text);
    if (scanner.peek() == QLatin1Char('.')) {
        scanner.skipOne();
        // Fractions of seconds are read past and never reach the result.
        scanner.scanUpTo([](QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-') || isCapitalLetter(c); });
    }
    // Still holds its first character, so the sign of an offset or the first letter of a zone name
    // is not lost.
    const QStringView designator = scanner.rest();

    // Stays in force for "Z", for zone names and for texts without zone. wallClockTimeInZone()
    // relies on this, as it expects a time read as UTC.
    QString numericZone = QStringLiteral("+0000");
    std::optional<TimeZone> namedZone; // the time is wall-clock time of this zone
    if (designator.startsWith(QLatin1Char('+')) || designator.startsWith(QLatin1Char('-'))) {
        qsizetype end = 1;
        // ASCII digits only: other scripts' digits end the offset like any other character.
        const auto isOffsetCharacter = [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(':');
        };
        while (end < designator.size() && isOffsetCharacter(designator[end])) ++end;
        // "+02:00" becomes "0200" and then "+0200". Whatever follows the offset is ignored.
        QString digits = designator.mid(1, end - 1).toString();
        digits.remove(QLatin1Char(':'));
        if (digits.size() == 4) numericZone = designator.left(1).toString() + digits;
    } else if (!designator.isEmpty() && designator != u"Z") {
        // Names of one or two letters are not looked up and end at the local zone below.
        if (designator.size() >= 3) namedZone = TimeZone::fromName(designator.toString());
        if (!namedZone) {
            platform::logText(QStringLiteral("Could not decode timezone \"%1\" -- using local time zone").arg(designator));
            namedZone = TimeZone::local();
        }
    }

    const std::optional<Date> parsed =
        dateWithTimestamp(datePart.toString() + QLatin1Char(' ') + timePart.toString() + QLatin1Char(' ') + numericZone);
    if (!parsed) return couldNotDecodeDate(text);
    // The text's own zone is tested first, so it wins over the one given by the caller.
    if (namedZone) return wallClockTimeInZone(*parsed, *namedZone);
    // A zone given by the caller stands only for texts that name none themselves.
    if (designator.isEmpty() && useTimeZone && zone) return wallClockTimeInZone(*parsed, *zone);
    return parsed;
}

std::optional<Date> dateWithGPSTimeStampUsingLocalTimezone(const QString& text, bool useLocalTimeZone)
{
    if (useLocalTimeZone) return dateWithGPSTimeStampInTimeZone(text, TimeZone::local(), true);
    return dateWithGPSTimeStampInTimeZone(text, std::nullopt, false);
}

std::optional<Date> dateWithGPSTimeStamp(const QString& text)
{
    return dateWithGPSTimeStampUsingLocalTimezone(text, false);
}

QString GPSTimeStamp(Date date)
{
    // T and Z are quoted as plain letters; the Z is true because the formatter works in UTC.
    static const platform::DateFormatter writer =
        platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"), TimeZone::utc());
    return writer.stringFromDate(date);
}

QString GPSDate(Date date)
{
    // This is the UTC day, which may differ from the local one: 00:30 on 1 May at +0200 gives
    // "2014-04-30".
    static const platform::DateFormatter writer = platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd"), TimeZone::utc());
    return writer.stringFromDate(date);
}
