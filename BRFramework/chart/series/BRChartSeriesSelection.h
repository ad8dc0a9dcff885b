#pragma once

#include "platform/foundation/values/Observable.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

class BRChartPoint;
class BRChartSeries;

// A range selection in one series (or sub-series): the points between which the user dragged, by
// their index in the series, and which end is being dragged. The end may lie left of the start and
// may be the same point.
//
// Every point that is an end of a selection carries its series' selection-end flag, which keeps it
// visible through a reduction; a point loses the flag when the selection lets go of it (unless it
// is still the other end) and when the selection dies. The flag is not a count: a point shared by
// two selections loses it when either lets go.
//
// Setting either end is announced under "startPoint" / "endPoint" (the point indexes), and the
// handles' highlights under "startHighlit" / "endHighlit", for the marker controllers. Made through selectionWithSeries (held in a std::shared_ptr, which identifier()
// needs). Main thread only.
class BRChartSeriesSelection : public platform::Observable {
public:
    static std::shared_ptr<BRChartSeriesSelection> selectionWithSeries(std::shared_ptr<BRChartSeries> series,
                                                                       int64_t startPoint);
    ~BRChartSeriesSelection() override;

    const char* className() const override { return "BRChartSeriesSelection"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    int64_t startPoint() const { return m_startPoint; }
    int64_t endPoint() const { return m_endPoint; }
    // The points themselves; nullptr once the series no longer has them.
    const BRChartPoint* startChartPoint() const;
    const BRChartPoint* endChartPoint() const;

    // Each moves the flag from the old point to the new one; nothing when it is already that point.
    void setStartPoint(int64_t pointIndex);
    void setEndPoint(int64_t pointIndex);
    // Sets each end that differs; true when one changed.
    bool setStartPointEndPoint(int64_t startPoint, int64_t endPoint);

    // true while the end point is the one dragged.
    bool draggingEnd() const { return m_draggingEnd; }
    void setDraggingEnd(bool draggingEnd) { m_draggingEnd = draggingEnd; }
    // Drags the end point when pointIndex is the end point, else the start point.
    void startDragAtPoint(int64_t pointIndex) { m_draggingEnd = pointIndex == m_endPoint; }
    // Moves the dragged end to pointIndex; false (and no change) when it is there already.
    bool draggedToPoint(int64_t pointIndex);

    // Whether the handle at either end is highlighted; a change is announced under "startHighlit" /
    // "endHighlit".
    bool startHighlit() const { return m_startHighlit; }
    void setStartHighlit(bool highlit);
    bool endHighlit() const { return m_endHighlit; }
    void setEndHighlit(bool highlit);
    // Highlights the end at pointIndex (the end point when both ends are there).
    void setHighlights(int64_t pointIndex);
    void resetHighlights();

    // Whether the point lies between the two ends, both included, in either drag direction.
    bool isPointInside(int64_t pointIndex) const;
    // The lowest and the highest point index inside, whichever end is which.
    std::pair<int64_t, int64_t> pointRange() const { return std::minmax(m_startPoint, m_endPoint); }
    // The source index range the selection covers, both ends' points fully: from the start point's
    // startIndex to the end point's endIndex, or, dragged leftwards, from the start point's endIndex
    // down to the end point's startIndex. (0, 0) when the series no longer has the points.
    std::pair<int64_t, int64_t> selectionIndexBoundary() const;

    // The host's identifier; the selection itself when none was set.
    platform::ObjectPtr identifier() const;
    void setIdentifier(platform::ObjectPtr identifier) { m_identifier = std::move(identifier); }

    // Use selectionWithSeries.
    BRChartSeriesSelection(std::shared_ptr<BRChartSeries> series, int64_t startPoint);

private:
    void moveEnd(int64_t& end, int64_t other, int64_t pointIndex, const char* key);

    std::shared_ptr<BRChartSeries> m_series;
    int64_t m_startPoint;
    int64_t m_endPoint;
    bool m_draggingEnd = true;
    platform::ObjectPtr m_identifier;
    bool m_startHighlit = false;
    bool m_endHighlit = false;
};
