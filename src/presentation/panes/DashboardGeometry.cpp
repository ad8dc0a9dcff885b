/*
 * Computes where the dashboard's parts and its status tiles go, as arithmetic on the values passed
 * in, with no state kept between calls. arrange stacks the view from the chart at the bottom to
 * the scope bar at the top, after marginsForHeight has settled the margins. For the tiles,
 * tileFrames lays out the slots, dragFrame follows the pointer, and snapIndexForFrame turns a
 * dragged frame back into a slot index that can serve as moveKey's target.
 */
#include "src/presentation/panes/DashboardGeometry.h"

#include "platform/foundation/text/Format.h"
#include "src/core/model/KesaResources.h"

#include <algorithm>
#include <cmath>

namespace dashboardgrid {

QStringList tileKeys(const platform::Value& storedInfoKeys, const QStringList& defaultKeys)
{
    QStringList keys;
    if (storedInfoKeys.isArray())
        for (const platform::Value& key : storedInfoKeys.toArray())
            if (key.isString()) keys.append(key.toString());
    return keys.isEmpty() ? defaultKeys : keys;
}

// The columns argument sets only the tile width; a column ends when the next y would fall below 0.
// In bounds of 620 × 155 at the origin with 3 columns, the width is (620 − 20) / 3 = 200 and y
// runs 110, 55, 0, so the fourth tile starts a new column at x 210.
std::vector<platform::Rect> tileFrames(const platform::Rect& bounds, int count, int columns)
{
    std::vector<platform::Rect> frames;
    if (bounds.isEmpty() || columns < 1) return frames;
    const double width = std::trunc((bounds.width() - (columns - 1) * kItemSpacing) / columns);
    const double top = bounds.minY() + bounds.height() - kItemHeight;
    double x = bounds.minX();
    double y = top;
    for (int i = 0; i < count; ++i) {
        frames.emplace_back(x, y, width, kItemHeight);
        y -= kItemHeight + kItemSpacing;
        if (y < 0) {
            y = top;
            x += width + kItemSpacing;
        }
    }
    return frames;
}

platform::Rect dragFrame(const platform::Rect& start, double dx, double dy, const platform::Rect& bounds)
{
    platform::Rect frame = start.offsetBy(std::trunc(dx), std::trunc(dy));
    // The inner max keeps the upper limit from dropping below 0 for a tile larger than the grid,
    // since std::clamp is undefined when its limits are reversed.
    frame.origin.x = std::clamp(frame.origin.x, 0.0, std::max(0.0, bounds.width() - frame.width()));
    frame.origin.y = std::clamp(frame.origin.y, 0.0, std::max(0.0, bounds.height() - frame.height()));
    return frame;
}

int snapIndexForFrame(const platform::Rect& frame, const platform::Rect& bounds, int count, int columns)
{
    if (count < 1 || columns < 1 || bounds.width() <= 0) return 0;
    // Rounds up, so a partly filled last column still counts: 8 tiles in 3 columns give 10 / 3 = 3
    // rows.
    const int rows = (count + columns - 1) / columns;
    const double gridHeight = frame.height() * rows + kItemSpacing * (rows - 1);
    const double y = frame.minY() - (bounds.height() - gridHeight);
    const int column = std::clamp(int(std::trunc(frame.midX() / (bounds.width() / columns))), 0, columns - 1);
    // With y 110, height 45 and 3 rows in 155 points, 132.5 / 51.67 truncates to 2 from the
    // bottom, which is row 0; in column 1 that makes slot 1 × 3 + 0 = 3.
    const int rowFromBottom = std::clamp(int(std::trunc((y + frame.height() / 2) / (gridHeight / rows))), 0, rows - 1);
    return std::min(column * rows + (rows - rowFromBottom - 1), count - 1);
}

bool moveKey(QStringList& keys, int from, int to)
{
    if (from < 0 || to < 0 || from >= keys.size() || to >= keys.size() || from == to) return false;
    keys.move(from, to);
    return true;
}

QString changeMarkerText(double m)
{
    if (m > 500) {
        const QString times = KesaResources::sharedResources().metricSymbols().value(QStringLiteral("value-multiplication"));
        return platform::formatC(QStringLiteral("%@%.0f%@"), QStringLiteral(">"), std::trunc(m / 100), times);
    }
    // Only the plus is added by hand, because a negative number brings its own minus. Exactly 500
    // still comes here and gives "+500%".
    return platform::formatC(QStringLiteral("%@%.0f%@"), m > 0 ? QStringLiteral("+") : QString(), m, QStringLiteral("%"));
}

} // namespace dashboardgrid

namespace dashboardlayout {

Margins marginsForHeight(double height)
{
    // Half the missing height, since the margin is applied at top and bottom: 636 gives 5 and a
    // margin of 25, so the two margins absorb all 10 points.
    const double c = std::trunc((kCompactHeight - height) / 2);
    if (c <= 0) return {30, 20};
    if (c <= 8) return {30 - c, 20};
    // The gap occurs three times in arrange's height sum, hence the division: a height of 600
    // gives c = 23 and a gap of 20 − 5 = 15.
    return {8, 20 - std::trunc((c - 8) / 3)};
}

DashboardLayout arrange(const DashboardLayoutInput& in)
{
    const platform::Rect& v = in.bounds;
    const double h = in.scopeBarHeight;
    const Margins m = marginsForHeight(v.height());
    DashboardLayout out;
    out.pad = m.pad;
    out.gap = m.gap;

    // The chart gets whatever height the fixed parts leave over; a new part in the stack must be
    // subtracted here too.
    const double room = v.height() - 2 * m.pad - h - kTextBlockHeight - kTileGridHeight - kPerformanceHeight -
                        3 * m.gap - in.popupSize.height;
    double width = std::trunc(room * kChartAspect);
    double chartHeight = room;
    const double limit = std::min(kMaximumChartWidth, v.width() - kTypeStripRoom);
    if (width > limit) {
        width = limit;
        chartHeight = std::trunc(limit / kChartAspect);
    }
    const double x0 = v.minX() + std::trunc((v.width() - width) / 2);
    out.columnX = x0;
    out.columnWidth = width;

    // A chart cut down by the width limit is raised by the unused height, so its top stays at
    // chartTop and the parts above do not move. With room 122 and limit 460 the height is 101 and
    // the chart starts 21 higher.
    out.chart = platform::Rect(x0, v.minY() + m.pad + (room - chartHeight), width, chartHeight);
    const double chartTop = v.minY() + m.pad + room; // where a chart of the full room height ends
    out.popup = platform::Rect(x0 + std::trunc((width - in.popupSize.width) / 2), chartTop + m.gap, in.popupSize.width,
                               in.popupSize.height);
    out.performance = platform::Rect(x0, out.popup.maxY() + m.gap, width, kPerformanceHeight);
    out.scopeBar = platform::Rect(x0, v.height() - m.pad - h, width, h);
    out.shownLine = platform::Rect(x0, v.height() - m.pad - h - 10 - 24, width, 24);
    out.comparisonLine = platform::Rect(x0, v.height() - m.pad - h - 59, width, 20);
    const double tilesTop = v.height() - m.pad - h - kTextBlockHeight;
    // Fills the space between its neighbours, which is the tile grid's height plus the third gap.
    out.tiles = platform::Rect(x0, out.performance.maxY(), width, tilesTop - out.performance.maxY());

    const double stripWidth = in.typeStripScrollerWidth + kTypeItemWidth + kTypeStripInsets;
    const double columnRight = x0 + width;
    out.typeStrip = platform::Rect(columnRight + std::trunc((v.maxX() - columnRight - stripWidth) / 2), m.pad, stripWidth,
                                   v.height() - 2 * m.pad);
    return out;
}

} // namespace dashboardlayout
