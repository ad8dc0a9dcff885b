// The window's popovers: where they point and how they behave (KesaPopoverRules), the one sticky
// popover, the commands that open each kind, what closing one does, calendar events, segments made
// from a map selection and the segments of the web service for the current activity.
#include "BRFramework/web/BRStravaAccessController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/window/KesaWindowPopovers.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/app/window/KesaWindowSelection.h"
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
#include "src/presentation/commands/KesaCommandNames.h"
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
using namespace KesaDisplayModes;

// The delegates of the window's popovers, the segment editor and the segment download, and what
// they keep: the sticky popover, the running download with its activity, the pending lap reopening
// and alert. Owned by the window controller; lives as long as it.
class KesaWindowPopovers::Host : public BRShapeWindowControllerDelegate,
                                 public ActivityLapsHost,
                                 public SegmentDetailsViewControllerDelegate,
                                 public BRCloudAccessControllerDownloadDelegate {
public:
    explicit Host(KesaWindowPopovers& window) : m_window(window) {}
    // Runs after the owner's closeAll, and also stops what that leaves alone: a running download
    // and an open alert. The download holds a plain pointer to this object, so it must be detached
    // here or it would call back into freed memory.
    ~Host() override
    {
        m_reopenLaps.cancel();
        m_showAlert.cancel();
        if (m_strava) m_strava->setDownloadDelegate(nullptr);
        // The alert has the main window as its parent and deletes itself on close. The QPointer is
        // then null, so this deletes only an alert that still exists.
        if (m_alert) delete m_alert.data();
    }

    // BRShapeWindowControllerDelegate
    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller) override
    {
        // Compared by address, because a popover that has already been replaced may still report
        // its close and must not release its successor.
        if (m_sticky.get() == &controller) releaseSticky();
    }
    // Reached by popovers that have this object as delegate: the sticky ones and the event editor.
    // Others are shown without it, so closing them has no follow-up here.
    void shapeWindowControllerWindowDidClose(BRShapeWindowController& controller) override
    {
        m_window.popoverDidClose(controller);
    }

    // ActivityLapsHost
    void lapSelectionChanged(const LapMetricsPtr& lap) override
    {
        // Passes the lap picked in the laps popover on to the window's selection. The matching
        // highlight is taken away in popoverDidClose.
        m_window.m_context.selection->lapSelectionChanged(lap);
    }

    // SegmentDetailsViewControllerDelegate
    void segmentDetailsViewControllerDidFinishEditingSegment(SegmentDetailsViewController& controller,
                                                             KesaSegment& segment) override
    {
        m_window.segmentEditingDidFinish(controller, segment);
    }
    // Nothing to undo on cancel: a new segment is handed to the document's segments only in
    // segmentEditingDidFinish.
    void segmentDetailsViewControllerDidCancelEditingSegment(SegmentDetailsViewController&, KesaSegment&) override {}

    // BRCloudAccessControllerDownloadDelegate
    void BRCloudAccessControllerDidStartDownload(BRCloudAccessController&) override {}
    void BRCloudAccessControllerDidCompleteDownloadStep(BRCloudAccessController&) override {}
    bool BRCloudAccessControllerDidFinishDownloadOfObject(BRCloudAccessController&, const platform::Value&) override
    {
        return true;
    }
    void BRCloudAccessControllerDidFinishDownloadSuccess(BRCloudAccessController& controller, bool success) override
    {
        // Only the download held in m_strava counts. segmentDownloadDidFinish empties that member
        // first, so a second report from the same controller is ignored.
        if (&controller == m_strava.get()) m_window.segmentDownloadDidFinish(success);
    }

    // Lets go of the sticky popover after the current event (it may be on the stack of its own close).
    void releaseSticky()
    {
        if (!m_sticky) return;
        // The move empties m_sticky before anything else happens, so code that runs from here on
        // already sees no sticky popover.
        std::shared_ptr<BRShapeWindowController> closing = std::move(m_sticky);
        closing->setDelegate(nullptr);
        // The lambda does nothing but hold a reference. When the main queue drops it, after the
        // current call stack has unwound, the popover can be destroyed without pulling the object
        // from under its own close method.
        platform::MainQueue::post([closing] {});
    }

    KesaWindowPopovers& m_window;
    // At most one popover at a time. It holds a strong reference, which keeps the popover alive
    // until releaseSticky or closeAll lets go.
    std::shared_ptr<BRShapeWindowController> m_sticky;
    // Set exactly while a download runs. isDownloadingSegments and the guard against a second
    // download both read it as the running flag.
    std::shared_ptr<BRStravaAccessController> m_strava;
    // The activity the download was started for. The user may select another one meanwhile, and
    // the result still has to be matched against this one.
    ActivityPtr m_stravaActivity;
    // Kept so that teardown can cancel a reopening that is still waiting for its delay.
    platform::CancellationToken m_reopenLaps;
    platform::CancellationToken m_showAlert;
    // Turns null by itself when the alert is deleted, which is how showStravaNoSegmentsAlert knows
    // that none is open.
    QPointer<QMessageBox> m_alert;
    // Asks for the keys held at this moment, not those of the last event handled. That matters
    // when the laps popover is reopened from a timer, with no event of its own.
    // setKeyboardModifiersSource can replace it.
    std::function<Qt::KeyboardModifiers()> m_modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
};

namespace {

// The kind of a popover controller (its class).
Kind kindOf(const BRShapeWindowController& controller)
{
    // A dynamic_cast also matches subclasses, so the first fitting line wins and a more derived
    // class would have to be tested before its base.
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
    // The fallback: a controller of a class not tested above is treated as a marker popover. A new
    // popover class needs its own line here to get its own rules.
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
    // The difference is set only for a view that lives in another window, such as a toolbar with a
    // window of its own. With that window at y 100 and the main window at y 130 it is -30. Without
    // a main window the default stays.
    if (own != mainWindow && mainWindow)
        result.windowOriginDifferenceY = own->geometry().y() - mainWindow->geometry().y();
    return result;
}

// Reads a rectangle stored as four numbers in the order x, y, width, height: 10, 20, 30, 40 starts
// at (10, 20) and is 30 wide and 40 high. An array of another length gives no rectangle.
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

KesaWindowPopovers::KesaWindowPopovers(KesaWindowContext& context)
    : m_context(context), m_host(std::make_shared<Host>(*this))
{
    // Adapts a method without parameters to a command handler. The handlers capture this object
    // directly, so they must not run after it is gone.
    const auto add = [this](const QString& name, void (KesaWindowPopovers::*method)()) {
        addCommand(name, [this, method](const platform::Command&) { (this->*method)(); });
    };
    add(KesaCommandNames::editCurrentActivity, &KesaWindowPopovers::editCurrentActivity);
    add(KesaCommandNames::showCurrentActivityLaps, &KesaWindowPopovers::showCurrentActivityLaps);
    add(KesaCommandNames::showCurrentActivityEquipment, &KesaWindowPopovers::showCurrentActivityEquipment);
    add(KesaCommandNames::showCurrentActivityOptions, &KesaWindowPopovers::showCurrentActivityOptions);
    add(KesaCommandNames::editCurrentActivityType, &KesaWindowPopovers::editCurrentActivityType);
    add(KesaCommandNames::showCurrentActivityWeather, &KesaWindowPopovers::showCurrentActivityWeather);
    add(QStringLiteral("showCurrentCoordinateWeather"), &KesaWindowPopovers::showCurrentCoordinateWeather);
    add(kShowCurrentCoordinateWeatherCommand, &KesaWindowPopovers::showCurrentCoordinateWeather); // as the map sends it
    // Two command names lead to the athlete popover. The method itself passes on one fixed command
    // for the anchor, so both point to the same place.
    add(KesaCommandNames::editAthlete, &KesaWindowPopovers::showAthleteDetails);
    add(QStringLiteral("showAthleteDetails"), &KesaWindowPopovers::showAthleteDetails);
    add(KesaCommandNames::editNewEvent, &KesaWindowPopovers::editNewEvent);
    add(KesaCommandNames::editCurrentEvent, &KesaWindowPopovers::editCurrentEvent);
    add(KesaCommandNames::deleteCurrentEvents, &KesaWindowPopovers::deleteCurrentEvents);
    add(KesaCommandNames::makeNewSegmentFromSelection, &KesaWindowPopovers::makeNewSegmentFromSelection);
    add(QStringLiteral("downloadSegmentsFromStravaForCurrentActivity"),
        &KesaWindowPopovers::downloadSegmentsFromStravaForCurrentActivity);
    addCommand(QStringLiteral("showSegmentDetails"), [](const platform::Command&) {}); // marks segment popovers
}

KesaWindowPopovers::~KesaWindowPopovers()
{
    // Closes the sticky popover while m_host still exists. The host is destroyed after this body
    // and then stops the download and the alert.
    closeAll();
}

void KesaWindowPopovers::setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source)
{
    // The source is called each time the laps popover opens, so it must be a callable function and
    // not an empty one.
    m_host->m_modifiers = std::move(source);
}

// ---- anchors and set-up ----

KesaPopoverRules::ActivityAnchor
KesaWindowPopovers::anchorFrameForActivities(const std::vector<ActivityPtr>& activities, const QString& command) const
{
    // The display may be missing. The frame then stays an empty rectangle, and the count passed
    // below is 0, so that no activity is looked up through the null pointer.
    ActivityCollectionBaseViewController* display = m_context.selection->currentActivityDisplayController();
    platform::Rect browser;
    if (display && display->view() && m_context.isWindowLoaded()) {
        QWidget* view = display->view();
        // In coordinates of the view's own window, the same system in which toolbarView measures
        // its views.
        const QPoint origin = view->mapTo(view->window(), QPoint(0, 0));
        browser = platform::Rect(origin.x(), origin.y(), view->width(), view->height());
    }
    return anchorForActivities(
        display ? activities.size() : 0,
        [&](size_t i) {
            BrowsingAnchorInfo info;
            ActivityAnchor anchor;
            // This call also fills info, so it has to come before the lines that copy from info.
            anchor.frame = display->anchorFrameForActivity(activities[i], command, &info);
            anchor.primaryAnchorNotAvailable = info.primaryAnchorNotAvailable;
            anchor.image = info.image;
            anchor.imageOffset = platform::Size(info.imageOffset.x, info.imageOffset.y);
            return anchor;
        },
        browser);
}

void KesaWindowPopovers::showAuxiliaryWindowWithController(const std::shared_ptr<BRShapeWindowController>& controller,
                                                           const std::vector<ActivityPtr>& activities,
                                                           const QString& command)
{
    // Callers rely on this check and build their controller without asking whether the window is
    // loaded. If it isn't, the controller is simply dropped.
    if (!controller || !m_context.isWindowLoaded()) return;
    Request request;
    request.kind = kindOf(*controller);
    request.command = command;
    // Without activities the request carries no activity anchor. The weather of a map point, the
    // athlete, marker and segment popovers come this way and depend on the other anchors gathered
    // below.
    if (!activities.empty()) request.activities = anchorFrameForActivities(activities, command);
    const ActivityCollectionBaseViewController* shown = m_context.selection->currentActivityDisplayController();
    // Compares the shown display with the list and segments panes by address. The null test comes
    // first, so a missing display does not match an empty pane slot.
    request.listOrSegmentsDisplay =
        shown && (shown == m_context.panes.displays[List] || shown == m_context.panes.displays[Segments]);
    // Only these two commands point at a toolbar item. For the others the toolbar is not measured
    // and toolbarAnchor stays unset.
    if (command == Commands::showAthleteDetails || command == Commands::searchFieldSearchButtonClicked) {
        KesaToolbarController* bar = m_context.panes.toolbar;
        // Without a toolbar the item is null, and toolbarView turns that into no value. The cast
        // gives both branches of the choice the common type QWidget*.
        QWidget* item = !bar                                      ? nullptr
                        : command == Commands::showAthleteDetails ? static_cast<QWidget*>(bar->athleteToolbarButton())
                                                                  : bar->searchField();
        request.toolbarAnchor =
            toolbarAnchor(toolbarView(item, m_context.window()),
                          toolbarView(bar ? bar->windowFeaturesSegment() : nullptr, m_context.window()),
                          toolbarView(bar ? bar->actionPopupButton() : nullptr, m_context.window()));
    }
    // The anchor the controller already has must be read before setAnchorFrame below replaces it.
    // editTrackPointMarker uses this to pass in the marker's place.
    const QRectF own = controller->anchorFrame();
    request.ownAnchor = platform::Rect(own.x(), own.y(), own.width(), own.height());
    // The map leaves the clicked place in its context info as a four-number array. With no track
    // pane or no such entry the request has no map frame.
    if (m_context.panes.track)
        request.mapContextFrame =
            rectOfValue(m_context.panes.track->contextInfo().value(kTrackViewControllerWindowFrameContextInfoKey));
    // From here on the rules decide: the request holds all they need, and the lines below only
    // copy their answer to the controller.
    const PopoverSetup setup = setupFor(request);

    controller->setParentWindow(m_context.window());
    controller->setPreferredAnchorEdge(setup.preferredEdge);
    controller->setAnchorFrame(qRect(setup.anchorFrame));
    controller->setAnchorImage(setup.anchorImage);
    controller->setAnchorImageOffset(setup.anchorImageOffset);
    controller->setAutoreleasesWhenClosed(true);
    controller->setClosesWhenLoosingKey(setup.closesWhenLosingKey);
    controller->setAnchorMode(setup.anchorMode);
    controller->setDrawsRoundAnchorBorder(false);
    controller->setCenterTip(setup.centerTip);
    // A popover that is not sticky gets no delegate and is not kept here, so
    // notifyActivityControllersToClose does not reach it.
    if (setup.sticky) {
        controller->setDelegate(m_host.get());
        // This overwrites the previous entry without closing it. The commands for activities
        // therefore call notifyActivityControllersToClose before they get here.
        m_host->m_sticky = controller;
    }
    // Comes last, so that the popover appears with its parent, anchor and delegate already in
    // place.
    controller->orderFrontWindow();
}

BRShapeWindowController* KesaWindowPopovers::currentStickyDetailWindowController() const
{
    return m_host ? m_host->m_sticky.get() : nullptr;
}

void KesaWindowPopovers::notifyActivityControllersToClose()
{
    if (!m_host || !m_host->m_sticky) return;
    // The local copy keeps the popover alive through its own close, which can call back into
    // popoverDidClose and empty m_sticky.
    const std::shared_ptr<BRShapeWindowController> sticky = m_host->m_sticky;
    // A popover that is already closing is not told to close again; it is only let go below.
    if (!sticky->controllerIsClosing()) sticky->closeWindowAndMakeParentKey(false);
    // Does nothing if the close has already released the popover. Otherwise it also removes the
    // delegate, so a later report from that popover no longer arrives.
    m_host->releaseSticky();
}

// At teardown the sticky popover closes at once and tells no one.
void KesaWindowPopovers::closeAll()
{
    if (!m_host) return;
    m_host->m_reopenLaps.cancel();
    m_host->m_showAlert.cancel();
    if (std::shared_ptr<BRShapeWindowController> sticky = std::move(m_host->m_sticky)) {
        // The delegate goes first, so that closing cannot start popoverDidClose, which would touch
        // the selection and might schedule a reopening during teardown.
        sticky->setDelegate(nullptr);
        sticky->closeImmediatelyAndDoNotNotify();
    }
}

void KesaWindowPopovers::popoverDidClose(BRShapeWindowController& popover)
{
    // Both laps popovers, the list and the details, share this base class and so are handled
    // together.
    if (auto* laps = dynamic_cast<ActivityLapDetailsBaseWindowController*>(&popover)) {
        const ActivityPtr activity = laps->activity();
        // The highlight belongs to the activity that was shown. If another one has been selected
        // since, nothing is removed.
        if (activity && activity == m_context.selection->currentActivity())
            m_context.selection->removeTrackLapHighlightForActivity(activity);
        // Switching between the two laps popovers means closing one and opening the other after a
        // delay. showLapsForActivity then chooses the kind anew from the preference and the Alt
        // key.
        if (laps->reopenWithAlternateWindowController()) {
            std::weak_ptr<int> alive = m_context.alive;
            m_host->m_reopenLaps = platform::MainQueue::after(kLapsReopenDelay, [this, alive, activity] {
                // The callback holds this object by plain pointer, so it first checks that the
                // window context's token still exists.
                if (!alive.expired()) showLapsForActivity(activity);
            });
        }
    } else if (auto* event = dynamic_cast<EventDetailsWindowController*>(&popover)) {
        // A new event reaches the document only here, once its popover has closed and asked for
        // it. Closing without that wish adds nothing.
        if (event->wantsEventAdded() && event->event()) m_context.data->events()->addEvent(event->event());
    }
    popover.setDelegate(nullptr);
    // The reference goes last, since the popover is still used above. releaseSticky delays the
    // actual destruction, because this runs inside the popover's own close.
    if (m_host->m_sticky.get() == &popover) m_host->releaseSticky();
}

// ---- the popover commands ----

void KesaWindowPopovers::editCurrentActivity()
{
    notifyActivityControllersToClose();
    editActivities(m_context.selection->currentActivitySelection());
}

void KesaWindowPopovers::editActivities(const std::vector<ActivityPtr>& activities)
{
    if (activities.empty()) return;
    // The null pointer and the empty rectangle are placeholders: showAuxiliaryWindowWithController
    // sets the parent window and the anchor. The activities go in twice, once to be edited and
    // once to find the place to point at.
    showAuxiliaryWindowWithController(
        std::make_shared<ActivityDetailsWindowController>(*m_context.data, activities, nullptr, QRectF()), activities,
        Commands::editCurrentActivity);
}

void KesaWindowPopovers::showCurrentActivityLaps()
{
    notifyActivityControllersToClose();
    showLapsForActivity(m_context.selection->currentActivity());
}

// Closes no earlier popover itself, since the delayed reopening in popoverDidClose calls it too.
// The command method above does the closing.
void KesaWindowPopovers::showLapsForActivity(const ActivityPtr& activity)
{
    if (!activity) return;
    const bool alt = m_host->m_modifiers() & Qt::AltModifier;
    std::shared_ptr<ActivityLapDetailsBaseWindowController> laps;
    // The preference and the Alt key decide together which popover opens. Only the list gets the
    // host, through which it reports the selected lap.
    if (opensLapDetails(m_context.app->showActivityLapDetailsWindow(), alt))
        laps = std::make_shared<ActivityLapDetailsWindowController>(*m_context.data, activity, nullptr, QRectF());
    else
        laps = std::make_shared<ActivityLapsWindowController>(
            m_context.settings, activity, m_context.data->activityTypes(), m_host.get(), nullptr, QRectF());
    showAuxiliaryWindowWithController(laps, {activity}, KesaCommandNames::showCurrentActivityLaps);
}

void KesaWindowPopovers::showCurrentActivityEquipment()
{
    notifyActivityControllersToClose();
    showEquipmentForActivity(m_context.selection->currentActivity());
}

void KesaWindowPopovers::showEquipmentForActivity(const ActivityPtr& activity)
{
    if (!activity) return;
    showAuxiliaryWindowWithController(
        std::make_shared<ActivityEquipmentWindowController>(m_context.data->equipment(), activity, m_context.settings,
                                                            nullptr, QRectF(), m_context.app),
        {activity}, KesaCommandNames::showCurrentActivityEquipment);
}

void KesaWindowPopovers::showCurrentActivityOptions()
{
    notifyActivityControllersToClose();
    const std::vector<ActivityPtr> selection = m_context.selection->currentActivitySelection();
    // Checked after the close, so the command with nothing selected still closes the popover that
    // was open.
    if (selection.empty()) return;
    showAuxiliaryWindowWithController(
        std::make_shared<ActivityOptionsWindowController>(selection, *m_context.data, nullptr, QRectF()), selection,
        KesaCommandNames::showCurrentActivityOptions);
}

void KesaWindowPopovers::editCurrentActivityType()
{
    notifyActivityControllersToClose();
    editTypesForActivities(m_context.selection->currentActivitySelection());
}

void KesaWindowPopovers::editTypesForActivities(const std::vector<ActivityPtr>& activities)
{
    if (activities.empty()) return;
    showAuxiliaryWindowWithController(
        std::make_shared<ActivityTypesWindowController>(m_context.data->activityTypes(), activities, nullptr, QRectF()),
        activities, KesaCommandNames::editCurrentActivityType);
}

void KesaWindowPopovers::showCurrentActivityWeather()
{
    notifyActivityControllersToClose();
    const std::vector<ActivityPtr> selection = m_context.selection->currentActivitySelection();
    // Weather is shown for one activity: with three selected, the first of the three.
    if (!selection.empty()) showActivityWeather(selection.front());
}

void KesaWindowPopovers::showActivityWeather(const ActivityPtr& activity)
{
    if (!activity) return;
    showAuxiliaryWindowWithController(
        std::make_shared<WeatherDetailsWindowController>(*m_context.data, activity, nullptr, QRectF()), {activity},
        KesaCommandNames::showCurrentActivityWeather);
}

void KesaWindowPopovers::showCurrentCoordinateWeather()
{
    notifyActivityControllersToClose();
    if (!m_context.panes.track) return;
    const platform::ValueDictionary& info = m_context.panes.track->contextInfo();
    const BRMapCoordinatePtr coordinate =
        info.value(kTrackViewControllerCoordinateContextInfoKey).toObject<BRMapCoordinate>();
    // Without a clicked coordinate no popover opens, though the earlier one has been closed by
    // now. The place name may be empty and does not stop it.
    if (!coordinate) return;
    const QString location = info.value(kTrackViewControllerRegionDisplayNameContextInfoKey).toString();
    showAuxiliaryWindowWithController(
        std::make_shared<WeatherDetailsWindowController>(coordinate, location, nullptr, QRectF()), {},
        Commands::showCurrentCoordinateWeather);
}

// Asked again while it is open, the athlete popover stays as it is.
void KesaWindowPopovers::showAthleteDetails()
{
    // Tested before the close below; otherwise the open popover would be closed and built again.
    // The kind is compared, not the object, as each call makes a new controller.
    if (m_host->m_sticky && kindOf(*m_host->m_sticky) == Kind::AthleteDetails) return;
    notifyActivityControllersToClose();
    showAuxiliaryWindowWithController(
        std::make_shared<AthleteDetailsWindowController>(nullptr, QRectF(), m_context.data, m_context.app), {},
        Commands::showAthleteDetails);
}

void KesaWindowPopovers::editTrackPointMarker(const std::shared_ptr<TrackPointMarker>& marker, int64_t trackIndex,
                                              const QRectF& mapLocation)
{
    notifyActivityControllersToClose();
    if (!marker) return;
    auto popover = std::make_shared<TrackPointMarkerWindowController>(marker, trackIndex, mapLocation);
    popover->setAnchorFrame(mapLocation); // where the marker is: the popover points there
    // No activities and no command: the kind and the frame set above are what the rules have to go
    // on.
    showAuxiliaryWindowWithController(popover, {}, QString());
}

// ---- calendar events ----

namespace {
ActivityCalendarViewController* calendarOf(const KesaWindowContext& context)
{
    // Null when there is no calendar pane or it is of another class. The event commands then do
    // nothing.
    return dynamic_cast<ActivityCalendarViewController*>(context.panes.displays[Calendar]);
}
} // namespace

void KesaWindowPopovers::editNewEvent()
{
    // A new event starts from the calendar's context event, while editCurrentEvent below takes its
    // current one. The flag tells the editor which of the two it has.
    if (ActivityCalendarViewController* calendar = calendarOf(m_context))
        if (const KesaEventPtr event = calendar->contextEvent()) editEvent(event, true);
}

void KesaWindowPopovers::editCurrentEvent()
{
    if (ActivityCalendarViewController* calendar = calendarOf(m_context))
        if (const KesaEventPtr event = calendar->currentEvent()) editEvent(event, false);
}

void KesaWindowPopovers::deleteCurrentEvents()
{
    if (ActivityCalendarViewController* calendar = calendarOf(m_context)) {
        const std::vector<KesaEventPtr> events = calendar->currentEvents();
        if (!events.empty()) m_context.data->events()->removeEvents(events);
    }
}

// Sets up its popover itself and does not ask setupFor: it points from the right edge of the
// event's calendar item, stays open when it loses the keyboard, and is kept as the sticky one in
// every case.
void KesaWindowPopovers::editEvent(const std::shared_ptr<KesaEvent>& event, bool isNewEvent)
{
    notifyActivityControllersToClose();
    ActivityCalendarViewController* calendar = calendarOf(m_context);
    if (!event || !m_context.isWindowLoaded()) return;
    auto controller =
        std::make_shared<EventDetailsWindowController>(*m_context.data, event, isNewEvent, nullptr, QRectF());
    controller->setParentWindow(m_context.window());
    controller->setPreferredAnchorEdge(BRRectEdge::MaxX);
    // Without a calendar the anchor is an empty rectangle; the editor still opens.
    controller->setAnchorFrame(calendar ? qRect(calendar->anchorFrameForEvent(event)) : QRectF());
    controller->setAnchorImage(QImage());
    controller->setAnchorImageOffset(platform::Size());
    controller->setAutoreleasesWhenClosed(true);
    controller->setClosesWhenLoosingKey(false);
    controller->setAnchorMode(BRShapeAnchorMode::Tip);
    controller->setDrawsRoundAnchorBorder(false);
    // Needed for the event to be saved: popoverDidClose adds it to the document, and it is called
    // through this delegate.
    controller->setDelegate(m_host.get());
    m_host->m_sticky = controller;
    controller->orderFrontWindow();
}

// ---- route segments ----

void KesaWindowPopovers::makeNewSegmentFromSelection()
{
    // A segment is cut from the track of one activity, so a selection of two or more gets a beep
    // and no popover.
    if (m_context.selection->currentActivitySelection().size() > 1) {
        platform::systemBeep();
        return;
    }
    const ActivityPtr activity = m_context.selection->currentActivity();
    if (!activity || !m_context.panes.track) return;
    // Both hold the largest 64-bit value until the track pane writes the ends of its selection
    // into them. If the pane reports no selection, the method ends before they are used.
    int64_t start = std::numeric_limits<int64_t>::max();
    int64_t end = std::numeric_limits<int64_t>::max();
    QString fullRegion;
    QString city;
    if (!m_context.panes.track->currentSelectionInformationForActivity(*activity, &start, &end, &fullRegion, &city))
        return;
    const KesaSegmentPtr segment = KesaSegments::makeSegmentForActivity(*activity, start, end);
    if (!segment) return;
    // The city is only the first suggestion for the name, while the full region goes to the editor
    // as the location.
    segment->setName(city);
    // At this point the segment belongs to the editor alone. The last argument marks it as new,
    // which makes segmentEditingDidFinish add it to the document.
    editSegment(segment, activity, fullRegion, true);
    m_context.panes.track->controller().ensureSegmentsVisible();
}

void KesaWindowPopovers::editSegment(const std::shared_ptr<KesaSegment>& segment, const ActivityPtr& activity,
                                     const QString& location, bool newSegment)
{
    if (!segment) return;
    showAuxiliaryWindowWithController(std::make_shared<SegmentDetailsWindowController>(*m_context.data, activity,
                                                                                       segment, location, newSegment,
                                                                                       m_host.get(), nullptr, QRectF()),
                                      {}, Commands::showSegmentDetails);
}

void KesaWindowPopovers::editSegmentWithId(const QString& segmentId, const BRMapCoordinatePtr&)
{
    // Opened as not new, so finishing the edit does not add the segment a second time. An unknown
    // id gives a null segment and nothing happens.
    if (const KesaSegmentPtr segment = m_context.data->segments()->segmentById(segmentId))
        editSegment(segment, m_context.selection->currentActivity(), QString(), false);
}

void KesaWindowPopovers::segmentEditingDidFinish(SegmentDetailsViewController& controller, KesaSegment& segment)
{
    if (!controller.isNewSegment()) return;
    if (m_context.panes.track) m_context.panes.track->removeAllSelections();
    // The delegate passes a reference, but the collection needs shared ownership. shared_from_this
    // finds the existing owner, so the segment must already be held by a shared_ptr, as it is when
    // made above. The cast leads back from the base class.
    const KesaSegmentPtr added = std::static_pointer_cast<KesaSegment>(segment.shared_from_this());
    m_context.data->segments()->addSegments({added}, m_context.data->activities(),
                                            m_context.selection->currentActivity(),
                                            m_context.data->backgroundProcessor());
}

// ---- the web service's segments of the current activity ----

bool KesaWindowPopovers::isDownloadingSegments() const
{
    return m_host && m_host->m_strava;
}

void KesaWindowPopovers::downloadSegmentsFromStravaForCurrentActivity()
{
    // One download at a time: a second request is dropped, not queued.
    if (m_host->m_strava) return;
    const ActivityPtr activity = m_context.selection->currentActivity();
    if (!activity) return;
    const GeoMapExtentsPtr& extents = activity->extents();
    // The search needs an area. Missing or invalid extents leave it null, and the method ends
    // below before a controller is made.
    const std::shared_ptr<BRMapExtents> area = extents && extents->isValid() ? extents->BRMapExtents() : nullptr;
    const platform::ValueDictionary authorization =
        m_context.settings->syncPreferences()
            ? m_context.settings->syncPreferences()->infoForType(KesaSyncItemTypeStrava).toDictionary()
            : platform::ValueDictionary();
    if (authorization.isEmpty() || !area) return;
    // The service's client id and secret are the user's settings (secret in the keyring), never
    // built in: without them nothing is asked.
    const BRWebServiceConfiguration configuration =
        m_context.app->webServiceConfiguration(QString::fromLatin1(BRStravaAccessController::kServiceName));
    if (!configuration.isConfigured() || configuration.clientSecret.isEmpty()) return;

    auto strava = std::make_shared<BRStravaAccessController>(0, 0, configuration, nullptr);
    // Stored before the start, because the finish report is accepted only from the controller in
    // m_strava.
    m_host->m_strava = strava;
    m_host->m_stravaActivity = activity;
    strava->setDownloadDelegate(m_host.get());
    strava->setAuthorizationInfo(authorization);
    // Ids of segments the document already has are handed over as excluded. Without any known ids
    // the list stays empty.
    QList<int64_t> excluded;
    if (const std::optional<QSet<int64_t>> ids = m_context.data->segments()->allStravaIds())
        excluded = QList<int64_t>(ids->begin(), ids->end());
    // No value and an empty list are kept apart: no value means the activity has no id list at
    // all, an empty one that it has a list with nothing in it.
    std::optional<QList<int64_t>> activitySegmentIds;
    if (const std::optional<platform::ValueArray>& ids = activity->stravaSegmentIds()) {
        activitySegmentIds.emplace();
        for (const platform::Value& id : *ids) activitySegmentIds->append(id.toInt());
    }
    const std::shared_ptr<KesaActivityType> type = activity->activityType();
    strava->prepareForDownloadingSegmentsForExtent(area, excluded, type && type->isRunningActivity(),
                                                   activitySegmentIds);
    strava->startDownload();
}

void KesaWindowPopovers::segmentDownloadDidFinish(bool success)
{
    // Moving both members out ends the running state at once, so isDownloadingSegments is false
    // from here on. The local copy keeps the controller alive while its results are read.
    const std::shared_ptr<BRStravaAccessController> strava = std::move(m_host->m_strava);
    const ActivityPtr activity = std::move(m_host->m_stravaActivity);
    bool added = false;
    if (success && activity && !strava->outputDataObjects().empty()) {
        const std::vector<KesaSegmentPtr> candidates =
            KesaSegments::segmentsWithStravaJSONObjects(strava->outputDataObjects());
        // Loading a track can be costly, so it is skipped when the answer held no usable segment.
        // A track that cannot be had also leads to the alert below.
        const std::optional<TrackPointVector> track =
            candidates.empty() ? std::nullopt : activity->trackOrLoadedTrackData();
        if (track) {
            // The service answers for an area, so its segments need not lie on the route. Of five
            // candidates of which the activity covers two, two are added; with none covered
            // nothing is.
            const std::vector<KesaSegmentPtr> covered =
                KesaSegments::filteredSegmentsCoveredByActivity(*activity, *track, candidates);
            if (!covered.empty()) {
                if (m_context.panes.track) m_context.panes.track->removeAllSelections();
                // Uses the activity of the download, not the one selected now.
                m_context.data->segments()->addSegments(covered, m_context.data->activities(), activity,
                                                        m_context.data->backgroundProcessor());
                added = true;
            }
        }
    }
    strava->setDownloadDelegate(nullptr);
    // Holds the last reference until the controller's own call has returned, as releaseSticky does
    // for popovers.
    platform::MainQueue::post([strava] {}); // still on the stack of its own end
    if (added) return;
    std::weak_ptr<int> alive = m_context.alive;
    // A failed download, an empty answer and one without a covered segment all end here. The token
    // lets teardown cancel the alert while it waits.
    m_host->m_showAlert = platform::MainQueue::after(kNoSegmentsAlertDelay, [this, alive] {
        if (!alive.expired()) showStravaNoSegmentsAlert();
    });
}

void KesaWindowPopovers::showStravaNoSegmentsAlert()
{
    if (!m_context.isWindowLoaded() || m_host->m_alert) return;
    const ActivityPtr activity = m_context.selection->currentActivity();
    // Chooses the wording by the activity selected now, which may no longer be the one that was
    // downloaded for.
    const bool starred = activity && activity->stravaSegmentIds() && !activity->stravaSegmentIds()->empty();
    const QString which = starred ? QStringLiteral("STARRED_SEGMENTS") : QStringLiteral("SEGMENTS");
    auto* alert = new QMessageBox(m_context.window());
    alert->setIcon(QMessageBox::Warning);
    // The word fills the middle of the text key: with ids present it becomes
    // UI:OSX:ALERT:NO:STARRED_SEGMENTS:TITLE, otherwise UI:OSX:ALERT:NO:SEGMENTS:TITLE.
    alert->setText(platform::localized(QStringLiteral("UI:OSX:ALERT:NO:%1:TITLE").arg(which)));
    alert->setInformativeText(platform::localized(QStringLiteral("UI:OSX:ALERT:NO:%1:DESC").arg(which)));
    QPushButton* done =
        alert->addButton(platform::localized(QStringLiteral("UI:Button:Done")), QMessageBox::AcceptRole);
    alert->setDefaultButton(done);
    // The single button answers both Return and Escape.
    alert->setEscapeButton(done);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_host->m_alert = alert;
    // open returns at once, unlike exec, so the application goes on running while the alert blocks
    // its window. That is why the alert is on the heap and deletes itself on close.
    alert->open();
}

QMessageBox* KesaWindowPopovers::stravaNoSegmentsAlert() const
{
    return m_host ? m_host->m_alert.data() : nullptr;
}
