#pragma once

#include "BRFramework/geo/BRMapCountry.h"
#include "BRFramework/geo/BRMapCountryCode.h"
#include "platform/foundation/values/Value.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class BRMapCountryIndex;
using BRMapCountryIndexPtr = std::shared_ptr<BRMapCountryIndex>;

// Keys of a polygon info as a dictionary (their values are their own names).
inline constexpr const char* kBRMapAdministrativeUnitsPolygonInfoCountryCodeKey =
    "kBRMapAdministrativeUnitsPolygonInfoCountryCodeKey";
inline constexpr const char* kBRMapAdministrativeUnitsPolygonInfoDivisionNameKey =
    "kBRMapAdministrativeUnitsPolygonInfoDivisionNameKey";
inline constexpr const char* kBRMapAdministrativeUnitsPolygonInfoPolygonIndexKey =
    "kBRMapAdministrativeUnitsPolygonInfoPolygonIndexKey";

// One candidate of a lookup: polygon number polygonIndex of a division of a country, whose
// rectangle holds the coordinate asked for. Never stored.
struct BRMapPolygonInfo {
    QString countryCode;
    QString divisionName;
    size_t polygonIndex = 0;

    // The dictionary form, under the three keys above.
    platform::ValueDictionary dictionary() const;
    bool operator==(const BRMapPolygonInfo&) const = default;
};

// The rectangles of one division in the world index ("dnk", "dek", "dpk" in the stored form).
struct BRMapDivisionIndexEntry {
    QString name;                                // stored as its UTF-8 bytes
    BRMapExtentsPtr extents;                     // all polygons of the division
    std::vector<BRMapExtentsPtr> polygonExtents; // one per polygon, in the division's order
};
// The rectangles of one country ("cek", "cdk"): the divisions in stored order, smallest first.
struct BRMapCountryIndexEntry {
    BRMapExtentsPtr extents;
    std::vector<BRMapDivisionIndexEntry> divisions;
};

// The region index: names the country, division and nearest city of a coordinate, offline.
//
// Two levels of data. The world index (resource "regions/world.index") holds only rectangles: one
// per country, one per division and one per division polygon. One file per country
// ("regions/<code>.border") holds the outlines and cities. A lookup narrows the candidates with
// the rectangles alone, reads only the country files those candidates need (once per run, then
// cached), and tests the candidates' polygons by the even-odd rule in the order given: smaller
// divisions of a country before larger ones, so an enclosed division wins over its container.
//
// Country codes reach the index from documents, peers and imports. A code names a file only when
// it is two capital letters and a country of the world index; any other code finds nothing.
//
// Threads: the world index does not change after it is read (the building operations addCountry
// and saveCountryWithCode are for one thread with no lookups running). The country cache is
// guarded by a lock, so lookups may run on several threads at once; a country file is read outside
// the lock, and when two threads read the same one the first stored wins.
//
// Stored form of the world index: the index as the first object ("root") of a keyed archive, with
// "index": code -> {"cek": extents, "cdk": [{"dnk": name as UTF-8 data, "dek": extents,
// "dpk": [extents...]}...]}. Reading refuses entries of any other shape.
class BRMapCountryIndex : public platform::Object {
public:
    BRMapCountryIndex() = default;

    const char* className() const override { return "BRMapCountryIndex"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // The process-wide index read from the resources on first use; nullptr for the whole run when
    // the resource is missing or damaged.
    static BRMapCountryIndexPtr sharedIndex();
    static BRMapCountryIndexPtr indexWithContentsOfURL(const QString& path, platform::Error* error = nullptr);
    static BRMapCountryIndexPtr indexWithData(const QByteArray& bytes, platform::Error* error = nullptr);
    // Where the shipped region files are: the "regions" folder of the resources.
    static QString bundleRegionsDirectory();

    // --- Country table ---------------------------------------------------------------------------

    // A new list of the 251 country records, in table order.
    static std::vector<BRMapCountryCodePtr> makeCountryCodes();
    // The records made once for the run.
    static const std::vector<BRMapCountryCodePtr>& countryCodes();
    // Each record under its two- and its three-letter code (502 keys).
    static const QHash<QString, BRMapCountryCodePtr>& countryISOIndex();
    static std::vector<BRMapCountryCodePtr> countryCodesSortedByLocalizedName();

    // --- Lookups -------------------------------------------------------------------------------------

    // True for two capital letters that the world index holds: the only codes that name a file.
    bool isKnownCountryCode(const QString& code) const;
    const BRMapCountryIndexEntry* countryIndexEntryForCode(const QString& code) const;
    QList<QString> countryCodesInIndex() const { return m_index.keys(); }

    // The folder of the country files; empty means the shipped files. A set folder has no fallback.
    const QString& countryFilesURL() const { return m_countryFilesURL; }
    void setCountryFilesURL(const QString& folder) { m_countryFilesURL = folder; }
    // "<folder>/<code>.border" when the folder is set, the code is known and a file is there.
    QString countryFileURLWithCode(const QString& code) const;
    // The country, read on first use and cached; nullptr for an unknown code or an unreadable file
    // (asked again next time).
    BRMapCountryPtr countryWithCode(const QString& code) const;
    void purgeCountryCache();
    BRMapCountryDivisionPtr divisionInCountryWithCode(const QString& code, const QString& divisionName) const;

    // Every polygon whose rectangle holds the coordinate, countries in code order; empty when none.
    std::vector<BRMapPolygonInfo> polygonInfoForCountryDivisionPolygonsContainingCoordinate(
        const BRMapCoordinate& coordinate) const;
    std::vector<BRMapPolygonInfo> polygonInfoForCountryDivisionPolygonsContainingCoordinate(
        const BRMapCoordinate& coordinate, const QString& code) const;
    void addPolygonInfoToArray(std::vector<BRMapPolygonInfo>& infos, const BRMapCoordinate& coordinate,
                               const QString& code) const;
    static void addPolygonInfoToArray(std::vector<BRMapPolygonInfo>& infos, const QString& code,
                                      const QString& divisionName, size_t polygonIndex);

    // Tests the coordinate against the candidates in order (their rectangles are not tested again,
    // so candidates made for one coordinate can test another). Each matching polygon lists its
    // division; *infoIndex gets the position of the last match (the first with breakAfterFirst)
    // and stays as it was when nothing matches.
    std::vector<BRMapCountryDivisionPtr> divisionsContainingCoordinate(const BRMapCoordinate& coordinate,
                                                                       const std::vector<BRMapPolygonInfo>& candidates,
                                                                       size_t* infoIndex, bool breakAfterFirst) const;
    BRMapCountryDivisionPtr divisionContainingCoordinate(const BRMapCoordinate& coordinate,
                                                         const std::vector<BRMapPolygonInfo>& candidates,
                                                         size_t* infoIndex) const;

    // --- Building ----------------------------------------------------------------------------------

    // Sorts the country's divisions by size (changing the country) and enters its rectangles,
    // replacing an earlier entry of that code. Every polygon needs at least one vertex.
    void addCountry(BRMapCountry& country);
    static std::vector<BRMapExtentsPtr> extentsForPolygonsInDivision(const BRMapCountryDivision& division,
                                                                     BRMapExtents& divisionExtents,
                                                                     BRMapExtents& countryExtents);
    bool writeToURL(const QString& path, platform::Error* error = nullptr) const;
    QByteArray archivedData() const;
    // Writes the cached country over its existing file in the country-files folder; false when the
    // country is not loaded or has no file there yet (this never creates files).
    bool saveCountryWithCode(const QString& code, platform::Error* error = nullptr) const;

private:
    QString bundleCountryFilePath(const QString& code) const;
    static void addPolygonInfoOfEntry(std::vector<BRMapPolygonInfo>& infos, const BRMapCoordinate& coordinate,
                                      const QString& code, const BRMapCountryIndexEntry& entry);

    QMap<QString, BRMapCountryIndexEntry> m_index; // stored; code order is the visiting order
    QString m_countryFilesURL;
    mutable std::mutex m_cacheMutex;
    mutable QHash<QString, BRMapCountryPtr> m_loadedCountries; // guarded by m_cacheMutex
};
