/*
 * Writes the countries and their world index into a folder, reads the index back, and sorts the
 * cities into divisions through it. Only countries that gained a city are saved a second time. A
 * failed write or read ends the build at once, leaving the files written so far in place and the
 * caller's summary untouched.
 */
#include "BRFramework/geo/BRMapRegionDataBuilder.h"

#include "BRFramework/geo/BRMapCountryIndex.h"
#include "platform/foundation/values/Error.h"

#include <QDir>
#include <QSet>

namespace {

const QString kBuiltWorldIndexFile = QStringLiteral("world.index");

// The division for a city: the lookup's answer, else the first candidate by rectangle.
BRMapCountryDivisionPtr divisionForCity(const BRMapCountryIndex& index, const BRMapCity& city, const QString& code,
                                        bool* byRectangle)
{
    const auto candidates = index.polygonInfoForCountryDivisionPolygonsContainingCoordinate(*city.coordinate(), code);
    // Without a candidate rectangle there is nothing to fall back on, and the caller counts the
    // city as left out.
    if (candidates.empty()) return nullptr;
    size_t infoIndex = 0;
    if (auto division = index.divisionContainingCoordinate(*city.coordinate(), candidates, &infoIndex)) return division;
    *byRectangle = true;
    // The flag is already set even if this look-up by name finds nothing; the caller reads it only
    // once it has a division.
    return index.divisionInCountryWithCode(code, candidates.front().divisionName);
}

} // namespace

bool BRMapBuildRegionData(const std::vector<BRMapCountryPtr>& countries, const BRMapCityIndex& cities,
                          const QString& folder, BRMapRegionDataSummary* summary, platform::Error* error)
{
    BRMapRegionDataSummary counts;
    const QDir dir(folder);
    // Making "." creates the folder itself with any missing parents, and succeeds when it already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        return platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain),
                                  platform::kFileWriteUnknownError, QStringLiteral("Cannot create %1").arg(folder));
    }

    auto builder = std::make_shared<BRMapCountryIndex>();
    for (const auto& country : countries) {
        builder->addCountry(*country);
        if (!country->writeToURL(dir.filePath(country->countryCode() + QStringLiteral(".border")), error)) return false;
        ++counts.countries;
        for (const auto& division : country->divisions()) {
            ++counts.divisions;
            // A division without polygons is counted but adds no polygons or vertices.
            for (const auto& polygon : division->polygons().value_or(std::vector<BRMapPolygon>{})) {
                ++counts.polygons;
                counts.vertices += int(polygon.size());
            }
        }
    }
    if (!builder->writeToURL(dir.filePath(kBuiltWorldIndexFile), error)) return false;

    // Cities go into the countries as read back from the files just written.
    const auto index = BRMapCountryIndex::indexWithContentsOfURL(dir.filePath(kBuiltWorldIndexFile), error);
    if (!index) return false;
    // This must precede the saves below, which pass only a country code and no path.
    index->setCountryFilesURL(folder);
    QSet<QString> changed;
    for (auto it = cities.countryIndex().cbegin(); it != cities.countryIndex().cend(); ++it) {
        for (const auto& city : *it) {
            const QString code = city->countryCode() ? city->countryCode()->ISOCode() : QString();
            bool byRectangle = false;
            // The coordinate is tested here because divisionForCity dereferences it unchecked. A
            // city without a country has an empty code.
            const auto division = index->isKnownCountryCode(code) && city->coordinate()
                                      ? divisionForCity(*index, *city, code, &byRectangle)
                                      : nullptr;
            if (!division) {
                ++counts.citiesLeftOut;
                continue;
            }
            division->addCity(city);
            // A set, so a country that receives 300 cities is saved once.
            changed.insert(code);
            ++counts.citiesPlaced;
            // Cities placed by rectangle are in both counts: 7 by outline, 2 by rectangle and 1 by
            // neither give 9 placed, 2 by rectangle and 1 left out.
            if (byRectangle) ++counts.citiesPlacedByRectangle;
        }
    }
    for (const QString& code : changed) {
        if (!index->saveCountryWithCode(code, error)) return false;
    }
    if (summary) *summary = counts;
    return true;
}
