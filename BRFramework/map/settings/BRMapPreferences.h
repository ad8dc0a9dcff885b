#pragma once

#include "BRFramework/controls/BRMarkerPreferences.h"
#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/map/settings/BRMapPreferenceIndexDescription.h"
#include "BRFramework/map/settings/BRMapProvider.h"
#include "platform/foundation/values/Observable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class BRMapPreferences;
using BRMapPreferencesPtr = std::shared_ptr<BRMapPreferences>;

// Every setting of one map: text styles of markers and overlays, track styling, ruler units, the
// provider table with the current provider, the tile sources and the provider service, and
// behaviour flags. Each map object holds the one it was made with (BRMapObject) and reads it when it
// needs a value; hosts change settings at any time on the main thread.
//
// Tile sources are settings, each empty by default except the public OpenStreetMap tile template:
// rows that need the provider service (mapInfoRequestURIFormat) or a tile host (cycleMapTileHost,
// mapQuestTileHost) are unavailable while it is unset: not offered (availableMapProviders) and
// never fetched. The stored current provider stays as set; effectiveMapProvider() is what the
// map uses: the current row when available, else the OpenStreetMap row.
//
// Announced changes (observers get old and new values on request): "mapProvider",
// "currentLocation", "signalQuality", "metricUnitsForDistance", "collapseSelectionMetricMarker",
// "effectiveTrackPointDensity", "trackDrawingStyle" and the track styling settings. Everything else
// takes effect when next read.
//
// Threads: main thread (the tile cache builds static tile addresses there), except the disk-cache
// bound and the service settings, which the tile cache's workers read under the object's lock.
class BRMapPreferences : public platform::Observable, public BRMarkerPreferences {
public:
    BRMapPreferences();

    // The process-wide instance; made first when absent and create is true, else null when absent.
    static BRMapPreferencesPtr sharedPreferences(bool create);

    const char* className() const override { return "BRMapPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    // ---- Text styles ----

    // The system font of size (bold when asked); the colour or the label colour; a paragraph style
    // when lineBreak (truncating tail), centered (centre) or an alignment other than natural is
    // asked for (the alignment wins over centring); a kerning entry when kerning is not 0.
    static platform::TextAttributes textAttributesWithSize(double size, bool bold, bool lineBreak, bool centered,
                                                           std::optional<platform::Color> textColor,
                                                           platform::TextAlignment alignment = platform::TextAlignment::Natural,
                                                           double kerning = 0.0);
    // 0.9 × the small system font size.
    static double bubbleFontSize();
    // Bold, no line break, not centred, at bubbleFontSize().
    static platform::TextAttributes bubbleTextAttributes(std::optional<platform::Color> color);

    platform::TextAttributes markerBubbleNormalTextAttributes() const override { return m_text.bubbleNormal; }
    platform::TextAttributes markerBubbleAttentionTextAttributes() const override { return m_text.bubbleAttention; }
    platform::TextAttributes markerBubbleSelectedTextAttributes() const override { return m_text.bubbleSelected; }
    platform::TextAttributes markerBubbleBackgroundTextAttributes() const override { return m_text.bubbleBackground; }
    platform::TextAttributes markerBubbleNormalTextShadowAttributes() const override { return m_text.bubbleNormalShadow; }
    platform::TextAttributes markerBubbleAttentionTextShadowAttributes() const override { return m_text.bubbleAttentionShadow; }
    platform::TextAttributes markerBubbleSelectedTextShadowAttributes() const override { return m_text.bubbleSelectedShadow; }
    platform::TextAttributes markerBubbleBackgroundTextShadowAttributes() const override { return m_text.bubbleBackgroundShadow; }
    // Bold, truncating at the tail: the headings of paging bubbles.
    platform::TextAttributes markerBubbleTruncatingTextAttributes() const { return m_text.bubbleTruncating; }

    // The styles of the map's own overlays; hosts may replace any of them.
    struct TextStyles {
        platform::TextAttributes bubbleNormal, bubbleTruncating, bubbleNormalShadow, bubbleAttention,
            bubbleAttentionShadow, bubbleSelected, bubbleSelectedShadow, bubbleBackground, bubbleBackgroundShadow;
        platform::TextAttributes infoOverlayHeading, infoOverlayHeadingShadow, infoOverlayText, infoOverlayTextShadow;
        platform::TextAttributes infoOverlayOnMap, infoOverlayOnMapShadow;
        platform::TextAttributes placesCluster;
        std::optional<platform::TextAttributes> placesClusterShadow; // not set by default
        platform::TextAttributes rulerOverlayText, buttonOverlayText;
        platform::TextAttributes debugInfoText, debugInfoTextShadow;
    };
    const TextStyles& textStyles() const { return m_text; }
    TextStyles& textStyles() { return m_text; }

    // ---- Track display and performance ----

    // 0 normal, 1 while a pan animation runs, 2 while a zoom runs.
    int performanceMode() const { return m_performanceMode; }
    void setPerformanceMode(int v) { m_performanceMode = v; }
    double maximumTrackPointDensity() const { return m_maximumTrackPointDensity; }
    void setMaximumTrackPointDensity(double v) { m_maximumTrackPointDensity = v; }
    double maximumTrackPointDensityInHighPerformanceMode() const { return m_maximumTrackPointDensityHighPerformance; }
    void setMaximumTrackPointDensityInHighPerformanceMode(double v) { m_maximumTrackPointDensityHighPerformance = v; }
    double effectiveTrackPointDensity() const { return m_effectiveTrackPointDensity; }
    void setEffectiveTrackPointDensity(double v) { changeValue(QStringLiteral("effectiveTrackPointDensity"), m_effectiveTrackPointDensity, v); }
    double trackThickness() const { return m_trackThickness; }
    void setTrackThickness(double v) { changeValue(QStringLiteral("trackThickness"), m_trackThickness, v); }
    double trackAlpha() const { return m_trackAlpha; }
    void setTrackAlpha(double v) { changeValue(QStringLiteral("trackAlpha"), m_trackAlpha, v); }
    // 0 none, 1 band, 2 fur, 3 on-track.
    int trackDecorationStyle() const { return m_trackDecorationStyle; }
    void setTrackDecorationStyle(int v) { changeValue(QStringLiteral("trackDecorationStyle"), m_trackDecorationStyle, v); }
    const std::vector<BRMapPreferenceIndexDescription>& trackDecorationStyles() const { return m_trackDecorationStyles; }
    double trackBandThickness() const { return m_trackBandThickness; }
    void setTrackBandThickness(double v) { changeValue(QStringLiteral("trackBandThickness"), m_trackBandThickness, v); }
    int trackDecorationOrientation() const { return m_trackDecorationOrientation; }
    void setTrackDecorationOrientation(int v) { changeValue(QStringLiteral("trackDecorationOrientation"), m_trackDecorationOrientation, v); }
    double trackDecorationFurMinimumLength() const { return m_furMinimumLength; }
    void setTrackDecorationFurMinimumLength(double v) { changeValue(QStringLiteral("trackDecorationFurMinimumLength"), m_furMinimumLength, v); }
    double trackDecorationFurMaximumLength() const { return m_furMaximumLength; }
    void setTrackDecorationFurMaximumLength(double v) { changeValue(QStringLiteral("trackDecorationFurMaximumLength"), m_furMaximumLength, v); }
    double trackDecorationSpacing() const { return m_trackDecorationSpacing; }
    void setTrackDecorationSpacing(double v) { changeValue(QStringLiteral("trackDecorationSpacing"), m_trackDecorationSpacing, v); }
    const platform::Color& trackColor() const { return m_trackColor; }
    void setTrackColor(const platform::Color& v) { m_trackColor = v; }
    const platform::Color& trackSelectionColor() const { return m_trackSelectionColor; }
    void setTrackSelectionColor(const platform::Color& v) { m_trackSelectionColor = v; }
    bool showsDirectionMarkers() const { return m_showsDirectionMarkers; }
    void setShowsDirectionMarkers(bool v) { changeValue(QStringLiteral("showsDirectionMarkers"), m_showsDirectionMarkers, v); }
    uint64_t trackDrawingStyle() const { return m_trackDrawingStyle; }
    void setTrackDrawingStyle(uint64_t v) { changeValue(QStringLiteral("trackDrawingStyle"), m_trackDrawingStyle, v); }
    bool supportsPointInfo() const { return m_supportsPointInfo; }
    void setSupportsPointInfo(bool v) { m_supportsPointInfo = v; }
    bool automaticallyShowPointInfo() const { return m_automaticallyShowPointInfo; }
    void setAutomaticallyShowPointInfo(bool v) { m_automaticallyShowPointInfo = v; }
    bool collapseSelectionMetricMarker() const { return m_collapseSelectionMetricMarker; }
    void setCollapseSelectionMetricMarker(bool v) { changeValue(QStringLiteral("collapseSelectionMetricMarker"), m_collapseSelectionMetricMarker, v); }

    // ---- Providers ----

    // The nine rows, in their stored order (documents keep the index of a row).
    const std::vector<BRMapProviderPtr>& mapProviders() const { return m_mapProviders; }
    const BRMapProviderPtr& mapProvider() const { return m_mapProvider; }
    void setMapProvider(const BRMapProviderPtr& provider);
    // Index of mapProvider in the table; -1 when absent.
    long currentMapProviderIndex() const;
    // Ignored below 0, at or beyond the table's count, and for the current row; else setMapProvider.
    void setCurrentMapProviderByIndex(long index);
    // Whether the row has everything it needs to fetch tiles: a tile source, and for a dynamic row
    // a provider service address.
    bool isMapProviderAvailable(const BRMapProvider& provider) const;
    // The rows a menu offers, in table order.
    std::vector<BRMapProviderPtr> availableMapProviders() const;
    // The row the map draws: mapProvider when available, else the OpenStreetMap row.
    BRMapProviderPtr effectiveMapProvider() const;
    static constexpr long kOpenStreetMapRow = 6;

    // ---- Tile sources (the address parts read by the tile cache) ----

    // The OpenStreetMap row's template ("{s}", "{z}", "{x}", "{y}"); default the public server.
    const QString& openStreetMapTileURLTemplate() const { return m_openStreetMapTileURLTemplate; }
    void setOpenStreetMapTileURLTemplate(const QString& address);
    // Address prefixes ("https://host[:port]") of the cycle-map and the two MapQuest rows; empty by default.
    const QString& cycleMapTileHost() const { return m_cycleMapTileHost; }
    void setCycleMapTileHost(const QString& host);
    const QString& mapQuestTileHost() const { return m_mapQuestTileHost; }
    void setMapQuestTileHost(const QString& host);

    // ---- Network ----

    // The User-Agent of every tile and service request: userAgent when set, else
    // "<program>/<version>" with the contact in parentheses when one is set.
    QString effectiveUserAgent() const;
    QString userAgent() const;
    void setUserAgent(const QString& v);
    QString userAgentContact() const;
    void setUserAgentContact(const QString& v);
    // A request cache policy number (0 the protocol's rules); no request ever asks to skip caches.
    uint64_t cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(uint64_t v) { m_cachePolicy = v; }
    bool tileLoadingDisabled() const { return m_tileLoadingDisabled; }
    void setTileLoadingDisabled(bool v) { m_tileLoadingDisabled = v; }
    bool synchronousTileLoading() const { return m_synchronousTileLoading; }
    void setSynchronousTileLoading(bool v) { m_synchronousTileLoading = v; }
    // How long one tile pass may wait for synchronous tiles in all (offscreen pictures): tiles not
    // come by then keep their placeholders. Seconds; default 20.
    double synchronousTileDeadline() const { return m_synchronousTileDeadline; }
    void setSynchronousTileDeadline(double v) { m_synchronousTileDeadline = v; }
    bool diskCacheDisabled() const { return m_diskCacheDisabled; }
    void setDiskCacheDisabled(bool v) { m_diskCacheDisabled = v; }
    // Bounds of the tiles decoded in memory and of a provider's disk-cache folder.
    int memoryTileCountLimit() const { return m_memoryTileCountLimit; }
    void setMemoryTileCountLimit(int v) { m_memoryTileCountLimit = v; }
    int64_t memoryTileByteLimit() const { return m_memoryTileByteLimit; }
    void setMemoryTileByteLimit(int64_t v) { m_memoryTileByteLimit = v; }
    int64_t diskCacheByteLimit() const;
    void setDiskCacheByteLimit(int64_t v);
    QString fixedAppBundleId() const;
    void setFixedAppBundleId(const QString& v);
    // The usage request: one string placeholder for the provider name; none sent while empty.
    QString logRequestURLFormat() const;
    void setLogRequestURLFormat(const QString& v);
    // The provider service: four string placeholders (name, client, state, version). Answers are
    // taken only from an https address (http only to the loopback host), and their prefix only
    // when it is an https address on one of mapInfoAllowedPrefixHosts.
    QString mapInfoRequestURIFormat() const;
    void setMapInfoRequestURIFormat(const QString& v);
    QString mapInfoRequestURIClient() const;
    void setMapInfoRequestURIClient(const QString& v);
    QString mapInfoRequestURIState() const;
    void setMapInfoRequestURIState(const QString& v);
    QString mapInfoRequestURIVersion() const;
    void setMapInfoRequestURIVersion(const QString& v);
    QStringList mapInfoAllowedPrefixHosts() const;
    void setMapInfoAllowedPrefixHosts(const QStringList& v);

    // ---- Map behaviour ----

    bool autoresizesMap() const { return m_autoresizesMap; }
    void setAutoresizesMap(bool v) { m_autoresizesMap = v; }
    bool continousZoom() const { return m_continousZoom; }
    void setContinousZoom(bool v) { m_continousZoom = v; }
    const BRMapCoordinatePtr& initialLocation() const { return m_initialLocation; }
    void setInitialLocation(BRMapCoordinatePtr v) { m_initialLocation = std::move(v); }
    double initialZoom() const { return m_initialZoom; }
    void setInitialZoom(double v) { m_initialZoom = v; }
    bool animateZoomToTrack() const { return m_animateZoomToTrack; }
    void setAnimateZoomToTrack(bool v) { m_animateZoomToTrack = v; }
    bool animateZoomToPlaces() const { return m_animateZoomToPlaces; }
    void setAnimateZoomToPlaces(bool v) { m_animateZoomToPlaces = v; }
    bool zoomAllButtonOnly() const { return m_zoomAllButtonOnly; }
    void setZoomAllButtonOnly(bool v) { m_zoomAllButtonOnly = v; }
    // 1 pan, otherwise an animated fit.
    int trackHighlightFocusMode() const { return m_trackHighlightFocusMode; }
    void setTrackHighlightFocusMode(int v) { m_trackHighlightFocusMode = v; }
    double minimumPulloutZoomFactor() const { return m_minimumPulloutZoomFactor; }
    void setMinimumPulloutZoomFactor(double v) { m_minimumPulloutZoomFactor = v; }
    bool mapInteractionDisabled() const { return m_mapInteractionDisabled; }
    void setMapInteractionDisabled(bool v) { m_mapInteractionDisabled = v; }

    // ---- Controls, units and location ----

    // The image set, else null (the map's button then draws its built-in action image).
    const QImage& configurationButtonImage() const { return m_configurationButtonImage; }
    void setConfigurationButtonImage(const QImage& v) { m_configurationButtonImage = v; }
    const QImage& navigationButtonImage() const { return m_navigationButtonImage; }
    void setNavigationButtonImage(const QImage& v) { m_navigationButtonImage = v; }
    bool metricUnitsForDistance() const { return m_metricUnitsForDistance; }
    void setMetricUnitsForDistance(bool v) { changeValue(QStringLiteral("metricUnitsForDistance"), m_metricUnitsForDistance, v); }
    const QString& metricUnitsKilometers() const { return m_unitKilometers; }
    void setMetricUnitsKilometers(const QString& v) { m_unitKilometers = v; }
    const QString& metricUnitsMeters() const { return m_unitMeters; }
    void setMetricUnitsMeters(const QString& v) { m_unitMeters = v; }
    const QString& imperialUnitsMiles() const { return m_unitMiles; }
    void setImperialUnitsMiles(const QString& v) { m_unitMiles = v; }
    const QString& imperialUnitsFeet() const { return m_unitFeet; }
    void setImperialUnitsFeet(const QString& v) { m_unitFeet = v; }
    bool recorderMode() const { return m_recorderMode; }
    void setRecorderMode(bool v) { m_recorderMode = v; }
    const BRMapCoordinatePtr& currentLocation() const { return m_currentLocation; }
    void setCurrentLocation(BRMapCoordinatePtr v);
    bool autoPanToCurrentLocation() const { return m_autoPanToCurrentLocation; }
    void setAutoPanToCurrentLocation(bool v) { m_autoPanToCurrentLocation = v; }
    const platform::Color& pulseColorGPS() const { return m_pulseColorGPS; }
    void setPulseColorGPS(const platform::Color& v) { m_pulseColorGPS = v; }
    double signalQuality() const { return m_signalQuality; }
    void setSignalQuality(double v) { changeValue(QStringLiteral("signalQuality"), m_signalQuality, v); }

private:
    void setup();
    void setupTextStyles();
    void setupTrackDecorationStyles();
    void setupMapProviders();
    // Rebuilds the address of a host row from its host setting.
    void updateHostRow(size_t row, const QString& host, const char* path);

    TextStyles m_text;

    int m_performanceMode = 0;
    double m_maximumTrackPointDensity = 1.0;
    double m_maximumTrackPointDensityHighPerformance = 1.0;
    double m_effectiveTrackPointDensity = 1.0;
    double m_trackThickness = 6.0;
    double m_trackAlpha = 1.0;
    int m_trackDecorationStyle = 1;
    std::vector<BRMapPreferenceIndexDescription> m_trackDecorationStyles;
    double m_trackBandThickness = 6.0;
    int m_trackDecorationOrientation = 0;
    double m_furMinimumLength = 10.0;
    double m_furMaximumLength = 35.0;
    double m_trackDecorationSpacing = 2.0;
    platform::Color m_trackColor;
    platform::Color m_trackSelectionColor;
    bool m_showsDirectionMarkers = true;
    uint64_t m_trackDrawingStyle = 0;
    bool m_supportsPointInfo = true;
    bool m_automaticallyShowPointInfo = false;
    bool m_collapseSelectionMetricMarker = false;

    std::vector<BRMapProviderPtr> m_mapProviders;
    BRMapProviderPtr m_mapProvider;

    QString m_openStreetMapTileURLTemplate;
    QString m_cycleMapTileHost;
    QString m_mapQuestTileHost;

    // Read by the tile cache's workers: under m_lock.
    mutable std::mutex m_lock;
    QString m_userAgent;
    QString m_userAgentContact;
    int64_t m_diskCacheByteLimit = 0;
    QString m_fixedAppBundleId;
    QString m_logRequestURLFormat;
    QString m_mapInfoRequestURIFormat;
    QString m_mapInfoRequestURIClient;
    QString m_mapInfoRequestURIState;
    QString m_mapInfoRequestURIVersion;
    QStringList m_mapInfoAllowedPrefixHosts;

    uint64_t m_cachePolicy = 0;
    bool m_tileLoadingDisabled = false;
    bool m_synchronousTileLoading = false;
    double m_synchronousTileDeadline = 20.0;
    bool m_diskCacheDisabled = false;
    int m_memoryTileCountLimit = 0;
    int64_t m_memoryTileByteLimit = 0;

    bool m_autoresizesMap = false;
    bool m_continousZoom = true;
    BRMapCoordinatePtr m_initialLocation;
    double m_initialZoom = 0.0;
    bool m_animateZoomToTrack = true;
    bool m_animateZoomToPlaces = true;
    bool m_zoomAllButtonOnly = false;
    int m_trackHighlightFocusMode = 0;
    double m_minimumPulloutZoomFactor = 4.0;
    bool m_mapInteractionDisabled = false;

    QImage m_configurationButtonImage;
    QImage m_navigationButtonImage;
    bool m_metricUnitsForDistance = true;
    QString m_unitKilometers, m_unitMeters, m_unitMiles, m_unitFeet;
    bool m_recorderMode = false;
    BRMapCoordinatePtr m_currentLocation;
    bool m_autoPanToCurrentLocation = true;
    platform::Color m_pulseColorGPS;
    double m_signalQuality = 1.0;
};
