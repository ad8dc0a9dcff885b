#pragma once

// A tiny region data set made with the building operations, for the region index tests.
//
//   XA  "Small"   square lat 1..3,   lon 1..3    (lies inside Big)        city Alpha (2, 2)
//       "Big"     square lat 0..10,  lon 0.5..10 with a hole lat 4..6, lon 4..6 (one ring that
//                 runs round the hole through a bridge)                  cities Beta (8, 8), Gamma (9, 1)
//       "Islands" two squares lat 20..21 at lon 0..1 and lon 5..6         no cities
//   XB  "East"    square lat 0..10,  lon 10..20 (shares the edge lon 10 with Big)   city Delta (5, 15)

#include "BRFramework/geo/BRMapCountryIndex.h"

#include <QDir>
#include <initializer_list>
#include <utility>

namespace regiontest {

inline BRMapPolygon ring(std::initializer_list<std::pair<double, double>> latitudeLongitude)
{
    BRMapPolygon polygon;
    for (const auto& [latitude, longitude] : latitudeLongitude)
        polygon.push_back(BRMapCoordinate::mapCoordinateWithLatitude(latitude, longitude, 0));
    return polygon;
}

inline BRMapPolygon square(double south, double west, double north, double east)
{
    return ring({{south, west}, {south, east}, {north, east}, {north, west}});
}

inline BRMapCityPtr city(const char* name, double latitude, double longitude)
{
    return BRMapCity::cityWithName(QString::fromUtf8(name), nullptr,
                                   BRMapCoordinate::mapCoordinateWithLatitude(latitude, longitude, 0), 0);
}

inline BRMapCountryPtr makeCountryXA()
{
    auto country = BRMapCountry::countryWithCountryCode(QStringLiteral("XA"), {});
    // Outer ring, back to its first vertex, round the hole, back to the outer ring. (No corner at
    // (0, 0): distances to that point measure 0, which would make Big the smallest division.)
    country->addDivision(QStringLiteral("Big"), {ring({{0, 0.5}, {0, 10}, {10, 10}, {10, 0.5}, {0, 0.5},
                                                       {4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}})});
    country->addDivision(QStringLiteral("Islands"), {square(20, 0, 21, 1), square(20, 5, 21, 6)});
    country->addDivision(QStringLiteral("Small"), {square(1, 1, 3, 3)});
    country->divisionWithName(QStringLiteral("Small"))->addCity(city("Alpha", 2, 2));
    country->divisionWithName(QStringLiteral("Big"))->addCity(city("Beta", 8, 8));
    country->divisionWithName(QStringLiteral("Big"))->addCity(city("Gamma", 9, 1));
    return country;
}

inline BRMapCountryPtr makeCountryXB()
{
    auto country = BRMapCountry::countryWithCountryCode(QStringLiteral("XB"), {});
    country->addDivision(QStringLiteral("East"), {square(0, 10, 10, 20)});
    country->divisionWithName(QStringLiteral("East"))->addCity(city("Delta", 5, 15));
    return country;
}

// Builds both countries into folder (world.index and the two country files) and returns a fresh
// index reading its country files from there.
inline BRMapCountryIndexPtr writeDataSet(const QString& folder)
{
    auto builder = std::make_shared<BRMapCountryIndex>();
    for (const auto& country : {makeCountryXA(), makeCountryXB()}) {
        builder->addCountry(*country);
        country->writeToURL(QDir(folder).filePath(country->countryCode() + QStringLiteral(".border")));
    }
    builder->writeToURL(QDir(folder).filePath(QStringLiteral("world.index")));
    auto index = BRMapCountryIndex::indexWithContentsOfURL(QDir(folder).filePath(QStringLiteral("world.index")));
    if (index) index->setCountryFilesURL(folder);
    return index;
}

// What a lookup answers for a point, as the activity code asks it: candidates, first match, the
// country of the matching candidate and the nearest city of its division.
struct RegionAnswer {
    QString countryCode;
    QString division;
    QString city;
    double cityDistance = -1;
};

inline RegionAnswer lookUp(const BRMapCountryIndex& index, double latitude, double longitude)
{
    const BRMapCoordinate point(latitude, longitude, 0);
    const auto candidates = index.polygonInfoForCountryDivisionPolygonsContainingCoordinate(point);
    size_t infoIndex = SIZE_MAX;
    const auto division = index.divisionContainingCoordinate(point, candidates, &infoIndex);
    if (!division) return {};
    RegionAnswer answer{candidates[infoIndex].countryCode, division->name(), {}, -1};
    if (const auto city = division->nearestCity(point, &answer.cityDistance)) answer.city = city->name();
    return answer;
}

} // namespace regiontest
