/*
 * Supplies the current moment and converts between ISO 8601 text and seconds. Reading takes
 * fixed-width digit fields through range checks to a day number, then to Unix seconds less the
 * zone offset; writing shifts the time by the offset first and takes the same steps backwards.
 * Calendar arithmetic is done in integers on day numbers. The atomic clock source is the only
 * state shared between calls.
 */
#include "platform/foundation/values/Date.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {
std::atomic<Date (*)()> s_nowSource{nullptr};
}

Date Date::now()
{
    // Loaded once into a local, so that a source reset to null between the test and the call
    // cannot be called through.
    const auto source = s_nowSource.load(std::memory_order_acquire);
    if (source) return source();
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return fromUnixTime(std::chrono::duration<double>(sinceEpoch).count());
}

void Date::setNowSource(Date (*source)())
{
    s_nowSource.store(source, std::memory_order_release);
}

namespace {

// Proleptic Gregorian calendar arithmetic on day numbers counted from 1970-01-01.
int64_t isoDaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is taken to begin on 1 March, so the leap day falls at its end and shifts no later
    // month.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1 and yoe 399, where plain division would
    // give era 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March: 1 May gives (153 * 2 + 2) / 5 = 61, which is March's 31 plus April's 30.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void isoCivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Leap days are taken out before dividing by 365. The last term matters on the era's final
    // day, 146096: 145999 / 365 gives 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int64_t(yoe) + era * 400 + (m <= 2);
}

unsigned isoDaysInMonth(int64_t y, unsigned m)
{
    // m must be 1 to 12, since it indexes the table.
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads exactly n ASCII digits at pos.
bool isoDigits(QStringView text, qsizetype& pos, int n, int& value)
{
    // pos moves only when all n digits are read; value may be partly written on failure.
    if (pos + n > text.size()) return false;
    value = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    pos += n;
    return true;
}

bool isoExpect(QStringView text, qsizetype& pos, char16_t c)
{
    if (pos >= text.size() || text[pos].unicode() != c) return false;
    ++pos;
    return true;
}

// Writes value with at least width digits (a leading "-" for negative values) at out.
char* isoPut(char* out, int64_t value, int width)
{
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    // Digits come out lowest first, are padded with zeros, then copied in reverse. No terminating
    // null is written; the caller uses the returned end.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < width) digits[n++] = '0';
    while (n > 0) *out++ = digits[--n];
    return out;
}

} // namespace

std::optional<Date> Date::fromISO8601(QStringView text, int offsetWithoutZone)
{
    qsizetype pos = 0;
    int year, month, day, hour, minute, second;
    if (!isoDigits(text, pos, 4, year) || !isoExpect(text, pos, u'-') || !isoDigits(text, pos, 2, month)
        || !isoExpect(text, pos, u'-') || !isoDigits(text, pos, 2, day))
        return std::nullopt;
    if (pos >= text.size()) return std::nullopt;
    const char16_t separator = text[pos].unicode();
    if (separator != u'T' && separator != u't' && separator != u' ') return std::nullopt;
    ++pos;
    if (!isoDigits(text, pos, 2, hour) || !isoExpect(text, pos, u':') || !isoDigits(text, pos, 2, minute)
        || !isoExpect(text, pos, u':') || !isoDigits(text, pos, 2, second))
        return std::nullopt;
    // The month is tested before isoDaysInMonth uses it as an index. Second 60 is refused, so leap
    // seconds do not parse.
    if (month < 1 || month > 12 || day < 1 || unsigned(day) > isoDaysInMonth(year, unsigned(month)) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;

    double fraction = 0.0;
    if (pos < text.size() && (text[pos] == u'.' || text[pos] == u',')) {
        ++pos;
        double scale = 0.1;
        int digits = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            if (++digits > 9) return std::nullopt;
            fraction += scale * (text[pos].unicode() - u'0');
            scale /= 10.0;
            ++pos;
        }
        if (digits == 0) return std::nullopt;
    }

    int offset = offsetWithoutZone;
    if (pos < text.size()) {
        const char16_t z = text[pos].unicode();
        if (z == u'Z' || z == u'z') {
            offset = 0;
            ++pos;
        } else if (z == u'+' || z == u'-') {
            ++pos;
            int zoneHours, zoneMinutes = 0;
            if (!isoDigits(text, pos, 2, zoneHours)) return std::nullopt;
            // Anything after the zone's hours must be minutes, so "+02" is read but "+02:" fails.
            if (pos < text.size()) {
                if (text[pos] == u':') ++pos;
                if (!isoDigits(text, pos, 2, zoneMinutes)) return std::nullopt;
            }
            if (zoneHours > 23 || zoneMinutes > 59) return std::nullopt;
            offset = (zoneHours * 3600 + zoneMinutes * 60) * (z == u'-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    if (pos != text.size()) return std::nullopt;

    const int64_t days = isoDaysFromCivil(year, unsigned(month), unsigned(day));
    // The offset is subtracted because the fields are local time: 12:00 at +02:00 is 10:00 UTC.
    const int64_t unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second - offset;
    return Date::fromUnixTime(double(unixSeconds) + fraction);
}

QString Date::iso8601String(int offsetSeconds, bool fractionalSeconds) const
{
    const double local = timeIntervalSince1970() + offsetSeconds;
    // The bound also keeps the conversions below within int64_t: 1e15 seconds are 1e18
    // milliseconds.
    if (!std::isfinite(local) || std::abs(local) > 1e15) return {}; // beyond any calendar we write
    int64_t seconds;
    int millis = 0;
    if (fractionalSeconds) {
        // Rounded before splitting, so 59.9996 seconds carries into the next minute instead of
        // giving 1000 milliseconds.
        const int64_t totalMillis = int64_t(std::floor(local * 1000.0 + 0.5));
        // Rounds down before 1970 as well, keeping millis in 0 to 999: -1 ms becomes second -1 and
        // 999 ms.
        seconds = totalMillis >= 0 ? totalMillis / 1000 : -((-totalMillis + 999) / 1000);
        millis = int(totalMillis - seconds * 1000);
    } else {
        seconds = int64_t(std::floor(local));
    }
    // Rounded down likewise: second -1 is day -1 with secondOfDay 86399, thus 1969-12-31T23:59:59.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const int64_t secondOfDay = seconds - days * 86400;
    int64_t year;
    unsigned month, day;
    isoCivilFromDays(days, year, month, day);

    char buffer[64];
    char* out = isoPut(buffer, year, 4);
    *out++ = '-';
    out = isoPut(out, month, 2);
    *out++ = '-';
    out = isoPut(out, day, 2);
    *out++ = 'T';
    out = isoPut(out, secondOfDay / 3600, 2);
    *out++ = ':';
    out = isoPut(out, secondOfDay / 60 % 60, 2);
    *out++ = ':';
    out = isoPut(out, secondOfDay % 60, 2);
    if (fractionalSeconds) {
        *out++ = '.';
        out = isoPut(out, millis, 3);
    }
    if (offsetSeconds == 0) {
        *out++ = 'Z';
    } else {
        const int magnitude = std::abs(offsetSeconds);
        *out++ = offsetSeconds < 0 ? '-' : '+';
        out = isoPut(out, magnitude / 3600, 2);
        *out++ = ':';
        out = isoPut(out, magnitude / 60 % 60, 2);
    }
    return QString::fromLatin1(buffer, out - buffer);
}

} // namespace platform
