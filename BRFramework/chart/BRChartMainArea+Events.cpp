/*
 * Routes pointer input on the chart to the areas inside it. A press decides what the gesture is:
 * the drag of a division, the swipe of a carousel or plain input for one area. Drags and the
 * release then follow the state the press left behind, so they make sense only after it. Points
 * arrive in the chart's coordinates and are converted to those of the area that receives them.
 * Charts also get their identity here, and a host that does nothing when none is set.
 */
#include "BRFramework/chart/BRChartMainArea.h"

#include "platform/input/InputReceiver.h"

#include <atomic>

using namespace platform;

const QString BRChartHost::kChartSeriesPasteboardType = QStringLiteral("com.brightmere.brchart.pboardtype.chartseries");

namespace {

// The host of a chart that no widget shows: no services, never key, no popovers.
class NoChartHost final : public BRChartHost {
public:
    HostServices& hostServices() override { return m_receiver.host(); }
    bool isWindowKey() const override { return false; }
    bool displayAccessoryWindow(BRChartArea&, const std::shared_ptr<BRChartSeries>&,
                                const std::shared_ptr<BRScopeBarButton>&, const Rect&, bool) override
    {
        return false;
    }
    void closeAccessoryWindow(BRChartArea&) override {}

private:
    // hostServices has to return a reference, so this host owns a receiver to take one from. It
    // reports each event as unhandled.
    struct Unhosted final : InputReceiver {
        bool handleEvent(const InputEvent&) override { return false; }
    } m_receiver;
};

} // namespace

uint64_t BRChartMainArea::nextChartIdentity()
{
    // The first chart gets 1, so 0 is free to mean no chart. The counter is atomic, so charts
    // built on different threads still get different numbers.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

BRChartHost& BRChartMainArea::chartHost() const
{
    // One shared instance, built on first use, lets callers use the result without a null test.
    static NoChartHost none;
    return m_host ? *m_host : none;
}

BRChartArea* BRChartMainArea::areaAndConvertedPointForViewPoint(Point point, Point* converted)
{
    return areaForPoint(point, converted);
}

void BRChartMainArea::mouseClickedAtPoint(Point point, const InputEvent& event)
{
    m_startCarouselDrag = false;
    int64_t index = -1;
    BRChartArea* split = areaForSplitDivisionNearPoint(point, &index, nullptr, kSplitGrabSize);
    // Only a division between two sub-areas can be dragged, not the outer edges. With three
    // sub-areas, 1 and 2 pass, while 0 and 3 fall through to the area below.
    if (split && index > 0 && index < int64_t(split->areas().size())) {
        setClickedArea(this);
        setSplittingArea(split);
        m_splittingAreaIndex = index;
        m_splittingPoint = point;
        return;
    }
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(point, &converted);
    if (!area) return;
    // The press may pop a menu up, whose nested loop may change the tree: the area is kept.
    const BRChartAreaPtr keep = area->sharedArea();
    // The press only arms the swipe. The area still receives it below, so a plain click on the
    // button keeps working.
    if (isCarouselMode() && area->isPointInsideScopeButtonForSelectedSeries(converted)) {
        m_startCarouselDrag = true;
        m_carouselDragPoint = point;
    }
    setClickedArea(area);
    keep->respondToClickOrTapAtPoint(converted, event);
}

void BRChartMainArea::mouseDraggedToPoint(Point point, double distance, double timestamp, const InputEvent& event)
{
    setMouseMovedArea(nullptr);
    BRChartArea* clicked = clickedArea();
    // A divider drag (the main area may also be the pressed leaf when it has no sub-areas).
    if (m_splittingAreaIndex > 0) {
        BRChartArea* split = splittingArea();
        // The split area may have been deleted during the drag. The remaining drag events then do
        // nothing until the release resets the index.
        if (!split) return;
        // The returned point is where the next step starts from, so each event applies the
        // movement since the last one and not since the press.
        m_splittingPoint = split->resizeAreasAtIndex(m_splittingAreaIndex, m_splittingPoint, point);
        if (preferences()->transparentBackground()) layer()->setNeedsDisplay();
        if (const auto cursor = split->splitResizeCursorAtIndex(m_splittingAreaIndex)) setCursor(*cursor);
        return;
    }
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(point, &converted);
    // The pressed area keeps the drag after the pointer has left it, so the converted point may
    // lie outside its bounds.
    if (clicked && clicked != area) {
        area = clicked;
        converted = convertPointToArea(point, *clicked);
    }
    if (!area) return;
    if (isCarouselMode() && (m_startCarouselDrag || m_didStartCarousel)) {
        // A swipe on a row's front button: the area does not see the drag.
        if (m_carouselRotating) return;
        if (m_startCarouselDrag) carouselRotationStartedAtPoint(m_carouselDragPoint);
        // The flag is read after the start call, so a swipe that starts with this event can turn
        // the row at once. With m_carouselDragPoint at x 100 and the pointer at 130, the distance
        // is 30.
        if (m_didStartCarousel) rotateCarouselAtPoint(point, point.x - m_carouselDragPoint.x, true);
        return;
    }
    // The drag may start dragging a series button, which runs until that drag has ended.
    const BRChartAreaPtr keep = area->sharedArea();
    keep->respondToMouseDragToPoint(converted, distance, timestamp, event);
}

void BRChartMainArea::mouseClickEndedAtPoint(Point point, double timestamp)
{
    BRChartArea* clicked = clickedArea();
    if (m_splittingAreaIndex > 0) {
        setCursor(Cursor::Arrow);
    } else if (m_didStartCarousel) {
        carouselRotationEndedAtPoint(point);
    } else if (clicked) {
        const BRChartAreaPtr keep = clicked->sharedArea();
        // The release goes to the area that was pressed, not to the one now under the pointer.
        keep->respondToClickOrTapEndAtPoint(convertPointToArea(point, *keep), timestamp);
    }
    setClickedArea(nullptr);
    setSplittingArea(nullptr);
    // Drag and release test for an index above 0, so -1 means that no division is held. The reset
    // comes last because the branches above read this state.
    m_splittingAreaIndex = -1;
    m_splittingPoint = Point();
}

void BRChartMainArea::mouseMovedAtPoint(Point point)
{
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(point, &converted);
    // The area left behind hears of the exit before the new one hears of the move.
    if (BRChartArea* last = mouseMovedArea(); last && last != area) last->respondToMouseExit();

    int64_t index = -1;
    BRChartArea* split = areaForSplitDivisionNearPoint(point, &index, nullptr, kSplitGrabSize);
    std::optional<Cursor> cursor;
    if (split && index > 0 && index < int64_t(split->areas().size())) cursor = split->splitResizeCursorAtIndex(index);
    // Set before the area sees the move, so a cursor the area chooses for itself is not
    // overwritten here.
    setCursor(cursor.value_or(Cursor::Arrow));

    if (area) area->respondToMoveAtPoint(converted);
    setMouseMovedArea(area);
    clearNonPermanentHighlightsRecursivelyExceptInArea(area);
}

void BRChartMainArea::respondToMouseExit()
{
    clearNonPermanentHighlightsRecursivelyExceptInArea(nullptr);
    // The main area can be the remembered one when it has no sub-areas. Without the test against
    // this, the call would repeat without end.
    if (BRChartArea* last = mouseMovedArea(); last && last != this) last->respondToMouseExit();
    setMouseMovedArea(nullptr);
    m_startCarouselDrag = false;
}

void BRChartMainArea::scrollWheelWithEvent(const InputEvent& event, Point point)
{
    Point converted;
    if (BRChartArea* area = areaAndConvertedPointForViewPoint(point, &converted))
        area->respondToScrollWheelWithEvent(event, converted);
}

void BRChartMainArea::magnifyWithEvent(const InputEvent& event, Point point, double scale)
{
    (void)scale;
    Point converted;
    if (BRChartArea* area = areaAndConvertedPointForViewPoint(point, &converted)) area->respondToMagnifyWithEvent(event);
}

void BRChartMainArea::panBeganAtPoint(Point point)
{
    Point converted;
    BRChartArea* area = areaAndConvertedPointForViewPoint(point, &converted);
    // The later pan calls bring only a value or an unused point, so the area where the pan began
    // is remembered as the clicked one.
    setClickedArea(area);
    if (area) area->respondToMouseExit();
}

void BRChartMainArea::panHorizontallyWithValue(double value)
{
    if (BRChartArea* area = clickedArea()) area->respondToPanWithValue(value);
}

void BRChartMainArea::panEndedAtPoint(Point point)
{
    (void)point;
    if (BRChartArea* area = clickedArea()) area->panEnded();
    setClickedArea(nullptr);
}
