// How the map controller takes its view's input: each event is offered to the controls, the places
// and then the map; the first that takes it ends the dispatch.

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/BRMapButton.h"
#include "BRFramework/map/BRMapController.h"
#include "BRFramework/map/BRMapPlacesController.h"
#include "BRFramework/map/BRMapTrackController.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The point in an overlay's layer (anchored at its lower-left corner, not transformed).
Point convertPointToOverlay(Point point, const BRMapInfoOverlay& overlay)
{
    const Point origin = overlay.layerPosition();
    return {point.x - origin.x, point.y - origin.y};
}

bool inVisibleFrame(const std::shared_ptr<BRMapButton>& button, Point point)
{
    // A button that is missing or has slid away counts as not hit, so callers need no null check
    // of their own.
    return button && !button->isOffScreen() && button->isPointInVisibleFrame(point);
}

} // namespace

bool BRMapController::handleEvent(const InputEvent& event)
{
    // Stored before the dispatch, so the modifiers are current even for an event that is then
    // declined.
    m_currentEventModifiers = event.modifiers;
    switch (event.type) {
    case InputEventType::MouseDown:
        if (event.button != MouseButton::Left) return false;
        mouseDown(event);
        return true;
    case InputEventType::MouseDragged:
        // A drag event may name no button, so None is accepted here while a press and a release
        // must name the left one.
        if (event.button != MouseButton::Left && event.button != MouseButton::None) return false;
        mouseDragged(event);
        return true;
    case InputEventType::MouseUp:
        if (event.button != MouseButton::Left) return false;
        mouseUp(event);
        return true;
    case InputEventType::MouseMoved: mouseMoved(event); return true;
    case InputEventType::MouseExited: mouseExited(event); return true;
    case InputEventType::MouseEntered: return true;
    case InputEventType::ScrollWheel: scrollWheel(event); return true;
    case InputEventType::Magnify:
        // Gestures without phases (some Linux touchpads) are single magnify steps.
        if (event.phase == EventPhase::Began) beginGesture(event);
        // The three tests are independent: an event that both ends the gesture and carries an
        // amount is applied first and then closes it.
        if (event.magnification != 0.0) magnify(event);
        if (event.phase == EventPhase::Ended) endGesture(event);
        return true;
    case InputEventType::KeyDown: return keyDown(event);
    case InputEventType::FlagsChanged: return flagsChanged(event);
    default: return false;
    }
}

bool BRMapController::focusIn(FocusReason)
{
    setIsFirstResponder(true);
    return true;
}

void BRMapController::focusLost() { setIsFirstResponder(false); }

void BRMapController::setCursorForEventAtLocation(Cursor cursor, Point location)
{
    if (m_map->contentLayoutRect().contains(location)) host().setCursor(cursor);
}

void BRMapController::cleanupTrackingStatus()
{
    // m_didDragMap is left alone on purpose of order: mouseUp calls this first and reads that flag
    // afterwards; the next mouseDown clears it.
    m_clickExtents.reset();
    m_clickedTrackController.reset();
    m_panStarted = false;
}

void BRMapController::scrollDraggedPointIntoRect(Point point, const Rect& rect)
{
    if (rect.contains(point)) return;
    // Pixel y grows downwards.
    double dx = 0, dy = 0;
    if (point.x < rect.minX()) dx = point.x - rect.minX();
    else if (point.x > rect.maxX()) dx = point.x - rect.maxX();
    // A point 10 above the top edge gives dy = -10, which moves the view towards smaller pixel y,
    // that is upwards.
    if (point.y < rect.minY()) dy = rect.minY() - point.y;
    else if (point.y > rect.maxY()) dy = rect.maxY() - point.y;
    // Limits what one drag event can scroll, however far outside the pointer is.
    dx = std::clamp(dx, -kDragScrollStep, kDragScrollStep);
    dy = std::clamp(dy, -kDragScrollStep, kDragScrollStep);
    if (dx != 0 || dy != 0) m_map->offsetByPixel(dx, dy);
}

void BRMapController::animatedZoomWithDirection(int direction, Point point)
{
    m_map->zoomWithDirection(direction, point, true);
}

// ---- mouse -------------------------------------------------------------------------------------

void BRMapController::mouseDown(const InputEvent& event)
{
    const Point point = event.location;
    // Both flags are cleared before the early returns below, so a press taken by a control, a
    // track or a place cannot be mistaken for the start of a pan.
    m_didDragMap = false;
    m_panStarted = false;
    if (inVisibleFrame(m_configurationButton, point)) {
        m_configurationButton->setPressed(true);
        return;
    }
    if (inVisibleFrame(m_navigationButton, point)) {
        m_navigationButton->setPressed(true);
        return;
    }
    // Being over the zoom control is not enough: if it declines the point, the press goes on to
    // the tracks.
    if (m_zoomControl && !m_zoomControl->isOffScreen() && m_zoomControl->isPointInVisibleFrame(point)
        && m_zoomControl->mouseDownAtPoint(convertPointToOverlay(point, *m_zoomControl)))
        return;
    // The loop does not stop at the first taker. If two overlapping tracks accept the press, the
    // later one in the list gets the drag and the release.
    m_clickedTrackController.reset();
    // A copy: a track may change the list while it answers.
    for (const auto& track : std::vector(m_trackControllers))
        if (track->respondToClickOrTapAtPoint(track->convertPointToLocalFromMap(point), event)) m_clickedTrackController = track;
    if (m_clickedTrackController) return;
    // Nothing is recorded for a press on a place; its click is worked out on release, in
    // handleMouseUpOnPlace.
    if (m_placesController->isActivePlaceAtPoint(point, nullptr)) return;
    if (event.clickCount == 2) {
        animatedZoomWithDirection(event.hasModifier(ModifierShift) ? -1 : 1, point);
        return;
    }
    // From here on the press belongs to the map. mouseDragged moves this point along, and mouseUp
    // compares with it when there was no drag.
    m_clickPoint = point;
    m_clickExtents = m_map->extents();
    m_panStarted = true;
    setCursorForEventAtLocation(Cursor::ClosedHand, point);
}

void BRMapController::mouseDragged(const InputEvent& event)
{
    const Point point = event.location;
    // The local pointer keeps the track alive during its answer, even if that answer removes it
    // and so resets the member.
    if (const std::shared_ptr<BRMapTrackController> track = m_clickedTrackController) {
        const Point local = track->convertPointToLocalFromMap(point);
        track->respondToDragToPoint(local, event);
        scrollDraggedPointIntoRect(local, m_rootLayer->bounds());
        return;
    }
    if (m_zoomControl && m_zoomControl->isPressed()) {
        m_zoomControl->mouseDraggedToPoint(convertPointToOverlay(point, *m_zoomControl));
        return;
    }
    if ((m_configurationButton && m_configurationButton->isPressed()) || (m_navigationButton && m_navigationButton->isPressed()))
        return;
    // Only a press that started a pan moves the map (not one a place or a double click took).
    if (!m_panStarted) return;
    // View y grows upwards and pixel y downwards, so dy is taken the other way round. A drag from
    // (100, 100) to (110, 95) gives dx = 10 and dy = 5, and the map is offset by (-10, -5) so that
    // it follows the pointer.
    const double dx = point.x - m_clickPoint.x, dy = m_clickPoint.y - point.y;
    // Moved along with the pointer, so that the next event adds just its own step and not the
    // whole distance since the press.
    m_clickPoint = point;
    // Has to precede the move, so that the tracks are redrawn with the density of this mode. Later
    // drag events find the mode already set and return at once.
    prepareForPerformanceMode(1);
    m_map->offsetByPixel(-dx, -dy);
    m_didDragMap = true;
}

void BRMapController::mouseUp(const InputEvent& event)
{
    const Point point = event.location;
    // While an animation runs the mode is left as it is; mapAnimationDidEnd restores it.
    if (!m_map->isAnimating()) returnToNormalPerformanceModeAndUpdatePlaces(true);
    bool taken = false;
    if (const std::shared_ptr<BRMapTrackController> track = m_clickedTrackController) {
        taken = track->respondToClickOrTapEndAtPoint(track->convertPointToLocalFromMap(point), event);
    } else if (m_configurationButton && m_configurationButton->isPressed()) {
        // Releasing outside the button lets it go without acting, as a way to back out of a press.
        if (m_configurationButton->isPointInVisibleFrame(point)) {
            displayAccessoryWindowWithAnchor(m_configurationButton->visibleFrame());
            taken = true;
        }
        m_configurationButton->setPressed(false);
    } else if (m_navigationButton && m_navigationButton->isPressed()) {
        if (m_navigationButton->isPointInVisibleFrame(point) && !preferences()->mapInteractionDisabled()) {
            if (m_interactionDelegate) m_interactionDelegate->mapControllerDidClickOnNavigationButton(*this);
            taken = true;
        }
        m_navigationButton->setPressed(false);
    } else if (m_zoomControl && m_zoomControl->isPressed()) {
        m_zoomControl->mouseUpAtPoint(convertPointToOverlay(point, *m_zoomControl));
        m_zoomControl->setPressed(false);
        // A release on the control ends there, whether or not a button acted.
        taken = true;
    }
    // Saved here because cleanupTrackingStatus clears the flag that the click test below needs.
    const bool panned = m_panStarted;
    cleanupTrackingStatus();
    if (taken) return;
    setCursorForEventAtLocation(Cursor::OpenHand, point);
    // A release that ends a pan is not a click, neither on a place nor on the map.
    if (m_didDragMap) return;
    if (handleMouseUpOnPlace(event)) return;
    if (!panned || !m_interactionDelegate || preferences()->mapInteractionDisabled()) return;
    // There was no drag if this line is reached, so m_clickPoint is still where the button went
    // down.
    if (std::hypot(point.x - m_clickPoint.x, point.y - m_clickPoint.y) < kClickTolerance) {
        if (auto coordinate = m_map->coordinateAtPoint(point))
            m_interactionDelegate->mapControllerDidClickOnCoordinate(*this, coordinate, point);
    }
}

bool BRMapController::handleMouseUpOnPlace(const InputEvent& event)
{
    // Cancelled before anything else, so the second release of a double click withdraws the single
    // click that the first one scheduled.
    m_placeClick.cancel();
    std::vector<std::shared_ptr<void>> objects;
    if (!m_placesController->isActivePlaceAtPoint(event.location, &objects)) return false;
    if (event.clickCount >= 2) {
        m_placesController->deactivatePlace();
        m_representedObjectsForClickedPlaces.clear();
        if (m_interactionDelegate) m_interactionDelegate->mapControllerDidDoubleClickOnPlaces(*this, objects);
        return true;
    }
    m_representedObjectsForClickedPlaces = objects;
    // The single click is held back for kPlaceClickDelay to see whether a second one follows. The
    // callback holds a bare this, which is why the destructor cancels it.
    m_placeClick = MainQueue::after(kPlaceClickDelay, [this] {
        // The list is emptied before the delegate runs, so a new click made from within that call
        // starts from a clean member.
        const auto clicked = std::move(m_representedObjectsForClickedPlaces);
        m_representedObjectsForClickedPlaces.clear();
        if (m_interactionDelegate) m_interactionDelegate->mapControllerDidClickOnPlaces(*this, clicked);
    });
    return true;
}

void BRMapController::mouseMoved(const InputEvent& event)
{
    const Point point = event.location;
    // The same order as in mouseDown, and a later control is tested just when the earlier ones
    // were missed, so at most one is highlighted.
    const bool overConfiguration = inVisibleFrame(m_configurationButton, point);
    const bool overNavigation = !overConfiguration && inVisibleFrame(m_navigationButton, point);
    const bool overZoom = !overConfiguration && !overNavigation && m_zoomControl && !m_zoomControl->isOffScreen()
                       && m_zoomControl->isPointInVisibleFrame(point)
                       && m_zoomControl->mouseMoveAtPoint(convertPointToOverlay(point, *m_zoomControl));
    // Set on all three and not just on the one hit, so that the control the pointer has left loses
    // its highlight.
    if (m_configurationButton) m_configurationButton->setHighlit(overConfiguration);
    if (m_navigationButton) m_navigationButton->setHighlit(overNavigation);
    if (m_zoomControl) m_zoomControl->setHighlit(overZoom);
    if (overConfiguration || overNavigation || overZoom) {
        setCursorForEventAtLocation(Cursor::Arrow, point);
        m_placesController->deactivatePlace();
        return;
    }
    // The call stands to the left of ||, so each track hears of the move even after another has
    // taken it; a track can thus drop a hover state of its own.
    bool overTrack = false;
    for (const auto& track : std::vector(m_trackControllers))
        overTrack = track->respondToMoveToPoint(track->convertPointToLocalFromMap(point), event) || overTrack;
    if (overTrack) {
        m_placesController->deactivatePlace();
        return;
    }
    setCursorForEventAtLocation(Cursor::OpenHand, point);
    m_placesController->activatePlaceAtMapPoint(point);
}

void BRMapController::mouseExited(const InputEvent&)
{
    if (m_configurationButton) m_configurationButton->setHighlit(false);
    if (m_navigationButton) m_navigationButton->setHighlit(false);
    if (m_zoomControl) m_zoomControl->setHighlit(false);
    // Leaving the view also ends a pan or track drag in progress: with m_panStarted cleared, later
    // drag events no longer move the map.
    cleanupTrackingStatus();
    m_placesController->deactivatePlace();
}

// ---- scrolling and pinching --------------------------------------------------------------------

void BRMapController::scrollWheel(const InputEvent& event)
{
    // Precise deltas are gathered and applied once in five events, which saves map updates. Five
    // events with a deltaX of 3 add up to 15 and give one offset of -15; fewer than five wait for
    // the next scroll.
    if (event.hasPreciseScrollingDeltas) {
        m_scrollSumX = std::trunc(m_scrollSumX + event.scrollingDeltaX);
        m_scrollSumY = std::trunc(m_scrollSumY + event.scrollingDeltaY);
        if (++m_scrollEventCount % 5 == 0) {
            m_map->offsetByPixel(-m_scrollSumX, -m_scrollSumY);
            m_scrollEventCount = 0;
            m_scrollSumX = m_scrollSumY = 0;
        }
        return;
    }
    // A plain wheel zooms by one step in the direction of the delta, whatever its size; a purely
    // horizontal turn does nothing.
    if (event.scrollingDeltaY < 0) animatedZoomWithDirection(-1, event.location);
    else if (event.scrollingDeltaY > 0) animatedZoomWithDirection(1, event.location);
}

void BRMapController::beginGesture(const InputEvent&)
{
    m_magnificationSum = 0;
    if (!preferences()->continousZoom()) return;
    m_magnification = 1;
    m_magnificationBaseZoom = m_map->zoom();
    // Zero lets the first step of the gesture pass the time test in magnify.
    m_magnificationTimestamp = 0;
    prepareForPerformanceMode(2);
}

void BRMapController::magnify(const InputEvent& event)
{
    if (preferences()->continousZoom()) {
        // A base zoom of 0 means that no gesture is open, as with events that have no phases, so
        // one is begun here.
        if (m_magnificationBaseZoom == 0.0) beginGesture(event);
        if (!(event.timestamp - m_magnificationTimestamp > 0.02)) return; // too soon: dropped
        // The amounts add up to one factor on the zoom at the start of the gesture. From zoom 10,
        // an amount of 0.3 gives the factor 1.05 and the zoom 10.5.
        m_magnification += event.magnification / 6;
        const double zoom = m_magnification * m_magnificationBaseZoom;
        if (zoom != m_map->zoom()) m_map->zoomTo(zoom, event.location, false);
        m_magnificationTimestamp = event.timestamp;
        return;
    }
    // Without continuous zoom the amounts are summed until they are worth a whole step: 0.3 and
    // 0.3 make 0.6, zoom in once and start again at 0. A change of direction discards the sum, so
    // 0.3 followed by -0.2 leaves -0.2.
    if ((m_magnificationSum < 0) != (event.magnification < 0)) m_magnificationSum = 0;
    m_magnificationSum += event.magnification;
    if (std::abs(m_magnificationSum) > 0.5) {
        animatedZoomWithDirection(m_magnificationSum > 0 ? 1 : -1, event.location);
        m_magnificationSum = 0;
    }
}

void BRMapController::endGesture(const InputEvent&)
{
    // Marks the gesture as closed for the test in magnify.
    m_magnificationBaseZoom = 0;
    m_magnificationSum = 0;
    if (preferences()->continousZoom()) returnToNormalPerformanceModeAndUpdatePlaces(true);
}

// ---- keys --------------------------------------------------------------------------------------

bool BRMapController::keyDown(const InputEvent& event)
{
    // A track being dragged gets the key first, before the map reads it as a scroll or zoom.
    if (m_clickedTrackController && m_clickedTrackController->keyDown(event)) return true;
    const char16_t key = event.keyCharacter();
    if (key == 0) return false;
    const Rect content = m_map->contentLayoutRect();
    // For content 805 wide an arrow key moves by 80, with Option by 724 and with Shift by 1.
    // Option wins if both are held.
    double stepX = std::trunc(content.width() * 0.1), stepY = std::trunc(content.height() * 0.1);
    if (event.hasModifier(ModifierOption)) {
        stepX = std::trunc(content.width() * 0.9);
        stepY = std::trunc(content.height() * 0.9);
    } else if (event.hasModifier(ModifierShift)) {
        stepX = stepY = 1;
    }
    switch (key) {
    case FunctionKey::UpArrow: m_map->offsetByPixel(0, -stepY, true); return true;
    case FunctionKey::DownArrow: m_map->offsetByPixel(0, stepY, true); return true;
    case FunctionKey::LeftArrow: m_map->offsetByPixel(-stepX, 0, true); return true;
    case FunctionKey::RightArrow: m_map->offsetByPixel(stepX, 0, true); return true;
    // Option 2 asks for an animated zoom whatever the preferences say.
    case FunctionKey::Home: return zoomAllWithOption(2);
    case FunctionKey::Escape:
        // While editing, Escape drops just the selected coordinates. The result tells whether
        // anything was selected, so an Escape without effect stays unhandled.
        return m_editing ? removeAllTrackControllerCoordinateSelections() : removeAllTrackControllerSelections();
    default: break;
    }
    if (event.hasModifier(ModifierCommand)) {
        if (key == u'+') {
            zoomIn();
            return true;
        }
        if (key == u'-') {
            zoomOut();
            return true;
        }
    }
    return false;
}

bool BRMapController::flagsChanged(const InputEvent& event)
{
    if (m_clickedTrackController) return m_clickedTrackController->flagsChanged(event);
    bool taken = false;
    // As in mouseMoved, the call comes before || so that no track misses the change.
    for (const auto& track : std::vector(m_trackControllers)) taken = track->flagsChanged(event) || taken;
    return taken;
}
