/*
 * Keeps the tracks, places and drawing settings of a map in step with the shown activities, the
 * current document configuration and the app preferences. showActivities compares the wanted
 * activities with m_tracks, removes tracks no longer wanted, picks a configuration, then converts
 * the new activities' points into map tracks with decoration and markers. Later changes arrive
 * through observers and notifications and lead to a rebuilt track, a replaced line, new markers or
 * a setting passed on to the map. Registrations are recorded by object and must be withdrawn while
 * that object is alive. Tracks are added only once setMapController has supplied a map.
 */
#include "src/presentation/panes/TrackViewManagementController.h"

#include "src/presentation/panes/KesaSelectionCoordinatorLinks.h"
#include "src/presentation/panes/TrackViewResizeFit.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/geo/BRMapExtents.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapPlacesController.h"
#include "BRFramework/map/BRMapPlace.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/map/tracks/BRMapTrackArena.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/ActivityStepLengths.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/panes/KesaQuickMetricsController.h"
#include "src/presentation/panes/TrackViewManagementContexts.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>

using namespace trackviewcontexts;

namespace {

// The maker's map information service is a web-service setting (empty by default: nothing is asked).
constexpr auto kMapInformationService = "mapInformation";
// The two paths are appended to the configured host in configureMapPreferences, and their %@
// places are handed to the map's preferences unfilled.
constexpr auto kUsageLogPath = "/autoupdate/mapversion4.shtml?%@";
constexpr auto kMapInformationPath = "/mapinfo4.php?name=%@&client=%@&state=%@&version=%@";
constexpr auto kRequestState = "LN";

// The five keys share one observing context. Its reaction copies the two animation settings and
// the focus mode to the map, while the two zoom settings are read afresh whenever activities or
// places are shown.
const QStringList kAppZoomKeys = {QStringLiteral("mapZoomToSelectedActivity"), QStringLiteral("mapZoomToPaces"),
                                  QStringLiteral("mapAnimateZoomToTrack"), QStringLiteral("mapAnimateZoomToPlaces"),
                                  QStringLiteral("mapTrackHighlightFocusMode")};

// The step into each converted coordinate from the one before: the activity's step length where
// the two are neighbouring points of its track (measured once for the map's decoration, its lap
// bubbles and the chart alike), NaN where points lie between them (the map measures those).
std::vector<double> trackViewCoordinateStepLengths(const Activity& activity, const std::vector<int64_t>& indexes)
{
    // An empty result means there are no steps to offer, either because the activity has no
    // measured lengths or because no point was converted.
    const auto lengths = ActivityStepLengths::of(activity);
    if (!lengths || indexes.empty()) return {};
    // Every step starts as NaN, so a step not filled in below is left for the map to measure.
    std::vector<double> steps(indexes.size(), std::numeric_limits<double>::quiet_NaN());
    // With -2 the first index can't pass as the neighbour of an earlier one, so the first step
    // stays NaN.
    int64_t previous = -2;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const int64_t index = indexes[i];
        // A length is taken where no track point was left out in between. For indexes 0, 1, 2, 5,
        // 6 the steps are NaN, lengths[1], lengths[2], NaN, lengths[6]; the gap before 5 has no
        // single length.
        if (index >= 1 && index == previous + 1 && size_t(index) < lengths->size()) steps[i] = (*lengths)[size_t(index)];
        previous = index;
    }
    return steps;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and teardown

TrackViewManagementController::TrackViewManagementController(
    BRMapTrackControllerSelectionDelegate* selectionDelegate,
    std::shared_ptr<KesaDocumentVariableConfiguration> configuration, std::shared_ptr<KesaAthlete> athlete,
    std::shared_ptr<KesaSegments> segments, std::shared_ptr<KesaActivityTypes> activityTypes)
    : m_selectionDelegate(selectionDelegate), m_variableConfiguration(std::move(configuration)),
      m_athlete(std::move(athlete)), m_segments(std::move(segments)), m_activityTypes(std::move(activityTypes))
{
    // The selection delegate need not be a coordinator, and may be null; the cast then gives null
    // and no link is made. The destructor undoes this link.
    if (auto* coordinator = dynamic_cast<KesaSelectionCoordinatorLinks*>(m_selectionDelegate))
        coordinator->setTrackController(this);
    AppPreferences& app = AppPreferences::sharedPreferences();
    observe(app, QStringLiteral("unitOptions"), platform::ObservingOptionNew, kTrackViewControllerUnitOptionsChangeContext);
    for (const QString& key : kAppZoomKeys)
        observe(app, key, platform::ObservingOptionNew, kTrackViewControllerMapZoomOptionsChangeContext);
    if (m_variableConfiguration) {
        const void* store = m_variableConfiguration.get();
        // The store is passed twice: as the owner under which stopListening finds the
        // registration, and as the sender whose notifications are wanted.
        listen(store, kKesaDocumentVariableConfigurationWillSwitchConfigurationNotificationName, store,
               &TrackViewManagementController::willSwitchConfiguration);
        listen(store, kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName, store,
               &TrackViewManagementController::didSwitchConfiguration);
    }
    if (m_segments) {
        const void* segmentsSender = m_segments.get();
        listen(segmentsSender, kKesaSegmentAddedNotificationName, segmentsSender,
               &TrackViewManagementController::segmentAddedNotification);
        listen(segmentsSender, kKesaSegmentRemovedNotificationName, segmentsSender,
               &TrackViewManagementController::segmentRemovedNotification);
    }
    observeAthlete();
}

// Teardown runs from the outside in: the coordinator link and the observations go first, then the
// tracks, then the map, then the configuration.
TrackViewManagementController::~TrackViewManagementController()
{
    // First, so that the removal of the tracks below is not carried into the chart through a
    // manager half gone.
    if (auto* coordinator = dynamic_cast<KesaSelectionCoordinatorLinks*>(m_selectionDelegate);
        coordinator && coordinator->trackController() == this)
        coordinator->setTrackController(nullptr);
    // The owner given here must be the same address that was given to listen in the constructor,
    // or the registration would stay behind with a handler into a destroyed object.
    if (m_segments) stopListening(m_segments.get());
    if (m_variableConfiguration) stopListening(m_variableConfiguration.get());
    if (m_athlete) stopObserving(m_athlete.get());
    stopObserving(&AppPreferences::sharedPreferences());
    // The tracks go while the map controller is still set, because removeTrackForInfo takes each
    // one off the map through it.
    removeAllTrackInfos();
    setMapController(nullptr);
    // Dropping the configuration also ends the observation of its zones and track settings, which
    // the calls above don't cover.
    setCurrentConfiguration(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Observation bookkeeping: every registration is recorded and removed with its object.

void TrackViewManagementController::observe(platform::Observable& object, const QString& keyPath,
                                            platform::ObservingOptions options, const QString& context)
{
    // The address of the context string, not its text, identifies the change in
    // observeValueForKeyPath. The string must therefore outlive the registration; a temporary
    // would leave a dangling address that matches no branch.
    object.addObserver(this, keyPath, options, &context);
    m_observations.push_back({&object, keyPath, &context});
}

// Removes the registrations of one object, whatever their key path or context. It calls into the
// object, so it must run before the object is destroyed. An object without registrations is simply
// passed over.
void TrackViewManagementController::stopObserving(const platform::Observable* object)
{
    std::erase_if(m_observations, [&](const Observation& o) {
        if (o.object != object) return false;
        o.object->removeObserver(this, o.keyPath, o.context);
        return true;
    });
}

// The owner is just the key for stopListening and takes no part in delivery, which goes by name
// and sender.
void TrackViewManagementController::listen(const void* owner, const QString& name, const void* sender,
                                           void (TrackViewManagementController::*handler)(const platform::Notification&))
{
    // The closure holds a plain pointer to this controller, so the token has to be withdrawn
    // before the controller goes away.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        name, sender, [this, handler](const platform::Notification& n) { (this->*handler)(n); });
    m_notifications.push_back({owner, token});
}

void TrackViewManagementController::stopListening(const void* owner)
{
    std::erase_if(m_notifications, [&](const NotificationRegistration& r) {
        if (r.owner != owner) return false;
        platform::NotificationCenter::defaultCenter().removeObserver(r.token);
        return true;
    });
}

// Registers for the zones of a configuration and for its track settings.
// stopObservingConfiguration is the counterpart and has to reach the same objects.
void TrackViewManagementController::observeConfiguration(KesaDocumentVariableConfigurationItem& configuration)
{
    if (const auto zones = configuration.zonesConfiguration()) {
        for (const auto& set : zones->zones()) {
            if (!set) continue;
            for (const auto& zone : set->items()) {
                // Zones are observed one by one, so a zone is covered only if it was in its set
                // when this ran.
                observe(*zone, QStringLiteral("maxValue"), platform::ObservingOptionNew, kTrackViewControllerZoneItemChangeContext);
                observe(*zone, QStringLiteral("color"), platform::ObservingOptionNew, kTrackViewControllerZoneItemChangeContext);
            }
            listen(set.get(), kKesaDocumentZonesWillChangeZonesOptionsNotificationName, set.get(),
                   &TrackViewManagementController::zonesWillChangeZonesOptionNotification);
            listen(set.get(), kKesaDocumentZonesDidChangeZonesOptionsNotificationName, set.get(),
                   &TrackViewManagementController::zonesDidChangeZonesOptionNotification);
        }
    }
    // The table gives each setting its own options and context. The options matter: the reaction
    // to a changed decoration reads the old value from the change.
    if (const auto track = configuration.trackConfiguration())
        for (const TrackSettingRow& row : trackSettingRows())
            observe(*track, row.key, row.options, *row.context);
}

// Finds the zones through the sets as they are now. A zone taken out of its set beforehand would
// not be reached and would keep its registration, so this has to run before the items are
// exchanged.
void TrackViewManagementController::stopObservingConfiguration(KesaDocumentVariableConfigurationItem& configuration)
{
    if (const auto zones = configuration.zonesConfiguration()) {
        for (const auto& set : zones->zones()) {
            if (!set) continue;
            for (const auto& zone : set->items()) stopObserving(zone.get());
            stopListening(set.get());
        }
    }
    if (const auto track = configuration.trackConfiguration()) stopObserving(track.get());
}

void TrackViewManagementController::observeAthlete()
{
    // "currentHistoryItem" is announced for every entry added or removed and every value changed;
    // the reaction reads the athlete, so no value is asked for.
    if (m_athlete)
        observe(*m_athlete, QStringLiteral("currentHistoryItem"), 0, kTrackViewControllerAthleteLogChangeContext);
}

void TrackViewManagementController::setAthlete(std::shared_ptr<KesaAthlete> athlete)
{
    // Setting the same athlete again must not add a second registration or cause the tracks to be
    // decorated once more.
    if (athlete == m_athlete) return;
    // The old athlete is let go of while m_athlete still keeps it alive, since stopObserving calls
    // into it.
    if (m_athlete) stopObserving(m_athlete.get());
    m_athlete = std::move(athlete);
    observeAthlete();
    redecorateTracksLater();
}

void TrackViewManagementController::observeActivity(Activity& activity)
{
    // The counter and the track below are answered in turn: outside map editing a counter change
    // rebuilds the whole track, and during editing a track change replaces the line alone.
    observe(activity, QStringLiteral("trackChangeCounter"), platform::ObservingOptionNew,
            kTrackViewControllerActivityTrackChangeCounterChangeContext);
    // Without the new value: the change replaces the drawn line from the activity itself, and the
    // new value of a long track is every point made a value of its own on each change.
    observe(activity, QStringLiteral("track"), 0, kTrackViewControllerActivityTrackChangeContext);
    observe(activity, QStringLiteral("markers"), platform::ObservingOptionNew,
            kTrackViewControllerActivityMarkersChangeContext);
    listen(&activity, kKesaDataActivityTrackChangeNotificationName, &activity,
           &TrackViewManagementController::activityTrackChangeNotification);
    listen(&activity, kKesaDataActivityTrackPointSelectionNotificationName, &activity,
           &TrackViewManagementController::activityTrackPointSelectionNotification);
}

// Both lists are searched by the activity's address, so this ends what observeActivity registered:
// three key paths and two notifications.
void TrackViewManagementController::stopObservingActivity(Activity& activity)
{
    stopObserving(&activity);
    stopListening(&activity);
}

// ---------------------------------------------------------------------------------------------
// The map

void TrackViewManagementController::setMapController(std::shared_ptr<BRMapController> controller)
{
    // Without this check, setting the same controller again would shut down a map still in use.
    if (controller == m_mapController) return;
    // The fit helper was built on a reference to the map controller, so it goes before the
    // controller does.
    m_resizeFit.reset();
    if (m_mapController) {
        m_mapController->shutdown();
        // The preferences are unregistered while m_mapPreferences still holds them; after the
        // reset below there would be no pointer left to look them up by.
        stopObserving(m_mapPreferences.get());
        // The delegate is cleared only if it is still this object, so one set by somebody else in
        // the meantime stays in place.
        if (m_mapController->mapUpdateDelegate() == this) m_mapController->setMapUpdateDelegate(nullptr);
        m_mapController.reset();
        m_mapPreferences.reset();
    }
    // A null controller ends here and leaves the object without a map; the methods that need one
    // test for it.
    if (!controller) return;
    m_mapController = std::move(controller);
    // m_mapPreferences is set and reset together with m_mapController, which is why code that has
    // checked the controller may use the preferences without a test of their own.
    m_mapPreferences = m_mapController->preferences();
    observe(*m_mapPreferences, QStringLiteral("collapseSelectionMetricMarker"), platform::ObservingOptionNew,
            kTrackViewManagementControllerMapCollapseSelectionMetricMarkerChangeContext);
    // The provider is read from the settings when told (it has no key-value form to deliver).
    observe(*m_mapPreferences, QStringLiteral("mapProvider"), 0, kTrackViewManagementControllerMapProviderChangeContext);
    m_mapController->setMapUpdateDelegate(this);
    m_resizeFit = std::make_unique<TrackViewResizeFit>(*m_mapController);
    configureMapPreferences();
}

void TrackViewManagementController::configureMapPreferences()
{
    BRMapPreferences& map = *m_mapPreferences;
    const AppPreferences& app = AppPreferences::sharedPreferences();
    map.setAutoresizesMap(true);
    // Set here for a new map; a later change of the unit option comes through
    // observeValueForKeyPath.
    map.setMetricUnitsForDistance(app.metricUnitsForDistance());
    map.setMetricUnitsKilometers(platform::localized(QStringLiteral("UNIT:km")));
    map.setMetricUnitsMeters(platform::localized(QStringLiteral("UNIT:m")));
    map.setImperialUnitsMiles(platform::localized(QStringLiteral("UNIT:mi.")));
    map.setImperialUnitsFeet(platform::localized(QStringLiteral("UNIT:ft")));
    // Unset, the maker's site is never asked (both formats stay empty).
    const QString site = app.webServiceConfiguration(QString::fromLatin1(kMapInformationService)).siteHost;
    const QString base = site.isEmpty() ? QString() : QStringLiteral("https://") + site;
    map.setLogRequestURLFormat(site.isEmpty() ? QString() : base + QString::fromLatin1(kUsageLogPath));
    map.setMapInfoRequestURIFormat(site.isEmpty() ? QString() : base + QString::fromLatin1(kMapInformationPath));
    map.setMapInfoRequestURIClient(QStringLiteral("osx"));
    map.setMapInfoRequestURIState(QString::fromLatin1(kRequestState));
    map.setMapInfoRequestURIVersion(QCoreApplication::applicationVersion());
    updateZoomPreferences();
}

void TrackViewManagementController::updateZoomPreferences()
{
    // The app preferences are observed from construction on, so a zoom option can change before a
    // map has been set.
    if (!m_mapPreferences) return;
    const AppPreferences& app = AppPreferences::sharedPreferences();
    m_mapPreferences->setAnimateZoomToTrack(app.mapAnimateZoomToTrack());
    m_mapPreferences->setAnimateZoomToPlaces(app.mapAnimateZoomToPlaces());
    m_mapPreferences->setTrackHighlightFocusMode(app.mapTrackHighlightFocusMode());
}

// Carries the track settings of the current configuration to the map. Without a map or a
// configuration the map's settings stay as they are.
void TrackViewManagementController::updateMapPreferences()
{
    const auto track = effectiveTrackPreferences();
    if (!m_mapPreferences || !track) return;
    BRMapPreferences& map = *m_mapPreferences;
    // The provider and the collapse flag are observed on the map too. If setting them is
    // announced, observeValueForKeyPath stores what the map then holds in these same track
    // preferences.
    map.setCurrentMapProviderByIndex(long(track->mapProviderIndex()));
    map.setShowsDirectionMarkers(track->showDirection());
    map.setTrackDecorationStyle(track->decoration());
    map.setTrackDecorationOrientation(track->decorationOrientation());
    map.setCollapseSelectionMetricMarker(track->collapseSelectionMetrics());
    map.setTrackDrawingStyle(track->trackDrawingStyle());
    map.setAutomaticallyShowPointInfo(track->automaticallyShowPointInfo());
}

void TrackViewManagementController::setContentLayoutRect(const platform::Rect& rect)
{
    if (m_mapController) m_mapController->map()->setContentLayoutRect(rect);
}

void TrackViewManagementController::mapDidUpdateBounds(BRMap& map)
{
    if (m_delegate) m_delegate->trackViewManagementControllerDidUpdateCenter(*this, map.center(true, true), map.zoom());
}

void TrackViewManagementController::mapDidChangePixelBounds(BRMap&, bool, bool sizeChanged)
{
    if (m_resizeFit) m_resizeFit->mapBoundsDidChange(sizeChanged);
}

void TrackViewManagementController::mapDidChangeContentLayoutRect(BRMap&)
{
    // A changed layout rectangle is passed on as a change of size, although the map's own pixel
    // bounds may be the same.
    if (m_resizeFit) m_resizeFit->mapBoundsDidChange(true);
}

void TrackViewManagementController::mapAnimationDidEnd(BRMap&)
{
    if (m_resizeFit) m_resizeFit->tracksDidChange();
}

// ---------------------------------------------------------------------------------------------
// The setup

std::shared_ptr<KesaDocumentTrackPreferences> TrackViewManagementController::effectiveTrackPreferences() const
{
    // Null while no configuration is set, so callers test the result before they read a setting.
    return m_currentConfiguration ? m_currentConfiguration->trackConfiguration() : nullptr;
}

void TrackViewManagementController::setCurrentConfiguration(
    const std::shared_ptr<KesaDocumentVariableConfigurationItem>& configuration)
{
    if (configuration == m_currentConfiguration) return;
    // The old configuration is released from observation before the pointer is overwritten, as
    // m_currentConfiguration may hold the last reference to it.
    if (m_currentConfiguration) stopObservingConfiguration(*m_currentConfiguration);
    m_currentConfiguration = configuration;
    if (!m_currentConfiguration) return;
    // The member already points to the new configuration here, so updateMapPreferences and any
    // value the map writes back both meet the new one.
    observeConfiguration(*m_currentConfiguration);
    updateMapPreferences();
}

// Returns the activity with the lowest selection order among the given ones and those shown, or
// null if there are none. The given activities must not be null, since the sort reads them.
TrackViewManagementController::ActivityPtr
TrackViewManagementController::primaryActivityWithNewActivities(const std::vector<ActivityPtr>& activities) const
{
    std::vector<ActivityPtr> all = activities;
    for (const auto& info : m_tracks) all.push_back(info->activity);
    // The sort is stable and the given activities come first, so at equal order a new one wins
    // over a shown one. A new activity at 1 and a shown one at 0 give the shown one.
    std::stable_sort(all.begin(), all.end(), [](const ActivityPtr& a, const ActivityPtr& b) {
        return a->selectionOrderIndex() < b->selectionOrderIndex();
    });
    return all.empty() ? nullptr : all.front();
}

// With an empty list the choice rests on the shown tracks alone, and with none of those either it
// falls to the default configuration.
void TrackViewManagementController::setCurrentConfigurationForActivities(const std::vector<ActivityPtr>& activities)
{
    if (!m_variableConfiguration) return;
    const ActivityPtr primary = primaryActivityWithNewActivities(activities);
    setCurrentConfiguration(primary ? m_variableConfiguration->configurationForActivity(primary.get())
                                    : m_variableConfiguration->defaultConfiguration());
}

// Scopes may be nested, and the lap counting is ended by the outermost one. Two nested scopes take
// the counter to 1 and 2; the inner end leaves 1 and does nothing, the outer end reaches 0 and
// finishes.
TrackViewManagementController::LapCountingScope::LapCountingScope(TrackViewManagementController& o) : owner(o)
{
    ++owner.m_lapCountingScopes;
}

TrackViewManagementController::LapCountingScope::~LapCountingScope()
{
    if (--owner.m_lapCountingScopes > 0) return;
    // Each collected metrics object is told once that the counting is over, then the list is
    // emptied so that the next outermost scope starts afresh.
    for (const auto& metrics : owner.m_countingLaps) metrics->endCountingLapsInOrder();
    owner.m_countingLaps.clear();
}

// The new configuration is chosen first, because the markers and the decoration below are made
// from its settings.
void TrackViewManagementController::didSwitchConfiguration(const platform::Notification&)
{
    const LapCountingScope counting(*this);
    setCurrentConfigurationForActivities({});
    resetTrackMarkers();
    const auto track = effectiveTrackPreferences();
    if (!track) return;
    // Without a decoration there is nothing to work out. Otherwise the tracks are decorated before
    // the style is handed to the map.
    if (track->decoration() != 0) redecorateTracks();
    if (m_mapPreferences) m_mapPreferences->setTrackDecorationStyle(track->decoration());
}

// ---------------------------------------------------------------------------------------------
// Showing activities

std::vector<TrackViewManagementController::ActivityPtr> TrackViewManagementController::allDisplayedActivities() const
{
    std::vector<ActivityPtr> activities;
    for (const auto& info : m_tracks) activities.push_back(info->activity);
    return activities;
}

// Compares addresses, so null finds nothing. The pointer returned is good until that track is
// removed from m_tracks.
const TrackViewManagementController::TrackInfo* TrackViewManagementController::infoForActivity(const Activity* activity) const
{
    for (const auto& info : m_tracks)
        if (info->activity.get() == activity) return info.get();
    return nullptr;
}

const TrackViewManagementController::TrackInfo*
TrackViewManagementController::infoForTrackController(const BRMapTrackController& controller) const
{
    // The lookup holds plain pointers into objects owned by m_tracks. They stay valid when that
    // vector grows, because the TrackInfo objects live on the heap and only their owners move.
    const auto it = m_trackByController.find(&controller);
    return it == m_trackByController.end() ? nullptr : it->second;
}

TrackViewManagementController::TrackInfo* TrackViewManagementController::mutableInfo(const BRMapTrackController& controller)
{
    const auto it = m_trackByController.find(&controller);
    return it == m_trackByController.end() ? nullptr : it->second;
}

// Makes the shown tracks match the given list. Activities already shown keep their tracks, so
// calling this again with the same list rebuilds none of them.
void TrackViewManagementController::showActivities(const std::vector<ActivityPtr>& activities)
{
    const LapCountingScope counting(*this);
    // An activity without coordinates never gets into m_tracks, so it counts as fresh on each call
    // and is passed over again in showNewActivities.
    std::vector<ActivityPtr> fresh;
    for (const ActivityPtr& activity : activities)
        if (activity && !infoForActivity(activity.get())) fresh.push_back(activity);
    // Collected first and removed afterwards, since removal erases from m_tracks and would upset a
    // loop running over it.
    std::vector<const TrackInfo*> gone;
    for (const auto& info : m_tracks)
        if (std::find(activities.begin(), activities.end(), info->activity) == activities.end()) gone.push_back(info.get());
    for (const TrackInfo* info : gone) removeTrackForInfo(info);

    const bool zoomToAll = AppPreferences::sharedPreferences().mapZoomToSelectedActivity();
    // When the map is to zoom to the whole set, the single updates are left out and one zoom
    // follows after the last track is in.
    showNewActivities(fresh, !zoomToAll);
    // Colours depend on the number of tracks, so they are set after both removal and adding. Going
    // from one track to two also colours the one that stayed.
    resetTrackColors();
    // The helper is told of a fit only if the zoom reports success, and the zoom is tried only if
    // the preference asks for it.
    if (zoomToAll && m_mapController && m_mapController->zoomAllWithOption(1) && m_resizeFit)
        m_resizeFit->didAskForFit();
    if (m_resizeFit) m_resizeFit->tracksDidChange();
}

void TrackViewManagementController::resetTrackColors()
{
    // A single track gets no colour of its own. With two or more, each takes the series colour of
    // its selection order, so orders 0 and 1 give series colours 0 and 1.
    const bool several = m_tracks.size() >= 2;
    for (const auto& info : m_tracks) {
        info->trackController->setTrackColor(several ? std::optional<platform::Color>(
                                                           BRColors::colorForMultiSeriesChartSeriesWithIndex(
                                                               info->activity->selectionOrderIndex()))
                                                     : std::nullopt);
    }
}

void TrackViewManagementController::showNewActivities(const std::vector<ActivityPtr>& activities, bool updateImmediately)
{
    // Must come before the tracks are added: addActivity reads decoration, segments and markers
    // from the configuration chosen here. Activities without coordinates take part in the choice
    // as well.
    setCurrentConfigurationForActivities(activities);
    for (const ActivityPtr& activity : activities)
        if (activity->hasTrackFlag(TrackFlagCoordinates)) addActivity(activity, updateImmediately);
}

void TrackViewManagementController::addActivity(const ActivityPtr& activity, bool updateImmediately)
{
    // Without a map nothing is recorded, so such an activity isn't counted as shown and can be
    // added by a later call.
    if (!m_mapController) return;
    auto info = std::make_unique<TrackInfo>();
    info->activity = activity;
    info->metricsController = std::make_shared<KesaQuickMetricsController>(m_athlete);
    info->metricsController->setActivity(activity);
    ConvertedPoints read; // the fresh track's points, read once for its steps, decoration and markers
    info->track = convertedTrackFromActivityTrack(*activity, 0, &read);
    info->trackController = m_mapController->addTrack(info->track, true, m_selectionDelegate, true, this, this);
    info->trackController->setRepresentedObject(activity);
    // The steps are handed over before the decoration and the markers are made below. They must
    // line up with the converted coordinates, which is why they are built from the indexes of this
    // same reading.
    if (BRMapTrackMarkers* markers = info->trackController->markers())
        markers->adoptCoordinateStepLengths(trackViewCoordinateStepLengths(*activity, read.indexes));
    // Taken before the owner is moved into m_tracks. The move leaves the object where it is, so
    // the reference stays good, while info itself is empty afterwards.
    TrackInfo& added = *info;
    // Entered before decoration and markers are made, so that a lookup by track controller already
    // succeeds during that work.
    m_trackByController[info->trackController.get()] = info.get();
    m_tracks.push_back(std::move(info));

    if (const auto track = effectiveTrackPreferences()) {
        if (track->decoration() != 0) decorateTrackOfTrackController(*added.trackController, &read);
        if (track->showSegments()) decorateSegmentsOfTrackController(*added.trackController, &read);
        setupMarkersForTrackController(*added.trackController, markerKindsOf(*track), QString(), false, &read);
    }
    // Observation starts once the track is in m_tracks, where the reactions look for the activity.
    observeActivity(*activity);
    if (updateImmediately) m_mapController->updateTrackOfController(*added.trackController);
}

// Undoes addActivity. The TrackInfo is destroyed at the end, so the caller must not use the
// pointer, or a reference into it, after this returns.
void TrackViewManagementController::removeTrackForInfo(const TrackInfo* info)
{
    // The pointer is checked against m_tracks first; one that isn't there is ignored.
    const auto it = std::find_if(m_tracks.begin(), m_tracks.end(), [&](const auto& t) { return t.get() == info; });
    if (it == m_tracks.end()) return;
    stopObservingUserMarkers(**it);
    stopObservingActivity(*info->activity);
    if (m_mapController) m_mapController->removeTrackController(info->trackController);
    // The lookup entry goes first, because its key is read from the TrackInfo that the next line
    // destroys.
    m_trackByController.erase(info->trackController.get());
    m_tracks.erase(it);
}

void TrackViewManagementController::removeAllTrackInfos()
{
    while (!m_tracks.empty()) removeTrackForInfo(m_tracks.back().get());
}

// The activity is passed by value on purpose. Callers hand over info->activity, and removing the
// track destroys that member; the copy keeps the activity alive for adding it again. An activity
// that has lost its coordinates is removed and not put back.
void TrackViewManagementController::redisplayActivity(ActivityPtr activity)
{
    if (const TrackInfo* info = infoForActivity(activity.get())) removeTrackForInfo(info);
    if (activity && activity->hasTrackFlag(TrackFlagCoordinates)) addActivity(activity, true);
}

void TrackViewManagementController::redisplayShownActivities()
{
    const LapCountingScope counting(*this);
    // The loop runs over a copy of the list, as each pass takes a track out of m_tracks and
    // appends a new one.
    for (const ActivityPtr& activity : allDisplayedActivities()) redisplayActivity(activity);
    // The rebuilt tracks have new track controllers, so the colours have to be given out again.
    resetTrackColors();
}

// Exchanges the line inside the existing track controller, which redisplayActivity would replace
// by a new one. It is the way taken while the map is being edited.
void TrackViewManagementController::replaceTrackForActivity(const ActivityPtr& activity)
{
    const TrackInfo* found = infoForActivity(activity.get());
    if (!found || !m_mapController) return;
    TrackInfo& info = *mutableInfo(*found->trackController);
    // The selection is cancelled while the old coordinates are still in place, before the line
    // beneath it changes.
    info.trackController->cancelCoordinateSelection();
    const BRMapTrackPtr track = convertedTrackFromActivityTrack(*activity, 0);
    info.trackController->replaceCoordinates(*track);
    // The track is read back from the controller, so that TrackInfo refers to the one the
    // controller holds now.
    info.track = info.trackController->track();
    // The markers stood on the old line's points (a trim, or its undo, moves the start, the finish
    // and the laps): they go up again on the new line.
    resetMarkersOfTrackController(*info.trackController, false);
    m_mapController->updateTrackOfController(*info.trackController);
}

// Keeps the points with a valid coordinate and reduces a run of stops to its first. A split on a
// point without a coordinate moves to the next kept point. If 1 is such a split and 2 and 3 are
// stops, points 0 to 4 give indexes 0, 2, 4; point 2 carries split 1, and lapsAndStops is 1, 2.
// The lists in read are appended to, so they should come in empty.
BRMapTrackPtr TrackViewManagementController::convertedTrackFromActivityTrack(const Activity& activity,
                                                                             int64_t startIndex, ConvertedPoints* read)
{
    auto converted = std::make_shared<BRMapTrack>();
    const TrackPointVector& points = activity.trackPoints();
    converted->reserve(points.size());
    if (read) read->indexes.reserve(points.size());
    // A long track's coordinates and index infos come out of a few blocks, not two heap objects each.
    BRMapTrackArena arena;
    // Holds the index of a split whose point had no coordinate until a kept point can take it
    // over. If several follow one another, the last one counts.
    int64_t pendingSplit = TrackViewManagementPointIndexInfo::kNotFound;
    bool previousValidWasStop = false;
    TrackViewManagementPointIndexInfo* last = nullptr;
    // A negative start is raised to 0, and a start beyond the end gives an empty track.
    for (int64_t i = std::max<int64_t>(0, startIndex); i < int64_t(points.size()); ++i) {
        const TrackPoint& point = points[size_t(i)];
        if (!point.hasValidCoordinate()) {
            if (point.isSplitPoint()) pendingSplit = i;
            continue;
        }
        // Judged against the previous point with a coordinate, so points without one don't break
        // up a run of stops. A skipped stop leaves a waiting split for the next kept point.
        const bool skip = point.isStop() && previousValidWasStop;
        previousValidWasStop = point.isStop();
        if (skip) continue;
        auto indexInfo = arena.make<TrackViewManagementPointIndexInfo>(i);
        if (!point.isSplitPoint() && pendingSplit != TrackViewManagementPointIndexInfo::kNotFound)
            indexInfo->setSplitPointIndex(pendingSplit);
        if (read) {
            // Two kinds of number are recorded: lapsAndStops holds positions in the converted
            // track, indexes holds positions in the activity. The size is the position of this
            // point because it hasn't been appended yet.
            if (point.isSplitPoint() || point.isStop() || pendingSplit != TrackViewManagementPointIndexInfo::kNotFound)
                read->lapsAndStops.push_back(converted->size());
            read->indexes.push_back(i);
        }
        pendingSplit = TrackViewManagementPointIndexInfo::kNotFound;
        auto coordinate = arena.make<BRMapCoordinate>(point.latitude(), point.longitude(), point.altitude());
        // The plain pointer is taken before ownership passes to the coordinate, and is used after
        // the loop to mark the final point.
        last = indexInfo.get();
        coordinate->setRepresentedObject(std::move(indexInfo));
        converted->push_back(std::move(coordinate));
    }
    // The final kept point closes the last lap with its own index, replacing a split it may have
    // taken over.
    if (last) last->setSplitPointIndex(last->index());
    // The end is listed as well, unless the final point already got in as a split or stop; it
    // would otherwise appear twice.
    if (read && last && (read->lapsAndStops.empty() || read->lapsAndStops.back() != converted->size() - 1))
        read->lapsAndStops.push_back(converted->size() - 1);
    return converted;
}

// ---------------------------------------------------------------------------------------------
// Places

void TrackViewManagementController::showPlacesForActivities(const std::vector<ActivityPtr>& activities, bool forceZoom)
{
    if (!m_mapController) return;
    std::vector<ActivityPtr> placed;
    // Activities without a start location have nowhere to stand and are left out, also from the
    // comparison with the places shown.
    for (const ActivityPtr& activity : activities)
        if (activity && activity->startLocation()) placed.push_back(activity);
    // The same places asked for again (the list arranged anew, a filter that kept them): the map
    // stays where the user left it.
    const bool shown = m_mapController->placesController().hasPlaces() || m_mapController->hasPendingPlaces();
    // Places still pending count as shown. If A and B are up and B and A are asked for, nothing
    // happens; with forceZoom they are set again and zoomed to.
    if (!forceZoom && shown && samePlaceActivities(placed)) return;
    std::vector<BRMapPlacePtr> places;
    // Remembered for the next comparison and for activitiesOfPlaces, which translates places back
    // into activities. An empty list is stored too, before the places are removed below.
    m_placeActivities = std::move(placed);
    for (const ActivityPtr& activity : m_placeActivities) {
        const BRMapCoordinatePtr coordinate = activity->startLocation()->BRMapCoordinate();
        BRMapExtentsPtr extents = activity->extents() ? activity->extents()->BRMapExtents() : nullptr;
        // An activity without extents gets an area made from its start point, so the place still
        // has something to zoom to.
        if (!extents) extents = BRMapExtents::fiveHundretMeterPointExtents(*coordinate);
        std::optional<platform::Color> color =
            m_activityTypes ? m_activityTypes->optionalColorForId(activity->activityTypeId()) : std::nullopt;
        // White stands in when there are no activity types or the type has no colour.
        if (!color) color = platform::Color::calibratedWhite(1.0, 1.0);
        places.push_back(m_mapController->makePlaceAtCoordinate(coordinate, extents, activity->location(), color, activity));
    }
    if (places.empty()) {
        m_mapController->removeAllPlaces();
        return;
    }
    // A forced zoom goes ahead whatever the preference says. If no common extents come back, the
    // places are set without a zoom.
    if (AppPreferences::sharedPreferences().mapZoomToPaces() || forceZoom)
        if (const BRMapExtentsPtr full = m_mapController->fullExtentsForPlaces(places)) {
            m_mapController->zoomToExtents(*full, m_mapPreferences->animateZoomToPlaces(), 2.0);
            if (m_resizeFit) m_resizeFit->didAskForFit();
        }
    m_mapController->setPlaces(places, !forceZoom);
    m_mapController->hideNavigationButton();
}

// Compares without regard to order. The parameter is a copy because it gets sorted, and the member
// is copied so that its own order stays.
bool TrackViewManagementController::samePlaceActivities(std::vector<ActivityPtr> activities) const
{
    std::vector<ActivityPtr> shown = m_placeActivities;
    std::sort(activities.begin(), activities.end());
    std::sort(shown.begin(), shown.end());
    return activities == shown;
}

// The result follows the order of the given objects. An object that belongs to none of the
// remembered activities is left out.
std::vector<ActivityPtr>
TrackViewManagementController::activitiesOfPlaces(const std::vector<std::shared_ptr<void>>& representedObjects) const
{
    std::vector<ActivityPtr> activities;
    for (const std::shared_ptr<void>& object : representedObjects)
        for (const ActivityPtr& activity : m_placeActivities)
            if (object.get() == activity.get()) {
                activities.push_back(activity);
                break;
            }
    return activities;
}

// ---------------------------------------------------------------------------------------------
// Changes observed

void TrackViewManagementController::observeValueForKeyPath(const QString&, platform::Object* object,
                                                           const platform::ValueDictionary& change, const void* context)
{
    // Contexts are compared by address, and the key path isn't looked at. A new observation needs
    // its own branch here or in trackSettingChanged, which receives whatever matches none of
    // these.
    if (context == &kTrackViewControllerUnitOptionsChangeContext) {
        if (m_mapPreferences)
            m_mapPreferences->setMetricUnitsForDistance(AppPreferences::sharedPreferences().metricUnitsForDistance());
        // The lap bubbles and markers wrote their texts in the units of their making.
        if (!mapIsEditing()) redisplayShownActivities();
    } else if (context == &kTrackViewControllerMapZoomOptionsChangeContext) {
        updateZoomPreferences();
    } else if (context == &kTrackViewManagementControllerMapCollapseSelectionMetricMarkerChangeContext) {
        // The map's own controls can change this, so the value is carried back into the current
        // configuration; the provider below is treated the same way.
        if (const auto track = effectiveTrackPreferences())
            track->setCollapseSelectionMetrics(m_mapPreferences->collapseSelectionMetricMarker());
    } else if (context == &kTrackViewManagementControllerMapProviderChangeContext) {
        if (const auto track = effectiveTrackPreferences()) track->setMapProviderIndex(m_mapPreferences->currentMapProviderIndex());
    } else if (context == &kTrackViewControllerZoneItemChangeContext) {
        zoneItemChanged(object);
    } else if (context == &kTrackViewControllerAthleteLogChangeContext) {
        redecorateTracksLater();
    } else if (context == &kTrackViewControllerActivityTrackChangeCounterChangeContext) {
        // While the map is being edited a rebuild would put a new track controller in place of the
        // one in use, so the counter is ignored then.
        if (!mapIsEditing())
            for (const auto& info : m_tracks)
                if (info->activity.get() == object) {
                    // The loop must end right after this, because rebuilding changes m_tracks and
                    // with it the range being walked.
                    redisplayActivity(info->activity);
                    break;
                }
    } else if (context == &kTrackViewControllerActivityTrackChangeContext) {
        if (mapIsEditing())
            for (const auto& info : m_tracks)
                if (info->activity.get() == object) {
                    // Passing a reference to the member is fine here, as the line is replaced
                    // without removing its TrackInfo.
                    replaceTrackForActivity(info->activity);
                    break;
                }
    } else if (context == &kTrackViewControllerActivityMarkersChangeContext ||
               context == &kTrackViewControllerUserMarkerLabelChangeContext) {
        userMarkersChanged(object);
    } else {
        trackSettingChanged(context, change);
    }
}

// Without a map this is false, so changes take the path for a map not being edited.
bool TrackViewManagementController::mapIsEditing() const { return m_mapController && m_mapController->editing(); }

// A setting stored again with the value it had is announced too: the kind is taken away first so
// that a track never carries a kind twice.
void TrackViewManagementController::setMarkerKind(const QString& typeId, bool on, MarkerKinds kinds)
{
    removeUserMarkersWithTypeId(typeId);
    if (on) addMarkers(kinds);
}

// The new state is read from the preferences, not from the change; the decoration branch alone
// looks into the change, for the old value. Without a current configuration nothing is done.
void TrackViewManagementController::trackSettingChanged(const void* context, const platform::ValueDictionary& change)
{
    const auto track = effectiveTrackPreferences();
    if (!track) return;
    BRMapPreferences* map = m_mapPreferences.get();
    if (context == &kTrackViewControllerShowDirectionChangeContext) {
        if (map) map->setShowsDirectionMarkers(track->showDirection());
    } else if (context == &kTrackViewControllerShowMyMarkersChangeContext) {
        // My markers come under two type ids. This one is removed here and the general one inside
        // setMarkerKind, which then adds both kinds back if the setting is on.
        removeUserMarkersWithTypeId(kTrackViewControllerMarkerInfoTypeUserMarkerKey);
        setMarkerKind(kTrackViewControllerMarkerInfoTypeGeneralMarkerKey, track->showMyMarkers(),
                      {.markers = true, .userMarkers = true});
    } else if (context == &kTrackViewControllerShowSplitMarkersChangeContext) {
        setMarkerKind(kTrackViewControllerMarkerInfoTypeLapKey, track->showSplitMarkers(), {.laps = true});
    } else if (context == &kTrackViewControllerAbsoluteSplitMetricsChangeContext) {
        // The lap markers have to be made again to show the other kind of figures, but not if they
        // are switched off.
        if (track->showSplitMarkers()) setMarkerKind(kTrackViewControllerMarkerInfoTypeLapKey, true, {.laps = true});
    } else if (context == &kTrackViewControllerShowStopsChangeContext) {
        setMarkerKind(kTrackViewControllerMarkerInfoTypeStopKey, track->showStops(), {.stops = true});
    } else if (context == &kTrackViewControllerShowPeaksChangeContext) {
        setMarkerKind(kTrackViewControllerMarkerInfoTypePeakKey, track->showPeaks(), {.peaks = true});
    } else if (context == &kTrackViewControllerNumberOfPeaksChangeContext) {
        // Applies the next time peak markers are set up.
    } else if (context == &kTrackViewControllerShowSegmentsChangeContext) {
        // Segments have two marker types and a part in the decoration, so both types are cleared,
        // the markers added back if wanted, and the decoration redone in either case.
        removeUserMarkersWithTypeId(kTrackViewControllerMarkerInfoTypeSegmentKey);
        removeUserMarkersWithTypeId(kTrackViewControllerMarkerInfoTypeSegmentInfoKey);
        if (track->showSegments()) addMarkers({.segments = true});
        redoSegmentDecoration();
    } else if (context == &kTrackViewControllerTrackDrawingStyleChangeContext) {
        if (map) map->setTrackDrawingStyle(track->trackDrawingStyle());
    } else if (context == &kTrackViewControllerDecorationChangeContext) {
        // From none, and into fur (the strengths are worked out for fur alone), the tracks are
        // decorated again.
        const int32_t was = int32_t(change.value(platform::kKeyValueChangeOldKey).toInt());
        // From none to fur both tests hold and the tracks are decorated once. From fur to another
        // style neither holds, and the map is merely told the new style.
        const bool decoratedNow = was == KesaDocumentTrackPreferences::DecorationNone && track->decoration() != 0;
        const bool furNow = was != KesaDocumentTrackPreferences::DecorationFur && track->displaysSecondaryZones();
        if (decoratedNow || furNow) redecorateTracks();
        if (map) map->setTrackDecorationStyle(track->decoration());
    } else if (context == &kTrackViewControllerDecorationOrientationChangeContext) {
        if (map) map->setTrackDecorationOrientation(track->decorationOrientation());
    } else if (context == &kTrackViewControllerPrimaryZonesIndexChangeContext
               || context == &kTrackViewControllerSecondaryZonesIndexChangeContext) {
        // The zones decide the decoration itself, so another choice of zones has to be worked out
        // on the tracks; no map preference is set for it.
        redecorateTracks();
    } else if (context == &kTrackViewControllerAutomaticallyShowPointInfoChangeContext) {
        if (map) map->setAutomaticallyShowPointInfo(track->automaticallyShowPointInfo());
    }
}
