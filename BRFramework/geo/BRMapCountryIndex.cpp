/*
 * Finds the divisions that contain a coordinate in two stages. The world index holds extents for
 * countries, divisions and polygons, and comparing against them yields candidates without opening
 * a country file. divisionsContainingCoordinate then loads the candidates' countries and tests the
 * packed outlines. A candidate names its polygon by position, so the index and the country files
 * must list a division's polygons in the same order. Loaded countries are shared through a cache
 * under m_cacheMutex; m_index is not locked, so addCountry must not run beside lookups. The last
 * part serves the fixed table of country codes.
 */
#include "BRFramework/geo/BRMapCountryIndex.h"

#include "BRFramework/geo/BRMapArchiveFile.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/Resources.h"
#include "platform/foundation/text/StringCompare.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Keys of the stored world index.
constexpr const char* kCountryExtentsKey = "cek";
// These short keys are the stored format, shared by the encoder and decodeCountryEntry; changing
// one makes existing index files unreadable. The nesting is country code, then "cek" and the "cdk"
// array, whose elements hold "dnk", "dek" and "dpk".
constexpr const char* kCountryDivisionsKey = "cdk";
constexpr const char* kDivisionNameKey = "dnk";
constexpr const char* kDivisionExtentsKey = "dek";
constexpr const char* kDivisionPolygonExtentsKey = "dpk";
constexpr const char* kWorldIndexKey = "index";

const QString kRegionsFolder = QStringLiteral("regions");
const QString kWorldIndexFile = QStringLiteral("world.index");
const QString kCountryFileFormat = QStringLiteral("%1.border");

bool isTwoCapitalLetters(const QString& code)
{
    // The length is tested first so that both characters exist. "de" and "DEU" are refused. Codes
    // become file names, and this shape keeps separators and dots out of them.
    return code.size() == 2 && code[0] >= u'A' && code[0] <= u'Z' && code[1] >= u'A' && code[1] <= u'Z';
}

platform::Value encodeDivisionEntry(const BRMapDivisionIndexEntry& entry)
{
    platform::ValueArray polygons;
    polygons.reserve(entry.polygonExtents.size());
    for (const auto& extents : entry.polygonExtents) polygons.emplace_back(extents);
    // The name goes in as UTF-8 bytes rather than as text, and the decoder accepts nothing else
    // for it.
    return platform::ValueDictionary{
        {QString::fromLatin1(kDivisionNameKey), platform::Value(entry.name.toUtf8())},
        {QString::fromLatin1(kDivisionExtentsKey), platform::Value(entry.extents)},
        {QString::fromLatin1(kDivisionPolygonExtentsKey), platform::Value(std::move(polygons))},
    };
}

BRMapExtentsPtr extentsValue(const platform::Value& value)
{
    // Extents lacking a corner are treated like missing ones. Lookups dereference the extents of
    // an entry without a null check, so decoding has to guarantee them.
    auto extents = value.toObject<BRMapExtents>();
    return extents && extents->southWest() && extents->northEast() ? extents : nullptr;
}

// The typed entry of one country, or nullopt when the stored value has another shape.
std::optional<BRMapCountryIndexEntry> decodeCountryEntry(const platform::Value& value)
{
    if (!value.isDictionary()) return std::nullopt;
    const auto& dictionary = value.toDictionary();
    BRMapCountryIndexEntry entry;
    entry.extents = extentsValue(dictionary.value(QString::fromLatin1(kCountryExtentsKey)));
    const platform::Value& divisions = dictionary.value(QString::fromLatin1(kCountryDivisionsKey));
    if (!entry.extents || !divisions.isArray()) return std::nullopt;
    for (const auto& divisionValue : divisions.toArray()) {
        if (!divisionValue.isDictionary()) return std::nullopt;
        const auto& division = divisionValue.toDictionary();
        const platform::Value& name = division.value(QString::fromLatin1(kDivisionNameKey));
        const platform::Value& polygons = division.value(QString::fromLatin1(kDivisionPolygonExtentsKey));
        BRMapDivisionIndexEntry divisionEntry;
        divisionEntry.extents = extentsValue(division.value(QString::fromLatin1(kDivisionExtentsKey)));
        // All three parts are required; one damaged division refuses the whole country entry, and
        // with it the index.
        if (!name.isData() || !divisionEntry.extents || !polygons.isArray()) return std::nullopt;
        divisionEntry.name = QString::fromUtf8(name.toData());
        for (const auto& polygon : polygons.toArray()) {
            auto extents = extentsValue(polygon);
            // Skipping a bad polygon would shift the ones behind it: if polygon 1 of 0 to 2 were
            // dropped, polygon 2 would be reported as 1 and the exact test would use the wrong
            // outline.
            if (!extents) return std::nullopt;
            divisionEntry.polygonExtents.push_back(std::move(extents));
        }
        entry.divisions.push_back(std::move(divisionEntry));
    }
    return entry;
}

} // namespace

platform::ValueDictionary BRMapPolygonInfo::dictionary() const
{
    return platform::ValueDictionary{
        {QString::fromLatin1(kBRMapAdministrativeUnitsPolygonInfoCountryCodeKey), platform::Value(countryCode)},
        {QString::fromLatin1(kBRMapAdministrativeUnitsPolygonInfoDivisionNameKey), platform::Value(divisionName)},
        {QString::fromLatin1(kBRMapAdministrativeUnitsPolygonInfoPolygonIndexKey),
         platform::Value(static_cast<long long>(polygonIndex))},
    };
}

void BRMapCountryIndex::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::ValueDictionary index;
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it) {
        platform::ValueArray divisions;
        divisions.reserve(it->divisions.size());
        for (const auto& division : it->divisions) divisions.push_back(encodeDivisionEntry(division));
        index.insert(it.key(), platform::ValueDictionary{
                                   {QString::fromLatin1(kCountryExtentsKey), platform::Value(it->extents)},
                                   {QString::fromLatin1(kCountryDivisionsKey), platform::Value(std::move(divisions))},
                               });
    }
    coder.encodeObject(platform::Value(std::move(index)), QString::fromLatin1(kWorldIndexKey));
}

bool BRMapCountryIndex::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The class list also covers the nested values: dictionaries, the division and polygon arrays,
    // the name bytes and the extents.
    const platform::Value index = coder.decodeObjectOfClasses(
        {"NSDictionary", "NSArray", "NSData", "BRMapExtents"}, QString::fromLatin1(kWorldIndexKey));
    if (coder.hasFailed()) return false;
    for (const auto& [code, value] : index.toDictionary()) {
        auto entry = decodeCountryEntry(value);
        if (!isTwoCapitalLetters(code) || !entry) {
            // The key is cut to 8 characters because a damaged one may have any length. Entries
            // decoded earlier are already in m_index, so the object must not be used after a false
            // result.
            coder.failWithText(QStringLiteral("The world index entry %1 is damaged").arg(code.left(8)));
            return false;
        }
        m_index.insert(code, std::move(*entry));
    }
    return true;
}

BRMapCountryIndexPtr BRMapCountryIndex::indexWithData(const QByteArray& bytes, platform::Error* error)
{
    return BRMapUnarchivedRoot<BRMapCountryIndex>(bytes, "BRMapCountryIndex", error);
}

BRMapCountryIndexPtr BRMapCountryIndex::indexWithContentsOfURL(const QString& path, platform::Error* error)
{
    return BRMapUnarchivedRootOfFile<BRMapCountryIndex>(path, "BRMapCountryIndex", error);
}

QString BRMapCountryIndex::bundleRegionsDirectory()
{
    return platform::resourcePath(kRegionsFolder);
}

BRMapCountryIndexPtr BRMapCountryIndex::sharedIndex()
{
    // Lives for the run, never destroyed: taking apart the index and the countries its cache read
    // cost ~11 M instructions at each program's exit, for memory the system takes back anyway.
    static const BRMapCountryIndexPtr* const shared = [] {
        platform::Error error;
        auto* index = new BRMapCountryIndexPtr(
            indexWithContentsOfURL(QDir(bundleRegionsDirectory()).filePath(kWorldIndexFile), &error));
        // A failed read is remembered as well: the initialiser runs once, so later calls return
        // the same null pointer without another attempt, and callers have to test for it.
        if (!*index) platform::logText(QStringLiteral("No region index: %1").arg(error.description()));
        return index;
    }();
    return *shared;
}

// --- Lookups ---------------------------------------------------------------------------------------

bool BRMapCountryIndex::isKnownCountryCode(const QString& code) const
{
    // Both tests matter, because addCountry inserts a country under its code without checking the
    // shape.
    return isTwoCapitalLetters(code) && m_index.contains(code);
}

const BRMapCountryIndexEntry* BRMapCountryIndex::countryIndexEntryForCode(const QString& code) const
{
    const auto it = m_index.constFind(code);
    // The pointer leads into m_index and must not be kept across a change of the index such as
    // addCountry.
    return it == m_index.cend() ? nullptr : &it.value();
}

QString BRMapCountryIndex::countryFileURLWithCode(const QString& code) const
{
    if (m_countryFilesURL.isEmpty() || !isKnownCountryCode(code)) return {};
    const QString path = QDir(m_countryFilesURL).filePath(kCountryFileFormat.arg(code));
    // An empty result stands for no folder set, an unknown code or a file that does not exist.
    // Because saveCountryWithCode takes its path from here, it can replace a country file but not
    // create the first one.
    return QFileInfo(path).isFile() ? path : QString();
}

QString BRMapCountryIndex::bundleCountryFilePath(const QString& code) const
{
    return QDir(bundleRegionsDirectory()).filePath(kCountryFileFormat.arg(code));
}

BRMapCountryPtr BRMapCountryIndex::countryWithCode(const QString& code) const
{
    // The check comes before any path is built, since bundleCountryFilePath inserts the code as it
    // is.
    if (!isKnownCountryCode(code)) return nullptr;
    {
        // The lock covers just the cache lookup. The file is read without it, so a slow read does
        // not hold up threads asking for countries already loaded.
        std::lock_guard lock(m_cacheMutex);
        if (auto cached = m_loadedCountries.value(code)) return cached;
    }
    // A set folder replaces the bundled regions entirely: a country missing there gives nullptr
    // and is not looked up in the bundle.
    const QString path = m_countryFilesURL.isEmpty() ? bundleCountryFilePath(code) : countryFileURLWithCode(code);
    if (path.isEmpty()) return nullptr;
    platform::Error error;
    auto country = BRMapCountry::countryWithContentsOfURL(path, &error);
    // Failures are not cached, so the next request for this country tries the file again and logs
    // again if that fails.
    if (!country) {
        platform::logText(QStringLiteral("Country file %1 not read: %2").arg(code, error.description()));
        return nullptr;
    }
    std::lock_guard lock(m_cacheMutex);
    BRMapCountryPtr& slot = m_loadedCountries[code];
    // Two threads may have read the same file at once. The first to get here fills the slot and
    // the other drops its copy, so both return the same object.
    if (!slot) slot = std::move(country);
    return slot;
}

void BRMapCountryIndex::purgeCountryCache()
{
    std::lock_guard lock(m_cacheMutex);
    // Callers that still hold a country keep it alive. A later request reads the file anew and
    // returns a different object, so changes made to the old one are not seen there.
    m_loadedCountries.clear();
}

BRMapCountryDivisionPtr BRMapCountryIndex::divisionInCountryWithCode(const QString& code,
                                                                     const QString& divisionName) const
{
    const auto country = countryWithCode(code);
    return country ? country->divisionWithName(divisionName) : nullptr;
}

std::vector<BRMapPolygonInfo> BRMapCountryIndex::polygonInfoForCountryDivisionPolygonsContainingCoordinate(
    const BRMapCoordinate& coordinate) const
{
    std::vector<BRMapPolygonInfo> infos;
    // Every country is visited, but one whose extents do not contain the coordinate costs a single
    // test.
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it) addPolygonInfoOfEntry(infos, coordinate, it.key(), *it);
    return infos;
}

std::vector<BRMapPolygonInfo> BRMapCountryIndex::polygonInfoForCountryDivisionPolygonsContainingCoordinate(
    const BRMapCoordinate& coordinate, const QString& code) const
{
    std::vector<BRMapPolygonInfo> infos;
    addPolygonInfoToArray(infos, coordinate, code);
    return infos;
}

void BRMapCountryIndex::addPolygonInfoToArray(std::vector<BRMapPolygonInfo>& infos, const BRMapCoordinate& coordinate,
                                              const QString& code) const
{
    // An unknown code adds nothing, and entries already in the array stay.
    if (const BRMapCountryIndexEntry* entry = countryIndexEntryForCode(code))
        addPolygonInfoOfEntry(infos, coordinate, code, *entry);
}

void BRMapCountryIndex::addPolygonInfoOfEntry(std::vector<BRMapPolygonInfo>& infos, const BRMapCoordinate& coordinate,
                                              const QString& code, const BRMapCountryIndexEntry& entry)
{
    // The tests narrow from country to division to polygon. This relies on outer extents enclosing
    // the inner ones, which extentsForPolygonsInDivision ensures by expanding both with each
    // polygon.
    if (!entry.extents->containsCoordinate(coordinate)) return;
    for (const auto& division : entry.divisions) {
        if (!division.extents->containsCoordinate(coordinate)) continue;
        for (size_t i = 0; i < division.polygonExtents.size(); ++i) {
            // The position i is also the number of the packed polygon that containsCoordinate will
            // test in the country file. Extents are coarser than outlines, so a hit is just a
            // candidate.
            if (division.polygonExtents[i]->containsCoordinate(coordinate))
                addPolygonInfoToArray(infos, code, division.name, i);
        }
    }
}

void BRMapCountryIndex::addPolygonInfoToArray(std::vector<BRMapPolygonInfo>& infos, const QString& code,
                                              const QString& divisionName, size_t polygonIndex)
{
    infos.push_back(BRMapPolygonInfo{code, divisionName, polygonIndex});
}

std::vector<BRMapCountryDivisionPtr> BRMapCountryIndex::divisionsContainingCoordinate(
    const BRMapCoordinate& coordinate, const std::vector<BRMapPolygonInfo>& candidates, size_t* infoIndex,
    bool breakAfterFirst) const
{
    std::vector<BRMapCountryDivisionPtr> divisions;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const BRMapPolygonInfo& info = candidates[i];
        auto division = divisionInCountryWithCode(info.countryCode, info.divisionName);
        // A candidate whose country cannot be loaded or whose division name is not found is passed
        // over without an error. A division is added once per matching polygon, so it can appear
        // twice if two of its polygons contain the point.
        if (!division || !division->containsCoordinate(coordinate, info.polygonIndex)) continue;
        divisions.push_back(std::move(division));
        // If candidates 1 and 3 match, the caller gets 1 when stopping at the first match and 3
        // otherwise. Without a match the value is left untouched.
        if (infoIndex) *infoIndex = i;
        if (breakAfterFirst) break;
    }
    return divisions;
}

BRMapCountryDivisionPtr BRMapCountryIndex::divisionContainingCoordinate(const BRMapCoordinate& coordinate,
                                                                        const std::vector<BRMapPolygonInfo>& candidates,
                                                                        size_t* infoIndex) const
{
    auto divisions = divisionsContainingCoordinate(coordinate, candidates, infoIndex, true);
    return divisions.empty() ? nullptr : divisions.front();
}

// --- Building ------------------------------------------------------------------------------------

std::vector<BRMapExtentsPtr> BRMapCountryIndex::extentsForPolygonsInDivision(const BRMapCountryDivision& division,
                                                                             BRMapExtents& divisionExtents,
                                                                             BRMapExtents& countryExtents)
{
    std::vector<BRMapExtentsPtr> result;
    // Only unpacked polygons are measured. A country read from a file therefore needs
    // restorePolygons on its divisions before addCountry, or its entry ends up without polygon
    // extents and corners.
    if (!division.polygons()) return result;
    for (const auto& polygon : *division.polygons()) {
        auto extents = BRMapPolygonExtents(polygon);
        // A polygon without extents still gets an element, so that positions in the result match
        // those in the division.
        if (!BR_ASSERT(extents)) extents = std::make_shared<BRMapExtents>();
        divisionExtents.expandByAddingExtents(extents.get());
        countryExtents.expandByAddingExtents(extents.get());
        result.push_back(std::move(extents));
    }
    return result;
}

void BRMapCountryIndex::addCountry(BRMapCountry& country)
{
    // Sorting comes first because the entry copies the division order, and candidates within a
    // country follow it. Where a small division lies inside the outline of a larger one, the small
    // one is tested first and divisionContainingCoordinate returns it.
    country.sortDivisionsBySize();
    BRMapCountryIndexEntry entry;
    entry.extents = std::make_shared<BRMapExtents>();
    for (const auto& division : country.divisions()) {
        BRMapDivisionIndexEntry divisionEntry;
        divisionEntry.name = division->name();
        divisionEntry.extents = std::make_shared<BRMapExtents>();
        // The country's extents are passed along and grow with each division, so they are complete
        // once the loop ends.
        divisionEntry.polygonExtents = extentsForPolygonsInDivision(*division, *divisionEntry.extents, *entry.extents);
        entry.divisions.push_back(std::move(divisionEntry));
    }
    // An earlier entry for the same code is replaced. The code should be two capital letters, as
    // initWithCoder refuses a stored index with any other key.
    m_index.insert(country.countryCode(), std::move(entry));
}

QByteArray BRMapCountryIndex::archivedData() const
{
    return BRMapArchivedRoot(*this);
}

bool BRMapCountryIndex::writeToURL(const QString& path, platform::Error* error) const
{
    return BRMapWriteArchivedRoot(*this, path, error);
}

bool BRMapCountryIndex::saveCountryWithCode(const QString& code, platform::Error* error) const
{
    BRMapCountryPtr country;
    {
        std::lock_guard lock(m_cacheMutex);
        // Only a country already in the cache can be saved. The copied pointer keeps it alive
        // through the write even if the cache is purged meanwhile, and the lock is not held while
        // writing.
        country = m_loadedCountries.value(code);
    }
    const QString path = countryFileURLWithCode(code);
    // This false leaves *error untouched, unlike a failed write, so callers cannot rely on an
    // error text being present.
    if (!country || path.isEmpty()) return false;
    return country->writeToURL(path, error);
}

// --- Country table -----------------------------------------------------------------------------

std::vector<BRMapCountryCodePtr> BRMapCountryIndex::makeCountryCodes()
{
    size_t count = 0;
    const BRMapCountryCodeRow* rows = BRMapCountryCodeRows(&count);
    // A null column must stay absent instead of becoming an empty text, because countryWithISOCode
    // would split an empty text into a list with one empty element.
    const auto optionalText = [](const char* text) {
        return text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
    };
    std::vector<BRMapCountryCodePtr> codes;
    codes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const BRMapCountryCodeRow& row = rows[i];
        codes.push_back(BRMapCountryCode::countryWithISOCode(
            QString::fromLatin1(row.isoCode), QString::fromLatin1(row.iso3Code), QString::fromLatin1(row.name),
            QString::fromLatin1(row.continent), optionalText(row.currencyCode), optionalText(row.languages),
            row.geonameId, optionalText(row.neighbors)));
    }
    return codes;
}

const std::vector<BRMapCountryCodePtr>& BRMapCountryIndex::countryCodes()
{
    // The language runs this initialisation once even when several threads arrive together. Later
    // callers share the same records and thus their cached display names.
    static const std::vector<BRMapCountryCodePtr> codes = makeCountryCodes();
    return codes;
}

const QHash<QString, BRMapCountryCodePtr>& BRMapCountryIndex::countryISOIndex()
{
    static const QHash<QString, BRMapCountryCodePtr> index = [] {
        QHash<QString, BRMapCountryCodePtr> result;
        for (const auto& code : countryCodes()) {
            // Both codes lead to the same record, so "DE" and "DEU" find one object. Two-letter
            // and three-letter keys cannot collide because their lengths differ.
            result.insert(code->ISOCode(), code);
            result.insert(code->ISO3Code(), code);
        }
        return result;
    }();
    return index;
}

std::vector<BRMapCountryCodePtr> BRMapCountryIndex::countryCodesSortedByLocalizedName()
{
    std::vector<std::pair<QString, BRMapCountryCodePtr>> named;
    // Names are fetched once before sorting: localizedName takes a lock and may query the text
    // table. The copies also keep the order consistent if setLocalizedName is called during the
    // sort.
    for (const auto& code : countryCodes()) named.emplace_back(code->localizedName(), code);
    // Countries whose names compare equal stay in table order. The list is built anew on each call
    // and so follows the display names current at that time.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return platform::localizedCompare(a.first, b.first) < 0; });
    std::vector<BRMapCountryCodePtr> sorted;
    sorted.reserve(named.size());
    for (auto& entry : named) sorted.push_back(std::move(entry.second));
    return sorted;
}
