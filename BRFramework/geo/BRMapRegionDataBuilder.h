#pragma once

#include "BRFramework/geo/BRMapCityIndex.h"
#include "BRFramework/geo/BRMapCountry.h"

#include <QString>
#include <vector>

namespace platform {
struct Error;
}

// Makes the region files the region index reads (world.index and one <code>.border per country)
// from countries built with their division outlines and a city index read from a place table.
//
// The steps, in the order the files require them:
//   1. each country enters the world index (its divisions sorted smallest first) and is written
//      to its country file;
//   2. the world index is written;
//   3. each city is placed in the division of its own country that contains it, through the same
//      lookup the program uses (so the files answer as they were built); a city that no outline
//      holds, as on a coast the simplified outline cuts off, goes to the first division whose
//      polygon rectangle holds it, and a city outside every rectangle of its country is left out;
//   4. the countries that received cities are written again (replacing their files).
//
// For one thread; the folder is created when missing and files in it are replaced.
struct BRMapRegionDataSummary {
    int countries = 0;
    int divisions = 0;
    int polygons = 0;
    int vertices = 0;
    int citiesPlaced = 0;
    int citiesPlacedByRectangle = 0;
    int citiesLeftOut = 0;
};

bool BRMapBuildRegionData(const std::vector<BRMapCountryPtr>& countries, const BRMapCityIndex& cities,
                          const QString& folder, BRMapRegionDataSummary* summary = nullptr,
                          platform::Error* error = nullptr);
