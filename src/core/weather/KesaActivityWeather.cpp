/*
 * Chooses the place and moment for an activity's weather request and passes both on to
 * gatherWeatherInformationForLocation. A full gather takes the start location or, failing that, a
 * city from the region index, and replaces the record; completing a record accepts only the start
 * location and fills gaps. Both need a date and return false before any request when something is
 * missing.
 */
#include "src/core/weather/KesaActivityWeather.h"

#include "BRFramework/geo/BRMapCity.h"
#include "BRFramework/geo/BRMapCountry.h"
#include "BRFramework/geo/BRMapCountryDivision.h"
#include "src/core/model/Activity.h"
#include "src/core/region/ActivityRegion.h"
#include "src/core/weather/KesaWeatherLookup.h"

namespace {

// Dereferences the start location unchecked, so callers must first see hasStartEndLocation return
// true.
BRMapCoordinatePtr startCoordinate(const Activity& activity)
{
    const GeoCoordinatePtr start = activity.startLocation();
    return BRMapCoordinate::mapCoordinateWithLatitude(start->latitude(), start->longitude(), start->altitude());
}

} // namespace

BRMapCoordinatePtr kesaweather::mapCoordinateForWeatherInformation(const Activity& activity)
{
    if (activity.hasStartEndLocation()) return startCoordinate(activity);
    // The city is found from country code, then division, then name; a miss at any level ends in
    // null, not in a coarser place.
    if (!ActivityRegion::hasFullRegionInformation(activity)) return nullptr;
    const BRMapCountryIndexPtr index = BRMapCountryIndex::sharedIndex();
    if (!index) return nullptr;
    const BRMapCountryPtr country = index->countryWithCode(activity.regionInfoCountryCode());
    if (!country) return nullptr;
    const BRMapCountryDivisionPtr division = country->divisionWithName(activity.regionInfoDivision());
    if (!division) return nullptr;
    const BRMapCityPtr city = division->cityNamed(activity.regionInfoCity());
    return city ? city->coordinate() : nullptr;
}

bool kesaweather::gatherWeatherInformation(Activity& activity)
{
    if (!activity.date()) return false;
    const BRMapCoordinatePtr coordinate = mapCoordinateForWeatherInformation(activity);
    if (!coordinate) return false;
    return gatherWeatherInformationForLocation(activity.weatherData(), *coordinate, *activity.date(),
                                               KesaWeatherUpdateModeReplaceAll);
}

bool kesaweather::completeMissingWeatherInformation(Activity& activity)
{
    // These tests guard the two dereferences below. An activity with only region information stops
    // here, though gatherWeatherInformation would look up its city.
    if (activity.weatherData()->hasAllForecastIOSuppliedWeatherData() || !activity.hasStartEndLocation() ||
        !activity.date())
        return false;
    return gatherWeatherInformationForLocation(activity.weatherData(), *startCoordinate(activity), *activity.date(),
                                               KesaWeatherUpdateModeFillMissing);
}
