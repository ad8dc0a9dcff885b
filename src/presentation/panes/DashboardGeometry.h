#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <QStringList>
#include <vector>

// Geometry of the dashboard (y up, points): the status tile grid and the whole view's layout.
// Plain functions over values; any thread.
namespace dashboardgrid {

inline constexpr double kItemHeight = 45;
inline constexpr double kItemSpacing = 10;
inline constexpr int kColumns = 3;

// The tile keys of stored settings: the strings of a stored list, anything else in it dropped (the
// settings are outside input); the defaults when nothing is stored or no string remains. Keys this
// version does not know are kept (their tiles stay empty).
QStringList tileKeys(const platform::Value& storedInfoKeys, const QStringList& defaultKeys);

// The frames of count tiles in bounds B, filling each column from the top before the next:
// slot = column × rows + row. Empty for empty bounds.
std::vector<platform::Rect> tileFrames(const platform::Rect& bounds, int count, int columns);

// The frame of a dragged tile: its start frame moved by the truncated pointer movement and kept
// inside the grid.
platform::Rect dragFrame(const platform::Rect& start, double dx, double dy, const platform::Rect& bounds);

// The slot under the centre of a tile frame F in a grid of count tiles, limited to the grid's
// columns and rows and to the list (a list that does not fill its last column has no slot there).
int snapIndexForFrame(const platform::Rect& frame, const platform::Rect& bounds, int count, int columns);

// Moves the key at from to slot to; false (and nothing changed) when either is outside the list or
// they are equal.
bool moveKey(QStringList& keys, int from, int to);

// The text of a change marker at m percent: "+25%", "-12%", "0%"; above 500 ">" with the whole
// hundreds and the multiplication symbol (650 gives ">6×").
QString changeMarkerText(double percent);

} // namespace dashboardgrid

// The frames of the dashboard's parts for a view of bounds V (layout of every frame change).
struct DashboardLayoutInput {
    platform::Rect bounds;              // V
    platform::Size popupSize;           // the configuration pop-up's size (kept)
    double scopeBarHeight = 0;          // h: what the scope bar needs in its room
    double typeStripScrollerWidth = 0;  // the type strip's scroll bar
};

struct DashboardLayout {
    double pad = 0, gap = 0;
    double columnX = 0, columnWidth = 0; // the shared left edge and width
    platform::Rect chart, popup, performance, scopeBar, shownLine, comparisonLine, tiles, typeStrip;
};

namespace dashboardlayout {
inline constexpr double kTileGridHeight = 3 * dashboardgrid::kItemHeight + 2 * dashboardgrid::kItemSpacing; // 155
inline constexpr double kPerformanceHeight = 115;
inline constexpr double kTextBlockHeight = 84; // 10 + 24 + 5 + 20 + 25: the two period lines with their spacing
inline constexpr double kChartAspect = 86.0 / 19.0;
inline constexpr double kMaximumChartWidth = 1500;
inline constexpr double kTypeStripRoom = 240; // kept beside the column for the type strip
inline constexpr double kTypeItemWidth = 60;
inline constexpr double kTypeStripInsets = 8 + 8;
inline constexpr double kCompactHeight = 646; // below this view height the margins shrink

// The top and bottom margin and the gap between chart, pop-up and bars for a view height.
struct Margins {
    double pad, gap;
};
Margins marginsForHeight(double height);

DashboardLayout arrange(const DashboardLayoutInput& input);
} // namespace dashboardlayout
