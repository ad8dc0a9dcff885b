// The window's popovers: where they point and how they behave (KesaPopoverRules), the one sticky
// popover, the commands that open each kind, what closing one does, calendar events, segments made
// from a map selection and the segments of the web service for the current activity.
#include "BRFramework/web/BRStravaAccessController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/TrackPointMarkerViewController.h"
#include "src/app/views/ActivityCalendarViewController.h"
#include "src/app/views/ActivityDetailsWindowController.h"
#include "src/app/views/ActivityEquipmentViewController.h"
#include "src/app/views/ActivityLapsWindowController.h"
#include "src/app/views/ActivityOptionsViewController.h"
#include "src/app/views/ActivityTypesWindowController.h"
#include "src/app/views/KesaSearchFilterViewController.h"
#include "src/app/views/SegmentDetailsViewController.h"
#include "src/app/views/WeatherDetailsWindowController.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/segments/KesaSegment.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/settings/KesaSyncItem.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/browsing/MapContextInfo.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

using namespace KesaPopoverRules;

// The delegates of the window's popovers, the segment editor and the segment download, and what
// they keep: the sticky popover, the running download with its activity, the pending lap reopening
// and alert. Owned by the window controller; lives as long as it.
class KesaWindowController::PopoverHost : public BRShapeWindowControllerDelegate,
                                          public ActivityLapsHost,
                                          public SegmentDetailsViewControllerDelegate,
                                          public BRCloudAccessControllerDownloadDelegate {
public:
    explicit PopoverHost(KesaWindowController& window) : m_window(window) {}
    ~PopoverHost() override
    {
        m_reopenLaps.cancel();
        m_showAlert.cancel();
        if (m_strava) m_strava->setDownloadDelegate(nullptr);
        if (m_alert) delete m_alert.data();
    }

    // BRShapeWindowControllerDelegate
    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller) override
    {
        if (m_sticky.get() == &controller) releaseSticky();
    }
    void shapeWindowControllerWindowDidClose(BRShapeWindowController& controller) override { m_window.popoverDidClose(controller); }

    // ActivityLapsHost
    void lapSelectionChanged(const LapMetricsPtr& lap) override { m_window.lapSelectionChanged(lap); }

    // SegmentDetailsViewControllerDelegate
    void segmentDetailsViewControllerDidFinishEditingSegment(SegmentDetailsViewController& controller, KesaSegment& segment) override
    {
        m_window.segmentEditingDidFinish(controller, segment);
    }
    void segmentDetailsViewControllerDidCancelEditingSegment(SegmentDetailsViewController&, KesaSegment&) override {}

    // BRCloudAccessControllerDownloadDelegate
    void BRCloudAccessControllerDidStartDownload(BRCloudAccessController&) override {}
    void BRCloudAccessControllerDidCompleteDownloadStep(BRCloudAccessController&) override {}
    bool BRCloudAccessControllerDidFinishDownloadOfObject(BRCloudAccessController&, const platform::Value&) override { return true; }
    void BRCloudAccessControllerDidFinishDownloadSuccess(BRCloudAccessController& controller, bool success) override
    {
        if (&controller == m_strava.get()) m_window.segmentDownloadDidFinish(success);
    }

    // Lets go of the sticky popover after the current event (it may be on the stack of its own close).
    void releaseSticky()
    {
        if (!m_sticky) return;
        std::shared_ptr<BRShapeWindowController> closing = std::move(m_sticky);
        closing->setDelegate(nullptr);
        platform::MainQueue::post([closing] {});
    }

    KesaWindowController& m_window;
    std::shared_ptr<BRShapeWindowController> m_sticky;
    std::shared_ptr<BRStravaAccessController> m_strava;
    ActivityPtr m_stravaActivity;
    platform::CancellationToken m_reopenLaps;
    platform::CancellationToken m_showAlert;
    QPointer<QMessageBox> m_alert;
    std::function<Qt::KeyboardModifiers()> m_modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
};

namespace {

// The kind of a popover controller (its class).
Kind kindOf(const BRShapeWindowController& controller)
{
    if (dynamic_cast<const ActivityDetailsWindowController*>(&controller)) return Kind::ActivityDetails;
    if (dynamic_cast<const ActivityLapsWindowController*>(&controller)) return Kind::ActivityLaps;
    if (dynamic_cast<const ActivityLapDetailsWindowController*>(&controller)) return Kind::ActivityLapDetails;
    if (dynamic_cast<const AthleteDetailsWindowController*>(&controller)) return Kind::AthleteDetails;
    if (dynamic_cast<const ActivityOptionsWindowController*>(&controller)) return Kind::ActivityOptions;
    if (dynamic_cast<const ActivityTypesWindowController*>(&controller)) return Kind::ActivityTypes;
    if (dynamic_cast<const ActivityEquipmentWindowController*>(&controller)) return Kind::ActivityEquipment;
    if (dynamic_cast<const WeatherDetailsWindowController*>(&controller)) return Kind::WeatherDetails;
    if (dynamic_cast<const SegmentDetailsWindowController*>(&controller)) return Kind::SegmentDetails;
    if (dynamic_cast<const EventDetailsWindowController*>(&controller)) return Kind::EventDetails;
    if (dynamic_cast<const KesaSearchFilterWindowController*>(&controller)) return Kind::SearchFilter;
    return Kind::TrackPointMarker;
}

// A widget's bounds in its window, with how far that window's origin lies from the main window's.
std::optional<ToolbarView> toolbarView(QWidget* view, QWidget* mainWindow)
{
    if (!view || !view->window()) return std::nullopt;
    QWidget* own = view->window();
    const QPoint origin = view->mapTo(own, QPoint(0, 0));
    ToolbarView result;
    result.bounds = platform::Rect(origin.x(), origin.y(), view->width(), view->height());
    if (own != mainWindow && mainWindow) result.windowOriginDifferenceY = own->geometry().y() - mainWindow->geometry().y();
    return result;
}

std::optional<platform::Rect> rectOfValue(const platform::Value& value)
{
    const platform::ValueArray parts = value.toArray();
    if (parts.size() != 4) return std::nullopt;
    return platform::Rect(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble());
}

QRectF qRect(const platform::Rect& rect)
{
    return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height());
}

} // namespace

void KesaWindowController::addPopoverCommands()
{
    m_popovers = std::make_shared<PopoverHost>(*this);
    const auto add = [this](const QString& name, void (KesaWindowController::*method)()) {
        addCommand(name, [this, method](const platform::Command&) { (this->*method)(); });
    };
    add(QStringLiteral("editCurrentActivity"), &KesaWindowController::editCurrentActivity);
    add(QStringLiteral("showCurrentActivityLaps"), &KesaWindowController::showCurrentActivityLaps);
    add(QStringLiteral("showCurrentActivityEquipment"), &KesaWindowController::showCurrentActivityEquipment);
    add(QStringLiteral("showCurrentActivityOptions"), &KesaWindowController::showCurrentActivityOptions);
    add(QStringLiteral("editCurrentActivityType"), &KesaWindowController::editCurrentActivityType);
    add(QStringLiteral("showCurrentActivityWeather"), &KesaWindowController::showCurrentActivityWeather);
    add(QStringLiteral("showCurrentCoordinateWeather"), &KesaWindowController::showCurrentCoordinateWeather);
    add(kShowCurrentCoordinateWeatherCommand, &KesaWindowController::showCurrentCoordinateWeather); // as the map sends it
    add(QStringLiteral("editAthlete"), &KesaWindowController::showAthleteDetails);
    add(QStringLiteral("showAthleteDetails"), &KesaWindowController::showAthleteDetails);
    add(QStringLiteral("editNewEvent"), &KesaWindowController::editNewEvent);
    add(QStringLiteral("editCurrentEvent"), &KesaWindowController::editCurrentEvent);
    add(QStringLiteral("deleteCurrentEvents"), &KesaWindowController::deleteCurrentEvents);
    add(QStringLiteral("makeNewSegmentFromSelection"), &KesaWindowController::makeNewSegmentFromSelection);
    add(QStringLiteral("downloadSegmentsFromStravaForCurrentActivity"),
        &KesaWindowController::downloadSegmentsFromStravaForCurrentActivity);
    addCommand(QStringLiteral("showSegmentDetails"), [](const platform::Command&) {}); // marks segment popovers
}

void KesaWindowController::setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source)
{
    m_popovers->m_modifiers = std::move(source);
}

// ---- anchors and set-up ----

KesaPopoverRules::ActivityAnchor KesaWindowController::anchorFrameForActivities(const std::vector<ActivityPtr>& activities,
                                                                                 const QString& command) const
{
    ActivityCollectionBaseViewController* display = m_currentDisplayController;
    platform::Rect browser;
    if (display && display->view() && isWindowLoaded()) {
        QWidget* view = display->view();
        const QPoint origin = view->mapTo(view->window(), QPoint(0, 0));
        browser = platform::Rect(origin.x(), origin.y(), view->width(), view->height());
    }
    return anchorForActivities(
        display ? activities.size() : 0,
        [&](size_t i) {
            BrowsingAnchorInfo info;
            ActivityAnchor anchor;
            anchor.frame = display->anchorFrameForActivity(activities[i], command, &info);
            anchor.primaryAnchorNotAvailable = info.primaryAnchorNotAvailable;
            anchor.image = info.image;
            anchor.imageOffset = platform::Size(info.imageOffset.x, info.imageOffset.y);
            return anchor;
        },
        browser);
}

void KesaWindowController::showAuxiliaryWindowWithController(const std::shared_ptr<BRShapeWindowController>& controller,
                                                             const std::vector<ActivityPtr>& activities, const QString& command)
{
    if (!controller || !isWindowLoaded()) return;
    Request request;
    request.kind = kindOf(*controller);
    request.command = command;
    if (!activities.empty()) request.activities = anchorFrameForActivities(activities, command);
    request.listOrSegmentsDisplay = m_currentDisplayController
                                    && (m_currentDisplayController == m_activityOutlineViewController.get()
                                        || m_currentDisplayController == m_segmentOutlineViewController.get());
    if (command == Commands::showAthleteDetails || command == Commands::searchFieldSearchButtonClicked) {
        KesaToolbarController* bar = m_toolbarController.get();
        QWidget* item = !bar ? nullptr
                        : command == Commands::showAthleteDetails ? static_cast<QWidget*>(bar->athleteToolbarButton())
                                                                  : bar->searchField();
        request.toolbarAnchor = toolbarAnchor(toolbarView(item, window()),
                                              toolbarView(bar ? bar->windowFeaturesSegment() : nullptr, window()),
                                              toolbarView(bar ? bar->actionPopupButton() : nullptr, window()));
    }
    const QRectF own = controller->anchorFrame();
    request.ownAnchor = platform::Rect(own.x(), own.y(), own.width(), own.height());
    if (m_trackViewController)
        request.mapContextFrame = rectOfValue(m_trackViewController->contextInfo().value(kTrackViewControllerWindowFrameContextInfoKey));
    const PopoverSetup setup = setupFor(request);

    controller->setParentWindow(window());
    controller->setPreferredAnchorEdge(setup.preferredEdge);
    controller->setAnchorFrame(qRect(setup.anchorFrame));
    controller->setAnchorImage(setup.anchorImage);
    controller->setAnchorImageOffset(setup.anchorImageOffset);
    controller->setAutoreleasesWhenClosed(true);
    controller->setClosesWhenLoosingKey(setup.closesWhenLosingKey);
    controller->setAnchorMode(setup.anchorMode);
    controller->setDrawsRoundAnchorBorder(false);
    controller->setCenterTip(setup.centerTip);
    if (setup.sticky) {
        controller->setDelegate(m_popovers.get());
        m_popovers->m_sticky = controller;
    }
    controller->orderFrontWindow();
}

BRShapeWindowController* KesaWindowController::currentStickyDetailWindowController() const
{
    return m_popovers ? m_popovers->m_sticky.get() : nullptr;
}

void KesaWindowController::notifyActivityControllersToClose()
{
    if (!m_popovers || !m_popovers->m_sticky) return;
    const std::shared_ptr<BRShapeWindowController> sticky = m_popovers->m_sticky;
    if (!sticky->controllerIsClosing()) sticky->closeWindowAndMakeParentKey(false);
    m_popovers->releaseSticky();
}

// At teardown the sticky popover closes at once and tells no one.
void KesaWindowController::closeStickyDetailWindow()
{
    if (!m_popovers) return;
    m_popovers->m_reopenLaps.cancel();
    m_popovers->m_showAlert.cancel();
    if (std::shared_ptr<BRShapeWindowController> sticky = std::move(m_popovers->m_sticky)) {
        sticky->setDelegate(nullptr);
        sticky->closeImmediatelyAndDoNotNotify();
    }
}

void KesaWindowController::popoverDidClose(BRShapeWindowController& popover)
{
    if (auto* laps = dynamic_cast<ActivityLapDetailsBaseWindowController*>(&popover)) {
        const ActivityPtr activity = laps->activity();
        if (activity && activity == currentActivity()) removeTrackLapHighlightForActivity(activity);
        if (laps->reopenWithAlternateWindowController()) {
            std::weak_ptr<int> alive = m_alive;
            m_popovers->m_reopenLaps = platform::MainQueue::after(kLapsReopenDelay, [this, alive, activity] {
                if (!alive.expired()) showLapsForActivity(activity);
            });
        }
    } else if (auto* event = dynamic_cast<EventDetailsWindowController*>(&popover)) {
        if (event->wantsEventAdded() && event->event()) m_data->events()->addEvent(event->event());
    }
    popover.setDelegate(nullptr);
    if (m_popovers->m_sticky.get() == &popover) m_popovers->releaseSticky();
}

// ---- the popover commands ----

void KesaWindowController::editCurrentActivity()
{
    notifyActivityControllersToClose();
    editActivities(currentActivitySelection());
}

void KesaWindowController::editActivities(const std::vector<ActivityPtr>& activities)
{
    if (activities.empty()) return;
    showAuxiliaryWindowWithController(std::make_shared<ActivityDetailsWindowController>(*m_data, activities, nullptr, QRectF()),
                                      activities, Commands::editCurrentActivity);
}

void KesaWindowController::showCurrentActivityLaps()
{
    notifyActivityControllersToClose();
    showLapsForActivity(currentActivity());
}

void KesaWindowController::showLapsForActivity(const ActivityPtr& activity)
{
    if (!activity) return;
    const bool alt = m_popovers->m_modifiers() & Qt::AltModifier;
    std::shared_ptr<ActivityLapDetailsBaseWindowController> laps;
    if (opensLapDetails(m_appPreferences->showActivityLapDetailsWindow(), alt))
        laps = std::make_shared<ActivityLapDetailsWindowController>(*m_data, activity, nullptr, QRectF());
    else
        laps = std::make_shared<ActivityLapsWindowController>(m_documentPreferences, activity, m_data->activityTypes(),
                                                              m_popovers.get(), nullptr, QRectF());
    showAuxiliaryWindowWithController(laps, {activity}, QStringLiteral("showCurrentActivityLaps"));
}

void KesaWindowController::showCurrentActivityEquipment()
{
    notifyActivityControllersToClose();
    showEquipmentForActivity(currentActivity());
}

void KesaWindowController::showEquipmentForActivity(const ActivityPtr& activity)
{
    if (!activity) return;
    showAuxiliaryWindowWithController(std::make_shared<ActivityEquipmentWindowController>(
                                          m_data->equipment(), activity, m_documentPreferences, nullptr, QRectF(), m_appPreferences),
                                      {activity}, QStringLiteral("showCurrentActivityEquipment"));
}

void KesaWindowController::showCurrentActivityOptions()
{
    notifyActivityControllersToClose();
    const std::vector<ActivityPtr> selection = currentActivitySelection();
    if (selection.empty()) return;
    showAuxiliaryWindowWithController(std::make_shared<ActivityOptionsWindowController>(selection, *m_data, nullptr, QRectF()),
                                      selection, QStringLiteral("showCurrentActivityOptions"));
}

void KesaWindowController::editCurrentActivityType()
{
    notifyActivityControllersToClose();
    editTypesForActivities(currentActivitySelection());
}

void KesaWindowController::editTypesForActivities(const std::vector<ActivityPtr>& activities)
{
    if (activities.empty()) return;
    showAuxiliaryWindowWithController(
        std::make_shared<ActivityTypesWindowController>(m_data->activityTypes(), activities, nullptr, QRectF()), activities,
        QStringLiteral("editCurrentActivityType"));
}

void KesaWindowController::showCurrentActivityWeather()
{
    notifyActivityControllersToClose();
    const std::vector<ActivityPtr> selection = currentActivitySelection();
    if (!selection.empty()) showActivityWeather(selection.front());
}

void KesaWindowController::showActivityWeather(const ActivityPtr& activity)
{
    if (!activity) return;
    showAuxiliaryWindowWithController(std::make_shared<WeatherDetailsWindowController>(*m_data, activity, nullptr, QRectF()),
                                      {activity}, QStringLiteral("showCurrentActivityWeather"));
}

void KesaWindowController::showCurrentCoordinateWeather()
{
    notifyActivityControllersToClose();
    if (!m_trackViewController) return;
    const platform::ValueDictionary& info = m_trackViewController->contextInfo();
    const BRMapCoordinatePtr coordinate = info.value(kTrackViewControllerCoordinateContextInfoKey).toObject<BRMapCoordinate>();
    if (!coordinate) return;
    const QString location = info.value(kTrackViewControllerRegionDisplayNameContextInfoKey).toString();
    showAuxiliaryWindowWithController(std::make_shared<WeatherDetailsWindowController>(coordinate, location, nullptr, QRectF()),
                                      {}, Commands::showCurrentCoordinateWeather);
}

// Asked again while it is open, the athlete popover stays as it is.
void KesaWindowController::showAthleteDetails()
{
    if (m_popovers->m_sticky && kindOf(*m_popovers->m_sticky) == Kind::AthleteDetails) return;
    notifyActivityControllersToClose();
    showAuxiliaryWindowWithController(std::make_shared<AthleteDetailsWindowController>(nullptr, QRectF(), m_data, m_appPreferences),
                                      {}, Commands::showAthleteDetails);
}

void KesaWindowController::editTrackPointMarker(const std::shared_ptr<TrackPointMarker>& marker, int64_t trackIndex,
                                                const QRectF& mapLocation)
{
    notifyActivityControllersToClose();
    if (!marker) return;
    auto popover = std::make_shared<TrackPointMarkerWindowController>(marker, trackIndex, mapLocation);
    popover->setAnchorFrame(mapLocation); // where the marker is: the popover points there
    showAuxiliaryWindowWithController(popover, {}, QString());
}

void KesaWindowController::trackViewControllerWantsToEditUserMarker(TrackViewController&,
                                                                   const std::shared_ptr<TrackPointMarker>& marker,
                                                                   int64_t trackIndex, const QRectF& frameInWindow)
{
    editTrackPointMarker(marker, trackIndex, frameInWindow);
}

// ---- calendar events ----

namespace {
ActivityCalendarViewController* calendarOf(const std::unique_ptr<ActivityCollectionBaseViewController>& controller)
{
    return dynamic_cast<ActivityCalendarViewController*>(controller.get());
}
} // namespace

void KesaWindowController::editNewEvent()
{
    if (ActivityCalendarViewController* calendar = calendarOf(m_calendarViewController))
        if (const KesaEventPtr event = calendar->contextEvent()) editEvent(event, true);
}

void KesaWindowController::editCurrentEvent()
{
    if (ActivityCalendarViewController* calendar = calendarOf(m_calendarViewController))
        if (const KesaEventPtr event = calendar->currentEvent()) editEvent(event, false);
}

void KesaWindowController::deleteCurrentEvents()
{
    if (ActivityCalendarViewController* calendar = calendarOf(m_calendarViewController)) {
        const std::vector<KesaEventPtr> events = calendar->currentEvents();
        if (!events.empty()) m_data->events()->removeEvents(events);
    }
}

void KesaWindowController::editEvent(const std::shared_ptr<KesaEvent>& event, bool isNewEvent)
{
    notifyActivityControllersToClose();
    ActivityCalendarViewController* calendar = calendarOf(m_calendarViewController);
    if (!event || !isWindowLoaded()) return;
    auto controller = std::make_shared<EventDetailsWindowController>(*m_data, event, isNewEvent, nullptr, QRectF());
    controller->setParentWindow(window());
    controller->setPreferredAnchorEdge(BRRectEdge::MaxX);
    controller->setAnchorFrame(calendar ? qRect(calendar->anchorFrameForEvent(event)) : QRectF());
    controller->setAnchorImage(QImage());
    controller->setAnchorImageOffset(platform::Size());
    controller->setAutoreleasesWhenClosed(true);
    controller->setClosesWhenLoosingKey(false);
    controller->setAnchorMode(BRShapeAnchorMode::Tip);
    controller->setDrawsRoundAnchorBorder(false);
    controller->setDelegate(m_popovers.get());
    m_popovers->m_sticky = controller;
    controller->orderFrontWindow();
}

// ---- route segments ----

void KesaWindowController::makeNewSegmentFromSelection()
{
    if (currentActivitySelection().size() > 1) {
        platform::systemBeep();
        return;
    }
    const ActivityPtr activity = currentActivity();
    if (!activity || !m_trackViewController) return;
    int64_t start = std::numeric_limits<int64_t>::max();
    int64_t end = std::numeric_limits<int64_t>::max();
    QString fullRegion;
    QString city;
    if (!m_trackViewController->currentSelectionInformationForActivity(*activity, &start, &end, &fullRegion, &city)) return;
    const KesaSegmentPtr segment = KesaSegments::makeSegmentForActivity(*activity, start, end);
    if (!segment) return;
    segment->setName(city);
    editSegment(segment, activity, fullRegion, true);
    m_trackViewController->controller().ensureSegmentsVisible();
}

void KesaWindowController::editSegment(const std::shared_ptr<KesaSegment>& segment, const ActivityPtr& activity,
                                       const QString& location, bool newSegment)
{
    if (!segment) return;
    showAuxiliaryWindowWithController(std::make_shared<SegmentDetailsWindowController>(*m_data, activity, segment, location, newSegment,
                                                                                       m_popovers.get(), nullptr, QRectF()),
                                      {}, Commands::showSegmentDetails);
}

void KesaWindowController::editSegmentWithId(const QString& segmentId, const BRMapCoordinatePtr&)
{
    if (const KesaSegmentPtr segment = m_data->segments()->segmentById(segmentId))
        editSegment(segment, currentActivity(), QString(), false);
}

void KesaWindowController::segmentEditingDidFinish(SegmentDetailsViewController& controller, KesaSegment& segment)
{
    if (!controller.isNewSegment()) return;
    if (m_trackViewController) m_trackViewController->removeAllSelections();
    const KesaSegmentPtr added = std::static_pointer_cast<KesaSegment>(segment.shared_from_this());
    m_data->segments()->addSegments({added}, m_data->activities(), currentActivity(), m_data->backgroundProcessor());
}

// ---- the web service's segments of the current activity ----

bool KesaWindowController::isDownloadingSegments() const
{
    return m_popovers && m_popovers->m_strava;
}

void KesaWindowController::downloadSegmentsFromStravaForCurrentActivity()
{
    if (m_popovers->m_strava) return;
    const ActivityPtr activity = currentActivity();
    if (!activity) return;
    const GeoMapExtentsPtr& extents = activity->extents();
    const std::shared_ptr<BRMapExtents> area = extents && extents->isValid() ? extents->BRMapExtents() : nullptr;
    const platform::ValueDictionary authorization = m_documentPreferences->syncPreferences()
                                                        ? m_documentPreferences->syncPreferences()->infoForType(KesaSyncItemTypeStrava).toDictionary()
                                                        : platform::ValueDictionary();
    if (authorization.isEmpty() || !area) return;
    // The service's client id and secret are the user's settings (secret in the keyring), never
    // built in: without them nothing is asked.
    const BRWebServiceConfiguration configuration =
        m_appPreferences->webServiceConfiguration(QString::fromLatin1(BRStravaAccessController::kServiceName));
    if (!configuration.isConfigured() || configuration.clientSecret.isEmpty()) return;

    auto strava = std::make_shared<BRStravaAccessController>(0, 0, configuration, nullptr);
    m_popovers->m_strava = strava;
    m_popovers->m_stravaActivity = activity;
    strava->setDownloadDelegate(m_popovers.get());
    strava->setAuthorizationInfo(authorization);
    QList<int64_t> excluded;
    if (const std::optional<QSet<int64_t>> ids = m_data->segments()->allStravaIds()) excluded = QList<int64_t>(ids->begin(), ids->end());
    std::optional<QList<int64_t>> activitySegmentIds;
    if (const std::optional<platform::ValueArray>& ids = activity->stravaSegmentIds()) {
        activitySegmentIds.emplace();
        for (const platform::Value& id : *ids) activitySegmentIds->append(id.toInt());
    }
    const std::shared_ptr<KesaActivityType> type = activity->activityType();
    strava->prepareForDownloadingSegmentsForExtent(area, excluded, type && type->isRunningActivity(), activitySegmentIds);
    strava->startDownload();
}

void KesaWindowController::segmentDownloadDidFinish(bool success)
{
    const std::shared_ptr<BRStravaAccessController> strava = std::move(m_popovers->m_strava);
    const ActivityPtr activity = std::move(m_popovers->m_stravaActivity);
    bool added = false;
    if (success && activity && !strava->outputDataObjects().empty()) {
        const std::vector<KesaSegmentPtr> candidates = KesaSegments::segmentsWithStravaJSONObjects(strava->outputDataObjects());
        const std::optional<TrackPointVector> track = candidates.empty() ? std::nullopt : activity->trackOrLoadedTrackData();
        if (track) {
            const std::vector<KesaSegmentPtr> covered = KesaSegments::filteredSegmentsCoveredByActivity(*activity, *track, candidates);
            if (!covered.empty()) {
                if (m_trackViewController) m_trackViewController->removeAllSelections();
                m_data->segments()->addSegments(covered, m_data->activities(), activity, m_data->backgroundProcessor());
                added = true;
            }
        }
    }
    strava->setDownloadDelegate(nullptr);
    platform::MainQueue::post([strava] {}); // still on the stack of its own end
    if (added) return;
    std::weak_ptr<int> alive = m_alive;
    m_popovers->m_showAlert = platform::MainQueue::after(kNoSegmentsAlertDelay, [this, alive] {
        if (!alive.expired()) showStravaNoSegmentsAlert();
    });
}

void KesaWindowController::showStravaNoSegmentsAlert()
{
    if (!isWindowLoaded() || m_popovers->m_alert) return;
    const ActivityPtr activity = currentActivity();
    const bool starred = activity && activity->stravaSegmentIds() && !activity->stravaSegmentIds()->empty();
    const QString which = starred ? QStringLiteral("STARRED_SEGMENTS") : QStringLiteral("SEGMENTS");
    auto* alert = new QMessageBox(window());
    alert->setIcon(QMessageBox::Warning);
    alert->setText(platform::localized(QStringLiteral("UI:OSX:ALERT:NO:%1:TITLE").arg(which)));
    alert->setInformativeText(platform::localized(QStringLiteral("UI:OSX:ALERT:NO:%1:DESC").arg(which)));
    QPushButton* done = alert->addButton(platform::localized(QStringLiteral("UI:Button:Done")), QMessageBox::AcceptRole);
    alert->setDefaultButton(done);
    alert->setEscapeButton(done);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_popovers->m_alert = alert;
    alert->open();
}

QMessageBox* KesaWindowController::stravaNoSegmentsAlert() const
{
    return m_popovers ? m_popovers->m_alert.data() : nullptr;
}
