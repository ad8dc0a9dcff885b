#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/appkit/Responder.h"
#include "src/core/model/Activity.h"
#include "src/app/window/KesaWindowPopoverRequests.h"
#include "src/presentation/panes/KesaPopoverRules.h"

#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

class BRShapeWindowController;
class KesaEvent;
class KesaSegment;
class QMessageBox;
class SegmentDetailsViewController;
class TrackPointMarker;
struct KesaWindowContext;

// The window's popovers, calendar events and route segments. Popovers point at what they edit
// (KesaPopoverRules): an activity's tile, row or calendar item (the browser's middle when no view
// can point at it), a toolbar item, or the clicked place on the map. Of the kinds that stay open
// when they lose key status (activity details, laps, lap details, athlete details) the window keeps
// one, closed before another popover opens; the rest release themselves when closed. A controller
// dropped inside its own callback goes on the next turn. Segments come from a stretch selected on
// the map or from the web service (its client id and keyring secret are settings; the command does
// nothing while they are missing). The other controllers reach it through the context's
// KesaWindowPopoverRequests, which it implements.
//
// Lifetimes: made by the window frame with the context, which outlives it; closeAll() at the
// frame's teardown closes the sticky popover at once and tells no one. Main thread only.
class KesaWindowPopovers final : public platform::Responder, public KesaWindowPopoverRequests {
public:
    static constexpr double kLapsReopenDelay = 0.01;
    static constexpr double kNoSegmentsAlertDelay = 0.1;

    explicit KesaWindowPopovers(KesaWindowContext& context);
    ~KesaWindowPopovers() override;

    void showAuxiliaryWindowWithController(const std::shared_ptr<BRShapeWindowController>& controller,
                                           const std::vector<ActivityPtr>& activities, const QString& command) override;
    KesaPopoverRules::ActivityAnchor anchorFrameForActivities(const std::vector<ActivityPtr>& activities,
                                                              const QString& command) const;
    // The sticky popover (null when none is open); closing it (a selection or a mode changed).
    BRShapeWindowController* currentStickyDetailWindowController() const;
    void notifyActivityControllersToClose() override;
    void closeAll();

    void editCurrentActivity();
    void editActivities(const std::vector<ActivityPtr>& activities);
    void showCurrentActivityLaps();
    void showLapsForActivity(const ActivityPtr& activity);
    void showCurrentActivityEquipment();
    void showEquipmentForActivity(const ActivityPtr& activity);
    void showCurrentActivityOptions();
    void editCurrentActivityType();
    void editTypesForActivities(const std::vector<ActivityPtr>& activities);
    void showCurrentActivityWeather();
    void showActivityWeather(const ActivityPtr& activity);
    void showCurrentCoordinateWeather();
    void showAthleteDetails();
    void editTrackPointMarker(const std::shared_ptr<TrackPointMarker>& marker, int64_t trackIndex,
                              const QRectF& mapLocation) override;
    // Calendar events: a new event joins the document only when its popover closes asking for it.
    void editNewEvent();
    void editCurrentEvent();
    void deleteCurrentEvents();
    void editEvent(const std::shared_ptr<KesaEvent>& event, bool isNewEvent);
    // Segments: one selected activity's map selection becomes a new segment named after its city.
    void makeNewSegmentFromSelection();
    void editSegment(const std::shared_ptr<KesaSegment>& segment, const ActivityPtr& activity, const QString& location,
                     bool newSegment);
    void editSegmentWithId(const QString& segmentId, const BRMapCoordinatePtr& coordinate) override;
    void downloadSegmentsFromStravaForCurrentActivity();
    bool isDownloadingSegments() const;
    void showStravaNoSegmentsAlert();
    // The no-segments alert while it is shown (null otherwise).
    QMessageBox* stravaNoSegmentsAlert() const;
    // Where the Alt key is read (tests give their own).
    void setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source);

private:
    class Host;
    void popoverDidClose(BRShapeWindowController& popover);
    void segmentEditingDidFinish(SegmentDetailsViewController& controller, KesaSegment& segment);
    void segmentDownloadDidFinish(bool success);

    KesaWindowContext& m_context;
    std::shared_ptr<Host> m_host;
};
