// The chart and map pictures of KesaUtilities: the headless managers drive a chart main area and a
// map controller that no widget shows; a compositor draws the map's layer tree into the image.
#include "src/presentation/publishing/KesaUtilities.h"

#include "BRFramework/chart/BRChartMainArea.h"
#include "BRFramework/chart/settings/BRChartPreferences.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapTileLayerController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/layers/LayerCompositor.h"
#include "platform/layers/Transaction.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/units/Units.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "src/presentation/panes/TrackViewManagementController.h"

#include <QPainter>
#include <cmath>

namespace {

// The print options of a chart picture: drawn from the chart's layers on the view's background
// colour, in colour.
constexpr uint64_t kChartImagePrintOptions = 4;

// Both sides must reach one point: 1 by 1 passes, 0.5 by 100 does not. The picture functions test
// this before they build a map or chart.
bool drawable(platform::Size size) { return size.width >= 1 && size.height >= 1; }

// A map controller that no view shows, its layer tree drawn by a compositor of its own. The
// picture is taken once the tiles of the view have had their (synchronous) pass.
class OffscreenMap {
public:
    OffscreenMap(const std::shared_ptr<BRMapPreferences>& settings, platform::Size size, double scale)
        : m_size(size), m_scale(scale),
          m_controller(std::make_shared<BRMapController>(settings, nullptr, nullptr, size))
    {
        // Set before startup(), so that the controller does not start with animated zooms or
        // asynchronous tiles. This changes the caller's settings object itself, and nothing puts
        // the old values back.
        settings->setSynchronousTileLoading(true);
        settings->setAnimateZoomToTrack(false);
        settings->setAnimateZoomToPlaces(false);
        m_compositor.setRootLayer(m_controller->rootLayer());
        m_compositor.setViewSize(size);
        m_compositor.setContentsScale(scale);
        m_controller->startup();
        // No window lays the map out, so its frame is given here, in points; the scale goes to the
        // compositor alone.
        m_controller->setFrame(platform::Rect(0, 0, size.width, size.height));
        m_controller->setControlsHidden(true, false);
    }
    ~OffscreenMap()
    {
        // Runs before the members go. The controller is declared after the compositor and so is
        // released first; the compositor lets go of the layer tree here, while the controller
        // still exists.
        m_controller->shutdown();
        m_compositor.setRootLayer(nullptr);
    }
    const std::shared_ptr<BRMapController>& controller() const { return m_controller; }
    // After a track manager has attached (it copies the application's zoom animation choices into
    // the map settings): no animation, tiles loaded synchronously, the whole view as content.
    void prepare(TrackViewManagementController& manager)
    {
        // Call this between setMapController() and the first showActivities(): attaching
        // overwrites the zoom flags, and showing activities may already zoom.
        manager.setContentLayoutRect(platform::Rect(0, 0, m_size.width, m_size.height));
        const auto& settings = m_controller->preferences();
        settings->setAnimateZoomToTrack(false);
        settings->setAnimateZoomToPlaces(false);
        settings->setSynchronousTileLoading(true);
    }

    QImage picture()
    {
        // The first flush applies layer changes still pending from the tracks and the zoom before
        // the tiles are brought up to date. The second applies what the tile pass changed, so that
        // the compositor paints it.
        platform::Transaction::flush();
        m_controller->map()->tiles().update();
        m_controller->tileLayerController().updateTiles();
        platform::Transaction::flush();
        // Rounded up so that a partial pixel at the edge keeps its place: 100.2 points at scale 1
        // give 101 pixels, 300.5 at scale 2 give 601.
        QImage image(QSize(int(std::ceil(m_size.width * m_scale)), int(std::ceil(m_size.height * m_scale))),
                     QImage::Format_ARGB32_Premultiplied);
        // Must be set before the painter is made, which then works in points. A view of 300 by 200
        // at scale 2 has 600 by 400 pixels, yet the region painted below stays 300 by 200.
        image.setDevicePixelRatio(m_scale);
        // A new QImage holds uninitialised pixels; without the fill, places that no layer covers
        // would show them.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        m_compositor.paint(painter, QRegion(0, 0, int(std::ceil(m_size.width)), int(std::ceil(m_size.height))));
        return image;
    }

private:
    platform::Size m_size;
    double m_scale;
    platform::LayerCompositor m_compositor;
    std::shared_ptr<BRMapController> m_controller;
};

} // namespace

QImage KesaUtilities::chartImageForActivity(const ActivityPtr& activity, const std::shared_ptr<KesaAthlete>& athlete,
                                            const KesaDocumentPreferences& preferences, platform::Size size,
                                            const std::shared_ptr<KesaSegments>& segments, double scale)
{
    if (!activity || !drawable(size)) return QImage();
    // Fresh settings for each call, so the print options set below do not reach the document's own
    // chart settings.
    auto chartSettings = std::make_shared<BRChartPreferences>();
    auto chart = std::make_shared<BRChartMainArea>(chartSettings, nullptr);
    // No widget gives the chart a size, so it gets its frame here, before the manager fills it.
    chart->setFrame(platform::Rect(0, 0, size.width, size.height));
    auto manager = ChartViewManagementController::create(preferences.chartPreferences(), preferences.variableConfiguration(),
                                                         segments, nullptr, nullptr, ChartViewManagementModeActivity);
    manager->setChart(chart);
    manager->setPrintableChart(true);
    manager->setSeriesConfigurable(false);
    manager->setAthlete(athlete);
    chartSettings->setPrintOptions(kChartImagePrintOptions);
    // Comes last, when the chart, the athlete and the print options are in place, because the
    // picture is taken straight after it.
    manager->setupChartForActivities({activity});
    return chart->imageRepresentation(scale);
}

QImage KesaUtilities::mapImageForActivity(const ActivityPtr& activity, const std::shared_ptr<KesaAthlete>& athlete,
                                          const KesaDocumentPreferences& preferences, platform::Size size,
                                          const std::shared_ptr<BRMapPreferences>& mapSettings,
                                          const std::shared_ptr<KesaSegments>& segments,
                                          const std::shared_ptr<KesaActivityTypes>& activityTypes, double scale)
{
    // Null map settings also end in a null image, since OffscreenMap writes to them at once.
    if (!activity || !mapSettings || !drawable(size)) return QImage();
    OffscreenMap map(mapSettings, size, scale);
    // Declared after the map and so destroyed before it: the manager is gone by the time the map's
    // destructor shuts the controller down.
    TrackViewManagementController manager(nullptr, preferences.variableConfiguration(), athlete, segments, activityTypes);
    manager.setMapController(map.controller());
    map.prepare(manager);
    manager.showActivities({activity});
    // The picture shows the whole track, whatever the setting of zooming to a selected activity.
    if (const auto* info = manager.infoForActivity(activity.get()))
        map.controller()->zoomToTrackOfController(*info->trackController);
    QImage image = map.picture();
    // Detached while the controller is still running, as its shutdown only comes with the end of
    // this scope.
    manager.setMapController(nullptr);
    return image;
}

QImage KesaUtilities::mapImageForActivities(const std::vector<ActivityPtr>& activities,
                                            const std::shared_ptr<KesaActivityTypes>& activityTypes,
                                            const KesaDocumentPreferences& preferences, platform::Size size,
                                            const std::shared_ptr<BRMapPreferences>& mapSettings, double scale)
{
    // An empty list is accepted and gives a picture of the map without places.
    if (!mapSettings || !drawable(size)) return QImage();
    OffscreenMap map(mapSettings, size, scale);
    // No athlete or segments are passed, because this picture shows places and no tracks.
    TrackViewManagementController manager(nullptr, preferences.variableConfiguration(), nullptr, nullptr, activityTypes);
    manager.setMapController(map.controller());
    map.prepare(manager);
    // An empty list of tracks first, then the places: the map shows where the activities are, not
    // their routes.
    manager.showActivities({});
    manager.showPlacesForActivities(activities, true);
    QImage image = map.picture();
    manager.setMapController(nullptr);
    return image;
}

std::shared_ptr<BRMapPreferences> KesaUtilities::offscreenMapPreferences(const BRMapPreferences* source, double deadline)
{
    // A new object filled field by field, so the source stays untouched while the pictures change
    // their settings. What is not copied below keeps its default; a new setting that matters to
    // pictures has to be added here.
    auto settings = std::make_shared<BRMapPreferences>();
    if (source) {
        settings->setOpenStreetMapTileURLTemplate(source->openStreetMapTileURLTemplate());
        settings->setCycleMapTileHost(source->cycleMapTileHost());
        settings->setMapQuestTileHost(source->mapQuestTileHost());
        settings->setUserAgent(source->userAgent());
        settings->setUserAgentContact(source->userAgentContact());
        settings->setMapInfoRequestURIFormat(source->mapInfoRequestURIFormat());
        settings->setMetricUnitsForDistance(source->metricUnitsForDistance());
        settings->setCurrentMapProviderByIndex(source->currentMapProviderIndex());
        // A map kept off the network or off the disk cache stays so in its pictures.
        settings->setTileLoadingDisabled(source->tileLoadingDisabled());
        settings->setDiskCacheDisabled(source->diskCacheDisabled());
    } else {
        // Only without a source does the current unit choice decide; otherwise the source's own
        // flag holds, even if it differs from that choice.
        settings->setMetricUnitsForDistance(units::isIncludedUnitFlag(units::currentUnitOptions(), kUnitOptionMetricDistance));
    }
    settings->setSynchronousTileLoading(true);
    // The picture functions set the other three values again themselves, but not the deadline.
    // Settings made in another way keep the deadline they came with.
    settings->setSynchronousTileDeadline(deadline);
    settings->setAnimateZoomToTrack(false);
    settings->setAnimateZoomToPlaces(false);
    return settings;
}
