// Looking up an activity's weather: where (the start location, else the city of its region) and
// when (its date).

#include "src/core/model/Activity.h"

#include "BRFramework/map/BRMapCity.h"
#include "BRFramework/map/BRMapCountry.h"
#include "BRFramework/map/BRMapCountryDivision.h"
#include "BRFramework/map/BRMapCoordinate.h"

BRMapCoordinatePtr Activity::mapCoordinateForWeatherInformation() const
{
    if (hasStartEndLocation()) {
        const GeoCoordinatePtr start = startLocation();
        return BRMapCoordinate::mapCoordinateWithLatitude(start->latitude(), start->longitude(), start->altitude());
    }
    if (!hasFullRegionInformation()) return nullptr;
    const BRMapCountryIndexPtr index = BRMapCountryIndex::sharedIndex();
    if (!index) return nullptr;
    const BRMapCountryPtr country = index->countryWithCode(m_regionInfoCountryCode);
    if (!country) return nullptr;
    const BRMapCountryDivisionPtr division = country->divisionWithName(m_regionInfoDivision);
    if (!division) return nullptr;
    const BRMapCityPtr city = division->cityNamed(m_regionInfoCity);
    return city ? city->coordinate() : nullptr;
}

bool Activity::gatherWeatherInformation()
{
    if (!m_date) return false;
    const BRMapCoordinatePtr coordinate = mapCoordinateForWeatherInformation();
    if (!coordinate) return false;
    return m_weatherData->gatherWeatherInformationForLocation(*coordinate, *m_date, KesaWeatherUpdateModeReplaceAll);
}

bool Activity::completeMissingWeatherInformation()
{
    if (m_weatherData->hasAllForecastIOSuppliedWeatherData() || !hasStartEndLocation() || !m_date) return false;
    const GeoCoordinatePtr start = startLocation();
    const BRMapCoordinatePtr coordinate =
        BRMapCoordinate::mapCoordinateWithLatitude(start->latitude(), start->longitude(), start->altitude());
    return m_weatherData->gatherWeatherInformationForLocation(*coordinate, *m_date, KesaWeatherUpdateModeFillMissing);
}
