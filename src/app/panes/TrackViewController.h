#pragma once

#include "BRFramework/map/BRMapDelegates.h"
#include "BRFramework/widgets/BRMapView.h"
#include "BRFramework/widgets/BRMultiSplitViews.h"
#include "BRFramework/widgets/BRViewController.h"
#include "platform/foundation/values/Value.h"
#include "platform/input/InputEvent.h"
#include "src/presentation/browsing/MapContextInfo.h"
#include "src/presentation/panes/TrackViewManagementController.h"

#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <memory>

class BRMapCountryCode;
class BRMapCountryDivision;
class KesaDocumentPreferences;
class TrackPointMarker;
namespace platform {
class UndoManager;
}

// The command a click with Option sends along the responder chain (the main window shows the weather there).
inline const QString kShowCurrentCoordinateWeatherCommand = QStringLiteral("showCurrentCoordinateWeather:");

class TrackViewController;

// The main window: filters, selections and the segment editor asked for from the map.
class TrackViewControllerDelegate {
public:
    virtual ~TrackViewControllerDelegate() = default;
    virtual void
    trackViewControllerRequestsFilterForActivities(TrackViewController& pane,
                                                   const std::vector<std::shared_ptr<Activity>>& activities) = 0;
    virtual void
    trackViewControllerRequestsSelectionForActivities(TrackViewController& pane,
                                                      const std::vector<std::shared_ptr<Activity>>& activities) = 0;
    virtual void trackViewControllerWantsPlacesForActiveFilter(TrackViewController& pane) = 0;
    virtual void trackViewControllerWantsToEditSegmentEndingAtCoordinate(TrackViewController& pane,
                                                                         const BRMapCoordinatePtr& coordinate,
                                                                         const std::shared_ptr<KesaSegmentMatchInfo>& match) = 0;
    // A user marker's bubble was double-clicked: the marker popover is wanted, pointing at the
    // frame (window coordinates) around the marked point.
    virtual void trackViewControllerWantsToEditUserMarker(TrackViewController&,
                                                          const std::shared_ptr<TrackPointMarker>& /*marker*/,
                                                          int64_t /*trackIndex*/, const QRectF& /*frameInWindow*/)
    {
    }
};

// The map pane: one BRMapView (its view, made in code) and one TrackViewManagementController that
// puts the selected activities on it. It answers the map's clicks (the region of a clicked
// coordinate from the offline region index as a context info, a status message for 5 s, Option for
// the weather, Command+Shift for the context-info notice), the places and the navigation button,
// opens the display options popover, keeps the map's centre and zoom in the document settings
// (only after setInitialLocation, so that the restore and the first layout are not saved), and
// forwards the window's zoom and display commands to the map.
//
// User markers: the map's context menu over a shown track offers "Add Marker Here" at the track
// point under the pointer (disabled when one sits there); a double click on a marker's bubble asks
// the delegate for its popover; tearing the bubble off the map removes the marker. Adding and
// removing are steps of the document's undo (setUndoManager).
//
// Lifetimes: the pane owns its view (until a container takes it) and the manager; the delegate is
// not retained. Main thread only.
class TrackViewController : public BRViewController,
                            public BRMapButtonDelegate,
                            public BRMapInteractionDelegate,
                            public TrackViewManagementControllerDelegate,
                            public BRMultiSplitLayoutAreaPlaceholderViewProxy {
public:
    static constexpr double kStatusMessageTimeout = 5.0;
    static constexpr double kContextFrameSide = 30.0;

    TrackViewController(BRMapTrackControllerSelectionDelegate* selectionCoordinator,
                        std::shared_ptr<KesaDocumentVariableConfiguration> configuration,
                        std::shared_ptr<KesaAthlete> athlete, std::shared_ptr<KesaSegments> segments,
                        std::shared_ptr<KesaActivityTypes> activityTypes,
                        std::shared_ptr<KesaDocumentPreferences> documentPreferences);
    ~TrackViewController() override;

    BRMapView* mapView();
    TrackViewManagementController& controller() const { return *m_controller; }
    TrackViewControllerDelegate* filterDelegate() const { return m_filterDelegate; }
    void setFilterDelegate(TrackViewControllerDelegate* delegate) { m_filterDelegate = delegate; }
    // The document's undo manager (not retained; null: marker changes are not undoable).
    void setUndoManager(platform::UndoManager* undo) { m_undoManager = undo; }
    // The context menu open now over the map (null when none).
    QMenu* contextMenu() const { return m_contextMenu; }
    const platform::ValueDictionary& contextInfo() const { return m_contextInfo; }
    void setContextInfo(platform::ValueDictionary info) { m_contextInfo = std::move(info); }

    // Restores the map's startup position, then starts saving it.
    void setInitialLocation();
    void showActivities(const std::vector<std::shared_ptr<Activity>>& activities);
    void showPlacesForActivities(const std::vector<std::shared_ptr<Activity>>& activities);
    void showLap(std::optional<std::pair<int64_t, int64_t>> lapRange, const Activity& activity);
    void setEditing(bool editing);
    bool isEditing() const;
    void zoomIn();
    void zoomOut();
    void zoomExtents();
    void zoomToActivity(const Activity& activity);
    void clearMapProviderCache();
    void setMapControlsHidden(bool hidden, bool animated);
    bool hasSelection() const;
    void removeAllSelections();
    bool currentSelectionInformationForActivity(const Activity& activity, int64_t* startIndex, int64_t* endIndex,
                                                QString* fullRegion, QString* regionCity);
    void setContentLayoutRect(const platform::Rect& rect) { m_controller->setContentLayoutRect(rect); }
    // ---- BRMultiSplitLayoutAreaPlaceholderViewProxy ----
    // The placeholder that stands for the map in a window's layout: its frame (in the map view's
    // coordinates) is the part of the map not covered by neighbouring panes.
    void multiSplitViewDidChangeFrameOfPlaceholder(BRMultiSplitView&, BRMultiSplitLayoutAreaPlaceholderView&,
                                                   const platform::Rect& rect) override
    {
        setContentLayoutRect(rect);
    }

    // The context info of a coordinate: region keys when the index knows the place, the window frame
    // (30 × 30 around the point, window coordinates) unless the point is the origin.
    platform::ValueDictionary regionInformationContextInfoForCoordinate(const BRMapCoordinatePtr& coordinate,
                                                                        bool coordinateStatusText, platform::Point pointInView);
    static QString contextRegionDisplayNameWithCity(const QString& city, const BRMapCountryDivision* division,
                                                    const BRMapCountryCode* country);
    // A click on the map with these modifiers (Shift: coordinates; Option: weather; Command+Shift: notice).
    void clickOnCoordinate(const BRMapCoordinatePtr& coordinate, platform::Point pointInView,
                           platform::ModifierFlags modifiers);

    // ---- BRMapButtonDelegate ----
    std::shared_ptr<BRShapeWindowViewController> mapViewNeedsAccessoryWindowViewController(BRMapView& view) override;
    // ---- BRMapInteractionDelegate ----
    void mapControllerDidClickOnCoordinate(BRMapController& controller, const BRMapCoordinatePtr& coordinate,
                                           platform::Point pointInView) override;
    void mapControllerDidClickOnPlaces(BRMapController& controller,
                                       const std::vector<std::shared_ptr<void>>& representedObjects) override;
    void mapControllerDidDoubleClickOnPlaces(BRMapController& controller,
                                             const std::vector<std::shared_ptr<void>>& representedObjects) override;
    void mapControllerDidClickOnNavigationButton(BRMapController& controller) override;
    // ---- TrackViewManagementControllerDelegate ----
    void trackViewManagementControllerDidUpdateCenter(TrackViewManagementController& controller,
                                                      const BRMapCoordinatePtr& center, double zoom) override;
    void trackViewManagementControllerWantsToEditSegmentEndingAtCoordinate(
        TrackViewManagementController& controller, const BRMapCoordinatePtr& coordinate,
        const std::shared_ptr<KesaSegmentMatchInfo>& matchInfo) override;
    void trackViewManagementControllerWantsToEditUserMarker(TrackViewManagementController& controller,
                                                            const std::shared_ptr<Activity>& activity,
                                                            const std::shared_ptr<TrackPointMarker>& marker,
                                                            const BRMapCoordinatePtr& coordinate) override;
    void trackViewManagementControllerDidTearOffUserMarker(TrackViewManagementController& controller,
                                                           const std::shared_ptr<Activity>& activity,
                                                           const std::shared_ptr<TrackPointMarker>& marker) override;

protected:
    void loadView() override;

private:
    platform::Value windowFrameAround(platform::Point pointInView) const;
    // The map's context menu at a point of the view (y down); false when no track lies there.
    bool showContextMenu(const QPoint& pointInView, const QPoint& globalPoint);

    QPointer<BRMapView> m_mapView;
    std::shared_ptr<KesaDocumentVariableConfiguration> m_configuration;
    std::shared_ptr<KesaDocumentPreferences> m_documentPreferences;
    std::unique_ptr<TrackViewManagementController> m_controller;
    TrackViewControllerDelegate* m_filterDelegate = nullptr;
    platform::UndoManager* m_undoManager = nullptr;
    QPointer<QMenu> m_contextMenu;
    platform::ValueDictionary m_contextInfo;
};
