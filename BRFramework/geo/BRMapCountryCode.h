#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class BRMapCountryCode;
using BRMapCountryCodePtr = std::shared_ptr<BRMapCountryCode>;

// One country or territory of the fixed country table (BRMapCountryIndex::countryCodes): its ISO
// 3166 codes, its English name as the place table spells it (plain ASCII: "Aland Islands",
// "Curacao") and a few facts of that table. Records are made once and live for the run; every
// field but the display name is fixed at creation.
//
// The display name comes from the text table "Countries" (key: the three-letter code) and is cached
// after the first successful lookup. Records may be read from any thread.
class BRMapCountryCode {
public:
    // Stores the values as given; an absent list stays absent (not empty).
    BRMapCountryCode(QString isoCode, QString iso3Code, QString name, QString continent,
                     std::optional<QString> currencyCode, std::optional<QStringList> languages, int64_t geonameId,
                     std::optional<QStringList> neighbors);

    // The same with the languages and neighbours as comma-separated texts, split at ","; an
    // absent text gives an absent list.
    static BRMapCountryCodePtr countryWithISOCode(const QString& isoCode, const QString& iso3Code,
                                                  const QString& name, const QString& continent,
                                                  const std::optional<QString>& currencyCode,
                                                  const std::optional<QString>& languages, int64_t geonameId,
                                                  const std::optional<QString>& neighbors);

    // The cached display name; else the text of "Countries" under ISO3Code, cached when it is not
    // empty; else the English name (not cached, so a table that appears later is still asked).
    QString localizedName() const;
    void setLocalizedName(const QString& name);

    const QString& ISOCode() const { return m_isoCode; }
    const QString& ISO3Code() const { return m_iso3Code; }
    const QString& name() const { return m_name; }
    // GeoNames continent code: AF, AN, AS, EU, NA, OC or SA.
    const QString& continent() const { return m_continent; }
    const std::optional<QString>& currencyCode() const { return m_currencyCode; }
    const std::optional<QStringList>& languages() const { return m_languages; }
    int64_t geonameId() const { return m_geonameId; }
    // Alpha-2 codes of the bordering countries; absent for countries without land neighbours.
    const std::optional<QStringList>& neighbors() const { return m_neighbors; }

    // The name of the text table holding the display names.
    static constexpr const char* kCountriesTextTable = "Countries";

private:
    QString m_isoCode;
    QString m_iso3Code;
    QString m_name;
    QString m_continent;
    std::optional<QString> m_currencyCode;
    std::optional<QStringList> m_languages;
    int64_t m_geonameId = 0;
    std::optional<QStringList> m_neighbors;
    // The display name is written by whichever thread asks first.
    mutable std::mutex m_nameMutex;
    mutable QString m_localizedName;
};

// The rows of the country table, in table order (see BRMapCountryIndex::makeCountryCodes).
struct BRMapCountryCodeRow {
    const char* isoCode;
    const char* iso3Code;
    const char* name;
    const char* continent;
    const char* currencyCode; // nullptr: none
    const char* languages;    // comma-separated; nullptr: none
    int64_t geonameId;
    const char* neighbors; // comma-separated alpha-2 codes; nullptr: none
};
// 251 rows: the 249 assigned ISO 3166-1 alpha-2 codes in code order (SS right after SD), XK
// (Kosovo) between KR and KW, and last the former Netherlands Antilles (AN).
const BRMapCountryCodeRow* BRMapCountryCodeRows(size_t* count);
