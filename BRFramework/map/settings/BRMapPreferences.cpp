/*
 * Fills a settings object with the map engine's defaults and serves them to the map code. The
 * constructor runs the whole setup, after which setters replace single values. Providers live in a
 * list addressed by position, so the row constants, the tile host setters and the fallback
 * provider all depend on the order in which setupMapProviders builds it. Settings for network
 * requests are read and written under m_lock, while the provider list, the selection and the tile
 * hosts are changed here without it and need callers on one thread.
 */
#include "BRFramework/map/settings/BRMapPreferences.h"

#include <QtGlobal>

#include "BRFramework/BRColors.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/Font.h"

#include <QCoreApplication>
#include <cmath>

using platform::Color;
using platform::TextAlignment;
using platform::TextAttributes;

namespace {

// This template uses named placeholders in braces, unlike the printf-like formats of the host rows
// below, and reaches its provider through a different call.
const QString kDefaultOpenStreetMapTemplate = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
// Decoded tiles kept in memory: about 300 tiles of 256 × 256 (a full-screen map at 2× with room to pan back).
constexpr int kDefaultMemoryTileCount = 300;
// A 256 × 256 tile at four bytes a pixel takes 256 KiB, so 300 of them need 75 MiB and the count
// is the tighter limit. At 512 × 512 a tile takes 1 MiB and the byte limit is met first, after 128
// tiles.
constexpr int64_t kDefaultMemoryTileBytes = 128LL * 1024 * 1024;
constexpr int64_t kDefaultDiskCacheBytes = 512LL * 1024 * 1024;

// Rows of the table that take their address from a host setting, and the path after the host.
constexpr size_t kCycleMapRow = 5;
// Indexes into m_mapProviders count from zero: the five own rows are 0 to 4, OpenCycleMap is 5,
// OpenStreetMap 6, and the two MapQuest rows 7 and 8. Inserting or moving a row without changing
// these constants would put a host's address on the wrong provider.
constexpr size_t kMapQuestRow = 7;
constexpr size_t kMapQuestAerialRow = 8;
// Appended to the host as it stands. The leading slash belongs to the path, so a host that ends in
// a slash would produce two.
constexpr const char* kCycleMapPath = "/cycle/%ld/%ld/%ld%@.png";
constexpr const char* kMapQuestPath = "/tiles/1.0.0/osm/%ld/%ld/%ld%@.png";
constexpr const char* kMapQuestAerialPath = "/tiles/1.0.0/sat/%ld/%ld/%ld%@.png";

double smallSystemFontSize() { return platform::systemFontSizeForControlSize(platform::ControlSize::Small); }
double regularSystemFontSize() { return platform::systemFontSizeForControlSize(platform::ControlSize::Regular); }

} // namespace

BRMapPreferences::BRMapPreferences() { setup(); }

// Returns null when no shared object exists yet and create is false, so callers that only want to
// look must check the result. The lock covers the creation and the copying of the pointer, not
// later use of the settings.
BRMapPreferencesPtr BRMapPreferences::sharedPreferences(bool create)
{
    static std::mutex lock;
    static BRMapPreferencesPtr shared;
    std::lock_guard guard(lock);
    if (!shared && create) shared = std::make_shared<BRMapPreferences>();
    return shared;
}

void BRMapPreferences::setup()
{
    setupTextStyles();
    setupTrackDecorationStyles();
    // The fields are assigned directly during setup and not through changeValue, since nobody can
    // be observing an object still under construction.
    m_trackColor = BRColors::trackColor();
    m_trackSelectionColor = BRColors::trackSelectionColor();
    m_pulseColorGPS = BRColors::aquaColor();
    // The unit names are looked up once and kept as text, so they stay in the language that was
    // active at this moment.
    m_unitKilometers = platform::localized(QStringLiteral("BRMAPUNITS-Kilometers"));
    m_unitMeters = platform::localized(QStringLiteral("BRMAPUNITS-Meters"));
    m_unitMiles = platform::localized(QStringLiteral("BRMAPUNITS-Miles"));
    m_unitFeet = platform::localized(QStringLiteral("BRMAPUNITS-Feet"));
    m_memoryTileCountLimit = kDefaultMemoryTileCount;
    m_memoryTileByteLimit = kDefaultMemoryTileBytes;
    m_diskCacheByteLimit = kDefaultDiskCacheBytes;
    // Test programs and picture scripts point every new map at a loopback address.
    m_openStreetMapTileURLTemplate = qEnvironmentVariable("BR_MAP_TILE_URL_TEMPLATE", kDefaultOpenStreetMapTemplate);
    // Has to come after the OpenStreetMap template is set, because the provider row is built from
    // that field. The environment variable is read only here; setting it later does not affect an
    // existing object.
    setupMapProviders();
}

void BRMapPreferences::setupTextStyles()
{
    // These sizes are cut to whole points, while f90 and the bubble size keep their fractions.
    // With a small system size of 11 and a regular one of 13, s80 is 8, s82 is 9, s70 is 7, f80 is
    // 10 and f90 is 11.7.
    const double s80 = std::trunc(smallSystemFontSize() * 0.8);
    const double s82 = std::trunc(smallSystemFontSize() * 0.82);
    const double s70 = std::trunc(smallSystemFontSize() * 0.7);
    const double f90 = regularSystemFontSize() * 0.9;
    const double f80 = std::trunc(regularSystemFontSize() * 0.8);
    // Wraps the colour in an optional, the form textAttributesWithSize expects; an empty optional
    // there would mean the label colour.
    const auto white = [](double w, double a = 1.0) { return std::optional<Color>(Color::calibratedWhite(w, a)); };
    const double b = bubbleFontSize();

    // The three flags are bold, truncate at the tail, and centred. Each shadow style repeats the
    // size, weight, paragraph settings and kerning of its partner and differs only in colour, so a
    // change of size belongs in both lines or the two texts would no longer have the same extent.
    m_text.bubbleNormal = textAttributesWithSize(b, true, false, false, white(0));
    m_text.bubbleTruncating = textAttributesWithSize(b, true, true, false, white(0));
    m_text.bubbleNormalShadow = textAttributesWithSize(b, true, false, false, white(1));
    m_text.bubbleAttention = textAttributesWithSize(b, true, false, false, white(0.14));
    m_text.bubbleAttentionShadow = textAttributesWithSize(b, true, false, false, white(1, 0.8));
    m_text.bubbleSelected = textAttributesWithSize(b, true, false, false, white(0.95));
    m_text.bubbleSelectedShadow = textAttributesWithSize(b, true, false, false, white(0));
    m_text.bubbleBackground = textAttributesWithSize(b, true, false, false, white(0.4));
    m_text.bubbleBackgroundShadow = textAttributesWithSize(b, true, false, false, white(0.95));
    m_text.infoOverlayHeading = textAttributesWithSize(s80, true, false, false, white(1));
    m_text.infoOverlayHeadingShadow = textAttributesWithSize(s80, true, false, false, white(0.1));
    m_text.infoOverlayText = textAttributesWithSize(s80, true, false, false, white(1));
    m_text.infoOverlayTextShadow = textAttributesWithSize(s80, true, false, false, white(0.1));
    // Passing an alignment other than Natural also makes these styles carry a paragraph style. The
    // negative kerning draws the letters closer together.
    m_text.infoOverlayOnMap = textAttributesWithSize(s82, false, true, false, white(0.25), TextAlignment::Left, -0.4);
    m_text.infoOverlayOnMapShadow = textAttributesWithSize(s82, false, true, false, white(1), TextAlignment::Left, -0.4);
    m_text.placesCluster = textAttributesWithSize(f80, false, false, false, white(0.25), TextAlignment::Center, -0.7);
    m_text.rulerOverlayText = textAttributesWithSize(s70, false, false, false, white(0.15), TextAlignment::Left, -0.4);
    m_text.buttonOverlayText = textAttributesWithSize(f90, false, false, false, white(0), TextAlignment::Left, -0.7);
    m_text.debugInfoText = textAttributesWithSize(s70, true, false, false, white(0, 0.5));
    m_text.debugInfoTextShadow = textAttributesWithSize(s70, true, false, false, white(1, 0.5));
}

void BRMapPreferences::setupTrackDecorationStyles()
{
    // The position in this array is the stored index, so 0 is None and 3 is OnTrack. Reordering
    // the keys would change the meaning of saved or compared index values.
    const char* keys[] = {"BRMapTrackDecoration-None", "BRMapTrackDecoration-Band", "BRMapTrackDecoration-Fur",
                          "BRMapTrackDecoration-OnTrack"};
    // Clearing first keeps a repeated call from adding the four entries twice.
    m_trackDecorationStyles.clear();
    for (long i = 0; i < 4; ++i)
        m_trackDecorationStyles.push_back(
            BRMapPreferenceIndexDescription::indexDescriptionWithName(platform::localized(QString::fromLatin1(keys[i])), i));
}

// The comments in this method count rows from one, whereas the row constants count from zero. Rows
// built with an empty format have no address until setCycleMapTileHost or setMapQuestTileHost
// supplies one through updateHostRow.
void BRMapPreferences::setupMapProviders()
{
    // Rows 1–5 take prefix and token from the provider service; the format is theirs.
    const QString dynamicFormat = QStringLiteral("%@/%ld/%ld/%ld%@.png?access_token=%@");
    const QString osmCredit = QStringLiteral("Data © OpenStreetMap contributors – Design © MapBox");
    const QString imagery = QStringLiteral("Imagery © DigitalGlobe, MapBox");
    const QString mapQuestCredit = QStringLiteral("Tiles Courtesy of MapQuest – Map data © OpenStreetMap contributors");
    using P = BRMapProvider;
    // The program's own tile service knows rows 1–5 by these names, and their disk caches are folders of
    // the same names: they stay. Menus show them under the program's name instead.
    m_mapProviders = {
        P::mapProviderWithFormat(QStringLiteral("Kesalog Terrain"), true, true, dynamicFormat, osmCredit, QString(),
                                 QStringLiteral("BRMapProvider_Terrain")),
        P::mapProviderWithFormat(QStringLiteral("Kesalog Satellite"), true, true, dynamicFormat, imagery, QString(),
                                 QStringLiteral("BRMapProvider_Satellite"), true),
        P::mapProviderWithFormat(QStringLiteral("Kesalog Hybrid"), true, true, dynamicFormat,
                                 imagery + QStringLiteral(" – Map Data © OpenStreetMap contributors"), QString(),
                                 QStringLiteral("BRMapProvider_Hybrid"), true),
        P::mapProviderWithFormat(QStringLiteral("Kesalog Outdoor"), true, true, dynamicFormat, osmCredit, QString(),
                                 QStringLiteral("BRMapProvider_Terrain"), true),
        P::mapProviderWithFormat(QStringLiteral("Kesalog Streets"), true, true, dynamicFormat, osmCredit, QString(),
                                 QStringLiteral("BRMapProvider_Terrain"), true),
        P::mapProviderWithFormat(QStringLiteral("OpenCycleMap"), false, false, QString(),
                                 QStringLiteral("Data © OpenStreetMap contributors – Map style © its designer"),
                                 QString(), QStringLiteral("BRMapProvider_OSM")),
        P::mapProviderWithURLString(QStringLiteral("OpenStreetMap"), false, false, m_openStreetMapTileURLTemplate,
                                    QStringLiteral("© OpenStreetMap contributors"), QString(),
                                    QStringLiteral("BRMapProvider_OSM")),
        P::mapProviderWithFormat(QStringLiteral("MapQuest OSM"), false, false, QString(), mapQuestCredit, QString(),
                                 QStringLiteral("BRMapProvider_MapQuest")),
        P::mapProviderWithFormat(QStringLiteral("MapQuest Open Aerial"), false, false, QString(),
                                 QStringLiteral("Tiles Courtesy of MapQuest – Portions Courtesy NASA/JPL-Caltech and "
                                                "U.S. Depart. of Agriculture, Farm Service Agency"),
                                 QStringLiteral("Partial satellite coverage."), QStringLiteral("BRMapProvider_MapQuest")),
    };
    // Must stay in the order of the first five rows, since the loop pairs them by index. Only the
    // title changes; the name given at construction remains the identifier.
    const char* ownKinds[] = {"Terrain", "Satellite", "Hybrid", "Outdoor", "Streets"};
    // The application name is read once here, so it has to be set before the preferences are made
    // for the titles to show it.
    for (size_t i = 0; i < std::size(ownKinds); ++i)
        m_mapProviders[i]->setTitle(QCoreApplication::applicationName() + QLatin1Char(' ') +
                                    QString::fromLatin1(ownKinds[i]));
    // The first row becomes the selection even if it cannot deliver tiles yet.
    // effectiveMapProvider decides at the time of use whether it can be used or needs replacing.
    m_mapProvider = m_mapProviders.front();
}

// ---- Text styles ----

TextAttributes BRMapPreferences::textAttributesWithSize(double size, bool bold, bool lineBreak, bool centered,
                                                        std::optional<Color> textColor, TextAlignment alignment,
                                                        double kerning)
{
    TextAttributes attributes;
    attributes.setFont(bold ? platform::boldSystemFont(size) : platform::systemFont(size));
    // A missing colour falls back to the label colour, which is how bubbleTextAttributes behaves
    // when called without one.
    attributes.setForegroundColor(textColor.value_or(BRColors::labelColor()));
    // A paragraph style is attached only when something in it differs from the default, so plain
    // styles carry just font and colour.
    if (lineBreak || centered || alignment != TextAlignment::Natural) {
        platform::ParagraphStyle style;
        if (lineBreak) style.lineBreakMode = platform::LineBreakMode::ByTruncatingTail;
        if (centered) style.alignment = TextAlignment::Center;
        // Comes after the centred flag and therefore wins: centred together with an alignment of
        // Left gives Left.
        if (alignment != TextAlignment::Natural) style.alignment = alignment;
        attributes.setParagraphStyle(style);
    }
    if (kerning != 0.0) attributes.setKerning(kerning);
    return attributes;
}

// Unlike the sizes in setupTextStyles this is not cut to a whole number, so a small system size of
// 11 gives 9.9.
double BRMapPreferences::bubbleFontSize() { return smallSystemFontSize() * 0.9; }

TextAttributes BRMapPreferences::bubbleTextAttributes(std::optional<Color> color)
{
    return textAttributesWithSize(bubbleFontSize(), true, false, false, std::move(color));
}

// ---- Providers ----

void BRMapPreferences::setMapProvider(const BRMapProviderPtr& provider)
{
    // Both ways of choosing a provider end here. The argument is not checked against the list, so
    // a provider from elsewhere is accepted and currentMapProviderIndex then reports −1.
    changeValue(QStringLiteral("mapProvider"), m_mapProvider, provider);
}

long BRMapPreferences::currentMapProviderIndex() const
{
    // Compares pointers, not names or titles: an equal provider built separately does not count.
    // The result is −1 for a null selection too, which setCurrentMapProviderByIndex ignores.
    for (size_t i = 0; i < m_mapProviders.size(); ++i)
        if (m_mapProviders[i] == m_mapProvider) return long(i);
    return -1;
}

void BRMapPreferences::setCurrentMapProviderByIndex(long index)
{
    // Out-of-range indexes are dropped silently, and choosing the current row again returns before
    // setMapProvider is reached. The size is cast to long so that the comparison stays signed.
    if (index < 0 || index >= long(m_mapProviders.size()) || index == currentMapProviderIndex()) return;
    setMapProvider(m_mapProviders[size_t(index)]);
}

bool BRMapPreferences::isMapProviderAvailable(const BRMapProvider& provider) const
{
    // Two conditions apply. The provider needs a tile source of its own, and one with a dynamic
    // request URL also needs the address format of the information service, without which its
    // prefix and token cannot be requested.
    if (!provider.hasTileSource()) return false;
    return !provider.usesDynamicRequestURL() || !mapInfoRequestURIFormat().isEmpty();
}

std::vector<BRMapProviderPtr> BRMapPreferences::availableMapProviders() const
{
    // Keeps the list's order but not its positions. If only OpenStreetMap is available it stands
    // at 0 here and at 6 in m_mapProviders, so an index into this result must not be passed to
    // setCurrentMapProviderByIndex.
    std::vector<BRMapProviderPtr> available;
    for (const BRMapProviderPtr& provider : m_mapProviders)
        if (isMapProviderAvailable(*provider)) available.push_back(provider);
    return available;
}

BRMapProviderPtr BRMapPreferences::effectiveMapProvider() const
{
    // The selection itself is left alone when it is unavailable, so the user's choice takes effect
    // again once its source is configured. The OpenStreetMap row is returned without the same
    // test.
    if (m_mapProvider && isMapProviderAvailable(*m_mapProvider)) return m_mapProvider;
    return m_mapProviders[kOpenStreetMapRow];
}

// ---- Tile sources ----

void BRMapPreferences::setOpenStreetMapTileURLTemplate(const QString& address)
{
    // The field and the row hold separate copies of the address and must change together. The
    // provider object stays the same, so a selection pointing at it remains valid.
    m_openStreetMapTileURLTemplate = address;
    m_mapProviders[kOpenStreetMapRow]->setURLPlaceholderString(address);
}

void BRMapPreferences::setCycleMapTileHost(const QString& host)
{
    m_cycleMapTileHost = host;
    updateHostRow(kCycleMapRow, host, kCycleMapPath);
}

void BRMapPreferences::setMapQuestTileHost(const QString& host)
{
    // One host serves both MapQuest rows, which differ only in the path, so both are rewritten on
    // every change.
    m_mapQuestTileHost = host;
    updateHostRow(kMapQuestRow, host, kMapQuestPath);
    updateHostRow(kMapQuestAerialRow, host, kMapQuestAerialPath);
}

void BRMapPreferences::updateHostRow(size_t row, const QString& host, const char* path)
{
    // The host is text inside a format string: its own percent signs stay literal.
    QString escaped = host;
    // Done before the path is appended, because the percent signs in the path are real
    // placeholders. A host containing a%20b becomes a%%20b here and comes out of the formatting as
    // a%20b again.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty host clears the format completely; otherwise the row would be left with a bare path
    // that looks like a source.
    m_mapProviders[row]->setZxyURLFormatString(host.isEmpty() ? QString() : escaped + QString::fromLatin1(path));
}

// ---- Network ----

QString BRMapPreferences::effectiveUserAgent() const
{
    // Reads the fields directly and not through their getters, which would take m_lock a second
    // time on the same thread.
    std::lock_guard guard(m_lock);
    // An agent set explicitly is used as it is, without the contact being added.
    if (!m_userAgent.isEmpty()) return m_userAgent;
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty()) program = QStringLiteral("TrainingLog");
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = QStringLiteral("0.1");
    // A program App with version 0.1 and contact help gives App/0.1 (help); without a contact the
    // parentheses are left out.
    QString agent = program + QLatin1Char('/') + version;
    if (!m_userAgentContact.isEmpty()) agent += QStringLiteral(" (") + m_userAgentContact + QLatin1Char(')');
    return agent;
}

// Generates a getter and setter that each hold m_lock for one access. The getter returns a copy,
// as a reference would be read after the lock was released; Qt strings and string lists share
// their data, so the copy is cheap. Two settings read one after the other may come from different
// moments, and the setters announce nothing to observers.
#define BR_LOCKED_SETTING(Type, getter, setter, field)                                                               \
    Type BRMapPreferences::getter() const                                                                            \
    {                                                                                                                \
        std::lock_guard guard(m_lock);                                                                               \
        return field;                                                                                                \
    }                                                                                                                \
    void BRMapPreferences::setter(const Type& v)                                                                     \
    {                                                                                                                \
        std::lock_guard guard(m_lock);                                                                               \
        field = v;                                                                                                   \
    }

BR_LOCKED_SETTING(QString, userAgent, setUserAgent, m_userAgent)
BR_LOCKED_SETTING(QString, userAgentContact, setUserAgentContact, m_userAgentContact)
BR_LOCKED_SETTING(QString, fixedAppBundleId, setFixedAppBundleId, m_fixedAppBundleId)
BR_LOCKED_SETTING(QString, logRequestURLFormat, setLogRequestURLFormat, m_logRequestURLFormat)
BR_LOCKED_SETTING(QString, mapInfoRequestURIFormat, setMapInfoRequestURIFormat, m_mapInfoRequestURIFormat)
BR_LOCKED_SETTING(QString, mapInfoRequestURIClient, setMapInfoRequestURIClient, m_mapInfoRequestURIClient)
BR_LOCKED_SETTING(QString, mapInfoRequestURIState, setMapInfoRequestURIState, m_mapInfoRequestURIState)
BR_LOCKED_SETTING(QString, mapInfoRequestURIVersion, setMapInfoRequestURIVersion, m_mapInfoRequestURIVersion)
BR_LOCKED_SETTING(QStringList, mapInfoAllowedPrefixHosts, setMapInfoAllowedPrefixHosts, m_mapInfoAllowedPrefixHosts)

#undef BR_LOCKED_SETTING

int64_t BRMapPreferences::diskCacheByteLimit() const
{
    // Locked like the generated settings above, but with a setter that takes its number by value.
    std::lock_guard guard(m_lock);
    return m_diskCacheByteLimit;
}

void BRMapPreferences::setDiskCacheByteLimit(int64_t v)
{
    std::lock_guard guard(m_lock);
    m_diskCacheByteLimit = v;
}

void BRMapPreferences::setCurrentLocation(BRMapCoordinatePtr v)
{
    // Goes through changeValue under its own key, as setMapProvider does, and not through the
    // lock.
    changeValue(QStringLiteral("currentLocation"), m_currentLocation, std::move(v));
}

// ---- Key-value table ----

const platform::PropertyTable& BRMapPreferences::staticPropertyTable()
{
    using C = BRMapPreferences;
    // Built on the first call and shared by all objects; C++ makes that initialisation safe
    // against concurrent first calls. It starts from the Observable table, so the inherited keys
    // stay reachable. The strings are the keys used for lookup by name, so renaming an accessor
    // does not require changing them, but renaming a key affects whoever looks it up.
    static const platform::PropertyTable table =
        platform::PropertyTable(Observable::staticPropertyTable())
            .property("signalQuality", &C::signalQuality, &C::setSignalQuality)
            .property("metricUnitsForDistance", &C::metricUnitsForDistance, &C::setMetricUnitsForDistance)
            .property("collapseSelectionMetricMarker", &C::collapseSelectionMetricMarker,
                      &C::setCollapseSelectionMetricMarker)
            .property("effectiveTrackPointDensity", &C::effectiveTrackPointDensity, &C::setEffectiveTrackPointDensity)
            .property("trackThickness", &C::trackThickness, &C::setTrackThickness)
            .property("trackAlpha", &C::trackAlpha, &C::setTrackAlpha)
            .property("trackBandThickness", &C::trackBandThickness, &C::setTrackBandThickness)
            .property("trackDecorationStyle", &C::trackDecorationStyle, &C::setTrackDecorationStyle)
            .property("trackDecorationOrientation", &C::trackDecorationOrientation, &C::setTrackDecorationOrientation)
            .property("showsDirectionMarkers", &C::showsDirectionMarkers, &C::setShowsDirectionMarkers)
            .property("trackDrawingStyle", &C::trackDrawingStyle, &C::setTrackDrawingStyle);
    return table;
}

// Gives access to the class-wide table through an object, so the rows hold accessors and no
// values.
const platform::PropertyTable& BRMapPreferences::propertyTable() const { return staticPropertyTable(); }
