#pragma once

#include "BRFramework/map/BRMapDelegates.h"
#include "BRFramework/map/settings/BRMapObject.h"
#include "BRFramework/map/BRMapPlace.h"
#include "BRFramework/map/tracks/BRMapTrack.h"
#include "BRFramework/map/BRMapUpdateDelegate.h"
#include "BRFramework/map/BRMapZoomControl.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/input/InputReceiver.h"

#include <memory>
#include <vector>

class BRMap;
class BRMapButton;
class BRMapCurrentLocationBeacon;
class BRMapPlacesController;
class BRMapRulerOverlay;
class BRMapTextOverlay;
class BRMapTileLayerController;
class BRMapTrackController;
class BRMapTrackControllerSelectionDelegate;
class BRMapTrackControllerMarkerDelegate;
class BRMapTrackControllerEditorDelegate;

// Everything on one map view: the map model, the tile layers, the places, and the overlays and
// controls (configuration button, zoom control, ruler with the provider's attribution, status
// message, navigation button, current-location beacon). It is the map's update delegate: each
// change of bounds is one quiet layer transaction (opened in mapWillUpdateBounds, committed in
// mapDidUpdateBounds) in which overlays, beacon, places and tiles follow in a fixed order, and the
// host's mapUpdateDelegate hears everything after the controller.
//
// Input arrives as event values (InputReceiver; the view hosts it): each event is offered to the
// controls, the tracks, the places and then the map, and the first that takes it ends the
// dispatch. Every track hears a press; the last that takes it gets the rest of the gesture (drags,
// the release, keys and modifier changes meanwhile). Keys that nothing takes are declined, so the
// view passes them on. Option is Alt, Command is Ctrl, Control is Meta.
//
// The attribution is shown wherever tiles are, also in recorder mode (text without the ruler) and
// in offscreen images; an empty attribution hides the ruler too. Delayed work (place clicks,
// status timeouts, slide-ins, reveal steps) runs on the main queue and is cancelled when the
// controller goes.
//
// Main thread only. Create with std::make_shared; the delegates and the owner view are not retained.
class BRMapController : public BRMapObject,
                        public BRMapUpdateDelegate,
                        public BRMapZoomControlOwner,
                        public platform::InputReceiver {
public:
    // containerLayer null: the controller makes its root layer (anchored at (0, 0), background
    // drawn). size: the view's size.
    BRMapController(BRMapPreferencesPtr preferences, BRMapOwnerView* ownerView, platform::LayerPtr containerLayer,
                    platform::Size size);
    ~BRMapController() override;

    static constexpr double kClickTolerance = 2.0;
    static constexpr double kPlaceClickDelay = 0.25;
    static constexpr double kBeaconJumpZoom = 14.0;

    const platform::LayerPtr& rootLayer() const { return m_rootLayer; }
    const std::shared_ptr<BRMap>& map() const { return m_map; }
    BRMapTileLayerController& tileLayerController() const { return *m_tileLayerController; }
    BRMapPlacesController& placesController() const { return *m_placesController; }
    BRMapOwnerView* ownerView() const { return m_ownerView; }
    void setOwnerView(BRMapOwnerView* view) { m_ownerView = view; }
    BRMapInteractionDelegate* interactionDelegate() const { return m_interactionDelegate; }
    void setInteractionDelegate(BRMapInteractionDelegate* delegate) { m_interactionDelegate = delegate; }
    BRMapUpdateDelegate* mapUpdateDelegate() const { return m_mapUpdateDelegate; }
    void setMapUpdateDelegate(BRMapUpdateDelegate* delegate) { m_mapUpdateDelegate = delegate; }

    // ---- set-up ----
    void startup();
    void shutdown();
    // The view's new frame (origin ignored).
    void setFrame(const platform::Rect& frame);

    // ---- overlays and controls (null when absent) ----
    const std::shared_ptr<BRMapButton>& configurationButton() const { return m_configurationButton; }
    const std::shared_ptr<BRMapZoomControl>& zoomControl() const { return m_zoomControl; }
    const std::shared_ptr<BRMapRulerOverlay>& copyrightOverlay() const { return m_copyrightOverlay; }
    const std::shared_ptr<BRMapTextOverlay>& statusMessageOverlay() const { return m_statusMessageOverlay; }
    const std::shared_ptr<BRMapButton>& navigationButton() const { return m_navigationButton; }
    const std::shared_ptr<BRMapCurrentLocationBeacon>& currentLocationBeacon() const { return m_currentLocationBeacon; }
    void updateOverlays(bool sizeChanged);
    void updateCopyrightOverlay();
    void updateCopyrightOverlayText();
    void setControlsHidden(bool hidden, bool animated);
    void removeControls();
    void showNavigationButtonWithText(const QString& text);
    void hideNavigationButton();
    // Shows the text for timeout seconds; a second message within the timeout replaces the text and
    // restarts the timeout.
    void showStatusMessage(const QString& text, double timeout);
    void hideStatusMessage();
    bool isFirstResponder() const { return m_isFirstResponder; }
    // The modifiers of the event being handled: what a delegate called from it reads (a click's
    // Shift, Option and Command).
    platform::ModifierFlags currentEventModifiers() const { return m_currentEventModifiers; }
    void setIsFirstResponder(bool first);
    void displayAccessoryWindowWithAnchor(const platform::Rect& anchor);

    // ---- current location ----
    void updateCurrentLocationBeacon();
    void pulseLocationBeaconWithColor(const platform::Color& color);

    // ---- zooming ----
    // Nothing before the view has a size.
    void zoomToExtents(const BRMapExtents& extents, bool animated, double duration);
    void zoomIn() override;
    void zoomOut() override;
    // Fits every track, or with none the places (those waiting for a pan's end included). Option
    // bit 1 keeps the setting's animation choice, else 2 forces animation and 4 forbids it. True
    // when something was fitted.
    bool zoomAllWithOption(int option) override;

    // ---- tracks ----
    // A track controller for the coordinates (the array is shared, not copied). Unless the caller
    // will update later, the map zooms to the track (per animateZoomToTrack) or the track is laid out.
    std::shared_ptr<BRMapTrackController> addTrack(BRMapTrackPtr track, bool zoomToTrack,
                                                   BRMapTrackControllerSelectionDelegate* selectionDelegate,
                                                   bool willUpdateLater,
                                                   BRMapTrackControllerMarkerDelegate* markerDelegate = nullptr,
                                                   BRMapTrackControllerEditorDelegate* editorDelegate = nullptr);
    const std::vector<std::shared_ptr<BRMapTrackController>>& trackControllers() const { return m_trackControllers; }
    // Lays the track out in the view at the map's extents (nothing while the map has none).
    void updateTrackOfController(BRMapTrackController& controller);
    void zoomToTrackOfController(BRMapTrackController& controller);
    // Brings the track's highlighted range into view (panned or fitted per trackHighlightFocusMode).
    void scrollToTrackOfController(BRMapTrackController& controller);
    void removeTrackController(const std::shared_ptr<BRMapTrackController>& controller);
    void removeAllTracks();
    // True when any track had a selection.
    bool removeAllTrackControllerSelections();
    // Cancels the point selections of the editing tracks; true when any had one.
    bool removeAllTrackControllerCoordinateSelections();
    // Edit mode of every track.
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    // The track that took the press under way; null when none.
    const std::shared_ptr<BRMapTrackController>& clickedTrackController() const { return m_clickedTrackController; }
    bool hasAnyTrackSelection() const;
    // The first track with a selection and the coordinates of its last selection, ascending.
    bool currentSelectionController(std::shared_ptr<BRMapTrackController>* controller,
                                    std::vector<BRMapCoordinatePtr>* coordinates) const;
    size_t visibleTrackpoints() const;
    size_t totalTrackpoints() const;

    // ---- places ----
    // During a pan or zoom the places wait for its end.
    void setPlaces(const std::vector<BRMapPlacePtr>& places, bool animated);
    void revealOrUpdatePlaces();
    void removeAllPlaces();
    BRMapPlacePtr makePlaceAtCoordinate(BRMapCoordinatePtr coordinate, BRMapExtentsPtr extents, const QString& label,
                                        std::optional<platform::Color> color, std::shared_ptr<void> representedObject);
    BRMapExtentsPtr fullExtentsForPlaces(const std::vector<BRMapPlacePtr>& places) const;
    bool hasPendingPlaces() const { return m_hasPendingPlaces; }

    // ---- performance mode ----
    // 1 while panning, 2 while zooming, 0 otherwise (kept in the settings).
    void prepareForPerformanceMode(int mode);
    void returnToNormalPerformanceModeAndUpdatePlaces(bool updatePlaces);

    // ---- BRMapUpdateDelegate ----
    void mapWillUpdateBounds(BRMap& map) override;
    void mapDidUpdateBounds(BRMap& map) override;
    void mapDidChangePixelBounds(BRMap& map, bool originChanged, bool sizeChanged) override;
    void mapDidChangeContentLayoutRect(BRMap& map) override;
    void mapDidChangeZoom(BRMap& map) override;
    void mapAnimationWillStart(BRMap& map, int performanceMode) override;
    void mapAnimationDidEnd(BRMap& map) override;

    // ---- input (BRMapController+Interaction.cpp) ----
    bool handleEvent(const platform::InputEvent& event) override;
    bool focusIn(platform::FocusReason reason) override;
    void focusLost() override;
    void mouseDown(const platform::InputEvent& event);
    void mouseDragged(const platform::InputEvent& event);
    void mouseUp(const platform::InputEvent& event);
    void mouseMoved(const platform::InputEvent& event);
    void mouseExited(const platform::InputEvent& event);
    void scrollWheel(const platform::InputEvent& event);
    void beginGesture(const platform::InputEvent& event);
    void magnify(const platform::InputEvent& event);
    void endGesture(const platform::InputEvent& event);
    // True when taken.
    bool keyDown(const platform::InputEvent& event);
    bool flagsChanged(const platform::InputEvent& event);
    // Sets the cursor when the location lies inside the map's content rectangle.
    void setCursorForEventAtLocation(platform::Cursor cursor, platform::Point location);
    // A drag beyond the root layer's bounds moves the map towards it, at most kDragScrollStep a step.
    void scrollDraggedPointIntoRect(platform::Point point, const platform::Rect& rect);
    static constexpr double kDragScrollStep = 10;

private:
    void observeSettings();
    void cleanupTrackingStatus();
    bool handleMouseUpOnPlace(const platform::InputEvent& event);
    void animatedZoomWithDirection(int direction, platform::Point point);
    void setFramesForAllTrackControllers();
    void setFramesForTrackController(BRMapTrackController& controller, bool zoomChanged);

    BRMapOwnerView* m_ownerView; // not owned
    platform::LayerPtr m_rootLayer;
    std::shared_ptr<BRMap> m_map;
    std::unique_ptr<BRMapTileLayerController> m_tileLayerController;
    BRMapInteractionDelegate* m_interactionDelegate = nullptr;
    BRMapUpdateDelegate* m_mapUpdateDelegate = nullptr;

    std::shared_ptr<BRMapButton> m_configurationButton;
    std::shared_ptr<BRMapZoomControl> m_zoomControl;
    std::shared_ptr<BRMapRulerOverlay> m_copyrightOverlay;
    std::shared_ptr<BRMapCurrentLocationBeacon> m_currentLocationBeacon;
    std::shared_ptr<BRMapTextOverlay> m_statusMessageOverlay;
    std::shared_ptr<BRMapButton> m_navigationButton;
    platform::CancellationToken m_statusTimeout;

    std::vector<std::shared_ptr<BRMapTrackController>> m_trackControllers;
    // Set before a zoom to tracks; the next bounds update clears it by laying the tracks out.
    bool m_tracksNeedUpdate = false;

    std::unique_ptr<BRMapPlacesController> m_placesController;
    std::vector<BRMapPlacePtr> m_pendingPlaces;
    bool m_hasPendingPlaces = false;
    bool m_pendingPlacesAnimated = true;

    std::shared_ptr<platform::KeyValueObserver> m_providerObservation, m_locationObservation;
    int m_boundsTransactionDepth = 0;
    bool m_zoomChanged = false;
    bool m_isFirstResponder = false;
    platform::ModifierFlags m_currentEventModifiers = 0;

    bool m_editing = false;

    // Mouse tracking.
    std::shared_ptr<BRMapTrackController> m_clickedTrackController;
    platform::Point m_clickPoint;
    bool m_didDragMap = false;
    bool m_panStarted = false;
    BRMapExtentsPtr m_clickExtents;
    std::vector<std::shared_ptr<void>> m_representedObjectsForClickedPlaces;
    platform::CancellationToken m_placeClick;
    // Pinch.
    double m_magnification = 1.0, m_magnificationBaseZoom = 0.0, m_magnificationTimestamp = 0.0;
    double m_magnificationSum = 0.0;
    // Precise scrolling: events counted and truncated sums, moved on every fifth event.
    int m_scrollEventCount = 0;
    double m_scrollSumX = 0.0, m_scrollSumY = 0.0;
};
