#pragma once

#include "BRFramework/controls/BRMultiLineMetricMarker.h"

#include <cstdint>

class BRChartSeries;
class BRMarker;

// What a selection's markers ask of the marker controller that made them (BRChartMarkerController
// implements it): whether its series is in front, how a marker is anchored at a drawn value, and
// the metric lines of the selection's bubble (the metric marker delegate). Main thread only.
class BRChartSelectionMarkerOwner : public BRMultilineMetricMarkerDelegate {
public:
    virtual bool isInForeground() const = 0;
    // Anchors marker at value valueIndex of point pointIndex of series; false, leaving the marker
    // alone, when the point or value does not exist.
    virtual bool setupMarker(BRMarker& marker, const BRChartSeries& series, int64_t pointIndex, int64_t valueIndex,
                             bool applyLineOffsets, double topBarHeight, bool forBubble = false) const = 0;
};
