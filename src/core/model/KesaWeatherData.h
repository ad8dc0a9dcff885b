#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class KesaWeatherData;
using KesaWeatherDataPtr = std::shared_ptr<KesaWeatherData>;

// How an answer of the weather service is applied to a record.
enum KesaWeatherUpdateMode : int32_t {
    KesaWeatherUpdateModeReplaceAll = 0,  // every value the answer provides replaces the record's, nil included
    KesaWeatherUpdateModeFillMissing = 1, // only values the record lacks are set
};

// The weather of one activity: date, temperature (°C), condition key ("partly cloudy"), wind
// direction (a compass point, "NONE" or "VARIABLE"), wind speed and gust (m/s), wind angle
// (degrees, 0 = north, clockwise) and humidity (percent); nil means unknown. Every activity owns
// one record and changes it in place; every change goes through the setters, so observers see it.
class KesaWeatherData : public platform::Observable {
public:
    KesaWeatherData() = default;
    // Wind speed and gust are given in km/h and stored in m/s.
    static KesaWeatherDataPtr weatherDataWithDate(std::optional<platform::Date> date, std::optional<double> temperature,
                                                  const QString& condition, const QString& windDirection,
                                                  std::optional<double> windSpeedKmh, std::optional<double> windAngle,
                                                  std::optional<double> windGustKmh, std::optional<double> humidity);
    // A record from text fields (an empty text counts as absent): the date from a GPS time stamp
    // moved back by the zone offset in seconds, the temperature in °F or °C, the speeds in mph or
    // km/h. Negative speeds, gusts and humidities are dropped; the wind angle stays absent.
    static KesaWeatherDataPtr weatherDataDecodedWithDate(const QString& date, double timeZoneOffset,
                                                         const QString& temperature, const QString& condition,
                                                         const QString& windDirection, const QString& windSpeed,
                                                         bool temperatureInFahrenheit, bool speedInMPH,
                                                         const QString& windGust, const QString& humidity);
    const char* className() const override { return "KesaWeatherData"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    // "N", "NNE" ... "NNW", clockwise from north; point i stands for i × 22.5°.
    static const QStringList& circularWindDirections();
    static QString defaultCondition() { return QStringLiteral("partly cloudy"); }

    std::optional<platform::Date> date() const { return m_date; }
    void setDate(std::optional<platform::Date> v) { changeValue(QStringLiteral("date"), m_date, v); }
    std::optional<double> temperature() const { return m_temperature; }
    void setTemperature(std::optional<double> v) { changeValue(QStringLiteral("temperature"), m_temperature, v); }
    QString condition() const { return m_condition; }
    void setCondition(const QString& v) { changeValue(QStringLiteral("condition"), m_condition, v); }
    QString windDirection() const { return m_windDirection; }
    void setWindDirection(const QString& v) { changeValue(QStringLiteral("windDirection"), m_windDirection, v); }
    std::optional<double> windSpeed() const { return m_windSpeed; }
    void setWindSpeed(std::optional<double> v) { changeValue(QStringLiteral("windSpeed"), m_windSpeed, v); }
    std::optional<double> windAngle() const { return m_windAngle; }
    void setWindAngle(std::optional<double> v) { changeValue(QStringLiteral("windAngle"), m_windAngle, v); }
    std::optional<double> windGust() const { return m_windGust; }
    void setWindGust(std::optional<double> v) { changeValue(QStringLiteral("windGust"), m_windGust, v); }
    std::optional<double> humidity() const { return m_humidity; }
    void setHumidity(std::optional<double> v) { changeValue(QStringLiteral("humidity"), m_humidity, v); }
    // Counts the record as carrying weather even without values; not stored.
    bool forceHasWeatherInformation() const { return m_forceHasWeatherInformation; }
    void setForceHasWeatherInformation(bool v)
    {
        changeValue(QStringLiteral("forceHasWeatherInformation"), m_forceHasWeatherInformation, v);
    }
    // The owning activity; not retained, not stored.
    platform::Object* activity() const { return m_activity; }
    void setActivity(platform::Object* activity) { m_activity = activity; }
    // Never assigned.
    QString localizedWindAngle() const { return QString(); }

    // All eight values absent (the force flag stays).
    void clear();
    void copyValuesFrom(const KesaWeatherData* other);
    // Fills gaps from the other record; with emptyOnly false also takes every value it has.
    void applyValuesSelectivelyFrom(const KesaWeatherData* other, bool emptyOnly);
    // Temperature 20, humidity 40, no wind, the default condition.
    void setDefaultValues();
    // The weather of a document older than the record: its temperature, and its condition text
    // ("Chance of Showers", "Cloudy"...) in the record's condition names. Nothing when the
    // temperature is 0 and there is no condition.
    void upgradeOldWeatherDataCondition(const QString& condition, double temperature);

    static QString windDirectionForAngle(double angle);
    QString effectiveWindDirection() const;
    std::optional<double> displayWindAngle() const;
    void setDisplayWindAngle(std::optional<double> angle);
    bool isWindless() const;

    // °C, or absent.
    std::optional<double> heatIndex() const;
    std::optional<double> windChill() const;
    std::optional<double> apparentTemperature() const;

    bool hasCondition() const { return !m_condition.isNull(); }
    bool hasTemperature() const { return m_temperature.has_value(); }
    bool hasWindDirection() const { return !m_windDirection.isNull(); }
    bool hasWindSpeed() const { return m_windSpeed.has_value(); }
    bool hasWindGust() const { return m_windGust.has_value(); }
    bool hasWindAngle() const { return m_windAngle.has_value(); }
    bool hasHumidity() const { return m_humidity.has_value(); }
    bool hasWeatherInformation() const { return m_forceHasWeatherInformation || hasCondition() || hasTemperature(); }
    bool hasAnyWeatherInformation() const;

    // Texts of the text table (empty default); null without a value.
    QString localizedCondition() const;
    QString localizedWindDirection() const;
    QString localizedDisplayWindDirection() const;
    QString debugDescription() const;

    // Applies an answer of the weather service (its "currently" block) in the given mode. An answer
    // that is not a dictionary holding a "currently" dictionary is no answer: the record stays as
    // it is and false comes back. A block holding only "time" (the service knew nothing) changes
    // nothing either, but is an answer.
    bool setForecastIOWeatherInformation(const platform::Value& answer, KesaWeatherUpdateMode mode);

    // Condition, temperature, wind speed and humidity present, and an angle unless windless.
    bool hasAllForecastIOSuppliedWeatherData() const;

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    std::optional<platform::Date> m_date;
    std::optional<double> m_temperature;
    QString m_condition;
    QString m_windDirection;
    std::optional<double> m_windSpeed;
    std::optional<double> m_windAngle;
    std::optional<double> m_windGust;
    std::optional<double> m_humidity;
    bool m_forceHasWeatherInformation = false;
    platform::Object* m_activity = nullptr;
};
