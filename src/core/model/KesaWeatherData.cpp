/*
 * Holds the weather of an activity, fills it from text fields, another record, an old document, a
 * service answer or an archive, and derives wind and felt-temperature values from it. Absence is
 * part of the data: a missing number is nullopt and a missing text is a null string, and the
 * merging, filling and archiving code relies on telling these from zero and from an empty text.
 * Values are kept in °C, m/s and percent, so units are converted on the way in and again inside
 * the formulas that need others. A wind angle takes precedence over a compass direction wherever
 * both could answer. Building and decoding a record write the fields directly; later changes go
 * through the setters.
 */
#include "src/core/model/KesaWeatherData.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/units/Units.h"

#include <cmath>

using platform::Value;

namespace {

Value weatherNumber(const std::optional<double>& v) { return v ? Value(*v) : Value(); }
// Only a null text becomes an absent value; an empty text that is not null stays a text.
Value weatherText(const QString& s) { return s.isNull() ? Value() : Value(s); }
// Takes integers and doubles alike, as a whole number in an answer may arrive as either. Any other
// kind of value, a number written as text included, counts as absent.
std::optional<double> answerNumber(const Value& v)
{
    if (v.isInt() || v.isDouble()) return v.toDouble();
    return std::nullopt;
}

} // namespace

KesaWeatherDataPtr KesaWeatherData::weatherDataWithDate(std::optional<platform::Date> date,
                                                        std::optional<double> temperature, const QString& condition,
                                                        const QString& windDirection,
                                                        std::optional<double> windSpeedKmh,
                                                        std::optional<double> windAngle,
                                                        std::optional<double> windGustKmh,
                                                        std::optional<double> humidity)
{
    // The record is new and nobody observes it yet, so the fields are set without the setters.
    auto w = std::make_shared<KesaWeatherData>();
    w->m_date = date;
    w->m_temperature = temperature;
    w->m_condition = condition;
    w->m_windDirection = windDirection;
    // 36 km/h becomes 10 m/s. An absent speed stays absent instead of turning into 0, which would
    // mean calm.
    if (windSpeedKmh) w->m_windSpeed = *windSpeedKmh / units::kKilometresPerHourPerMetrePerSecond;
    w->m_windAngle = windAngle;
    if (windGustKmh) w->m_windGust = *windGustKmh / units::kKilometresPerHourPerMetrePerSecond;
    w->m_humidity = humidity;
    return w;
}

KesaWeatherDataPtr KesaWeatherData::weatherDataDecodedWithDate(const QString& date, double timeZoneOffset,
                                                               const QString& temperature, const QString& condition,
                                                               const QString& windDirection, const QString& windSpeed,
                                                               bool temperatureInFahrenheit, bool speedInMPH,
                                                               const QString& windGust, const QString& humidity)
{
    const auto number = [](const QString& text) -> std::optional<double> {
        if (text.isEmpty()) return std::nullopt;
        return platform::leadingDoubleValue(text);
    };
    // The has... functions test for null, so an empty text must become a null one or the record
    // would claim to have a condition or direction.
    const auto text = [](const QString& s) { return s.isEmpty() ? QString() : s; };
    // Miles per hour to kilometres per hour; negative values mean nothing.
    const auto speed = [&number, speedInMPH](const QString& s) -> std::optional<double> {
        std::optional<double> v = number(s);
        // The factor is miles per kilometre, so dividing gives km/h: 10 mph is about 16.1 km/h,
        // which weatherDataWithDate then stores as about 4.5 m/s.
        if (v && speedInMPH) *v /= units::kMilesPerKilometre;
        if (v && *v < 0) return std::nullopt;
        return v;
    };

    std::optional<platform::Date> when;
    if (!date.isEmpty()) {
        // The stamp is read as local time, and taking off the offset gives the absolute time: with
        // an offset of 3600, 12:00 becomes 11:00. A stamp that cannot be read leaves the date
        // absent and the other fields are still used.
        if (auto d = dateWithGPSTimeStamp(date)) when = platform::Date(d->timeIntervalSinceReferenceDate - timeZoneOffset);
    }
    std::optional<double> celsius = number(temperature);
    // The false argument marks the Fahrenheit side of the conversion: 50 °F is stored as 10 °C.
    // Unlike speed and humidity, a negative temperature is a valid value and is kept.
    if (celsius && temperatureInFahrenheit) celsius = units::celsiusFromTemperature(*celsius, false);
    std::optional<double> relativeHumidity = number(humidity);
    if (relativeHumidity && *relativeHumidity < 0) relativeHumidity.reset();
    return weatherDataWithDate(when, celsius, text(condition), text(windDirection), speed(windSpeed), std::nullopt,
                               speed(windGust), relativeHumidity);
}

// The order is part of the contract: windDirectionForAngle turns a sector number into an entry,
// and displayWindAngle turns an entry's position back into degrees.
const QStringList& KesaWeatherData::circularWindDirections()
{
    static const QStringList points = {
        QStringLiteral("N"),  QStringLiteral("NNE"), QStringLiteral("NE"), QStringLiteral("ENE"),
        QStringLiteral("E"),  QStringLiteral("ESE"), QStringLiteral("SE"), QStringLiteral("SSE"),
        QStringLiteral("S"),  QStringLiteral("SSW"), QStringLiteral("SW"), QStringLiteral("WSW"),
        QStringLiteral("W"),  QStringLiteral("WNW"), QStringLiteral("NW"), QStringLiteral("NNW")};
    return points;
}

void KesaWeatherData::clear()
{
    setDate(std::nullopt);
    setTemperature(std::nullopt);
    setCondition(QString());
    setWindDirection(QString());
    setWindSpeed(std::nullopt);
    setWindAngle(std::nullopt);
    setWindGust(std::nullopt);
    setHumidity(std::nullopt);
}

// An exact copy of the eight values: what the other record lacks becomes absent here too. The
// force flag and the owning activity stay this record's own. A null record changes nothing.
void KesaWeatherData::copyValuesFrom(const KesaWeatherData* o)
{
    if (!o) return;
    setDate(o->m_date);
    setTemperature(o->m_temperature);
    setCondition(o->m_condition);
    setWindDirection(o->m_windDirection);
    setWindSpeed(o->m_windSpeed);
    setWindAngle(o->m_windAngle);
    setWindGust(o->m_windGust);
    setHumidity(o->m_humidity);
}

void KesaWeatherData::applyValuesSelectivelyFrom(const KesaWeatherData* o, bool emptyOnly)
{
    if (!o) return;
    // A gap here is always filled. A value here gives way only when emptyOnly is false and the
    // other record has one, so an absent value never erases a present one: with 12° here and none
    // there, 12° stays in both modes.
    const auto take = [emptyOnly](bool mine, bool theirs) { return !mine || (!emptyOnly && theirs); };
    if (take(m_date.has_value(), o->m_date.has_value())) setDate(o->m_date);
    if (take(hasTemperature(), o->hasTemperature())) setTemperature(o->m_temperature);
    if (take(hasCondition(), o->hasCondition())) setCondition(o->m_condition);
    if (take(hasWindDirection(), o->hasWindDirection())) setWindDirection(o->m_windDirection);
    if (take(hasWindSpeed(), o->hasWindSpeed())) setWindSpeed(o->m_windSpeed);
    if (take(hasWindAngle(), o->hasWindAngle())) setWindAngle(o->m_windAngle);
    if (take(hasWindGust(), o->hasWindGust())) setWindGust(o->m_windGust);
    if (take(hasHumidity(), o->hasHumidity())) setHumidity(o->m_humidity);
}

void KesaWeatherData::setDefaultValues()
{
    setTemperature(20.0);
    setHumidity(40.0);
    // "NONE" is a direction that is present, so hasWindDirection answers true while isWindless
    // still treats it as no wind. The date, wind angle and gust are not touched by the defaults.
    setWindDirection(QStringLiteral("NONE"));
    setWindSpeed(0.0);
    setCondition(defaultCondition());
}

QString KesaWeatherData::windDirectionForAngle(double angle)
{
    // Each point covers 22.5° centred on its own angle, so half a sector is added before dividing:
    // 100° gives 111.25 / 22.5 = 4.94, entry 4, "E". The remainder closes the circle: 350° gives
    // 1.25 / 22.5 = 0.06, entry 0, "N".
    const double sector = std::fmod(angle + 11.25, 360.0) / 22.5;
    // An angle that is not a number, or is infinite, ends here; converting such a result to an int
    // below would be undefined.
    if (std::isnan(sector)) return QStringLiteral("NONE");
    const double index = std::trunc(sector); // toward zero: just west of north still reads "N"
    if (index < 0 || index > 15) return QStringLiteral("NONE");
    return circularWindDirections().at(int(index));
}

QString KesaWeatherData::effectiveWindDirection() const
{
    // A measured angle overrides the stored direction, even when the two disagree.
    return m_windAngle ? windDirectionForAngle(*m_windAngle) : m_windDirection;
}

std::optional<double> KesaWeatherData::displayWindAngle() const
{
    if (m_windAngle) return m_windAngle;
    if (m_windDirection.isNull()) return std::nullopt;
    // "NONE" and "VARIABLE" are not compass points, so they are not found and yield no angle. "SW"
    // is entry 10 and yields 225°.
    const int index = int(circularWindDirections().indexOf(m_windDirection));
    if (index < 0) return std::nullopt;
    return index * 22.5;
}

void KesaWeatherData::upgradeOldWeatherDataCondition(const QString& condition, double temperature)
{
    const bool hasCondition = !condition.isEmpty();
    // A temperature of 0 alone cannot be told from one that was never set, so it is ignored;
    // together with a condition it is taken as a real 0 °C.
    if (temperature == 0 && !hasCondition) return;
    setTemperature(temperature);
    if (!hasCondition) return;
    QString text = condition;
    // "Chance of Showers" becomes "Showers" and then "showers rain" below. A text that matches
    // none of the names is stored as it stands, and if nothing is left after the removal only the
    // temperature is set.
    text.remove(QStringLiteral("Chance of "));
    if (text.isEmpty()) return;
    if (text == QLatin1String("Cloudy")) text = QStringLiteral("overcast");
    else if (text == QLatin1String("Fine") || text == QLatin1String("Sunny")) text = QStringLiteral("clear");
    else if (text == QLatin1String("Showers")) text = QStringLiteral("showers rain");
    setCondition(text);
}

void KesaWeatherData::setDisplayWindAngle(std::optional<double> angle)
{
    // The edit keeps the form the record already uses. With a direction and no angle, the new
    // angle is rounded to a compass point, so 50° is stored as "NE"; otherwise the exact angle is
    // stored.
    if (!m_windAngle && hasWindDirection())
        setWindDirection(windDirectionForAngle(angle.value_or(0.0)));
    else
        setWindAngle(angle);
}

bool KesaWeatherData::isWindless() const
{
    // Any angle means wind, whatever the direction says and even if the speed is 0.
    if (m_windAngle) return false;
    return m_windDirection.isNull() || m_windDirection == u"VARIABLE" || m_windDirection == u"NONE";
}

std::optional<double> KesaWeatherData::heatIndex() const
{
    // An absent temperature counts as 0 and so falls below the 18 °C limit, giving no index. An
    // absent humidity counts as 0 percent here, which is why apparentTemperature checks for
    // humidity before it calls this.
    const double t = m_temperature.value_or(0.0);
    if (t < 18.0) return std::nullopt;
    // The polynomial takes °F and humidity in percent, not as a fraction: 30 °C enters as 86. The
    // result is in °F as well and is converted back at the end.
    const double T = units::temperatureFromCelsius(t, false); // the formula is in °F
    const double R = m_humidity.value_or(0.0);
    const double T2 = T * T, T3 = T2 * T, R2 = R * R, R3 = R2 * R;
    const double hi = 16.923 + 0.185212 * T + 5.37941 * R - 0.100254 * T * R + 0.00941695 * T2 + 0.00728898 * R2 +
                      0.000345372 * T2 * R - 0.000814971 * T * R2 + 0.0000102102 * T2 * R2 - 0.000038646 * T3 +
                      0.0000291583 * R3 + 0.00000142721 * T3 * R + 0.000000197483 * T * R3 -
                      0.0000000218429 * T3 * R2 + 0.000000000843296 * T2 * R3 - 0.0000000000481975 * T3 * R3;
    return units::celsiusFromTemperature(hi, false);
}

std::optional<double> KesaWeatherData::windChill() const
{
    const double t = m_temperature.value_or(0.0);
    // The formula and its 2.5 limit are in km/h. An absent speed counts as 0 and therefore gives
    // no wind chill.
    const double v = m_windSpeed.value_or(0.0) * units::kKilometresPerHourPerMetrePerSecond;
    if (!(v >= 2.5 && t <= 15.0)) return std::nullopt;
    const double p = std::pow(v, 0.16);
    // At 0 °C and 5 m/s, v is 18 and p about 1.588, giving 13.12 - 18.06, about -4.9 °C.
    return 13.12 + 0.6215 * t - 11.37 * p + 0.3965 * t * p;
}

std::optional<double> KesaWeatherData::apparentTemperature() const
{
    if (!m_temperature) return std::nullopt;
    const double t = *m_temperature;
    // Up to 15 °C the wind chill applies, from 18 °C the heat index, and in between the plain
    // temperature. Without enough wind for a chill the plain temperature is returned too, so a
    // record with a temperature always gets an answer.
    if (t <= 15.0) {
        if (auto chill = windChill()) return chill;
        return t;
    }
    // The heat index needs the humidity: without it there is nothing to correct by.
    if (t >= 18.0) return m_humidity ? heatIndex() : m_temperature;
    return t;
}

// Broader than hasWeatherInformation, which looks only at the flag, the condition and the
// temperature: here wind or humidity alone is enough. A date alone is not.
bool KesaWeatherData::hasAnyWeatherInformation() const
{
    return m_forceHasWeatherInformation || hasCondition() || hasTemperature() || hasWindDirection() ||
           hasWindSpeed() || hasHumidity() || hasWindGust() || hasWindAngle();
}

QString KesaWeatherData::localizedCondition() const
{
    if (m_condition.isNull()) return QString();
    // The lookup uses lower case because stored conditions may carry capitals, such as those taken
    // over from old documents. Directions are looked up in upper case, as the compass points are
    // written.
    return platform::localized(m_condition.toLower());
}

QString KesaWeatherData::localizedWindDirection() const
{
    if (m_windDirection.isNull()) return QString();
    return platform::localized(m_windDirection.toUpper());
}

QString KesaWeatherData::localizedDisplayWindDirection() const
{
    // Goes through the angle and back, so an exact angle is shown as its nearest point: 230° reads
    // as the text for "SW".
    return platform::localized(windDirectionForAngle(displayWindAngle().value_or(0.0)).toUpper());
}

QString KesaWeatherData::debugDescription() const
{
    const auto d = [](const Value& v) { return platform::valueDescription(v); };
    return QStringLiteral("<KesaWeatherData> {\n    Date: ") + d(m_date ? Value(*m_date) : Value()) +
           QStringLiteral("\n    Temperature (C): ") + d(weatherNumber(m_temperature)) + QStringLiteral("\n    Condition: ") +
           d(weatherText(m_condition)) + QStringLiteral("\n    Wind Direction: ") + d(weatherText(m_windDirection)) +
           QStringLiteral("\n    Wind Speed: ") + d(weatherNumber(m_windSpeed)) + QStringLiteral("\n    Wind Angle: ") +
           d(weatherNumber(m_windAngle)) + QStringLiteral("\n    Wind Gust: ") + d(weatherNumber(m_windGust)) +
           QStringLiteral("\n    Humidity: ") + d(weatherNumber(m_humidity)) + QStringLiteral("\n}");
}

bool KesaWeatherData::setForecastIOWeatherInformation(const Value& answer, KesaWeatherUpdateMode mode)
{
    // Without its block the answer says nothing about the weather: reading it as an empty block
    // would store "clear" and, replacing, wipe every value.
    if (!answer.isDictionary()) return false;
    const Value block = answer.toDictionary().value(QStringLiteral("currently"));
    if (!block.isDictionary()) return false;
    const platform::ValueDictionary& currently = block.toDictionary();
    // Only a time: the service had no data for this place and moment.
    if (currently.size() == 1 && currently.contains(QStringLiteral("time"))) return true;

    // A member that is missing or not a number comes back absent, so one bad field does not spoil
    // the rest of the answer.
    const auto member = [&currently](const char* key) { return answerNumber(currently.value(QString::fromLatin1(key))); };
    const std::optional<double> temperature = member("temperature");
    const std::optional<double> windAngle = member("windBearing");
    const std::optional<double> windSpeed = member("windSpeed");
    std::optional<double> humidity = member("humidity");
    // The service gives a fraction and the record keeps percent: 0.55 becomes 55.
    if (humidity) *humidity *= 100.0;
    const double cloudCover = member("cloudCover").value_or(0.0);
    const Value typeValue = currently.value(QStringLiteral("precipType"));
    const QString precipType = typeValue.isString() ? typeValue.toString().toLower() : QString();
    const double intensity = member("precipIntensity").value_or(0.0);
    const double probability = member("precipProbability").value_or(0.0);

    QString condition;
    // Faint precipitation that is also unlikely counts as dry: 0.05 with probability 0.2 is judged
    // by cloud cover, 0.05 with 0.5 as precipitation. Missing numbers count as 0, so an answer
    // without any of them reads "clear".
    if (intensity <= 0 || (intensity < 0.1 && probability < 0.3)) {
        if (cloudCover < 0.1) condition = QStringLiteral("clear");
        else if (cloudCover < 0.3) condition = QStringLiteral("partly cloudy");
        else if (cloudCover < 0.6) condition = QStringLiteral("scattered clouds");
        else if (cloudCover < 0.9) condition = QStringLiteral("mostly cloudy");
        else condition = QStringLiteral("overcast");
    } else if (!precipType.isNull()) {
        QString type = precipType;
        QString word;
        // Weak rain is renamed and gets no "light", while weak snow becomes "light snow". From 2
        // to 10 no word is added.
        if (intensity < 0.4 && type == u"rain") type = QStringLiteral("drizzle");
        else if (intensity < 2) word = QStringLiteral("light ");
        else if (intensity > 10) word = QStringLiteral("heavy ");
        // Gaps in the clouds turn the precipitation into showers. Rain of 1.5 under a cover of 0.5
        // gives "light showers rain"; snow of 12 under 0.9 gives "heavy snow".
        const bool showers = cloudCover < 0.75;
        if (type == u"rain") condition = showers ? QStringLiteral("showers rain") : QStringLiteral("rain");
        else if (type == u"snow") condition = showers ? QStringLiteral("showers snow") : QStringLiteral("snow");
        else if (type == u"sleet") condition = showers ? QStringLiteral("showers ice pellet") : QStringLiteral("ice pellets");
        else if (type == u"hail") condition = showers ? QStringLiteral("showers hail") : QStringLiteral("hail");
        else if (type == u"drizzle") condition = QStringLiteral("drizzle");
        // A type not named above leaves the condition null, and the word must not be stored on its
        // own.
        if (!condition.isNull() && !word.isEmpty()) condition = word + condition;
    }

    // Replacing also stores what came out absent, so a value missing from the block clears the
    // record's. Filling leaves present values alone. Date, gust and the compass direction are
    // untouched in both modes; a new angle still overrides that direction in
    // effectiveWindDirection.
    const bool all = mode == KesaWeatherUpdateModeReplaceAll;
    if (all || !hasCondition()) setCondition(condition);
    if (all || !hasTemperature()) setTemperature(temperature);
    if (all || !hasWindAngle()) setWindAngle(windAngle);
    if (all || !hasWindSpeed()) setWindSpeed(windSpeed);
    if (all || !hasHumidity()) setHumidity(humidity);
    return true;
}

bool KesaWeatherData::hasAllForecastIOSuppliedWeatherData() const
{
    // The speed is dereferenced only after hasWindSpeed has answered true, so the order of the
    // tests matters. Calm air has no direction, hence no angle is asked for at a speed of exactly
    // 0.
    return hasCondition() && hasTemperature() && hasWindSpeed() && hasHumidity() &&
           (hasWindAngle() || *m_windSpeed == 0.0);
}

// Makes the values reachable by name, on top of the base class's table, and ties computed
// properties to the stored ones they read. The stored names must match those the setters pass to
// changeValue. The table is built on the first call and shared by all records.
const platform::PropertyTable& KesaWeatherData::staticPropertyTable()
{
    using W = KesaWeatherData;
    // effectiveWindDirection and displayWindAngle read the angle first and fall back to the
    // direction, so a change of either can change them.
    const QStringList wind = {QStringLiteral("windAngle"), QStringLiteral("windDirection")};
    static const platform::PropertyTable table = platform::PropertyTable(Observable::staticPropertyTable())
        .property("date", &W::date, &W::setDate)
        .property("temperature", &W::temperature, &W::setTemperature)
        .property("condition", &W::condition, &W::setCondition)
        .property("windDirection", &W::windDirection, &W::setWindDirection)
        .property("windSpeed", &W::windSpeed, &W::setWindSpeed)
        .property("windAngle", &W::windAngle, &W::setWindAngle)
        .property("windGust", &W::windGust, &W::setWindGust)
        .property("humidity", &W::humidity, &W::setHumidity)
        .property("forceHasWeatherInformation", &W::forceHasWeatherInformation, &W::setForceHasWeatherInformation)
        .property("localizedWindAngle", &W::localizedWindAngle)
        .property("effectiveWindDirection", &W::effectiveWindDirection)
        .property("displayWindAngle", &W::displayWindAngle, &W::setDisplayWindAngle)
        .property("isWindless", &W::isWindless)
        .property("heatIndex", &W::heatIndex)
        .property("windChill", &W::windChill)
        .property("apparentTemperature", &W::apparentTemperature)
        .property("hasCondition", &W::hasCondition)
        .property("hasTemperature", &W::hasTemperature)
        .property("hasWindDirection", &W::hasWindDirection)
        .property("hasWindSpeed", &W::hasWindSpeed)
        .property("hasWindGust", &W::hasWindGust)
        .property("hasWindAngle", &W::hasWindAngle)
        .property("hasHumidity", &W::hasHumidity)
        .property("hasWeatherInformation", &W::hasWeatherInformation)
        .property("hasAnyWeatherInformation", &W::hasAnyWeatherInformation)
        .property("localizedCondition", &W::localizedCondition)
        .property("localizedWindDirection", &W::localizedWindDirection)
        .property("localizedDisplayWindDirection", &W::localizedDisplayWindDirection)
        .dependsOn("effectiveWindDirection", wind)
        .dependsOn("displayWindAngle", wind)
        .dependsOn("localizedWindDirection", wind)
        .dependsOn("localizedDisplayWindDirection", wind)
        .dependsOn("apparentTemperature",
                   {QStringLiteral("temperature"), QStringLiteral("humidity"), QStringLiteral("windSpeed")})
        .dependsOn("localizedCondition", {QStringLiteral("condition")})
        .dependsOn("hasAnyWeatherInformation",
                   {QStringLiteral("condition"), QStringLiteral("temperature"), QStringLiteral("windDirection"),
                    QStringLiteral("windSpeed"), QStringLiteral("windAngle"), QStringLiteral("windGust"),
                    QStringLiteral("humidity"), QStringLiteral("forceHasWeatherInformation")});
    return table;
}

// Writes the eight values under the keys initWithCoder reads, so a key has to be changed in both
// places. An absent value is written as an empty one, not as 0.
void KesaWeatherData::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(m_date ? Value(*m_date) : Value(), u"date");
    coder.encodeObject(weatherNumber(m_temperature), u"temperature");
    coder.encodeObject(weatherText(m_condition), u"condition");
    coder.encodeObject(weatherText(m_windDirection), u"windDirection");
    coder.encodeObject(weatherNumber(m_windSpeed), u"windSpeed");
    coder.encodeObject(weatherNumber(m_windAngle), u"windAngle");
    coder.encodeObject(weatherNumber(m_windGust), u"windGust");
    coder.encodeObject(weatherNumber(m_humidity), u"humidity");
}

bool KesaWeatherData::initWithCoder(platform::KeyedUnarchiver& coder)
{
    using platform::decodeDoubleNumber;
    using platform::decodeText;
    // The fields are set directly, so observers hear nothing of the decoding.
    m_date = platform::decodeDate(coder, u"date");
    const auto n = [&coder](const char16_t* key) { return decodeDoubleNumber(coder, key); };
    const auto s = [&coder](const char16_t* key) { return decodeText(coder, key); };
    m_temperature = n(u"temperature");
    m_condition = s(u"condition");
    m_windDirection = s(u"windDirection");
    m_windSpeed = n(u"windSpeed");
    m_windAngle = n(u"windAngle");
    m_windGust = n(u"windGust");
    m_humidity = n(u"humidity");
    // Failure is checked once, after all the reads, so when false comes back the record may be
    // partly filled and should not be used.
    return !coder.hasFailed();
}
