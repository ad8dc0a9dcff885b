#pragma once

#include "BRFramework/geo/BRMapCity.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <memory>
#include <vector>

namespace platform {
struct Error;
}

class BRMapCityIndex;
using BRMapCityIndexPtr = std::shared_ptr<BRMapCityIndex>;

// Cities grouped by country (three-letter code), read from a GeoNames place table while region
// data is built. For one thread.
//
// The place table is UTF-8 text, one place a line, fields separated by tabs, no header: field 0
// the GeoNames id, 1 the name, 4 the latitude, 5 the longitude, 8 the two-letter country code.
//
// Stored form: the index as the first object ("root") of a keyed archive, with "index": code ->
// array of cities (name, latitude, longitude); reading links the cities to their country records
// again.
class BRMapCityIndex : public platform::Object {
public:
    BRMapCityIndex() = default;

    const char* className() const override { return "BRMapCityIndex"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    static BRMapCityIndexPtr indexWithContentsOfURL(const QString& path, platform::Error* error = nullptr);
    bool writeToURL(const QString& path, platform::Error* error = nullptr) const;

    void addCity(BRMapCityPtr city) { addCityToIndex(std::move(city)); }
    // Files the city under its country record's three-letter code; a city without a record is
    // not filed.
    void addCityToIndex(BRMapCityPtr city);
    // Adds the place of one table line; false for a line of fewer than 9 fields or an unknown
    // country code. Numbers are read by their leading digits (0 without).
    bool addCityWithGeonameTableRecord(const QString& line, const QHash<QString, BRMapCountryCodePtr>& isoIndex);
    // Adds every line of the table (trimmed, empty lines skipped; the last line counts with or
    // without a final line break); the number of cities added, 0 for an unreadable file.
    int loadGeonamesTable(const QString& path);
    int loadGeonamesText(const QString& text);
    // Links every city under a known code to that country's record.
    void setCityCountryCodes();

    const QMap<QString, std::vector<BRMapCityPtr>>& countryIndex() const { return m_countryIndex; }

private:
    QMap<QString, std::vector<BRMapCityPtr>> m_countryIndex;
};
