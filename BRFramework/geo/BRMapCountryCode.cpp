/*
 * Builds the records of the country table and finds their display names. The factory turns
 * comma-separated texts into lists and passes the other values through. The display name is the
 * one part that changes after creation: localizedName and setLocalizedName share it under
 * m_nameMutex, so either may be called from several threads.
 */
#include "BRFramework/geo/BRMapCountryCode.h"

#include "platform/foundation/text/TextTable.h"

namespace {

std::optional<QStringList> splitAtCommas(const std::optional<QString>& text)
{
    // Absent and empty differ: no text gives no list, while splitting an empty text gives a list
    // with one empty element. "DE,FR" gives two elements.
    if (!text) return std::nullopt;
    return text->split(u',');
}

} // namespace

BRMapCountryCode::BRMapCountryCode(QString isoCode, QString iso3Code, QString name, QString continent,
                                   std::optional<QString> currencyCode, std::optional<QStringList> languages,
                                   int64_t geonameId, std::optional<QStringList> neighbors)
    : m_isoCode(std::move(isoCode)), m_iso3Code(std::move(iso3Code)), m_name(std::move(name)),
      m_continent(std::move(continent)), m_currencyCode(std::move(currencyCode)), m_languages(std::move(languages)),
      m_geonameId(geonameId), m_neighbors(std::move(neighbors))
{
}

BRMapCountryCodePtr BRMapCountryCode::countryWithISOCode(const QString& isoCode, const QString& iso3Code,
                                                         const QString& name, const QString& continent,
                                                         const std::optional<QString>& currencyCode,
                                                         const std::optional<QString>& languages, int64_t geonameId,
                                                         const std::optional<QString>& neighbors)
{
    return std::make_shared<BRMapCountryCode>(isoCode, iso3Code, name, continent, currencyCode,
                                              splitAtCommas(languages), geonameId, splitAtCommas(neighbors));
}

QString BRMapCountryCode::localizedName() const
{
    std::lock_guard lock(m_nameMutex);
    // The name is returned by value, so the caller holds no reference to the guarded string after
    // the lock is released.
    if (!m_localizedName.isEmpty()) return m_localizedName;
    const QString text = platform::localized(m_iso3Code, QString::fromLatin1(kCountriesTextTable));
    if (text.isEmpty()) return m_name;
    m_localizedName = text;
    return text;
}

void BRMapCountryCode::setLocalizedName(const QString& name)
{
    std::lock_guard lock(m_nameMutex);
    // Setting an empty name clears the cache, and the next localizedName asks the text table
    // again.
    m_localizedName = name;
}
