#pragma once

#include "BRFramework/controls/BRMultiSplitLayoutArea.h"

#include <cstddef>
#include <functional>

// The sizing of a multi-split layout: how an area's length is shared among its direct sub-areas
// and where each sub-area and its divider lie. It knows nothing of views but the divider width.
// Coordinates are the multi-split view's, y up: along a vertical division the first sub-area is the
// lowest, along a horizontal one the leftmost.
//
// Terms: a sub-area is visible when not hidden; fixed-size when prefersFixedSize; flexible when it
// is neither fixed-size, animating nor hidden; a flexible sub-area is frozen while its fixedSize is
// not 0 (the pass froze it at its minimum or maximum).
//
// Two guards the plain rules lack: with a weight sum of 0, an unfrozen flexible sub-area's share is
// 0 (not a division by zero); a length below 0 (fixed-size sub-areas that cannot shrink enough) is
// laid out as 0 and the walk advances by 0.
class BRMultiSplitLayout {
public:
    using Rect = platform::Rect;
    using Area = BRMultiSplitLayoutArea;
    // Told of each visible sub-area laid out: (sub-area, its rect, parent, the divider strip after
    // it, its index in the parent's list, its length); answers whether to walk into the sub-area.
    // The divider strip of the last visible sub-area lies past the parent's end.
    using Visitor = std::function<bool(Area& subArea, const Rect& rect, Area& parent, const Rect& dividerRect,
                                       size_t index, double length)>;
    // Told of each hidden sub-area the walk passes (it takes no length and no divider).
    using HiddenVisitor = std::function<void(Area& subArea)>;

    double dividerWidth() const { return m_dividerWidth; }
    void setDividerWidth(double width) { m_dividerWidth = width; }

    // Lays out `area` in `rect`: unless readonly, the area's frame becomes rect; then its sub-areas
    // are sized, each visible one handed to the visitor and, when it answers true, walked in turn.
    void walkArea(Area& area, const Rect& rect, bool readonly, const Visitor& visitor,
                  const HiddenVisitor& hiddenVisitor = {}) const;

    // The sizing steps of one pass over area's direct sub-areas, in the order walkArea runs them.
    // When every sub-area is fixed-size, animating or hidden, the first visible, not animating one
    // that allows it is treated as flexible (overridePreferredSizing).
    void ensureOneSizableAreaInArea(Area& area) const;
    // Reserves the lengths of fixed-size, animating and frozen sub-areas in areaSize; returns them.
    double reserveSizeInArea(Area& area, double areaSize) const;
    void resetFixedSizesInArea(Area& area) const;
    // Sum of the animated lengths and the preferred sizes of the visible fixed-size sub-areas, each
    // stored as the sub-area's effectivePreferredSize.
    double reservePreferredSizeInArea(Area& area) const;
    // Freezes flexible sub-areas whose share of areaSize reaches a limit, one per scan until a scan
    // freezes none; returns the frozen total.
    double reserveConstrainedSizeInArea(Area& area, double areaSize) const;
    // Takes the overflow from the fixed-size sub-areas in order, none below its minimum; returns
    // what could not be absorbed.
    double shrinkPreferredSizesInArea(Area& area, double overflow) const;
    // Weight sum of the flexible sub-areas that are not frozen.
    double sumOfAllSpacesInArea(const Area& area) const;
    // Sum of their whole-point shares of areaSize.
    double integralSizeOfNonFixedSpacesInArea(const Area& area, double areaSize, double sumOfAllSpaces) const;
    double numberOfVisibleDividersInArea(const Area& area) const;

    // The flexible, not frozen sub-area's whole-point share of areaSize (0 when the sum is 0).
    static double integralShare(const Area& subArea, double areaSize, double sumOfAllSpaces);
    static bool isFlexible(const Area& subArea);

private:
    double m_dividerWidth = 1.0;
};
