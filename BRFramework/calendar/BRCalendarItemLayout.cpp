/*
 * Computes item rectangles inside a day's area and splits a length into whole-point spans. A
 * maximum item size with a zero or negative side selects the stacked layout, otherwise the grid is
 * used. Each call works out the whole arrangement again for one index, so the items of a day line
 * up only when they are asked for with the same count, area and metrics.
 */
#include "BRFramework/calendar/BRCalendarItemLayout.h"

#include <algorithm>
#include <cmath>

using platform::Rect;

namespace {

Rect stackedItemFrame(int k, int n, const Rect& area, double s)
{
    const double X = area.minX(), Y = area.minY(), W = area.size.width, H = area.size.height;
    double ih = std::max(1.0, std::trunc((H - (n - 1) * s) / n));
    if (n > 1 && W > 5 * ih) {
        // Columns fill from the top down. Four items in 120 by 43 with spacing 1 start as rows 10
        // high; 120 > 50 gives c = 3, r = 2 and items of 39 by 21. Item 2 then tops the second
        // column, and the third stays empty.
        const int c = int(std::ceil(W / (5 * ih)));
        const int r = (n + c - 1) / c;
        ih = std::trunc((H - (r - 1) * s) / r);
        const double iw = std::trunc((W - (c - 1) * s) / c);
        return Rect(X + (k / r) * (s + iw), Y + (r - 1 - k % r) * (ih + s), iw, ih);
    }
    return Rect(X, Y + (n - 1 - k) * (ih + s), W, ih);
}

Rect gridItemFrame(int k, int n, const Rect& area, const BRCalendarUnitMetrics& m)
{
    const double X = area.minX(), Y = area.minY(), W = area.size.width, H = area.size.height;
    const double s = m.unitDayItemSpacing;
    const platform::Size maxSize = m.unitDayItemMaxSize;
    const double aspect = maxSize.width / maxSize.height;
    double iw = std::min(maxSize.width, W), ih = std::min(maxSize.height, H);
    if (iw / ih > aspect) iw = std::trunc(ih * aspect);
    else ih = std::trunc(iw / aspect);
    // Below 1 point the search ends whatever the configured bound (a bound of 0 would let it run on
    // with empty items).
    if (iw < 1 || ih < 1) return Rect();
    const double minWidth = m.unitDayItemMinShrink * maxSize.width, minHeight = m.unitDayItemMinShrink * maxSize.height;
    int r = 1, c = 1;
    double o = 0.0;
    for (;;) {
        r = std::max(1, int(std::trunc((H + s) / (ih + s))));
        c = std::max(1, int(std::ceil(double(n) / r)));
        // The share of an item's width hidden by its neighbour, negative when the columns fit. For
        // W = 100, iw = 40, c = 4 it is -60 / -120 = 0.5, so columns step by 20 and the last ends
        // at 100.
        o = c > 1 ? (W - iw * c) / (iw - iw * c) : 0.0;
        if (o <= m.unitDayItemOverlap && n <= r * c) break;
        // Sized for one row more than this round had, so r grows each time and the search ends.
        ih = std::trunc((H - r * s) / (r + 1));
        iw = std::trunc(ih * aspect);
        if (iw < minWidth || ih < minHeight || iw < 1 || ih < 1) return Rect();
    }
    if (r * c < n) return Rect(X, Y, iw, ih);
    double gap = 0.0;
    if (o < 0) {
        gap = s;
        o = 0.0;
    }
    const int row = k / c, col = k % c;
    return Rect(X + (1 - o) * iw * col + gap * col, Y + H - ih * (row + 1) - s * row, iw, ih);
}

} // namespace

Rect BRCalendarItemFrame(int index, int count, const Rect& area, const BRCalendarUnitMetrics& metrics)
{
    if (count < 1) return Rect();
    const platform::Size maxSize = metrics.unitDayItemMaxSize;
    if (maxSize.width <= 0 || maxSize.height <= 0) return stackedItemFrame(index, count, area, metrics.unitDayItemSpacing);
    if (area.isEmpty()) return Rect();
    return gridItemFrame(index, count, area, metrics);
}

std::vector<BRCalendarSpan> BRCalendarSpans(double length, int count, double spacing)
{
    std::vector<BRCalendarSpan> spans;
    if (count < 1) return spans;
    // Length 100, count 3, spacing 1: each is 32 and 2 points are spare, giving lengths 33, 33, 32
    // at offsets 0, 34, 68.
    const double each = std::trunc((length - (count - 1) * spacing) / count);
    double spare = length - count * each - (count - 1) * spacing;
    double offset = 0.0;
    for (int i = 0; i < count; ++i) {
        const double extent = spare >= 1 ? each + 1 : each;
        if (spare >= 1) spare -= 1;
        spans.push_back({offset, extent});
        offset += extent + spacing;
    }
    return spans;
}
