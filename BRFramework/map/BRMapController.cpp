/*
 * Ties a map to its tiles, places, tracks and overlay controls, which share one root layer, and
 * keeps them in step as the map moves. The map reports back through the delegate methods:
 * mapWillUpdateBounds opens a transaction, mapDidChangePixelBounds brings everything to its new
 * position, and mapDidUpdateBounds commits and then lets the places catch up. The performance mode
 * in the shared preferences is 0 while the map rests; otherwise it selects the track point density
 * and holds back new places. m_zoomChanged carries a zoom change from mapDidChangeZoom to the end
 * of that bounds update.
 */
#include "BRFramework/map/BRMapController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapButton.h"
#include "BRFramework/map/BRMapCurrentLocationBeacon.h"
#include "BRFramework/map/BRMapPlacesController.h"
#include "BRFramework/map/BRMapRulerOverlay.h"
#include "BRFramework/map/BRMapTileLayerController.h"
#include "BRFramework/map/BRMapTrackController.h"
#include "BRFramework/map/BRMapTrackMarkerController.h"
#include "platform/layers/Transaction.h"

using namespace platform;

namespace {

constexpr int kConfigurationButtonArea = 2;
constexpr int kZoomControlArea = 0;
constexpr int kCopyrightArea = 8;
// Shared by the navigation button and the status message.
constexpr int kTopCentreArea = 1;
constexpr Size kButtonSize{22, 22};

} // namespace

BRMapController::BRMapController(BRMapPreferencesPtr preferences, BRMapOwnerView* ownerView, LayerPtr containerLayer,
                                 Size size)
    : BRMapObject(std::move(preferences)), m_ownerView(ownerView), m_rootLayer(std::move(containerLayer))
{
    // The parameter was moved into the base class and hides the accessor of the same name, so the
    // settings have to be fetched through this.
    const BRMapPreferencesPtr& settings = this->preferences();
    // A layer passed in is used as it is; size then goes to the map alone.
    if (!m_rootLayer) {
        m_rootLayer = Layer::layer();
        m_rootLayer->setAnchorPoint({0, 0});
        m_rootLayer->setNeedsDisplayOnBoundsChange(true);
        m_rootLayer->setZPosition(0);
        m_rootLayer->setBackgroundColor(BRColors::viewBackgroundColor());
        m_rootLayer->setActions({{LayerKeys::contents, nullptr}});
        m_rootLayer->setFrame(Rect({0, 0}, size));
    }
    // Created before the controllers and overlays, since they take the map in their constructors.
    m_map = std::make_shared<BRMap>(settings, BRMapPixelBounds{{0, 0}, size});
    m_map->setDelegate(this);
    m_tileLayerController = std::make_unique<BRMapTileLayerController>(settings, m_map, m_rootLayer);
    // In recorder mode both controls stay null, which is one reason for the null checks wherever
    // they are used.
    if (!settings->recorderMode()) {
        m_configurationButton = std::make_shared<BRMapButton>(settings, m_map, m_rootLayer.get(), kButtonSize);
        m_configurationButton->setAttachmentArea(kConfigurationButtonArea);
        m_configurationButton->setImage(settings->configurationButtonImage());
        m_zoomControl = std::make_shared<BRMapZoomControl>(settings, m_map, this, m_rootLayer.get());
        m_zoomControl->setAttachmentArea(kZoomControlArea);
    }
    // The tile servers' terms ask for their attribution wherever their tiles are shown: in recorder
    // mode too, there without the ruler.
    m_copyrightOverlay = std::make_shared<BRMapRulerOverlay>(settings, m_map, m_rootLayer.get(), true);
    m_copyrightOverlay->setShowsRuler(!settings->recorderMode());
    m_copyrightOverlay->setAttachmentArea(kCopyrightArea);
    m_copyrightOverlay->setText(settings->effectiveMapProvider()->copyright());
    m_placesController = std::make_unique<BRMapPlacesController>(this, m_map, settings, m_rootLayer);
    observeSettings();
    // This comes last because moving the map can call the delegate methods, and those use the tile
    // and places controllers without a null check. Without an initial location the initial zoom is
    // not applied either.
    if (settings->initialLocation()) {
        m_map->zoomToNonAnimatedly(settings->initialZoom());
        m_map->centerTo(*settings->initialLocation());
    }
}

BRMapController::~BRMapController()
{
    // The observers capture this, so they have to go before the members they use. The keys must
    // match those in observeSettings.
    preferences()->removeObserver(m_providerObservation.get(), QStringLiteral("mapProvider"));
    preferences()->removeObserver(m_locationObservation.get(), QStringLiteral("currentLocation"));
    m_statusTimeout.cancel();
    // This callback holds a bare this as well and must not fire after destruction.
    m_placeClick.cancel();
    m_map->stopAllAnimationsImmediately();
    m_map->setDelegate(nullptr);
    // If the controller goes away between mapWillUpdateBounds and mapDidUpdateBounds, the
    // transactions it opened are still pending. Committing them here keeps begin and commit
    // balanced.
    while (m_boundsTransactionDepth > 0) {
        --m_boundsTransactionDepth;
        Transaction::commit();
    }
    // The tracks are detached while the map and the root layer still exist.
    for (const auto& track : m_trackControllers) track->prepareRemovalFromMap();
    m_trackControllers.clear();
    m_placesController.reset();
    m_tileLayerController.reset();
}

void BRMapController::observeSettings()
{
    m_providerObservation = preferences()->addObserver(
        [this](const QString&, Object*, const ValueDictionary&, const void*) { updateCopyrightOverlayText(); },
        QStringLiteral("mapProvider"));
    m_locationObservation = preferences()->addObserver(
        [this](const QString&, Object*, const ValueDictionary&, const void*) { updateCurrentLocationBeacon(); },
        QStringLiteral("currentLocation"));
}

void BRMapController::startup()
{
    m_map->start();
    m_tileLayerController->updateTiles();
    QuietTransaction quiet;
    // Passing true places the buttons and the status message too, which a plain move leaves out.
    updateOverlays(true);
}

void BRMapController::shutdown() { m_map->stopAllAnimationsImmediately(); }

void BRMapController::setFrame(const Rect& frame)
{
    // Just the width and height are used. The overlays and tracks follow when the map reports the
    // new pixel bounds.
    m_map->setPixelSize(frame.width(), frame.height(), preferences()->autoresizesMap());
}

// ---- map update delegate -----------------------------------------------------------------------

// The bounds transaction spans two calls of the map, so it is opened and committed by hand.
void BRMapController::mapWillUpdateBounds(BRMap& map)
{
    // With actions disabled, the layers jump to their new positions together with the map and do
    // not trail behind it in implicit animations. The depth counts the open transactions, so that
    // mapDidUpdateBounds and the destructor know what there is to commit.
    Transaction::begin();
    Transaction::setDisableActions(true);
    ++m_boundsTransactionDepth;
    if (m_mapUpdateDelegate) m_mapUpdateDelegate->mapWillUpdateBounds(map);
}

void BRMapController::mapDidChangePixelBounds(BRMap& map, bool originChanged, bool sizeChanged)
{
    const bool performing = preferences()->performanceMode() != 0;
    // Clusters depend on the zoom but are not recomputed during a pan, pinch or animation. The
    // need is noted here, and the update below passes false until the map rests.
    if (m_zoomChanged && performing) m_placesController->setNeedsClusterUpdate(true);
    setFramesForAllTrackControllers();
    updateOverlays(sizeChanged);
    if (m_currentLocationBeacon) m_currentLocationBeacon->updateWithMap(*m_map);
    m_placesController->updateCoordinatesAndClusters(m_zoomChanged && !performing);
    m_tileLayerController->updateTiles();
    // The outer delegate is told last, when tracks, overlays, places and tiles already match the
    // new bounds.
    if (m_mapUpdateDelegate) m_mapUpdateDelegate->mapDidChangePixelBounds(map, originChanged, sizeChanged);
}

void BRMapController::mapDidUpdateBounds(BRMap& map)
{
    // The check keeps a call without a matching mapWillUpdateBounds from committing a transaction
    // that belongs to someone else.
    if (m_boundsTransactionDepth > 0) {
        --m_boundsTransactionDepth;
        Transaction::commit();
    }
    if (m_mapUpdateDelegate) m_mapUpdateDelegate->mapDidUpdateBounds(map);
    // Done after the commit, so that places can appear with an animation, which the transaction
    // above had switched off.
    revealOrUpdatePlaces();
    updateCopyrightOverlay();
    // Reset at the very end, because the track and cluster updates of this round read it.
    m_zoomChanged = false;
}

void BRMapController::mapDidChangeContentLayoutRect(BRMap& map)
{
    updateOverlays(true);
    if (m_mapUpdateDelegate) m_mapUpdateDelegate->mapDidChangeContentLayoutRect(map);
}

void BRMapController::mapDidChangeZoom(BRMap& map)
{
    // Just noted here; mapDidChangePixelBounds acts on it.
    m_zoomChanged = true;
    if (m_mapUpdateDelegate) m_mapUpdateDelegate->mapDidChangeZoom(map);
}

void BRMapController::mapAnimationWillStart(BRMap& map, int performanceMode)
{
    // The mode is switched before the outer delegate hears of the animation, so it already sees
    // the new setting.
    prepareForPerformanceMode(performanceMode);
    if (m_mapUpdateDelegate) m_mapUpdateDelegate->mapAnimationWillStart(map, performanceMode);
}

void BRMapController::mapAnimationDidEnd(BRMap& map)
{
    // Passes false because the places are updated below, after the outer delegate has been told of
    // the end.
    returnToNormalPerformanceModeAndUpdatePlaces(false);
    if (m_mapUpdateDelegate) m_mapUpdateDelegate->mapAnimationDidEnd(map);
    revealOrUpdatePlaces();
    updateCopyrightOverlay();
}

// ---- overlays ----------------------------------------------------------------------------------

void BRMapController::updateOverlays(bool sizeChanged)
{
    // The buttons and the status message keep their place while the map merely moves, so they are
    // laid out again just for a new size or content rectangle.
    if (sizeChanged) {
        if (m_configurationButton) m_configurationButton->updateContentAndPosition();
        if (m_navigationButton) m_navigationButton->moveIntoPlaceWithAnimation(false);
        if (m_statusMessageOverlay) m_statusMessageOverlay->moveIntoPlaceWithAnimation(false);
    }
    updateCopyrightOverlay();
    if (m_zoomControl) m_zoomControl->moveIntoPlaceWithAnimation(false);
}

// While the map moves, an overlay that already has content is just put in place. One without
// content is measured even then, as there would be nothing to show otherwise.
void BRMapController::updateCopyrightOverlay()
{
    if (!m_copyrightOverlay) return;
    // The ruler is measured again only once the map stands still.
    if (preferences()->performanceMode() != 0 && m_copyrightOverlay->hasContent())
        m_copyrightOverlay->moveIntoPlaceWithAnimation(false);
    else m_copyrightOverlay->updateContentAndPosition();
}

void BRMapController::updateCopyrightOverlayText()
{
    if (!m_copyrightOverlay) return;
    m_copyrightOverlay->setText(preferences()->effectiveMapProvider()->copyright());
    // A new text changes the size of the panel, so it is measured again at once and not merely
    // moved.
    m_copyrightOverlay->updateContentAndPosition();
}

void BRMapController::setControlsHidden(bool hidden, bool animated)
{
    // One transaction around the loop gives the controls the same duration, so they slide
    // together.
    Transaction::begin();
    if (animated) Transaction::setAnimationDuration(0.4);
    else Transaction::setDisableActions(true);
    for (BRMapInfoOverlay* control : {static_cast<BRMapInfoOverlay*>(m_zoomControl.get()),
                                      static_cast<BRMapInfoOverlay*>(m_configurationButton.get()),
                                      static_cast<BRMapInfoOverlay*>(m_navigationButton.get())}) {
        // Null in recorder mode, after removeControls or, for the navigation button, before it was
        // first shown.
        if (!control) continue;
        if (hidden) control->slideOut();
        else control->slideIn();
    }
    Transaction::commit();
}

void BRMapController::removeControls()
{
    // The zoom control and the configuration button are made in the constructor and do not come
    // back after this; the navigation button is made again the next time it is shown.
    m_zoomControl.reset();
    m_configurationButton.reset();
    m_navigationButton.reset();
}

void BRMapController::showNavigationButtonWithText(const QString& text)
{
    if (!m_navigationButton) {
        m_navigationButton = std::make_shared<BRMapButton>(preferences(), m_map, m_rootLayer.get(), kButtonSize);
        m_navigationButton->setAttachmentArea(kTopCentreArea);
        // Starts off screen, so that the test below slides it in the first time. If it is already
        // showing, it is just resized for the new text.
        m_navigationButton->setOffScreen(true);
        m_navigationButton->setImage(preferences()->navigationButtonImage());
    }
    m_navigationButton->setText(text);
    if (m_navigationButton->isOffScreen()) m_navigationButton->slideIn();
    else m_navigationButton->updateContentAndPosition();
}

void BRMapController::hideNavigationButton()
{
    if (m_navigationButton) m_navigationButton->slideOut();
}

void BRMapController::showStatusMessage(const QString& text, double timeout)
{
    // Cancelled first, or the timeout of an earlier message would take the new one away. If a
    // message with a timeout of 5 is replaced after 3, the new one still gets its full time.
    m_statusTimeout.cancel();
    if (!m_statusMessageOverlay) {
        m_statusMessageOverlay = std::make_shared<BRMapTextOverlay>(preferences(), m_map, m_rootLayer.get(), true);
        m_statusMessageOverlay->setAttachmentArea(kTopCentreArea);
        m_statusMessageOverlay->setOffScreen(true);
    }
    m_statusMessageOverlay->setText(text);
    if (m_statusMessageOverlay->isOffScreen()) m_statusMessageOverlay->slideIn();
    else m_statusMessageOverlay->updateContentAndPosition();
    // The callback refers to the overlay weakly and not to the controller, so it does nothing if
    // the overlay is gone by then.
    std::weak_ptr<BRMapTextOverlay> overlay = m_statusMessageOverlay;
    m_statusTimeout = MainQueue::after(timeout, [overlay] {
        if (auto shown = overlay.lock()) shown->slideOut();
    });
}

void BRMapController::hideStatusMessage()
{
    m_statusTimeout.cancel();
    if (m_statusMessageOverlay && !m_statusMessageOverlay->isOffScreen()) m_statusMessageOverlay->slideOut();
}

void BRMapController::setIsFirstResponder(bool first)
{
    // An unchanged state returns early, so the focus rings are not set again.
    if (first == m_isFirstResponder) return;
    m_isFirstResponder = first;
    if (m_configurationButton) m_configurationButton->setFocusRing(first);
    if (m_zoomControl) m_zoomControl->setFocusRing(first);
    if (m_navigationButton) m_navigationButton->setFocusRing(first);
}

void BRMapController::displayAccessoryWindowWithAnchor(const Rect& anchor)
{
    if (m_ownerView) m_ownerView->displayAccessoryWindowWithAnchor(anchor);
    if (m_configurationButton) {
        m_configurationButton->setHighlit(false);
        m_configurationButton->setPressed(false);
    }
}

// ---- current location --------------------------------------------------------------------------

void BRMapController::updateCurrentLocationBeacon()
{
    const BRMapCoordinatePtr location = preferences()->currentLocation();
    // No location means that the beacon disappears; the next location creates a new one and counts
    // as the first again.
    if (!location) {
        m_currentLocationBeacon.reset();
        return;
    }
    const bool created = !m_currentLocationBeacon;
    if (created) m_currentLocationBeacon = std::make_shared<BRMapCurrentLocationBeacon>(preferences(), m_rootLayer.get());
    m_currentLocationBeacon->setCurrentLocation(location);
    m_currentLocationBeacon->updateWithMap(*m_map);
    m_currentLocationBeacon->pulseWithColor(preferences()->pulseColorGPS());
    // The first location brings the map to it at a fixed zoom. Later ones leave the zoom alone and
    // move the map just if the preference asks for it, so the user can look elsewhere while the
    // location updates.
    if (created) m_map->zoomToCenter(*location, kBeaconJumpZoom, false);
    else if (preferences()->autoPanToCurrentLocation()) m_map->ensureCoordinateVisible(*location);
}

void BRMapController::pulseLocationBeaconWithColor(const Color& color)
{
    if (m_currentLocationBeacon) m_currentLocationBeacon->pulseWithColor(color);
}

// ---- zooming -----------------------------------------------------------------------------------

void BRMapController::zoomToExtents(const BRMapExtents& extents, bool animated, double duration)
{
    const Size size = m_map->pixelBounds().size;
    // Extents cannot be fitted into an empty view, so the request is dropped until there is a
    // size.
    if (size.width > 0 && size.height > 0) m_map->fitExtents(extents, animated, duration);
}

void BRMapController::zoomIn() { m_map->zoomIn(); }

void BRMapController::zoomOut() { m_map->zoomOut(); }

bool BRMapController::zoomAllWithOption(int option)
{
    BRMapExtentsPtr extents;
    bool animated = false;
    // Tracks take precedence: the places count just when there is no track at all.
    if (!m_trackControllers.empty()) {
        std::vector<BRMapExtentsPtr> all;
        for (const auto& track : m_trackControllers)
            if (track->trackExtents()) all.push_back(track->trackExtents());
        extents = BRMapExtents::mapExtentsWithExtents(all);
        animated = preferences()->animateZoomToTrack();
    } else {
        // Places handed over during a pan or zoom count as shown: they appear at its end.
        extents = fullExtentsForPlaces(m_hasPendingPlaces ? m_pendingPlaces : m_placesController->allPlaces());
        animated = preferences()->animateZoomToPlaces();
    }
    // With nothing to zoom to the map stays put, and false lets keyDown report the key as
    // unhandled.
    if (!extents) return false;
    // Bit 1 keeps the preference chosen above, bit 2 forces the animation and bit 4 suppresses it
    // and wins over bit 2. So 2 animates, 3 follows the preference and 6 jumps.
    if (!(option & 1)) {
        if (option & 2) animated = true;
        if (option & 4) animated = false;
    }
    // Set before the zoom and cleared by setFramesForAllTrackControllers when the map reports new
    // bounds. If it is still set afterwards, the zoom has not updated the tracks yet, and they are
    // updated by hand.
    m_tracksNeedUpdate = !m_trackControllers.empty();
    zoomToExtents(*extents, animated, 2.0);
    if (m_tracksNeedUpdate) setFramesForAllTrackControllers();
    return true;
}

// ---- tracks ------------------------------------------------------------------------------------

std::shared_ptr<BRMapTrackController> BRMapController::addTrack(BRMapTrackPtr track, bool zoomToTrack,
                                                                BRMapTrackControllerSelectionDelegate* selectionDelegate,
                                                                bool willUpdateLater,
                                                                BRMapTrackControllerMarkerDelegate* markerDelegate,
                                                                BRMapTrackControllerEditorDelegate* editorDelegate)
{
    auto controller = std::make_shared<BRMapTrackController>(preferences(), m_map, this, std::move(track), m_rootLayer,
                                                             selectionDelegate, markerDelegate, editorDelegate);
    controller->setCursorHost(this);
    // Its bubbles keep clear of those of the tracks added before it.
    controller->setBubbleFramesToKeepClearOf([this, own = controller.get()] {
        // own is a bare pointer used for comparison; a shared one would make the controller hold
        // itself alive through its own callback.
        std::vector<platform::Rect> frames;
        for (const auto& other : m_trackControllers) {
            // Stopping at itself makes the order of the list decide: the third track avoids the
            // bubbles of the first two, and the first avoids none. No two tracks then give way to
            // each other.
            if (other.get() == own) break;
            if (const BRMapTrackMarkerController* markers = other->markerController()) markers->appendShownBubbleFrames(frames);
        }
        return frames;
    });
    // In the list before any zoom, so that the bounds update set off by that zoom reaches the new
    // track too.
    m_trackControllers.push_back(controller);
    // With willUpdateLater the caller takes over the first layout, for example by
    // updateTrackOfController once several tracks are added.
    if (!willUpdateLater) {
        if (zoomToTrack && controller->trackExtents())
            zoomToExtents(*controller->trackExtents(), preferences()->animateZoomToTrack(), 2.0);
        else setFramesForTrackController(*controller, true);
    }
    return controller;
}

void BRMapController::setFramesForTrackController(BRMapTrackController& controller, bool zoomChanged)
{
    const BRMapExtentsPtr extents = m_map->extents();
    // Without extents there is no area to place the track in, so it keeps its present state.
    if (!extents) return;
    QuietTransaction quiet;
    controller.updateTrackInFrame(Rect({0, 0}, m_map->pixelBounds().size), extents, false, zoomChanged);
}

void BRMapController::setFramesForAllTrackControllers()
{
    // Cleared ahead of the early returns, because zoomAllWithOption and zoomToTrackOfController
    // read it as the sign that this method has run.
    m_tracksNeedUpdate = false;
    if (m_trackControllers.empty()) return;
    const BRMapExtentsPtr extents = m_map->extents();
    if (!extents) return;
    QuietTransaction quiet;
    const Rect frame({0, 0}, m_map->pixelBounds().size);
    // The tracks learn whether the zoom changed or the map was merely moved.
    for (const auto& track : m_trackControllers) track->updateTrackInFrame(frame, extents, false, m_zoomChanged);
}

void BRMapController::updateTrackOfController(BRMapTrackController& controller)
{
    setFramesForTrackController(controller, true);
}

void BRMapController::zoomToTrackOfController(BRMapTrackController& controller)
{
    // The same handshake as in zoomAllWithOption: a bounds update during the zoom clears the flag,
    // and if none came, this one track is updated directly.
    m_tracksNeedUpdate = true;
    if (controller.trackExtents()) zoomToExtents(*controller.trackExtents(), preferences()->animateZoomToTrack(), 0);
    if (m_tracksNeedUpdate) {
        m_tracksNeedUpdate = false;
        setFramesForTrackController(controller, true);
    }
}

void BRMapController::scrollToTrackOfController(BRMapTrackController& controller)
{
    const BRMapExtentsPtr extents = controller.highlightExtents();
    if (!extents) return;
    // Focus mode 1 moves to the highlight without fitting the zoom to it; other modes fit the
    // highlight into the view.
    if (preferences()->trackHighlightFocusMode() == 1) m_map->panToExtents(*extents);
    else m_map->fitExtents(*extents, true, 1.0);
}

void BRMapController::removeTrackController(const std::shared_ptr<BRMapTrackController>& controller)
{
    // Lets go of m_clickedTrackController, which would otherwise keep a removed track alive and go
    // on sending it drags and keys.
    cleanupTrackingStatus();
    controller->prepareRemovalFromMap();
    std::erase(m_trackControllers, controller);
}

void BRMapController::removeAllTracks()
{
    // As for a single track, a drag in progress must not outlive the track it belongs to.
    cleanupTrackingStatus();
    for (const auto& track : m_trackControllers) track->prepareRemovalFromMap();
    m_trackControllers.clear();
}

bool BRMapController::removeAllTrackControllerSelections()
{
    bool any = false;
    for (const auto& track : m_trackControllers) {
        // Tracks without a selection are skipped, so the result is true just when something was
        // really cleared.
        if (!track->haveSelections()) continue;
        track->removeAllSelections();
        any = true;
    }
    return any;
}

bool BRMapController::removeAllTrackControllerCoordinateSelections()
{
    bool any = false;
    for (const auto& track : m_trackControllers) {
        // Tracks that are not being edited keep their selections, unlike in
        // removeAllTrackControllerSelections.
        if (!track->editing() || !track->hasSelectedCoordinates()) continue;
        track->cancelCoordinateSelection();
        any = true;
    }
    return any;
}

void BRMapController::setEditing(bool editing)
{
    if (editing == m_editing) return;
    m_editing = editing;
    for (const auto& track : m_trackControllers) track->setEditing(editing);
}

bool BRMapController::hasAnyTrackSelection() const
{
    return std::any_of(m_trackControllers.begin(), m_trackControllers.end(),
                       [](const auto& track) { return track->haveSelections(); });
}

bool BRMapController::currentSelectionController(std::shared_ptr<BRMapTrackController>* controller,
                                                 std::vector<BRMapCoordinatePtr>* coordinates) const
{
    // The first track with a selection wins, in the order in which they were added. Either output
    // may be null, and both stay untouched when the result is false.
    for (const auto& track : m_trackControllers) {
        if (!track->haveSelections()) continue;
        if (controller) *controller = track;
        // lastSelection is dereferenced without a test; the haveSelections check above is what it
        // relies on.
        if (coordinates) *coordinates = track->coordinatesForSelection(*track->lastSelection(), true);
        return true;
    }
    return false;
}

size_t BRMapController::visibleTrackpoints() const
{
    // Walks through the points of the tracks one by one, so the cost grows with their total
    // number.
    size_t count = 0;
    for (const auto& track : m_trackControllers)
        for (const BRMapCoordinatePtr& c : *track->track()) count += c->visible() ? 1 : 0;
    return count;
}

size_t BRMapController::totalTrackpoints() const
{
    size_t count = 0;
    for (const auto& track : m_trackControllers) count += track->numberOfTrackCoordinates();
    return count;
}

// ---- places ------------------------------------------------------------------------------------

void BRMapController::setPlaces(const std::vector<BRMapPlacePtr>& places, bool animated)
{
    // While the map moves, the places are just stored; revealOrUpdatePlaces shows them once the
    // mode is back to 0. A second call in that time replaces the first.
    if (preferences()->performanceMode() != 0) {
        m_pendingPlaces = places;
        m_hasPendingPlaces = true;
        m_pendingPlacesAnimated = animated;
        return;
    }
    if (const auto extents = m_map->extents()) m_placesController->revealPlaces(places, *extents, animated);
}

void BRMapController::revealOrUpdatePlaces()
{
    // Callers need not check the mode themselves: during a move this does nothing, and the call at
    // its end does the work.
    if (preferences()->performanceMode() != 0) return;
    const auto extents = m_map->extents();
    if (!extents) return;
    // A flag is needed besides the list, because an empty pending list is a valid request to show
    // no places.
    if (m_hasPendingPlaces) {
        // Taken out and the flag cleared before the reveal, so a nested call does not show the
        // same places twice.
        std::vector<BRMapPlacePtr> places = std::move(m_pendingPlaces);
        m_pendingPlaces.clear();
        m_hasPendingPlaces = false;
        m_placesController->revealPlaces(places, *extents, true);
    } else if (m_placesController->hasPlaces()) {
        m_placesController->updatePlacesInExtents(*extents);
    }
}

void BRMapController::removeAllPlaces()
{
    // Places still waiting for the end of a move are dropped too, or they would appear after the
    // removal.
    m_pendingPlaces.clear();
    m_hasPendingPlaces = false;
    m_placesController->removeAll();
}

BRMapPlacePtr BRMapController::makePlaceAtCoordinate(BRMapCoordinatePtr coordinate, BRMapExtentsPtr extents,
                                                     const QString& label, std::optional<Color> color,
                                                     std::shared_ptr<void> representedObject)
{
    return m_placesController->makePlaceAtCoordinate(std::move(coordinate), std::move(extents), label, std::move(color),
                                                     std::move(representedObject));
}

BRMapExtentsPtr BRMapController::fullExtentsForPlaces(const std::vector<BRMapPlacePtr>& places) const
{
    return m_placesController->fullExtentsForPlaces(places);
}

// ---- performance mode --------------------------------------------------------------------------

void BRMapController::prepareForPerformanceMode(int mode)
{
    BRMapPreferences& settings = *preferences();
    // Makes repeated calls cheap, such as the one for each drag event of a pan.
    if (mode == settings.performanceMode()) return;
    // Modes 1 and 2, set by dragging and pinching, use the density meant for fast drawing; the
    // others, 0 among them, use the normal one.
    const double density = (mode == 1 || mode == 2) ? settings.maximumTrackPointDensityInHighPerformanceMode()
                                                    : settings.maximumTrackPointDensity();
    if (density != settings.effectiveTrackPointDensity()) settings.setEffectiveTrackPointDensity(density);
    const int from = settings.performanceMode();
    // The tracks are told before the mode is stored, so while they answer the preferences still
    // give the old mode, which they also receive as from.
    for (const auto& track : m_trackControllers) track->willSwitchToPerformanceMode(mode, from);
    settings.setPerformanceMode(mode);
}

void BRMapController::returnToNormalPerformanceModeAndUpdatePlaces(bool updatePlaces)
{
    // The mode has to be 0 first, since revealOrUpdatePlaces returns at once in any other.
    prepareForPerformanceMode(0);
    if (updatePlaces) revealOrUpdatePlaces();
}
