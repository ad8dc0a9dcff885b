// The unit choices of the application settings: the bits of unitOptions as boolean properties
// and the localized names of the chosen units.
#include "src/core/settings/AppPreferences.h"

#include "platform/foundation/values/PropertyTable.h"
#include "src/core/units/Units.h"

// Tests the mask against the current m_unitOptions, so a flag has no field of its own that could
// drift from the stored options.
bool AppPreferences::isIncludedUnitFlag(int64_t mask) const { return units::isIncludedUnitFlag(m_unitOptions, mask); }

// The common path of the flag setters below. It works out the complete new option word first and
// then hands it to setUnitOptions, so a flag has no storage or write-back of its own.
void AppPreferences::setUnitOptionFlag(int64_t mask, bool value)
{
    const int64_t options = units::unitOptionsWithFlag(m_unitOptions, mask, value);
    // Setting a flag to the value it already has gives the same option word. The setter is then
    // skipped, and observers of the flags and unit names hear nothing.
    if (options != m_unitOptions) setUnitOptions(options);
}

// The flag pairs from here on differ in their mask alone: the getter tests it and the setter
// passes it on. A new flag needs such a pair, an entry in the table of addUnitProperties and a
// place in its dependency list.
bool AppPreferences::metricUnitsForDistance() const { return isIncludedUnitFlag(kUnitOptionMetricDistance); }
void AppPreferences::setMetricUnitsForDistance(bool value) { setUnitOptionFlag(kUnitOptionMetricDistance, value); }
bool AppPreferences::metricUnitsForSpeed() const { return isIncludedUnitFlag(kUnitOptionMetricSpeed); }
void AppPreferences::setMetricUnitsForSpeed(bool value) { setUnitOptionFlag(kUnitOptionMetricSpeed, value); }
bool AppPreferences::metricUnitsForElevation() const { return isIncludedUnitFlag(kUnitOptionMetricElevation); }
void AppPreferences::setMetricUnitsForElevation(bool value) { setUnitOptionFlag(kUnitOptionMetricElevation, value); }
bool AppPreferences::metricUnitsForTemperature() const { return isIncludedUnitFlag(kUnitOptionMetricTemperature); }
void AppPreferences::setMetricUnitsForTemperature(bool value)
{
    setUnitOptionFlag(kUnitOptionMetricTemperature, value);
}
bool AppPreferences::metricUnitsForWeight() const { return isIncludedUnitFlag(kUnitOptionMetricWeight); }
void AppPreferences::setMetricUnitsForWeight(bool value) { setUnitOptionFlag(kUnitOptionMetricWeight, value); }
// This flag concerns the form of durations and not a metric unit, but it shares the option word
// and takes the same path as the others.
bool AppPreferences::dhmsUnitsForTimeIntervals() const { return isIncludedUnitFlag(kUnitOptionDHMSTimeIntervals); }
void AppPreferences::setDhmsUnitsForTimeIntervals(bool value) { setUnitOptionFlag(kUnitOptionDHMSTimeIntervals, value); }
bool AppPreferences::metricUnitsForBodySize() const { return isIncludedUnitFlag(kUnitOptionMetricBodySize); }
void AppPreferences::setMetricUnitsForBodySize(bool value) { setUnitOptionFlag(kUnitOptionMetricBodySize, value); }
bool AppPreferences::metricUnitsForSwimDistance() const { return isIncludedUnitFlag(kUnitOptionMetricSwimDistance); }
void AppPreferences::setMetricUnitsForSwimDistance(bool value)
{
    setUnitOptionFlag(kUnitOptionMetricSwimDistance, value);
}
bool AppPreferences::metricUnitsForCholesterol() const { return isIncludedUnitFlag(kUnitOptionMetricCholesterol); }
void AppPreferences::setMetricUnitsForCholesterol(bool value)
{
    setUnitOptionFlag(kUnitOptionMetricCholesterol, value);
}
bool AppPreferences::metricUnitsForBloodSugar() const { return isIncludedUnitFlag(kUnitOptionMetricBloodSugar); }
void AppPreferences::setMetricUnitsForBloodSugar(bool value) { setUnitOptionFlag(kUnitOptionMetricBloodSugar, value); }

// The names from here on are looked up from the current options at each call and are not kept
// here. A caller that holds on to the text must ask again after unitOptions has changed.
QString AppPreferences::distanceUnitName() const { return units::unitName(UnitName::Distance, m_unitOptions); }
QString AppPreferences::smallDistanceUnitName() const { return units::unitName(UnitName::SmallDistance, m_unitOptions); }
QString AppPreferences::swimDistanceUnitName() const { return units::unitName(UnitName::SwimDistance, m_unitOptions); }
// Passes the options like its neighbours although the name follows none of their bits, which is
// why its key is left out of the dependency list in addUnitProperties.
QString AppPreferences::nauticalDistanceUnitName() const
{
    return units::unitName(UnitName::NauticalDistance, m_unitOptions);
}
QString AppPreferences::speedUnitName() const { return units::unitName(UnitName::Speed, m_unitOptions); }
QString AppPreferences::nauticalSpeedUnitName() const { return units::unitName(UnitName::NauticalSpeed, m_unitOptions); }
QString AppPreferences::paceUnitName() const { return units::unitName(UnitName::Pace, m_unitOptions); }
QString AppPreferences::swimPaceUnitName() const { return units::unitName(UnitName::SwimPace, m_unitOptions); }
QString AppPreferences::shortPaceUnitName() const { return units::unitName(UnitName::ShortPace, m_unitOptions); }
QString AppPreferences::temperatureUnitName() const { return units::unitName(UnitName::Temperature, m_unitOptions); }
QString AppPreferences::weightUnitName() const { return units::unitName(UnitName::Weight, m_unitOptions); }
QString AppPreferences::timeIntervalUnitName() const { return units::unitName(UnitName::TimeInterval, m_unitOptions); }
QString AppPreferences::bodySizeUnitName() const { return units::unitName(UnitName::BodySize, m_unitOptions); }
QString AppPreferences::cholesterolUnitName() const { return units::unitName(UnitName::Cholesterol, m_unitOptions); }
QString AppPreferences::bloodSugarUnitName() const { return units::unitName(UnitName::BloodSugar, m_unitOptions); }

// Adds the flags and names to the given table and returns that same table, so that further calls
// can be chained. With a temporary as argument the reference is good until the end of the full
// expression, which is how staticPropertyTable uses it.
platform::PropertyTable& AppPreferences::addUnitProperties(platform::PropertyTable&& table)
{
    using T = AppPreferences;
    // The one key that all the dependants below share. They hang on the whole option word and not
    // on single bits, so a change of one bit counts as a change of each of them.
    const QStringList unitOptions{QStringLiteral("unitOptions")};
    // Flags are given a getter and a setter, names a getter alone, so the names can be read by key
    // but not set.
    table.property("metricUnitsForDistance", &T::metricUnitsForDistance, &T::setMetricUnitsForDistance)
        .property("metricUnitsForSpeed", &T::metricUnitsForSpeed, &T::setMetricUnitsForSpeed)
        .property("metricUnitsForElevation", &T::metricUnitsForElevation, &T::setMetricUnitsForElevation)
        .property("metricUnitsForTemperature", &T::metricUnitsForTemperature, &T::setMetricUnitsForTemperature)
        .property("metricUnitsForWeight", &T::metricUnitsForWeight, &T::setMetricUnitsForWeight)
        .property("dhmsUnitsForTimeIntervals", &T::dhmsUnitsForTimeIntervals, &T::setDhmsUnitsForTimeIntervals)
        .property("metricUnitsForBodySize", &T::metricUnitsForBodySize, &T::setMetricUnitsForBodySize)
        .property("metricUnitsForSwimDistance", &T::metricUnitsForSwimDistance, &T::setMetricUnitsForSwimDistance)
        .property("metricUnitsForCholesterol", &T::metricUnitsForCholesterol, &T::setMetricUnitsForCholesterol)
        .property("metricUnitsForBloodSugar", &T::metricUnitsForBloodSugar, &T::setMetricUnitsForBloodSugar)
        .property("distanceUnitName", &T::distanceUnitName)
        .property("smallDistanceUnitName", &T::smallDistanceUnitName)
        .property("swimDistanceUnitName", &T::swimDistanceUnitName)
        .property("nauticalDistanceUnitName", &T::nauticalDistanceUnitName)
        .property("speedUnitName", &T::speedUnitName)
        .property("nauticalSpeedUnitName", &T::nauticalSpeedUnitName)
        .property("paceUnitName", &T::paceUnitName)
        .property("swimPaceUnitName", &T::swimPaceUnitName)
        .property("shortPaceUnitName", &T::shortPaceUnitName)
        .property("temperatureUnitName", &T::temperatureUnitName)
        .property("weightUnitName", &T::weightUnitName)
        .property("timeIntervalUnitName", &T::timeIntervalUnitName)
        .property("bodySizeUnitName", &T::bodySizeUnitName)
        .property("cholesterolUnitName", &T::cholesterolUnitName)
        .property("bloodSugarUnitName", &T::bloodSugarUnitName);
    // The flags and every name that follows a bit change with unitOptions; the nautical names
    // follow no bit.
    for (const char* key :
         {"metricUnitsForDistance", "metricUnitsForSpeed", "metricUnitsForElevation", "metricUnitsForTemperature",
          "metricUnitsForWeight", "dhmsUnitsForTimeIntervals", "metricUnitsForBodySize", "metricUnitsForSwimDistance",
          "metricUnitsForCholesterol", "metricUnitsForBloodSugar", "distanceUnitName", "smallDistanceUnitName",
          "swimDistanceUnitName", "speedUnitName", "paceUnitName", "swimPaceUnitName", "shortPaceUnitName",
          "temperatureUnitName", "weightUnitName", "timeIntervalUnitName", "bodySizeUnitName", "cholesterolUnitName",
          "bloodSugarUnitName"}) {
        // Ties 23 keys to unitOptions, 10 flags and 13 names. A key that is added to the table but
        // not to this list would still read correctly, yet its observers would not learn that the
        // options have changed.
        table.dependsOn(QString::fromLatin1(key), unitOptions);
    }
    // A named rvalue reference is an lvalue, so this hands back the caller's object and makes no
    // copy.
    return table;
}
