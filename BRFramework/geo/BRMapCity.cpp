/*
 * Holds a city and converts it to and from its archived form. Only the name and position are
 * written, so the country record has to be linked again after reading, as BRMapCityIndex does.
 */
#include "BRFramework/geo/BRMapCity.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

BRMapCity::BRMapCity(QString name, BRMapCountryCodePtr countryCode, BRMapCoordinatePtr coordinate, int64_t geonameId)
    : m_name(std::move(name)), m_countryCode(std::move(countryCode)), m_coordinate(std::move(coordinate)),
      m_geonameId(geonameId)
{
}

BRMapCityPtr BRMapCity::cityWithName(QString name, BRMapCountryCodePtr countryCode, BRMapCoordinatePtr coordinate,
                                     int64_t geonameId)
{
    return std::make_shared<BRMapCity>(std::move(name), std::move(countryCode), std::move(coordinate), geonameId);
}

void BRMapCity::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(platform::Value(m_name), u"name");
    // A city without a coordinate is written as (0, 0). It reads back with a coordinate object
    // there, which isValid() reports as invalid, and not with a null pointer.
    coder.encodeDouble(m_coordinate ? m_coordinate->latitude() : 0, u"latitude");
    coder.encodeDouble(m_coordinate ? m_coordinate->longitude() : 0, u"longitude");
}

bool BRMapCity::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value name = coder.decodeObjectOfClass("NSString", u"name");
    m_name = name.toString();
    m_coordinate = BRMapCoordinate::mapCoordinateWithLatitude(coder.decodeDoubleForKey(u"latitude"),
                                                             coder.decodeDoubleForKey(u"longitude"), 0);
    // Asked once, after the last value has been read, so a failure in any of the reads above is
    // covered.
    return !coder.hasFailed();
}
