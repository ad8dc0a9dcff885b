/*
 * Lets the user move the dividers between sub areas and drag series from one scope bar to another
 * place. A hit test turns a point into an area and a divider index, where index i is the gap
 * before sub area i; resizing, cursor choice and making room use the same numbering. A series drag
 * is described by a small text payload that is written at the start and decoded on the way back.
 * While the drag runs, m_draggedButton marks the area it came from, and layer positions may differ
 * from the laid-out frames until they are reset.
 */
#include "BRFramework/chart/BRChartArea.h"
#include "BRFramework/chart/BRChartHost.h"
#include "platform/layers/Transaction.h"

#include <QCoreApplication>
#include <QList>
#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The payload of a dragged series: "brchart-series <process id> <chart identity> <series index>",
// decimal, single spaces. It is read back only by the chart of this process that wrote it.
const QByteArray kPayloadTag = QByteArrayLiteral("brchart-series");

// A decimal number written exactly as QByteArray::number writes it (no sign, space or leading
// zero), so that one value has one spelling.
bool parseExactNumber(const QByteArray& field, uint64_t* value)
{
    // toULongLong also accepts other spellings of a number, so the parsed value is written out
    // again and compared: "007" parses as 7, comes back as "7" and is refused.
    bool ok = false;
    const qulonglong parsed = field.toULongLong(&ok);
    if (!ok || QByteArray::number(parsed) != field) return false;
    *value = parsed;
    return true;
}

// Along the split axis: x for areas side by side, y for stacked ones.
double along(Point p, bool stacked) { return stacked ? p.y : p.x; }
double extentAlong(const Rect& r, bool stacked) { return stacked ? r.height() : r.width(); }
Point moved(Point p, double delta, bool stacked) { return stacked ? Point(p.x, p.y + delta) : Point(p.x + delta, p.y); }

} // namespace

// Finds the divider whose band holds the point, given in this area's coordinates. The area's own
// dividers are tried before those of its sub areas. The outer edges count too, so the index runs
// from 0 to the number of sub areas.
BRChartArea* BRChartArea::areaForSplitDivisionNearPoint(Point point, int64_t* index, Point* offset, double bandSize)
{
    if (!preferences()->allowsLayoutChanges() || !m_layer->bounds().contains(point)) return nullptr;
    const double half = std::trunc(bandSize / 2.0);
    const double divider = dividerWidth();
    // The band is the divider plus half the band size on either side. With a divider of 1 and a
    // band of 10, an area starting at x = 100 is hit from 94 to 105.
    const double length = divider + bandSize;
    const bool stacked = m_splitSubareasVertically;
    for (size_t i = 0; i < m_areas.size(); ++i) {
        const Rect& f = m_areas[i]->frame();
        const Rect before = stacked ? Rect(f.minX(), f.minY() - (half + divider), f.width(), length)
                                    : Rect(f.minX() - (half + divider), f.minY(), length, f.height());
        const Rect after = stacked ? Rect(f.minX(), f.maxY() - half, f.width(), length)
                                   : Rect(f.maxX() - half, f.minY(), length, f.height());
        const Rect* hit = before.contains(point) ? &before : after.contains(point) ? &after : nullptr;
        if (!hit) continue;
        if (index) *index = int64_t(i) + (hit == &after ? 1 : 0);
        // Adding `half` to the band's origin gives the near edge of the divider along the split
        // axis: f.minX() - divider before an area, f.maxX() after it. The offset is the point's
        // distance from there.
        if (offset) *offset = Point(point.x - (hit->minX() + half), point.y - (hit->minY() + half));
        return this;
    }
    for (const auto& sub : m_areas) {
        if (BRChartArea* found = sub->areaForSplitDivisionNearPoint(convertPointToArea(point, *sub), index, offset,
                                                                    bandSize))
            return found;
    }
    return nullptr;
}

// Moves the divider between sub areas index - 1 and index, and returns the point up to which the
// drag has taken effect. That is `from` when nothing changed, so a caller can go on from the
// result. The outer edges have no area on one side and are refused.
Point BRChartArea::resizeAreasAtIndex(int64_t index, Point from, Point to)
{
    if (index < 1 || index >= int64_t(m_areas.size())) return from;
    BRChartArea& a = *m_areas[size_t(index - 1)];
    BRChartArea& b = *m_areas[size_t(index)];
    const bool stacked = m_splitSubareasVertically;
    const double minimum = stacked ? kMinimumSplitHeight : kMinimumSplitWidth;
    const double lengthA = extentAlong(a.frame(), stacked);
    const double lengthB = extentAlong(b.frame(), stacked);
    const double total = a.m_space + b.m_space;
    double delta = along(to, stacked) - along(from, stacked);
    // The shrinking area stops at the minimum length. If it is already shorter, the inner max
    // gives 0 and the divider stays.
    if (delta > 0.0)
        delta = std::min(delta, std::max(lengthB - minimum, 0.0));
    else if (delta < 0.0)
        delta = std::max(delta, -std::max(lengthA - minimum, 0.0));
    if (delta == 0.0) return from;
    // The shrinking area loses weight in proportion to its length and the other gets the rest, so
    // the sum, and with it the share of the remaining siblings, is unchanged. With lengths 200 and
    // 100, weights 0.5 and 0.25 and an allowed delta of 50, b drops to 0.125 and a rises to 0.625.
    double spaceA = 0.0;
    double spaceB = 0.0;
    if (delta > 0.0) {
        spaceB = b.m_space * (1.0 - delta / lengthB);
        spaceA = total - spaceB;
    } else {
        spaceA = a.m_space * (1.0 + delta / lengthA);
        spaceB = total - spaceA;
    }
    // A tiny delta can vanish in rounding. Then neither weight is written and the move is not
    // reported as done.
    if (spaceA == a.m_space || spaceB == b.m_space) return from;
    a.m_space = spaceA;
    b.m_space = spaceB;
    layout(true);
    return moved(from, delta, stacked);
}

// Uses the same limits as resizeAreasAtIndex: an area longer than the minimum can still give way.
// No value means that the divider cannot be moved in either direction.
std::optional<Cursor> BRChartArea::splitResizeCursorAtIndex(int64_t index) const
{
    if (index < 1 || index >= int64_t(m_areas.size())) return std::nullopt;
    const bool stacked = m_splitSubareasVertically;
    const double minimum = stacked ? kMinimumSplitHeight : kMinimumSplitWidth;
    const bool aShrinks = extentAlong(m_areas[size_t(index - 1)]->frame(), stacked) > minimum;
    const bool bShrinks = extentAlong(m_areas[size_t(index)]->frame(), stacked) > minimum;
    if (aShrinks && bShrinks) return stacked ? Cursor::ResizeUpDown : Cursor::ResizeLeftRight;
    if (aShrinks) return stacked ? Cursor::ResizeDown : Cursor::ResizeLeft;
    if (bShrinks) return stacked ? Cursor::ResizeUp : Cursor::ResizeRight;
    return std::nullopt;
}

void BRChartArea::makeRoomForDragAreaAtIndex(int64_t index)
{
    const int64_t count = int64_t(m_areas.size());
    // At either end all sub areas move the same way, by 20. In between, both sides move 10 apart,
    // which opens the same 20.
    const double gap = (index == 0 || index >= count) ? 20.0 : 10.0;
    for (int64_t i = 0; i < count; ++i) {
        BRChartArea& sub = *m_areas[size_t(i)];
        // Only the layer moves; m_frame keeps the laid-out origin, from which resetPosition puts
        // it back.
        sub.m_layer->setPosition(moved(sub.m_frame.origin, i < index ? -gap : gap, m_splitSubareasVertically));
    }
}

void BRChartArea::resetPosition()
{
    if (m_layer->position() != m_frame.origin) m_layer->setPosition(m_frame.origin);
}

// Leaves the direct sub areas of `except` where they are, so the gap opened there stays while all
// others in the tree close. With null every area is reset.
void BRChartArea::resetAreaPositionsExceptInSuperArea(const BRChartArea* except)
{
    if (!except || m_superArea != except) resetPosition();
    for (const auto& sub : m_areas) sub->resetAreaPositionsExceptInSuperArea(except);
}

void BRChartArea::showPlaceHolderButtonForSeries(const BRChartSeries& series)
{
    if (!m_scopeBar) return;
    m_scopeBar->showPlaceHolderButtonWithTitle(series.title(), series.chartColor(), QImage(), nullptr, true);
}

void BRChartArea::hidePlaceHolderButtonExceptInArea(const BRChartArea* except)
{
    if (this != except && m_scopeBar && !m_scopeFrame.isEmpty()) m_scopeBar->hidePlaceHolderButton();
    for (const auto& sub : m_areas) sub->hidePlaceHolderButtonExceptInArea(except);
}

// Names the series by its position in the main area's list, found by object identity. For process
// 4711, chart identity 2 and the first series the text is "brchart-series 4711 2 0". An empty
// result means that the button cannot be dragged.
QByteArray BRChartArea::dragDataForButton(const BRScopeBarButton& button) const
{
    if (!m_mainArea || !button.representedObject()) return {};
    const auto& list = m_mainArea->data();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const auto& s) { return s.get() == button.representedObject().get(); });
    if (it == list.end()) return {};
    return kPayloadTag + ' ' + QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
           QByteArray::number(qulonglong(m_mainArea->chartIdentity())) + ' ' +
           QByteArray::number(qlonglong(it - list.begin()));
}

// Returns the series index, or -1 for data that this chart did not write in this form. The result
// tells which entry was meant, not that the list still has it.
int64_t BRChartArea::decodeDragData(const QByteArray& data) const
{
    // A genuine payload is far shorter: 14 characters of tag, three spaces and three numbers of at
    // most 20 digits make 77.
    if (!m_mainArea || data.size() > 128) return -1;
    const QList<QByteArray> fields = data.split(' ');
    uint64_t process = 0;
    uint64_t chart = 0;
    uint64_t index = 0;
    // split keeps empty fields, so a doubled space yields a fifth field and the data is refused.
    if (fields.size() != 4 || fields[0] != kPayloadTag || !parseExactNumber(fields[1], &process) ||
        !parseExactNumber(fields[2], &chart) || !parseExactNumber(fields[3], &index))
        return -1;
    // The upper limit keeps the cast from turning negative, so -1 stays reserved for failure.
    if (process != uint64_t(QCoreApplication::applicationPid()) || chart != m_mainArea->chartIdentity() ||
        index > uint64_t(INT64_MAX))
        return -1;
    return int64_t(index);
}

// Tests this area first and then everything below it, unlike areaForSeries, which leaves out the
// area it is called on.
BRChartArea* BRChartArea::areaContainingSeries(const BRChartSeries* series)
{
    if (containsDisplayControllerForSeries(series)) return this;
    for (const auto& sub : m_areas) {
        if (BRChartArea* found = sub->areaContainingSeries(series)) return found;
    }
    return nullptr;
}

BRChartArea* BRChartArea::areaWithDraggedButton()
{
    if (m_draggedButton) return this;
    for (const auto& sub : m_areas) {
        if (BRChartArea* found = sub->areaWithDraggedButton()) return found;
    }
    return nullptr;
}

void BRChartArea::BRScopeBarRequestsDragStartForButton(BRScopeBar& bar, BRScopeBarButton& button, Point location,
                                                       const QImage& image)
{
    (void)bar;
    // A set m_draggedButton means that a drag from this area is still running, and a second one is
    // not started.
    if (!m_mainArea || !preferences()->allowsLayoutChanges() || m_draggedButton) return;
    const QByteArray payload = dragDataForButton(button);
    if (payload.isEmpty()) return;
    // Looks the button up through its series to get a shared pointer, which keeps it alive during
    // the drag even if the bar drops it. A different button found under that series ends the
    // attempt.
    const BRScopeBarButtonPtr kept = m_scopeBar ? m_scopeBar->buttonRepresentingObject(button.representedObject().get())
                                                : nullptr;
    if (kept.get() != &button) return;
    kept->setDraggingAway(true);
    m_draggedButton = kept;

    // The image's origin where the bar puts it, relative to the pointer (both in this area).
    const Point origin(std::round(location.x + m_scopeFrame.minX()), std::round(location.y + m_scopeFrame.minY()));
    DragStart drag;
    drag.image = image;
    drag.imageOffset = Size(origin.x - m_lastDragPoint.x, origin.y - m_lastDragPoint.y);
    drag.data.emplace_back(BRChartHost::kChartSeriesPasteboardType, payload);

    // The drag runs a nested loop in which the chart, and this area, may go.
    const std::weak_ptr<BRChartArea> alive = sharedArea();
    m_mainArea->chartHost().hostServices().startDrag(drag);
    // The members are gone with the area, so nothing of it may be touched after this point.
    if (alive.expired()) return;
    kept->setDraggingAway(false);
    kept->setDraggingIn(false);
    m_draggedButton.reset();
    // Tested again because the area can outlive its main area: a parent's destructor sets this
    // pointer to null in its whole subtree.
    if (m_mainArea) m_mainArea->seriesDragEnded();
}
