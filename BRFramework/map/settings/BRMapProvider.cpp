/*
 * Builds map provider rows and turns a tile's zoom, column and row into the address to fetch. The
 * two factories each fill one kind of address pattern: a template with named placeholders or a
 * printf-like format. A row's dynamic flag then decides which builder answers: staticTileURLString
 * works from the row alone, while dynamicTileURLString also needs a prefix and token from the
 * caller. Each returns an empty string for the other's rows, so callers must treat empty as no
 * address.
 */
#include "BRFramework/map/settings/BRMapProvider.h"

#include "platform/foundation/text/Format.h"

BRMapProvider::BRMapProvider(const QString& name, bool dynamicRequestURL, bool supportsRetina,
                             const QString& copyright, const QString& description, const QString& logo)
    : m_name(name), m_copyright(copyright), m_description(description), m_logo(logo),
      m_usesDynamicRequestURL(dynamicRequestURL), m_supportsRetina(supportsRetina)
{
}

BRMapProviderPtr BRMapProvider::mapProviderWithURLString(const QString& name, bool dynamicRequestURL,
                                                         bool supportsRetina, const QString& urlString,
                                                         const QString& copyright, const QString& description,
                                                         const QString& logo)
{
    auto provider = std::make_shared<BRMapProvider>(name, dynamicRequestURL, supportsRetina, copyright, description, logo);
    provider->m_URLPlaceholderString = urlString;
    provider->m_subDomains = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    return provider;
}

BRMapProviderPtr BRMapProvider::mapProviderWithFormat(const QString& name, bool dynamicRequestURL, bool supportsRetina,
                                                      const QString& zxyFormat, const QString& copyright,
                                                      const QString& description, const QString& logo,
                                                      bool providesSatelliteImagery)
{
    auto provider = std::make_shared<BRMapProvider>(name, dynamicRequestURL, supportsRetina, copyright, description, logo);
    provider->m_zxyURLFormatString = zxyFormat;
    provider->m_providesSatelliteImagery = providesSatelliteImagery;
    return provider;
}

QString BRMapProvider::quadKeyForZoom(long z, long x, long y)
{
    // One base-4 digit per zoom level, highest bit first: x contributes 1 and y contributes 2. For
    // z=3, x=3, y=5 the digits are 2, 1, 3, giving "213". Zoom 0 gives an empty key, and the bound
    // on i keeps the shift within a 64-bit long.
    QString key;
    for (long i = z - 1; i >= 0 && i < 63; --i) {
        const long mask = 1L << i;
        key.append(QChar(u'0' + ((x & mask) ? 1 : 0) + ((y & mask) ? 2 : 0)));
    }
    return key;
}

QString BRMapProvider::subDomainForTile(long x, long y) const
{
    if (m_subDomains.isEmpty()) return QString();
    const long count = m_subDomains.size();
    // The second modulo keeps the index non-negative, since % keeps the sign of a negative sum:
    // with three entries, x=-1, y=0 gives index 2. The same tile maps to the same subdomain while
    // the list is unchanged, so its address stays stable for caches.
    return m_subDomains.at(int((((x + y) % count) + count) % count));
}

QString BRMapProvider::staticTileURLString(long z, long x, long y) const
{
    if (m_usesDynamicRequestURL) return QString();
    // The format wins when both patterns are set. Argument order must match its placeholders.
    if (!m_zxyURLFormatString.isEmpty()) {
        if (m_usesSZXYFormat) return platform::formatC(m_zxyURLFormatString, subDomainForTile(x, y), z, x, y, QString());
        return platform::formatC(m_zxyURLFormatString, z, x, y, QString());
    }
    if (m_URLPlaceholderString.isEmpty()) return QString();
    QString address = m_URLPlaceholderString;
    address.replace(m_subDomainPlaceholder, subDomainForTile(x, y));
    if (m_usesQuadKeys) {
        address.replace(m_quadKeyPlaceholder, quadKeyForZoom(z, x, y));
    } else {
        address.replace(m_zoomPlaceholder, QString::number(z));
        address.replace(m_xPlaceholder, QString::number(x));
        address.replace(m_yPlaceholder, QString::number(y));
    }
    return address;
}

QString BRMapProvider::dynamicTileURLString(const QString& prefix, const QString& token, long z, long x, long y,
                                            const QString& resolutionSuffix) const
{
    if (!m_usesDynamicRequestURL || m_zxyURLFormatString.isEmpty()) return QString();
    return platform::formatC(m_zxyURLFormatString, prefix, z, x, y, resolutionSuffix, token);
}
