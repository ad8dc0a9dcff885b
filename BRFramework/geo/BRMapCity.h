#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/geo/BRMapCountryCode.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

class BRMapCity;
using BRMapCityPtr = std::shared_ptr<BRMapCity>;

// A named place of a division: its name as stored (not translated) and its position. The country
// record and the GeoNames identifier are known only while region data is built; a city read from
// a country file has neither (nullptr and 0).
//
// Stored form: "name", "latitude", "longitude" (absent numbers read as 0; the coordinate is
// rebuilt normalised at altitude 0).
class BRMapCity : public platform::Object {
public:
    BRMapCity() = default;
    BRMapCity(QString name, BRMapCountryCodePtr countryCode, BRMapCoordinatePtr coordinate, int64_t geonameId);
    static BRMapCityPtr cityWithName(QString name, BRMapCountryCodePtr countryCode, BRMapCoordinatePtr coordinate,
                                     int64_t geonameId);

    const char* className() const override { return "BRMapCity"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    const QString& name() const { return m_name; }
    const BRMapCountryCodePtr& countryCode() const { return m_countryCode; }
    void setCountryCode(BRMapCountryCodePtr countryCode) { m_countryCode = std::move(countryCode); }
    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    int64_t geonameId() const { return m_geonameId; }

private:
    QString m_name;
    BRMapCountryCodePtr m_countryCode;
    BRMapCoordinatePtr m_coordinate;
    int64_t m_geonameId = 0;
};
