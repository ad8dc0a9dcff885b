// The readers of the region files: the world index (first byte 0) and a country file (any other
// first byte), followed by the lookups a read file then serves.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/geo/BRMapCountryIndex.h"

// Bytes after the first are parsed, and what parses is queried at fixed probe coordinates,
// archived and parsed again. Refused input ends the run without a failure. Lookup results are
// discarded, so the checks rest on the archive bytes alone: the first archive must equal the one
// made from its reread copy, not the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const QByteArray bytes = fuzzsupport::bytes(data + 1, size - 1);
    const BRMapCoordinate probes[] = {{0.5, 0.5, 0}, {2, 2, 0}, {48.1, 11.6, 0}, {-33.9, 151.2, 0}};
    if (data[0] == 0) {
        const auto index = BRMapCountryIndex::indexWithData(bytes);
        if (!index) return 0;
        for (const auto& probe : probes) (void)index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(probe);
        const QByteArray written = index->archivedData();
        const auto again = BRMapCountryIndex::indexWithData(written);
        fuzzsupport::require(again && again->archivedData() == written, "an index read, archived again, reads back as it was");
        return 0;
    }
    const auto country = BRMapCountry::countryWithData(bytes);
    if (!country) return 0;
    (void)country->localizedDivisionNames();
    for (const auto& division : country->divisions()) {
        // The bound is inclusive, so the last pass asks for an index one past the end: 3 entries
        // give indexes 0 to 3, and an empty list still gives 0.
        for (size_t i = 0; i <= size_t(division->polygonsData().size()); ++i) {
            for (const auto& probe : probes) (void)division->containsCoordinate(probe, i);
            (void)division->extentsOfPolygonAtIndex(i);
        }
        double distance = 0;
        for (const auto& probe : probes) (void)division->nearestCity(probe, &distance);
        (void)division->localizedCityNames();
        division->restorePolygons();
        (void)division->fullExtents();
    }
    // Archived only after restorePolygons has run on each division, so the round trip covers that
    // state.
    const QByteArray written = country->archivedData();
    const auto again = BRMapCountry::countryWithData(written);
    fuzzsupport::require(again && again->archivedData() == written, "a country read, archived again, reads back as it was");
    return 0;
}
