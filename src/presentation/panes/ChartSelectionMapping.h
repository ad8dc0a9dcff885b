#pragma once

#include "BRFramework/chartdata/BRChartPoint.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class BRChartSeries;

// How a range of track samples (or athlete-log indexes) becomes a range selection of chart points.
// Every chart point covers a range of samples (startIndex to endIndex); neighbouring points may
// share their boundary sample.
namespace chartselectionmapping {

// The selection's start and end point indexes; start > end for a selection running backwards.
struct SelectionEnds {
    int64_t start = 0;
    int64_t end = 0;
    bool operator==(const SelectionEnds&) const = default;
};

// From the indexes of the points that hold the two track indexes (ascending, as the series' lookup
// answers them): one index is both ends; of two indexes i1 < i2, an end point that only touches
// the range with its shared boundary sample is left out (p1 ending exactly at the smaller track
// index moves i1 on, then p2 starting exactly at the larger one moves i2 back, each only when the
// point covers more than one sample and i1 < i2 still holds); from > to exchanges the ends. None
// for no index, more than two, or an index outside points.
std::optional<SelectionEnds> selectionEndsForPointIndexes(std::span<const BRChartPoint> points,
                                                          const std::vector<int64_t>& pointIndexes, int64_t from,
                                                          int64_t to);

// The series' points that hold from and to (one lookup when they are equal), then the rule above.
// None for a negative index.
std::optional<SelectionEnds> selectionEndsForTrackRange(const BRChartSeries& series, int64_t from, int64_t to);

} // namespace chartselectionmapping
