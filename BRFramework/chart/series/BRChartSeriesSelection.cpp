/*
 * Keeps the two ends of a selection and the flags on the series' points in step. Both end setters,
 * whether called directly, through the property table or by a drag, run through moveEnd, which
 * shifts the flag and brackets the change with willChange and didChange. The constructor sets the
 * first flag and the destructor clears what is left, so a selection's lifetime bounds its marks on
 * the series.
 */
#include "BRFramework/chart/series/BRChartSeriesSelection.h"

#include "BRFramework/chart/series/BRChartSeries.h"
#include "platform/foundation/values/PropertyTable.h"

#include <algorithm>

std::shared_ptr<BRChartSeriesSelection> BRChartSeriesSelection::selectionWithSeries(std::shared_ptr<BRChartSeries> series,
                                                                                    int64_t startPoint)
{
    return std::make_shared<BRChartSeriesSelection>(std::move(series), startPoint);
}

BRChartSeriesSelection::BRChartSeriesSelection(std::shared_ptr<BRChartSeries> series, int64_t startPoint)
    : m_series(std::move(series)), m_startPoint(startPoint), m_endPoint(startPoint)
{
    // Both ends begin on startPoint, so one flag serves for the two until an end moves away.
    if (m_series) m_series->setPointIsSelectionStartOrEnd(startPoint, true);
}

BRChartSeriesSelection::~BRChartSeriesSelection()
{
    if (!m_series) return;
    // The series may have fewer points by now than when the ends were set, so an index out of its
    // range is skipped.
    for (int64_t end : {m_startPoint, m_endPoint})
        if (end >= 0 && end < m_series->count()) m_series->setPointIsSelectionStartOrEnd(end, false);
}

const platform::PropertyTable& BRChartSeriesSelection::staticPropertyTable()
{
    static const platform::PropertyTable table =
        platform::PropertyTable(Observable::staticPropertyTable())
            .property("startPoint", &BRChartSeriesSelection::startPoint, &BRChartSeriesSelection::setStartPoint)
            .property("endPoint", &BRChartSeriesSelection::endPoint, &BRChartSeriesSelection::setEndPoint)
            .property("draggingEnd", &BRChartSeriesSelection::draggingEnd, &BRChartSeriesSelection::setDraggingEnd)
            .property("startHighlit", &BRChartSeriesSelection::startHighlit, &BRChartSeriesSelection::setStartHighlit)
            .property("endHighlit", &BRChartSeriesSelection::endHighlit, &BRChartSeriesSelection::setEndHighlit);
    return table;
}

const platform::PropertyTable& BRChartSeriesSelection::propertyTable() const { return staticPropertyTable(); }

const BRChartPoint* BRChartSeriesSelection::startChartPoint() const
{
    return m_series ? m_series->pointAtIndex(m_startPoint) : nullptr;
}

const BRChartPoint* BRChartSeriesSelection::endChartPoint() const
{
    return m_series ? m_series->pointAtIndex(m_endPoint) : nullptr;
}

// end refers to the member being moved and other is the opposite end's index. With start 3 and end
// 7, moving the end to 3 clears 7; moving it on to 9 leaves 3 flagged, since the start is still
// there, and flags 9.
void BRChartSeriesSelection::moveEnd(int64_t& end, int64_t other, int64_t pointIndex, const char* key)
{
    if (end == pointIndex) return;
    const QString name = QString::fromLatin1(key);
    willChange(name);
    if (m_series) {
        if (end != other) m_series->setPointIsSelectionStartOrEnd(end, false);
        m_series->setPointIsSelectionStartOrEnd(pointIndex, true);
    }
    end = pointIndex;
    didChange(name);
}

void BRChartSeriesSelection::setStartPoint(int64_t pointIndex) { moveEnd(m_startPoint, m_endPoint, pointIndex, "startPoint"); }

void BRChartSeriesSelection::setEndPoint(int64_t pointIndex) { moveEnd(m_endPoint, m_startPoint, pointIndex, "endPoint"); }

bool BRChartSeriesSelection::setStartPointEndPoint(int64_t startPoint, int64_t endPoint)
{
    // Compared before the setters overwrite the old ends. They run one after the other: going from
    // 2 and 5 to 5 and 8, the start joins the end at 5 first, then the end leaves for 8 and 5
    // stays flagged.
    const bool changed = startPoint != m_startPoint || endPoint != m_endPoint;
    setStartPoint(startPoint);
    setEndPoint(endPoint);
    return changed;
}

bool BRChartSeriesSelection::draggedToPoint(int64_t pointIndex)
{
    if ((m_draggingEnd ? m_endPoint : m_startPoint) == pointIndex) return false;
    if (m_draggingEnd) setEndPoint(pointIndex);
    else setStartPoint(pointIndex);
    return true;
}

void BRChartSeriesSelection::setStartHighlit(bool highlit)
{
    if (highlit != m_startHighlit) changeValue(QStringLiteral("startHighlit"), m_startHighlit, highlit);
}

void BRChartSeriesSelection::setEndHighlit(bool highlit)
{
    if (highlit != m_endHighlit) changeValue(QStringLiteral("endHighlit"), m_endHighlit, highlit);
}

void BRChartSeriesSelection::setHighlights(int64_t pointIndex)
{
    // With both ends on point 4, setHighlights(4) lights only the end handle; an index at neither
    // end turns both off.
    setStartHighlit(pointIndex == m_startPoint && pointIndex != m_endPoint);
    setEndHighlit(pointIndex == m_endPoint);
}

void BRChartSeriesSelection::resetHighlights()
{
    setStartHighlit(false);
    setEndHighlit(false);
}

bool BRChartSeriesSelection::isPointInside(int64_t pointIndex) const
{
    const auto [lowest, highest] = pointRange();
    return lowest <= pointIndex && pointIndex <= highest;
}

std::pair<int64_t, int64_t> BRChartSeriesSelection::selectionIndexBoundary() const
{
    const BRChartPoint* start = startChartPoint();
    const BRChartPoint* end = endChartPoint();
    if (!start || !end) return {0, 0};
    // A start point covering 10 to 14 and an end point covering 30 to 34 give (10, 34); dragged
    // the other way they give (34, 10), so first may exceed second.
    if (start->startIndex() <= end->startIndex()) return {start->startIndex(), end->endIndex()};
    return {start->endIndex(), end->startIndex()};
}

platform::ObjectPtr BRChartSeriesSelection::identifier() const
{
    if (m_identifier) return m_identifier;
    return std::const_pointer_cast<platform::Object>(shared_from_this());
}
