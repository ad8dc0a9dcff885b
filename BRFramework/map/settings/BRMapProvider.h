#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class BRMapProvider;
using BRMapProviderPtr = std::shared_ptr<BRMapProvider>;

// One source of map tiles: its name (an identifier: its disk-cache folder and the name sent to the
// provider service), the title menus show for it (the name unless set), how a tile's address is
// formed, and the attribution the map shows.
//
// An address comes either from a format string (zxyURLFormatString, which wins when set: "%ld"
// arguments for zoom, x and y, "%@" for the subdomain first when usesSZXYFormat, the service's
// prefix first and its token last when usesDynamicRequestURL, and a resolution suffix after y) or
// from a template (URLPlaceholderString) whose placeholders are replaced by text. A provider with
// neither has no tile source and is not offered (BRMapPreferences::isMapProviderAvailable).
//
// A plain settings object: made by BRMapPreferences, changed only through it, main thread only;
// the tile cache's workers read the address texts, which are set before any cache exists.
class BRMapProvider {
public:
    BRMapProvider(const QString& name, bool dynamicRequestURL, bool supportsRetina, const QString& copyright,
                  const QString& description, const QString& logo);

    // Template provider with subdomains "a", "b", "c" and the placeholders "{s}", "{z}", "{x}", "{y}".
    static BRMapProviderPtr mapProviderWithURLString(const QString& name, bool dynamicRequestURL, bool supportsRetina,
                                                     const QString& urlString, const QString& copyright,
                                                     const QString& description, const QString& logo);
    // Format-string provider.
    static BRMapProviderPtr mapProviderWithFormat(const QString& name, bool dynamicRequestURL, bool supportsRetina,
                                                  const QString& zxyFormat, const QString& copyright,
                                                  const QString& description, const QString& logo,
                                                  bool providesSatelliteImagery = false);

    // The tile quadkey: for each bit from z − 1 down to 0 one digit (x's bit) + 2·(y's bit); empty
    // for z ≤ 0.
    static QString quadKeyForZoom(long z, long x, long y);
    // The subdomain of a tile: subDomains[(x + y) mod count], empty without subdomains.
    QString subDomainForTile(long x, long y) const;
    // The address of a static provider's tile (format or template; the resolution suffix is
    // empty); empty for a dynamic provider or one without a source.
    QString staticTileURLString(long z, long x, long y) const;
    // The address of a dynamic provider's tile from the service's prefix and token.
    QString dynamicTileURLString(const QString& prefix, const QString& token, long z, long x, long y,
                                 const QString& resolutionSuffix) const;
    // Has an address format or template.
    bool hasTileSource() const { return !m_zxyURLFormatString.isEmpty() || !m_URLPlaceholderString.isEmpty(); }

    const QString& name() const { return m_name; }
    const QString& title() const { return m_title.isEmpty() ? m_name : m_title; }
    void setTitle(const QString& title) { m_title = title; }
    const QString& URLPlaceholderString() const { return m_URLPlaceholderString; }
    void setURLPlaceholderString(const QString& s) { m_URLPlaceholderString = s; }
    const QString& zxyURLFormatString() const { return m_zxyURLFormatString; }
    void setZxyURLFormatString(const QString& s) { m_zxyURLFormatString = s; }
    bool usesSZXYFormat() const { return m_usesSZXYFormat; }
    void setUsesSZXYFormat(bool v) { m_usesSZXYFormat = v; }
    const QString& copyright() const { return m_copyright; }
    const QString& description() const { return m_description; }
    const QString& logo() const { return m_logo; }
    const QStringList& subDomains() const { return m_subDomains; }
    void setSubDomains(const QStringList& v) { m_subDomains = v; }
    bool usesQuadKeys() const { return m_usesQuadKeys; }
    void setUsesQuadKeys(bool v) { m_usesQuadKeys = v; }
    const QString& subDomainURLPlaceholder() const { return m_subDomainPlaceholder; }
    const QString& zoomURLPlaceholder() const { return m_zoomPlaceholder; }
    const QString& xURLPlaceholder() const { return m_xPlaceholder; }
    const QString& yURLPlaceholder() const { return m_yPlaceholder; }
    const QString& quadKeyURLPlaceholder() const { return m_quadKeyPlaceholder; }
    void setQuadKeyURLPlaceholder(const QString& v) { m_quadKeyPlaceholder = v; }
    bool usesDynamicRequestURL() const { return m_usesDynamicRequestURL; }
    bool supportsRetina() const { return m_supportsRetina; }
    bool providesSatelliteImagery() const { return m_providesSatelliteImagery; }

private:
    QString m_name;
    QString m_title;
    QString m_URLPlaceholderString;
    QString m_zxyURLFormatString;
    bool m_usesSZXYFormat = false;
    QString m_copyright;
    QString m_description;
    QString m_logo;
    QStringList m_subDomains;
    bool m_usesQuadKeys = false;
    QString m_subDomainPlaceholder = QStringLiteral("{s}");
    QString m_zoomPlaceholder = QStringLiteral("{z}");
    QString m_xPlaceholder = QStringLiteral("{x}");
    QString m_yPlaceholder = QStringLiteral("{y}");
    QString m_quadKeyPlaceholder = QStringLiteral("{q}");
    bool m_usesDynamicRequestURL = false;
    bool m_supportsRetina = false;
    bool m_providesSatelliteImagery = false;
};
