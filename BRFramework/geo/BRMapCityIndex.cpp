/*
 * Builds, stores and reloads lists of cities keyed by three-letter country code. Table text is
 * split into lines, each line is resolved to a country record and becomes a city, and the city is
 * filed under that record's code. Archives hold the codes only as keys, so decoding first fills
 * the lists and then links the cities to their records through the shared ISO index.
 */
#include "BRFramework/geo/BRMapCityIndex.h"

#include "BRFramework/geo/BRMapArchiveFile.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

namespace {

constexpr const char* kCityIndexKey = "index";
// One more than the highest field position used, the country's 8, so the indexing in the record
// parser stays in range.
constexpr int kFieldCount = 9;
enum Field { kIdField = 0, kNameField = 1, kLatitudeField = 4, kLongitudeField = 5, kCountryField = 8 };

} // namespace

void BRMapCityIndex::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::ValueDictionary index;
    for (auto it = m_countryIndex.cbegin(); it != m_countryIndex.cend(); ++it) {
        platform::ValueArray cities;
        cities.reserve(it->size());
        for (const auto& city : *it) cities.emplace_back(city);
        index.insert(it.key(), platform::Value(std::move(cities)));
    }
    coder.encodeObject(platform::Value(std::move(index)), QString::fromLatin1(kCityIndexKey));
}

bool BRMapCityIndex::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The list names each class met on the way down: the dictionary, its arrays and the cities in
    // them.
    const platform::Value index =
        coder.decodeObjectOfClasses({"NSDictionary", "NSArray", "BRMapCity"}, QString::fromLatin1(kCityIndexKey));
    for (const auto& [code, cities] : index.toDictionary()) {
        // Creates the entry even when the stored array is empty, and appends if the code already
        // has a list.
        auto& list = m_countryIndex[code];
        for (const auto& city : cities.toArray()) {
            // An element that is not a city is skipped without failing the read.
            if (auto c = city.toObject<BRMapCity>()) list.push_back(std::move(c));
        }
    }
    // Must follow the loop, since it links only cities already in the lists.
    setCityCountryCodes();
    return !coder.hasFailed();
}

BRMapCityIndexPtr BRMapCityIndex::indexWithContentsOfURL(const QString& path, platform::Error* error)
{
    return BRMapUnarchivedRootOfFile<BRMapCityIndex>(path, "BRMapCityIndex", error);
}

bool BRMapCityIndex::writeToURL(const QString& path, platform::Error* error) const
{
    return BRMapWriteArchivedRoot(*this, path, error);
}

void BRMapCityIndex::addCityToIndex(BRMapCityPtr city)
{
    if (!city || !city->countryCode()) return;
    // The code is read before the city is given up: std::move is only a cast, and push_back takes
    // the pointer over once the list has been found.
    m_countryIndex[city->countryCode()->ISO3Code()].push_back(std::move(city));
}

bool BRMapCityIndex::addCityWithGeonameTableRecord(const QString& line,
                                                   const QHash<QString, BRMapCountryCodePtr>& isoIndex)
{
    const QStringList fields = line.split(u'\t');
    // Splitting keeps empty fields, so a blank column does not shift the positions after it.
    // Fields beyond the ninth are ignored.
    if (fields.size() < kFieldCount) return false;
    const auto country = isoIndex.value(fields[kCountryField]);
    // Checked before the city is made, so a true result means it was filed.
    if (!country) return false;
    // Read through a double, which represents whole numbers exactly up to 2^53.
    const auto id = int64_t(platform::leadingDoubleValue(fields[kIdField]));
    const double latitude = platform::leadingDoubleValue(fields[kLatitudeField]);
    const double longitude = platform::leadingDoubleValue(fields[kLongitudeField]);
    addCityToIndex(BRMapCity::cityWithName(fields[kNameField], country,
                                           BRMapCoordinate::mapCoordinateWithLatitude(latitude, longitude, 0), id));
    return true;
}

int BRMapCityIndex::loadGeonamesTable(const QString& path)
{
    const auto bytes = BRMapReadFile(path, nullptr);
    return bytes ? loadGeonamesText(QString::fromUtf8(*bytes)) : 0;
}

int BRMapCityIndex::loadGeonamesText(const QString& text)
{
    const auto& isoIndex = BRMapCountryIndex::countryISOIndex();
    int added = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        // Trimming also removes the carriage return left by "\r\n" line ends, which would
        // otherwise stick to the last field.
        const QString trimmed = line.trimmed().toString();
        if (trimmed.isEmpty()) continue;
        if (addCityWithGeonameTableRecord(trimmed, isoIndex)) ++added;
    }
    return added;
}

void BRMapCityIndex::setCityCountryCodes()
{
    const auto& isoIndex = BRMapCountryIndex::countryISOIndex();
    for (auto it = m_countryIndex.begin(); it != m_countryIndex.end(); ++it) {
        // The keys here are three-letter codes, while table lines look up two-letter ones, so the
        // ISO index has to answer both. Cities under an unknown code stay listed and keep the
        // record they had.
        const auto country = isoIndex.value(it.key());
        if (!country) continue;
        for (const auto& city : *it) city->setCountryCode(country);
    }
}
