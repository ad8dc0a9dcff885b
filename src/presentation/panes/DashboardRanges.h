#pragma once

#include "BRFramework/controls/BRValueRange.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"

#include <optional>
#include <vector>

class BRValueRangesViewController;

// The range lists of the dashboard's bars and how a bar moves from one list to the next.
//
// A range's represented object is what its marker names: a dictionary {"key": the status key's
// text, "formattedValue": the entry's text} for a status entry, a string for a fixed text, or
// null. Main thread only (ranges are observable objects of the bars).
namespace dashboardranges {

using Ranges = std::vector<BRValueRangePtr>;

// The activity level on 0…10; nullopt without the period's level entry.
std::optional<Ranges> activityLevelRanges(const KesaDataStatusProperties& period);
// The period's best efforts and the lactate threshold between the all-time extremes (bounds):
// six ranges, the inner boundaries never crossing the threshold; nullopt when any of the five
// entries is missing.
std::optional<Ranges> paceRanges(const KesaDataStatusProperties& period, const KesaDataStatusProperties& bounds);
std::optional<Ranges> powerRanges(const KesaDataStatusProperties& period, const KesaDataStatusProperties& bounds);

// A tile's change bar from −100 % to +100 % with its marker at percent.
Ranges changeBarRanges(double percent);

// The text of a performance marker: the entry's text, the fixed text, else the boundary ("%f").
QString markerText(const BRValueRange& range);
// The represented object of a status entry.
platform::Value representedEntry(const KesaDataStatusEntry& entry);

// Brings a bar to a new list: an empty bar takes it at once; a missing list removes the ranges
// with animation; otherwise the ranges stay and every one but the closing range glides to its
// new boundary and takes its new represented object (the lists must have the same length: a
// contract failure, after which the new list is set). Positive values, no rounding, minimum
// difference 0.
void applyRanges(BRValueRangesViewController& bar, const std::optional<Ranges>& ranges);

} // namespace dashboardranges
