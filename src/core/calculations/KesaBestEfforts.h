#pragma once

#include "BRFramework/chartdata/BRChartPoint.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/model/KesaActivitySegment.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

class Activity;
class KesaAthlete;

// The best efforts of an activity (its bestSegments): the fastest stretches over standard
// distances and durations, the longest flat stretch, the highest average power over distances and
// durations and the highest TRIMP hour. Everything reads the loaded track (an activity whose track
// is not loaded has none) and the series of KesaActivitySeriesSource::shared().
namespace KesaBestEfforts {

// Recomputes the best segments and stores them, in this order: types 0, 1, 2, the flat stretch,
// the power types 4, 5, 6 (track with power and time) and the TRIMP hour (track with heart
// rate). When nothing is found the stored segments are cleared: they could point past a track
// that has since been shortened. An activity with points whose track is not loaded keeps them.
void calculateSegmentsWithAthlete(Activity& activity, KesaAthlete* athlete);

// Computes the power segments without an athlete and puts them in place of the stored ones of
// types 4 to 6; nothing when none result.
void addPowerSegments(Activity& activity);
// Removes the segments of types 4 to 6; the list becomes unset when nothing is left.
void removePowerSegments(Activity& activity);

// The stored segments without those of the given types.
std::vector<KesaActivitySegmentPtr> filteredSegments(const Activity& activity, std::initializer_list<int32_t> types);
std::vector<KesaActivitySegmentPtr> powerSegmentsFilteredSegments(const Activity& activity);

// The input series of a segment type: types 0, 1 and 4, 5 on the distance basis, 2, 6 and 7 on
// the time basis. Type 3 or one above 7 is a contract violation (asserted; no points).
std::vector<BRChartPoint> chartPointsForSegmentType(const Activity& activity, int32_t type, KesaAthlete* athlete);
std::vector<BRChartPoint> chartPointsForSegmentType(KesaActivitySeries& series, int64_t trackCount, int32_t type);
// The per-step series of a chart type over the whole track, in metric units.
std::vector<BRChartPoint> chartPointSequenceWithBasis(const Activity& activity, int32_t basis, int32_t chartType,
                                                      KesaAthlete* athlete);

// The window search: slides over the points a window at least `width` units wide and answers the
// best ratio of summed values to summed units (valueIsAverage: values are weighted by their units
// first; buildTotal: the summed values themselves; inverted: the reciprocal of the ratio). The
// earliest of equal windows wins. The track range of the best window goes to the out-parameters
// (untouched when no window reached the width, which answers 0). A window holding a gap (a
// NaN value) is not a candidate.
double biggestAverageOrTotalValueWithPoints(std::span<const BRChartPoint> points, double width, bool valueIsAverage,
                                            bool buildTotal, bool inverted, int64_t* startIndex, int64_t* endIndex);

// One step of a series as the window search reads it.
using Sample = KesaSeriesStep;
std::vector<Sample> samplesWithPoints(std::span<const BRChartPoint> points);
// The input series of a segment type (as chartPointsForSegmentType) as samples.
std::vector<Sample> samplesForSegmentType(KesaActivitySeries& series, int64_t trackCount, int32_t type);
double biggestAverageOrTotalValueWithSamples(std::span<const Sample> samples, double width, bool valueIsAverage,
                                             bool buildTotal, bool inverted, int64_t* startIndex, int64_t* endIndex);

// One search each, and a segment added when its value is above 0. nameKey: the text key of the
// segment's name (a null text for none).
void addFastestAverageSpeedSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                          std::span<const BRChartPoint> points, double width, int32_t type,
                                          const QString& nameKey = QString());
void addHighestAverageValueSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                          std::span<const BRChartPoint> points, double width, int32_t type);
void addHighestValueTotalSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                        std::span<const BRChartPoint> points, double width, int32_t type);
// The same over samples made once per series (samplesWithPoints), for many searches on one series.
void addFastestAverageSpeedSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                          std::span<const Sample> samples, double width, int32_t type,
                                          const QString& nameKey = QString());
void addHighestAverageValueSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                          std::span<const Sample> samples, double width, int32_t type);
void addHighestValueTotalSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                        std::span<const Sample> samples, double width, int32_t type);

// The longest run of flat one-minute splits (|gradient| <= 2 %) between minutes 10 and 70: its
// average speed in m/s (0 when there is none), with its track range and distance in metres.
double longestFlatAverageSpeedWithStartIndex(const Activity& activity, int64_t* startIndex, int64_t* endIndex,
                                             double* distance);
double longestFlatAverageSpeedWithStartIndex(const Activity& activity, KesaActivitySeries& series,
                                             int64_t* startIndex, int64_t* endIndex, double* distance);
void addLongestFlatAverageSpeed(const Activity& activity, std::vector<KesaActivitySegmentPtr>& segments);
void addLongestFlatAverageSpeed(const Activity& activity, KesaActivitySeries& series,
                                std::vector<KesaActivitySegmentPtr>& segments);
// Metres between the coordinates of the points with a valid coordinate from `from` to `to`
// (inclusive), the steps that leave a stop left out; 0 when from >= to.
double distanceFromTrackIndex(std::span<const TrackPoint> track, int64_t from, int64_t to);

// The power segments (types 4, 5, 6) and the TRIMP segment (type 7), appended to `segments`.
void calculatePowerSegments(const Activity& activity, std::vector<KesaActivitySegmentPtr>& segments,
                            KesaAthlete* athlete);
void calculateTrimpSegments(const Activity& activity, std::vector<KesaActivitySegmentPtr>& segments,
                            KesaAthlete* athlete);
// The same over a series object of the activity's track of trackCount points.
void calculatePowerSegments(KesaActivitySeries& series, int64_t trackCount,
                            std::vector<KesaActivitySegmentPtr>& segments);
void calculateTrimpSegments(KesaActivitySeries& series, int64_t trackCount,
                            std::vector<KesaActivitySegmentPtr>& segments);

// Targets of each type, in the order the segments are made.
struct Target {
    double units;
    const char* nameKey; // nullptr: no name
};
std::span<const Target> targetsForSegmentType(int32_t type);

} // namespace KesaBestEfforts
