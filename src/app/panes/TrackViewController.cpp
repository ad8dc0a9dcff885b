/*
 * Connects a map view with the controller that draws tracks on it, and turns map events into
 * requests to the rest of the application. Clicks are resolved to country, division and nearest
 * city, and the result is kept in m_contextInfo together with a window frame for placing popovers.
 * Commands reach the map through mapView(), which loads the view on demand, while plain queries
 * leave an unloaded view alone. Marker changes go through the undo manager, and filter, selection
 * and editing requests go to the filter delegate. The position-saving delegate is attached only in
 * setInitialLocation, after the start position is restored.
 */
#include "src/app/panes/TrackViewController.h"

#include "BRFramework/geo/BRMapCity.h"
#include "BRFramework/geo/BRMapCountryCode.h"
#include "BRFramework/geo/BRMapCountryDivision.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "BRFramework/geo/BRMapExtents.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/panes/TrackConfigurationViewController.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/presentation/panes/UserMarkerEdits.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <functional>

namespace {

// Hands the map view's context-menu requests to the pane before the view takes them as input.
class ContextMenuFilter : public QObject {
public:
    // The view is the filter's parent, so the filter is deleted together with the view it watches.
    ContextMenuFilter(QWidget* view, std::function<bool(const QContextMenuEvent&)> show)
        : QObject(view), m_show(std::move(show))
    {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type test comes first and makes the cast valid. Returning true stops the event; when
        // no menu is shown it returns false and the map view receives the event as usual.
        return event->type() == QEvent::ContextMenu && m_show(*static_cast<QContextMenuEvent*>(event));
    }

private:
    std::function<bool(const QContextMenuEvent&)> m_show;
};

} // namespace

TrackViewController::TrackViewController(BRMapTrackControllerSelectionDelegate* selectionCoordinator,
                                         std::shared_ptr<KesaDocumentVariableConfiguration> configuration,
                                         std::shared_ptr<KesaAthlete> athlete, std::shared_ptr<KesaSegments> segments,
                                         std::shared_ptr<KesaActivityTypes> activityTypes,
                                         std::shared_ptr<KesaDocumentPreferences> documentPreferences)
    : m_configuration(configuration), m_documentPreferences(std::move(documentPreferences)),
      m_controller(std::make_unique<TrackViewManagementController>(selectionCoordinator, std::move(configuration),
                                                                   std::move(athlete), std::move(segments),
                                                                   std::move(activityTypes)))
{
}

TrackViewController::~TrackViewController()
{
    // Both the controller and the map view were given pointers to this object. They are cleared
    // first, so that nothing calls back into a partly destroyed pane. The map view is tested
    // because it exists only once loadView has run.
    m_controller->setDelegate(nullptr);
    m_controller->setMapController(nullptr);
    if (m_mapView) {
        m_mapView->setButtonDelegate(nullptr);
        m_mapView->controller().setInteractionDelegate(nullptr);
    }
}

void TrackViewController::loadView()
{
    auto* view = new BRMapView();
    view->setObjectName(QStringLiteral("TrackViewMap"));
    // m_mapView is set before the view is handed on and the delegates are attached, so that a
    // callback during the setup already finds it.
    m_mapView = view;
    setView(view);
    m_controller->setMapController(view->sharedController());
    view->setButtonDelegate(this);
    view->controller().setInteractionDelegate(this);
    // Not kept in a member: the view owns the filter. Qt positions are passed on as they are;
    // showContextMenu does the flip to map coordinates.
    new ContextMenuFilter(view, [this](const QContextMenuEvent& event) {
        return showContextMenu(event.pos(), event.globalPos());
    });
}

BRMapView* TrackViewController::mapView()
{
    // Called for its effect: the first request for view() loads the view and thereby sets
    // m_mapView.
    view();
    return m_mapView;
}

// ---------------------------------------------------------------------------------------------
// The startup position

void TrackViewController::setInitialLocation()
{
    // Restores the saved position if there is one; without preferences or a saved coordinate the
    // map stays where it is. The delegate is attached in either case.
    BRMapView* map = mapView();
    if (const auto& coordinate = m_documentPreferences ? m_documentPreferences->startupMapCoordinate() : nullptr) {
        BRMap& model = *map->controller().map();
        // The zoom is set before the centre, so that the centring is worked out at the final
        // scale. It is not animated, because the next step needs the new zoom at once.
        if (model.zoom() != m_documentPreferences->startupMapZoom())
            model.zoomToNonAnimatedly(m_documentPreferences->startupMapZoom());
        model.centerContentLayoutRectTo(*coordinate);
    }
    // Attached last on purpose: the moves made above would otherwise be reported as centre updates
    // and written back to the preferences as a new startup position.
    m_controller->setDelegate(this);
}

void TrackViewController::trackViewManagementControllerDidUpdateCenter(TrackViewManagementController&,
                                                                       const BRMapCoordinatePtr& center, double zoom)
{
    // Coordinate and zoom are stored as a pair. Without a centre neither is written, so a saved
    // coordinate is not combined with a zoom that belongs elsewhere.
    if (!m_documentPreferences || !center) return;
    m_documentPreferences->setStartupMapCoordinate(center);
    m_documentPreferences->setStartupMapZoom(zoom);
}

// ---------------------------------------------------------------------------------------------
// Forwarded commands

void TrackViewController::showActivities(const std::vector<std::shared_ptr<Activity>>& activities)
{
    // The result is not used. The call makes sure the view is loaded and the controller has its
    // map controller before anything is shown.
    mapView();
    m_controller->showActivities(activities);
}

void TrackViewController::showPlacesForActivities(const std::vector<std::shared_ptr<Activity>>& activities)
{
    mapView();
    m_controller->showPlacesForActivities(activities, false);
}

void TrackViewController::showLap(std::optional<std::pair<int64_t, int64_t>> lapRange, const Activity& activity)
{
    m_controller->showLap(lapRange, activity);
}

void TrackViewController::setEditing(bool editing)
{
    // Read before the switch below, as only the step from editing to not editing needs the redraw.
    // Setting the same state twice does not trigger it.
    const bool wasEditing = isEditing();
    mapView()->controller().setEditing(editing);
    // While editing, only the moved points were drawn again: the lines, markers and decoration
    // of the shown tracks are drawn afresh from the tracks as the editor left them.
    if (wasEditing && !editing) m_controller->redisplayShownActivities();
}
// Asks m_mapView directly and not mapView(), so a mere query does not create the map. An unloaded
// view counts as not editing; hasSelection works the same way.
bool TrackViewController::isEditing() const { return m_mapView && m_mapView->controller().editing(); }
void TrackViewController::zoomIn() { mapView()->controller().zoomIn(); }
void TrackViewController::zoomOut() { mapView()->controller().zoomOut(); }
void TrackViewController::zoomExtents() { mapView()->controller().zoomAllWithOption(2); }

void TrackViewController::zoomToActivity(const Activity& activity)
{
    const auto extents = activity.extents() ? activity.extents()->BRMapExtents() : nullptr;
    // An activity without extents leaves the map where it is.
    if (extents) mapView()->controller().zoomToExtents(*extents, true, 2.0);
}

void TrackViewController::clearMapProviderCache() { mapView()->emptyCurrentTileCacheAndReload(); }

void TrackViewController::setMapControlsHidden(bool hidden, bool animated)
{
    mapView()->controller().setControlsHidden(hidden, animated);
    // Hidden controls also disable map interaction, and showing them enables it again. m_mapView
    // can be used directly because the line above has loaded the view.
    m_mapView->preferences()->setMapInteractionDisabled(hidden);
}

bool TrackViewController::hasSelection() const { return m_mapView && m_mapView->controller().hasAnyTrackSelection(); }
void TrackViewController::removeAllSelections() { mapView()->controller().removeAllTrackControllerSelections(); }

// ---------------------------------------------------------------------------------------------
// The region of a coordinate

platform::Value TrackViewController::windowFrameAround(platform::Point pointInView) const
{
    // The point (0, 0) stands for no position. It gives a null value, as an unloaded view does,
    // and callers then leave the frame out.
    if (!m_mapView || (pointInView.x == 0 && pointInView.y == 0)) return platform::Value();
    QWidget* window = m_mapView->window();
    // View points are y up; the window's are y down.
    const QPointF inWindow = m_mapView->mapTo(window, QPointF(pointInView.x, m_mapView->height() - pointInView.y));
    // The frame is a square centred on the point. In a view 400 high that sits at (20, 10) in its
    // window, the point (100, 50) flips to y 350 and maps to (120, 360); the origin then lies half
    // a side to the left and above that.
    const double half = kContextFrameSide / 2;
    return platform::Value(platform::ValueArray{inWindow.x() - half, inWindow.y() - half, kContextFrameSide, kContextFrameSide});
}

QString TrackViewController::contextRegionDisplayNameWithCity(const QString& city, const BRMapCountryDivision* division,
                                                              const BRMapCountryCode* country)
{
    const QString separator = platform::localized(QStringLiteral("UI:OSX:Label:Region-Path:Sentence:,"));
    // Goes from the most detailed form to the least: city, division and country, then division and
    // country, then the country alone. A city without a division or country is left out, and
    // without a country the result is empty.
    if (!city.isEmpty() && division && country)
        return platform::format(QStringLiteral("%@%@%@%@%@"), city, separator, division->name(), separator,
                                country->localizedName());
    if (division && country)
        return platform::format(QStringLiteral("%@%@%@"), division->name(), separator, country->localizedName());
    return country ? country->localizedName() : QString();
}

platform::ValueDictionary TrackViewController::regionInformationContextInfoForCoordinate(const BRMapCoordinatePtr& coordinate,
                                                                                         bool coordinateStatusText,
                                                                                         platform::Point pointInView)
{
    BRMapCountryDivisionPtr division;
    BRMapCountryCodePtr country;
    QString city, distanceText;
    const BRMapCountryIndexPtr index = BRMapCountryIndex::sharedIndex();
    // Without a shared index there are no candidates, and the information falls back to the
    // coordinate, the frame and, on request, the coordinate text.
    const auto candidates = index ? index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(*coordinate)
                                  : std::vector<BRMapPolygonInfo>();
    if (!candidates.empty()) {
        // Starts as the largest size_t, so if the lookup does not fill it in, the bounds test
        // below fails and candidates is not read out of range.
        size_t infoIndex = size_t(-1);
        division = index->divisionContainingCoordinate(*coordinate, candidates, &infoIndex);
        if (division && infoIndex < candidates.size()) {
            // The country comes from the polygon that contained the coordinate, not from the
            // division. The lookup may give no country, which is why it is tested again before its
            // code is inserted.
            country = BRMapCountryIndex::countryISOIndex().value(candidates[infoIndex].countryCode);
            double distance = 0;
            if (const BRMapCityPtr nearest = division->nearestCity(*coordinate, &distance)) {
                city = division->localizedNameForCity(*nearest);
                distanceText = DistanceDisplayValueTransformer().transformedValue(platform::Value(distance)).toString();
            }
        } else {
            // A division without a matching polygon has no country to go with it, so it is dropped
            // and the place is treated as unknown.
            division.reset();
        }
    }
    const QString displayName = contextRegionDisplayNameWithCity(city, division.get(), country.get());
    QString status;
    // Requested coordinates take precedence over the place name. Otherwise the distance to the
    // nearest city is added in brackets when there is one, and the plain name is the last choice.
    // At latitude 48.5 and longitude 11.25 the untranslated text reads Lat 48.500000; Lon:
    // 11.250000.
    if (coordinateStatusText)
        status = platform::format(platform::localized(QStringLiteral("Lat %.6f; Lon: %.6f")), coordinate->latitude(),
                                  coordinate->longitude());
    else if (!distanceText.isEmpty())
        status = platform::format(QStringLiteral("%@ (%@)"), displayName, distanceText);
    else
        status = displayName;

    // Only the coordinate is certain to be present. The other keys are inserted when they have a
    // value, so readers must allow for missing ones.
    platform::ValueDictionary info;
    info.insert(kTrackViewControllerCoordinateContextInfoKey, platform::Value(platform::ObjectPtr(coordinate)));
    if (const platform::Value frame = windowFrameAround(pointInView); !frame.isNull())
        info.insert(kTrackViewControllerWindowFrameContextInfoKey, frame);
    if (country) info.insert(kTrackViewControllerRegionCountryCodeContextInfoKey, country->ISO3Code());
    if (division) info.insert(kTrackViewControllerRegionDivisionContextInfoKey, division->name());
    if (!city.isEmpty()) info.insert(kTrackViewControllerRegionCityContextInfoKey, city);
    if (!displayName.isEmpty()) info.insert(kTrackViewControllerRegionDisplayNameContextInfoKey, displayName);
    if (!status.isEmpty()) info.insert(kTrackViewControllerRegionStatusTextContextInfoKey, status);
    return info;
}

bool TrackViewController::currentSelectionInformationForActivity(const Activity& activity, int64_t* startIndex,
                                                                 int64_t* endIndex, QString* fullRegion, QString* regionCity)
{
    int64_t start = TrackViewManagementPointIndexInfo::kNotFound, end = TrackViewManagementPointIndexInfo::kNotFound;
    const auto selected = m_controller->currentSelectionBoundaries(&start, &end);
    // Compares addresses, so the selection has to belong to this very object and not to an equal
    // copy. No selection fails here too, since a null pointer never matches a reference. On a
    // false return the output arguments and m_contextInfo are left as they were.
    if (selected.get() != &activity) return false;
    const TrackPointVector& points = activity.trackPoints();
    // The selection may hold no end index, or one that does not fit the track; the range test
    // covers both before the point is read.
    if (end < 0 || end >= int64_t(points.size())) return false;
    const TrackPoint& point = points[size_t(end)];
    const auto coordinate = BRMapCoordinate::mapCoordinateWithLatitude(point.latitude(), point.longitude(), point.altitude());
    const BRMap& map = *mapView()->controller().map();
    // The end point may lie outside the visible map. Limiting it to the content rectangle keeps
    // the frame, and whatever is placed by it, within view.
    const platform::Point devicePoint = map.limitDevicePointToContentLayoutRect(map.devicePointForCoordinate(*coordinate));
    m_contextInfo = regionInformationContextInfoForCoordinate(coordinate, false, devicePoint);
    const QString display = m_contextInfo.value(kTrackViewControllerRegionDisplayNameContextInfoKey).toString();
    QString city = m_contextInfo.value(kTrackViewControllerRegionCityContextInfoKey).toString();
    // Callers want a short place name, so an empty city falls back to the division and then to the
    // full display name. It stays empty only if all three are empty.
    if (city.isEmpty()) city = m_contextInfo.value(kTrackViewControllerRegionDivisionContextInfoKey).toString();
    if (city.isEmpty()) city = display;
    // Each output is optional; a null pointer means that the caller does not need that value.
    if (fullRegion) *fullRegion = display;
    if (regionCity) *regionCity = city;
    if (startIndex) *startIndex = start;
    if (endIndex) *endIndex = end;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clicks

void TrackViewController::mapControllerDidClickOnCoordinate(BRMapController& controller,
                                                            const BRMapCoordinatePtr& coordinate, platform::Point pointInView)
{
    clickOnCoordinate(coordinate, pointInView, controller.currentEventModifiers());
}

void TrackViewController::clickOnCoordinate(const BRMapCoordinatePtr& coordinate, platform::Point pointInView,
                                            platform::ModifierFlags modifiers)
{
    const bool shift = modifiers & platform::ModifierShift;
    // Stored before the command and the notification below go out, so the context already
    // describes the clicked place when they are handled. Shift selects the coordinate text for the
    // status message.
    m_contextInfo = regionInformationContextInfoForCoordinate(coordinate, shift, pointInView);
    BRMapController& map = mapView()->controller();
    const QString status = m_contextInfo.value(kTrackViewControllerRegionStatusTextContextInfoKey).toString();
    if (!status.isEmpty()) map.showStatusMessage(status, kStatusMessageTimeout);
    else map.hideStatusMessage();
    // The modifier tests are independent of each other: Option sends the weather command, Command
    // with Shift posts the notification, and all three together do both.
    if (modifiers & platform::ModifierOption)
        platform::ResponderChain::sendCommand(platform::Command{kShowCurrentCoordinateWeatherCommand, QVariant()},
                                              m_mapView->window());
    if ((modifiers & platform::ModifierCommand) && shift) {
        // Works on a copy, so the document identifier goes into the notification but not into
        // m_contextInfo.
        platform::ValueDictionary notice = m_contextInfo;
        if (m_documentPreferences)
            notice.insert(kTrackViewControllerDocumentIdContextInfoKey, m_documentPreferences->documentID());
        platform::NotificationCenter::defaultCenter().post(kTrackViewControllerContextInfoNotificationName,
                                                           m_documentPreferences.get(), notice);
    }
}

void TrackViewController::mapControllerDidClickOnPlaces(BRMapController&,
                                                        const std::vector<std::shared_ptr<void>>& representedObjects)
{
    // A single click on places asks for a filter, a double click for a selection. Both translate
    // the clicked objects into activities through the controller, and do nothing without a
    // delegate.
    if (m_filterDelegate)
        m_filterDelegate->trackViewControllerRequestsFilterForActivities(
            *this, m_controller->activitiesOfPlaces(representedObjects));
}

void TrackViewController::mapControllerDidDoubleClickOnPlaces(BRMapController&,
                                                              const std::vector<std::shared_ptr<void>>& representedObjects)
{
    if (m_filterDelegate)
        m_filterDelegate->trackViewControllerRequestsSelectionForActivities(
            *this, m_controller->activitiesOfPlaces(representedObjects));
}

void TrackViewController::mapControllerDidClickOnNavigationButton(BRMapController&)
{
    if (m_filterDelegate) m_filterDelegate->trackViewControllerWantsPlacesForActiveFilter(*this);
}

void TrackViewController::trackViewManagementControllerWantsToEditSegmentEndingAtCoordinate(
    TrackViewManagementController&, const BRMapCoordinatePtr& coordinate, const std::shared_ptr<KesaSegmentMatchInfo>& matchInfo)
{
    const BRMap& map = *mapView()->controller().map();
    const platform::Point point = map.limitDevicePointToContentLayoutRect(map.devicePointForCoordinate(*coordinate));
    // Replaces the whole context, so that region data from an earlier click is not taken for this
    // coordinate. It is set before the delegate is called, which can then place its window by the
    // frame. If no frame can be made, the earlier context stays.
    if (const platform::Value frame = windowFrameAround(point); !frame.isNull())
        m_contextInfo = platform::ValueDictionary{{kTrackViewControllerWindowFrameContextInfoKey, frame}};
    if (m_filterDelegate) m_filterDelegate->trackViewControllerWantsToEditSegmentEndingAtCoordinate(*this, coordinate, matchInfo);
}

// ---------------------------------------------------------------------------------------------
// User markers

bool TrackViewController::showContextMenu(const QPoint& pointInView, const QPoint& globalPoint)
{
    // False means that no menu was shown, and the event filter then lets the map view handle the
    // request. This is the case while editing and when no track point is near.
    if (!m_mapView || isEditing()) return false;
    int64_t trackIndex = -1;
    // Qt counts y from the top and the map from the bottom: in a view 400 high, y 30 becomes 370.
    const platform::Point onMap{double(pointInView.x()), double(m_mapView->height() - pointInView.y())}; // y up
    const std::shared_ptr<Activity> activity = m_controller->trackPointNearMapPoint(onMap, &trackIndex);
    if (!activity) return false;
    // At most one menu is open at a time. Closing also deletes the old one, because of the
    // attribute set on each menu below.
    if (m_contextMenu) m_contextMenu->close();
    m_contextMenu = new QMenu(m_mapView);
    m_contextMenu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* add = m_contextMenu->addAction(platform::localized(QStringLiteral("UI:MAP:TRACK:MENU:Add Marker Here")));
    // A point carries one marker at most through this menu: the entry stays visible but is
    // disabled if the point already has one.
    add->setEnabled(activity->findTrackMarkerWithTrackIndex(trackIndex) == -1);
    // The action runs after this method has returned, and the activity may be gone by then. The
    // weak pointer avoids keeping it alive just for an open menu, and a lost activity makes the
    // action do nothing. With m_mapView as context, the connection ends when the view is
    // destroyed.
    QObject::connect(add, &QAction::triggered, m_mapView, [this, weak = std::weak_ptr<Activity>(activity), trackIndex] {
        if (const auto shown = weak.lock()) UserMarkerEdits::addMarker(shown, trackIndex, m_undoManager);
    });
    // popup returns at once, unlike exec, so the result reports that the menu was opened and not
    // that an entry was chosen.
    m_contextMenu->popup(globalPoint);
    return true;
}

void TrackViewController::trackViewManagementControllerWantsToEditUserMarker(TrackViewManagementController&,
                                                                             const std::shared_ptr<Activity>&,
                                                                             const TrackPointMarkerPtr& marker,
                                                                             const BRMapCoordinatePtr& coordinate)
{
    // The popover writes straight into the marker; the document records each change as an undo
    // step and marks the activity's summary for saving.
    if (!m_filterDelegate || !marker || !coordinate) return;
    const BRMap& map = *mapView()->controller().map();
    const platform::Point point = map.limitDevicePointToContentLayoutRect(map.devicePointForCoordinate(*coordinate));
    // Stays an empty rectangle if no window frame can be made. The delegate is still called, so it
    // has to cope with a null frame.
    QRectF frame;
    if (const platform::Value around = windowFrameAround(point); around.isArray()) {
        const platform::ValueArray& r = around.toArray();
        frame = QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble());
    }
    m_filterDelegate->trackViewControllerWantsToEditUserMarker(*this, marker, marker->index(), frame);
}

void TrackViewController::trackViewManagementControllerDidTearOffUserMarker(TrackViewManagementController&,
                                                                            const std::shared_ptr<Activity>& activity,
                                                                            const TrackPointMarkerPtr& marker)
{
    // Removal takes the same undo manager as adding from the context menu, so both kinds of change
    // land in one undo history.
    UserMarkerEdits::removeMarker(activity, marker, m_undoManager);
}

// ---------------------------------------------------------------------------------------------
// The display options popover

std::shared_ptr<BRShapeWindowViewController> TrackViewController::mapViewNeedsAccessoryWindowViewController(BRMapView& view)
{
    // The track options are left out when no tracks are displayed or the map is being edited; the
    // popover then offers the provider settings alone.
    const bool providerOnly = !m_controller->isDisplayingTracks() || view.controller().editing();
    return std::make_shared<TrackConfigurationViewController>(m_controller->currentConfiguration(), view.preferences(),
                                                              providerOnly);
}
