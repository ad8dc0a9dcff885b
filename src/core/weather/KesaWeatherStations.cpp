/*
 * Turns one decoded station entry into a weather record, and condition codes into the text keys
 * the record carries. The entry's time is checked first; then the values are picked from either
 * the grouped or the plain layout into the same set of optionals, so the unit conversion and the
 * creation of the record are shared. The small readers at the top return nothing for a missing or
 * wrongly typed member, which lets a partly filled entry still give a record. The numeric code
 * table and the cloud code table are pure functions, and the plain layout consults them in a fixed
 * order of preference.
 */
#include "src/core/weather/KesaWeatherStations.h"

#include "platform/foundation/values/Value.h"
#include "src/core/units/Units.h"

#include <cmath>

using platform::Value;
using platform::ValueDictionary;

namespace {

std::optional<double> entryNumber(const Value& v)
{
    // A number sent as text, or a boolean, counts as missing; nothing is parsed or coerced.
    if (v.isInt() || v.isDouble()) return v.toDouble();
    return std::nullopt;
}

// Null stands for an absent key as well as for a value of another kind. memberNumber and
// groupedNumber accept that null, so nested lookups can be chained without checks in between.
const ValueDictionary* dictionary(const ValueDictionary& in, const char* key)
{
    const Value& v = in.value(QString::fromLatin1(key));
    return v.isDictionary() ? &v.toDictionary() : nullptr;
}

std::optional<double> memberNumber(const ValueDictionary* in, const char* key)
{
    return in ? entryNumber(in->value(QString::fromLatin1(key))) : std::nullopt;
}

// The number under "v" of a grouped value.
std::optional<double> groupedNumber(const ValueDictionary* in, const char* key)
{
    return in ? memberNumber(dictionary(*in, key), "v") : std::nullopt;
}

// A code given as a number, when it is a whole number a code can be.
std::optional<int64_t> code(const Value& v)
{
    if (v.isInt()) return v.toInt();
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // The negated comparison also turns away NaN, and the bound keeps the cast below within range.
    // For example, 800.0 becomes 800 while 800.5 gives nothing.
    if (!(std::fabs(d) < 1e9) || std::trunc(d) != d) return std::nullopt;
    return int64_t(d);
}

// Prefers the first weather element: its numeric code, then its own word in lower case. The cloud
// code is used only when the weather list is absent or empty; an element of the wrong kind ends
// the search with a null string.
QString plainCondition(const ValueDictionary& entry)
{
    const Value& weather = entry.value(QStringLiteral("weather"));
    const bool hasWeatherElement = weather.isArray() && !weather.toArray().empty();
    if (!hasWeatherElement) {
        const ValueDictionary* clouds = dictionary(entry, "clouds");
        const Value cover = clouds ? clouds->value(QStringLiteral("condition")) : Value();
        return cover.isString() ? KesaWeatherConditionFromCloudCode(cover.toString()) : QString();
    }
    const Value& first = weather.toArray().front();
    if (!first.isDictionary()) return QString();
    const ValueDictionary& element = first.toDictionary();
    if (const std::optional<int64_t> id = code(element.value(QStringLiteral("id")))) {
        const QString condition = KesaWeatherConditionFromOpenWeatherMapCode(*id);
        // A code outside the table falls through to the service's word: an unlisted id with "Rain"
        // under "main" gives "rain".
        if (!condition.isNull()) return condition;
    }
    const Value& main = element.value(QStringLiteral("main"));
    return main.isString() ? main.toString().toLower() : QString();
}

} // namespace

KesaWeatherDataPtr kesaweather::weatherDataWithOpenWeatherMapJSON(const ValueDictionary& entry,
                                                                  bool isGroupedDictionary)
{
    const std::optional<double> seconds = entryNumber(entry.value(QStringLiteral("dt")));
    // Only a missing or non-finite time is refused; zero and negative times pass.
    if (!seconds || !std::isfinite(*seconds)) return nullptr;

    std::optional<double> kelvin, humidity, speed, angle, gust;
    QString condition;
    const ValueDictionary* wind = dictionary(entry, "wind");
    // The grouped layout nests each number one level deeper: a wind speed of 5 is wind.speed.v
    // there and wind.speed in a plain entry. Temperature and humidity also sit at the top level
    // instead of under "main".
    if (isGroupedDictionary) {
        kelvin = memberNumber(dictionary(entry, "temp"), "v");
        humidity = memberNumber(dictionary(entry, "humidity"), "v");
        speed = groupedNumber(wind, "speed");
        angle = groupedNumber(wind, "deg");
        gust = groupedNumber(wind, "gust");
    } else {
        const ValueDictionary* main = dictionary(entry, "main");
        kelvin = memberNumber(main, "temp");
        humidity = memberNumber(main, "humidity");
        speed = memberNumber(wind, "speed");
        angle = memberNumber(wind, "deg");
        gust = memberNumber(wind, "gust");
        condition = plainCondition(entry);
    }
    // One value is enough, even a wind direction alone. A grouped entry has no condition here, so
    // it depends on its numbers.
    if (!kelvin && condition.isNull() && !speed && !angle && !gust && !humidity) return nullptr;
    // An absent temperature must stay absent; subtracting from a default of zero would record
    // absolute zero as a measurement. 293.15 K becomes 20 °C.
    const std::optional<double> celsius =
        kelvin ? std::optional<double>(*kelvin - units::kKelvinAtZeroCelsius) : std::nullopt;
    // The record is made from km/h; the service speaks m/s.
    const auto kmh = [](std::optional<double> metresPerSecond) {
        // 10 m/s becomes 36 km/h. A missing speed stays missing and is not recorded as calm.
        return metresPerSecond ? std::optional<double>(*metresPerSecond * units::kKilometresPerHourPerMetrePerSecond)
                               : std::nullopt;
    };
    return KesaWeatherData::weatherDataWithDate(platform::Date::fromUnixTime(*seconds), celsius, condition, QString(), kmh(speed), angle,
                               kmh(gust), humidity);
}

QString KesaWeatherConditionFromOpenWeatherMapCode(int64_t code)
{
    const auto light = [](const char* key) { return QStringLiteral("light ") + QString::fromLatin1(key); };
    const auto heavy = [](const char* key) { return QStringLiteral("heavy ") + QString::fromLatin1(key); };
    const auto plain = [](const char* key) { return QString::fromLatin1(key); };
    // Several codes may share a key, as 500 and 311 both give "light rain". The "unknown" result
    // is not null, so plainCondition stops there, whereas the null of the default case sends it on
    // to the service's own word.
    switch (code) {
    case 200: case 230: return light("thunderstorms and rain");
    case 201: case 231: return plain("thunderstorms and rain");
    case 202: case 232: return heavy("thunderstorms and rain");
    case 210: return light("thunderstorm");
    case 211: return plain("thunderstorm");
    case 212: case 221: return heavy("thunderstorm");
    case 300: return light("drizzle");
    case 301: case 321: return plain("drizzle");
    case 302: case 310: return heavy("drizzle");
    case 311: case 500: return light("rain");
    case 312: case 501: return plain("rain");
    case 313: case 521: return plain("showers rain");
    case 314: case 522: return heavy("showers rain");
    case 502: case 503: case 504: return heavy("rain");
    case 511: return plain("freezing rain");
    case 520: return light("showers rain");
    case 531: case 621: return plain("showers snow");
    case 600: case 615: return light("snow");
    case 601: case 616: return plain("snow");
    case 602: return heavy("snow");
    case 611: return plain("ice pellets");
    case 612: return plain("showers ice pellet");
    case 620: return light("showers snow");
    case 622: return heavy("showers snow");
    case 701: return plain("mist");
    case 711: return plain("smoke");
    case 721: return plain("haze");
    case 731: case 761: return plain("dust whirls");
    case 741: return plain("fog");
    case 751: return plain("sand");
    case 762: return plain("volcanic ash");
    case 771: case 781: case 900: case 901: case 902: case 903: case 904: case 905: return plain("unknown");
    case 800: return plain("clear");
    case 801: return plain("partly cloudy");
    case 802: return plain("scattered clouds");
    case 803: return plain("mostly cloudy");
    case 804: return plain("overcast");
    case 906: return plain("hail");
    default: return QString();
    }
}

QString KesaWeatherConditionFromCloudCode(const QString& code)
{
    // Lowering the case once lets the comparisons below be exact, so "BKN" and "bkn" both give
    // "mostly cloudy".
    const QString c = code.toLower();
    if (c == u"skc" || c == u"clr" || c == u"nsc" || c == u"nct") return QStringLiteral("clear");
    if (c == u"few") return QStringLiteral("partly cloudy");
    if (c == u"sct") return QStringLiteral("scattered clouds");
    if (c == u"bkn") return QStringLiteral("mostly cloudy");
    if (c == u"ovc" || c == u"cavok") return QStringLiteral("overcast");
    if (c == u"vv") return QStringLiteral("fog");
    return QString();
}
