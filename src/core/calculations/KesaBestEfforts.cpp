/*
 * Finds the best stretches of a track by sliding windows over per-step series, plus a scan for the
 * longest flat run, and stores them on the activity as segments. The calculations on an Activity
 * fetch its track and, if that has points, make a series object, which the overloads taking a
 * series then read. Samples are made once per series and searched for one target width after
 * another. A search that finds nothing reports 0 and adds no segment. The order of the searches
 * fixes the order of the list, and a list left with nothing in it is stored as unset.
 */
#include "src/core/calculations/KesaBestEfforts.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/units/Units.h"

#include <algorithm>
#include <cmath>

namespace KesaBestEfforts {

namespace {

// clang-format off
constexpr Target kBestEffortsMetricTargets[] = {
    {200, nullptr},   {400, nullptr},   {800, nullptr},   {1000, nullptr},
    {5000, nullptr},  {10000, nullptr}, {15000, nullptr}, {20000, nullptr},
    {21098, "METR-SEGMENT:HM"},         {30000, nullptr}, {42195, "METR-SEGMENT:MA"},
    {50000, nullptr},
};
// Multiples of a mile, each the same double as its decimal value in metres (402.336, 1609.344,
// 4828.032, 8046.72, 16093.44, 24140.16, 48280.32).
constexpr double kMile = units::kMetresPerMile;
// The entries that are no multiple of a mile carry a text key, so their segments get a name; the
// mile multiples stay unnamed.
constexpr Target kBestEffortsMileTargets[] = {
    {200, "METR-SEGMENT:200m"}, {0.25 * kMile, nullptr},     {800, "METR-SEGMENT:800m"},
    {kMile, nullptr},           {3 * kMile, nullptr},        {5000, "METR-SEGMENT:5k"},
    {5 * kMile, nullptr},       {10000, "METR-SEGMENT:10k"}, {10 * kMile, nullptr},
    {21098, "METR-SEGMENT:HM"}, {42195, "METR-SEGMENT:MA"}, {30 * kMile, nullptr},
};
constexpr Target kBestEffortsDurationTargets[] = {{120, nullptr}, {300, nullptr}, {900, nullptr}, {1800, nullptr},
                                                  {3600, nullptr}};
constexpr Target kBestEffortsPowerMetricTargets[] = {{1000, nullptr}, {5000, nullptr}, {10000, nullptr},
                                                     {25000, nullptr}, {50000, nullptr}};
constexpr Target kBestEffortsPowerMileTargets[] = {{kMile, nullptr}, {5 * kMile, nullptr}, {10 * kMile, nullptr},
                                                   {15 * kMile, nullptr}, {30 * kMile, nullptr}};
constexpr Target kBestEffortsPowerDurationTargets[] = {{120, nullptr}, {300, nullptr}, {1200, nullptr},
                                                       {1800, nullptr}, {3600, nullptr}};
constexpr Target kBestEffortsTrimpTargets[] = {{3600, nullptr}};
// clang-format on

// Flat: a one-minute split whose gradient is within 2 % either way; the first ten minutes are left
// out and at most an hour after them is examined.
constexpr double kBestEffortsFlatGradient = 0.02;
constexpr double kBestEffortsFlatSplitSeconds = 60;
// Both limits are zero-based split indexes and inclusive, so index 10 is the eleventh split.
constexpr int64_t kBestEffortsFlatFirstSplit = 10;
constexpr int64_t kBestEffortsFlatLastSplit = 70;

// Gives a track that is not loaded as a static empty one, so callers can hold a reference without
// a null check. The two cases look alike here; calculateSegmentsWithAthlete tells them apart by
// the activity's point count.
const TrackPointVector& bestEffortsTrack(const Activity& activity)
{
    static const TrackPointVector empty;
    const TrackPointVector* track = activity.track();
    return track ? *track : empty;
}

// Returns a copy of the list, with an unset list read as empty. The segments themselves are shared
// with the activity, not duplicated.
std::vector<KesaActivitySegmentPtr> bestEffortsStoredSegments(const Activity& activity)
{
    return activity.bestSegments() ? *activity.bestSegments() : std::vector<KesaActivitySegmentPtr>{};
}

KesaActivitySegmentPtr bestEffortsMakeSegment(int32_t type, double units, double value, int64_t start, int64_t end,
                                              const QString& nameKey)
{
    // Keys are looked up with an empty default; a segment without a key has no name at all.
    QString name;
    if (!nameKey.isNull()) {
        name = platform::localized(nameKey);
        if (name.isNull()) name = QStringLiteral("");
    }
    return KesaActivitySegment::activitySegmentWithOfType(type, units, value, start, end, name);
}

// Runs one window search and appends its segment. The factor is applied after the search, so it
// changes the unit of the result but not which window wins. The segment records the target width,
// not the units the window really covered, which may be a little more. When no window qualifies
// the value is 0, so the -1 indexes never reach a segment.
void bestEffortsAddSearch(std::vector<KesaActivitySegmentPtr>& segments, std::span<const Sample> samples,
                          double width, int32_t type, bool valueIsAverage, bool buildTotal, bool inverted,
                          double factor, const QString& nameKey)
{
    int64_t start = -1, end = -1;
    const double value = biggestAverageOrTotalValueWithSamples(samples, width, valueIsAverage, buildTotal, inverted,
                                                               &start, &end) *
                         factor;
    if (value > 0) segments.push_back(bestEffortsMakeSegment(type, width, value, start, end, nameKey));
}

// A missing key becomes a null string, which bestEffortsMakeSegment reads as "no name".
QString bestEffortsKey(const char* key) { return key ? QString::fromLatin1(key) : QString(); }

} // namespace

// The spans point at constant arrays that live as long as the program, so they may be kept. The
// flat stretch has no targets and gets an empty span, like an unknown type.
std::span<const Target> targetsForSegmentType(int32_t type)
{
    switch (type) {
    case KesaActivitySegmentTypeMetricDistance: return kBestEffortsMetricTargets;
    case KesaActivitySegmentTypeMileDistance: return kBestEffortsMileTargets;
    case KesaActivitySegmentTypeDuration: return kBestEffortsDurationTargets;
    case KesaActivitySegmentTypePowerMetricDistance: return kBestEffortsPowerMetricTargets;
    case KesaActivitySegmentTypePowerMileDistance: return kBestEffortsPowerMileTargets;
    case KesaActivitySegmentTypePowerDuration: return kBestEffortsPowerDurationTargets;
    case KesaActivitySegmentTypeTotalDuration: return kBestEffortsTrimpTargets;
    default: return {};
    }
}

std::vector<Sample> samplesWithPoints(std::span<const BRChartPoint> points)
{
    return KesaActivitySeries::stepsOfPoints(points);
}

// Each sample enters the window once and leaves it at most once, so the search is linear in the
// samples. Example, inverted, width 600: steps of 400, 300, 300 and 500 m taking 100, 60, 60 and
// 125 s. The second step gives 160 s over 700 m, 4.375 m/s; the third gives 120 s over 600 m, 5
// m/s; the fourth gives 185 s over 800 m, about 4.32 m/s. The answer is 5, with the range of the
// second and third steps.
double biggestAverageOrTotalValueWithSamples(std::span<const Sample> samples, double width, bool valueIsAverage,
                                             bool buildTotal, bool inverted, int64_t* startIndex, int64_t* endIndex)
{
    // A gap (NaN) adds nothing to the sums, and no window holding one is a candidate: the sums stay
    // usable for the windows after it.
    const auto contribution = [valueIsAverage](const Sample& sample) {
        if (std::isnan(sample.value)) return 0.0;
        // Weighting makes uneven steps count by their length: 200 W over 10 s and 300 W over 30 s
        // give 11000 / 40 = 275 W, not the plain mean of 250 W.
        return valueIsAverage ? sample.value * sample.units : sample.value;
    };
    double best = 0;
    double units = 0, values = 0;
    int64_t gaps = 0;
    size_t first = 0;
    // Scores the window first..last (which covers the width).
    const auto score = [&](size_t first, size_t last) {
        if (gaps != 0) return;
        double ratio = buildTotal ? values : values / units;
        // A ratio of 0 stays 0: its reciprocal would be infinite and beat every real window.
        if (inverted && ratio != 0) ratio = 1.0 / ratio;
        // The strict comparison keeps the earliest of equal windows. As best starts at 0, a window
        // whose ratio is 0 or negative leaves the out-parameters untouched too.
        if (ratio > best) {
            best = ratio;
            if (startIndex) *startIndex = samples[first].startIndex;
            if (endIndex) *endIndex = samples[last].endIndex;
        }
    };
    for (size_t last = 0; last < samples.size(); ++last) {
        values += contribution(samples[last]);
        units += samples[last].units;
        // The count goes up as a gap enters and down as it leaves, so score skips the windows in
        // between. The gap's units still count towards the width, which keeps the window sliding
        // across it.
        gaps += std::isnan(samples[last].value);
        if (units < width) continue;
        score(first, last);
        // Shrink from the front until the window is narrower than the width again; every narrower
        // window that still covers the width is a candidate too (with uneven steps it may cover
        // the width exactly only after a drop).
        while (first < last) {
            // The newest sample is never dropped, so one step longer than the width is scored
            // alone. With width 100 and steps of 50, 30 and 250 units, the third step scores
            // windows of 330, 280 and 250 units.
            values -= contribution(samples[first]);
            units -= samples[first].units;
            gaps -= std::isnan(samples[first].value);
            ++first;
            if (units < width) break;
            score(first, last);
        }
    }
    return best;
}

double biggestAverageOrTotalValueWithPoints(std::span<const BRChartPoint> points, double width, bool valueIsAverage,
                                            bool buildTotal, bool inverted, int64_t* startIndex, int64_t* endIndex)
{
    return biggestAverageOrTotalValueWithSamples(samplesWithPoints(points), width, valueIsAverage, buildTotal,
                                                 inverted, startIndex, endIndex);
}

// Both branches end in m/s with the fastest stretch as the largest number, which the search needs
// because it keeps the maximum. Over time, 1.5 km in 300 s is 0.005 km/s, times 1000 gives 5 m/s.
// Over distance, 5000 m in 1250 s is 0.25 s/m, inverted 4 m/s. The samples must therefore hold
// kilometres per step for the duration type and seconds per step for the others.
void addFastestAverageSpeedSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                          std::span<const Sample> samples, double width, int32_t type,
                                          const QString& nameKey)
{
    if (type == KesaActivitySegmentTypeDuration)
        // Kilometres per second over time steps.
        bestEffortsAddSearch(segments, samples, width, type, false, false, false, 1000.0, nameKey);
    else
        // Seconds per metre over distance steps, inverted.
        bestEffortsAddSearch(segments, samples, width, type, false, false, true, 1.0, nameKey);
}

// The samples hold an average per step, hence the weighting by units: metres on the distance
// basis, seconds on the time basis.
void addHighestAverageValueSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                          std::span<const Sample> samples, double width, int32_t type)
{
    bestEffortsAddSearch(segments, samples, width, type, true, false, false, 1.0, QString());
}

// The sum is not divided by the units or cut to the width. With uneven steps the winning window
// may cover somewhat more than the target, and its steps count in full.
void addHighestValueTotalSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                        std::span<const Sample> samples, double width, int32_t type)
{
    bestEffortsAddSearch(segments, samples, width, type, false, true, false, 1.0, QString());
}

void addFastestAverageSpeedSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                          std::span<const BRChartPoint> points, double width, int32_t type,
                                          const QString& nameKey)
{
    addFastestAverageSpeedSegmentToArray(segments, samplesWithPoints(points), width, type, nameKey);
}

void addHighestAverageValueSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                          std::span<const BRChartPoint> points, double width, int32_t type)
{
    addHighestAverageValueSegmentToArray(segments, samplesWithPoints(points), width, type);
}

void addHighestValueTotalSegmentToArray(std::vector<KesaActivitySegmentPtr>& segments,
                                        std::span<const BRChartPoint> points, double width, int32_t type)
{
    addHighestValueTotalSegmentToArray(segments, samplesWithPoints(points), width, type);
}

std::vector<BRChartPoint> chartPointSequenceWithBasis(const Activity& activity, int32_t basis, int32_t chartType,
                                                      KesaAthlete* athlete)
{
    const TrackPointVector& track = bestEffortsTrack(activity);
    if (track.empty()) return {};
    // The range is inclusive: a track of 100 points is asked for as 0 to 99. The check for an
    // empty track keeps it from becoming 0 to -1.
    return KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, athlete)
        ->sequence(basis, chartType, 0, int64_t(track.size()) - 1);
}

// An empty track returns before the type is looked at, so an illegal type is reported only for a
// track with points.
std::vector<BRChartPoint> chartPointsForSegmentType(const Activity& activity, int32_t type, KesaAthlete* athlete)
{
    const TrackPointVector& track = bestEffortsTrack(activity);
    if (track.empty()) return {};
    return chartPointsForSegmentType(*KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, athlete),
                                     int64_t(track.size()), type);
}

namespace {

// The basis and chart type of a segment type's input series; nullopt for a type without one.
std::optional<std::pair<int32_t, int32_t>> seriesOfSegmentType(int32_t type)
{
    const auto kind = [](KesaChartBasis basis, KLChartType chartType) {
        return std::optional(std::pair{int32_t(basis), int32_t(chartType)});
    };
    // Metric and mile types share a series because they differ only in their target widths. For
    // speed the value is the quantity that is not the basis: seconds per step over distance,
    // distance per step over time.
    switch (type) {
    case KesaActivitySegmentTypeMetricDistance:
    case KesaActivitySegmentTypeMileDistance: return kind(KesaChartBasisDistance, KLDurationChartType);
    case KesaActivitySegmentTypeDuration: return kind(KesaChartBasisTime, KLDistanceChartType);
    case KesaActivitySegmentTypePowerMetricDistance:
    case KesaActivitySegmentTypePowerMileDistance: return kind(KesaChartBasisDistance, KLPowerChartType);
    case KesaActivitySegmentTypePowerDuration: return kind(KesaChartBasisTime, KLPowerChartType);
    case KesaActivitySegmentTypeTotalDuration: return kind(KesaChartBasisTime, KLTrimpChartType);
    // The flat stretch ends up here too: it is found from one-minute splits and has no per-step
    // series.
    default:
        platform::logText(QStringLiteral("illegal KesaActivitySegementType passed to chartPointsForSegmentType"));
        BR_ASSERT(type >= 0 && type <= 7 && type != KesaActivitySegmentTypeLongestFlat);
        return std::nullopt;
    }
}

} // namespace

std::vector<BRChartPoint> chartPointsForSegmentType(KesaActivitySeries& series, int64_t trackCount, int32_t type)
{
    const auto kind = seriesOfSegmentType(type);
    if (!kind) return {};
    return series.sequence(kind->first, kind->second, 0, trackCount - 1);
}

// Asks for steps instead of chart points, so a series that overrides sequenceSteps need not build
// the much larger points first.
std::vector<Sample> samplesForSegmentType(KesaActivitySeries& series, int64_t trackCount, int32_t type)
{
    const auto kind = seriesOfSegmentType(type);
    if (!kind) return {};
    return series.sequenceSteps(kind->first, kind->second, 0, trackCount - 1);
}

// Sums the distances between neighbouring valid points, bridging points without a coordinate. If
// point 1 of the range 0 to 3 has none, the sum is 0 to 2 plus 2 to 3; if point 2 is a stop, only
// 0 to 2 counts. An end past the track is cut to its last point, and a range without two valid
// points gives 0.
double distanceFromTrackIndex(std::span<const TrackPoint> track, int64_t from, int64_t to)
{
    if (from >= to || from < 0) return 0;
    const int64_t last = std::min<int64_t>(to, int64_t(track.size()) - 1);
    int64_t previous = from;
    while (previous <= last && !track[size_t(previous)].hasValidCoordinate()) ++previous;
    if (previous > last) return 0;
    double distance = 0;
    for (int64_t index = previous + 1; index <= last; ++index) {
        const TrackPoint& point = track[size_t(index)];
        if (!point.hasValidCoordinate()) continue;
        const TrackPoint& before = track[size_t(previous)];
        if (!before.isStop()) distance += before.distanceTo(point, true);
        // Moves on even when the step was left out, so the next step starts at this point and not
        // at the stop.
        previous = index;
    }
    return distance;
}

double longestFlatAverageSpeedWithStartIndex(const Activity& activity, int64_t* startIndex, int64_t* endIndex,
                                             double* distance)
{
    const TrackPointVector& track = bestEffortsTrack(activity);
    if (track.empty()) return 0;
    return longestFlatAverageSpeedWithStartIndex(
        activity, *KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, nullptr), startIndex, endIndex,
        distance);
}

// Longest means the greatest duration, not the highest speed. Example: splits 10 and 11 are flat,
// 12 has a gradient of 0.05, 13 to 15 are flat and 16 is steep. The first run lasts 120 s, the
// second 180 s and wins; if it covers 540 m the answer is 3 m/s. The out-parameters are written
// only when a run was found.
double longestFlatAverageSpeedWithStartIndex(const Activity& activity, KesaActivitySeries& series,
                                             int64_t* startIndex, int64_t* endIndex, double* distance)
{
    const TrackPointVector& track = bestEffortsTrack(activity);
    if (track.empty()) return 0;
    const std::vector<BRChartPoint> splits = series.splits(KesaChartBasisTime, kBestEffortsFlatSplitSeconds,
                                                           KLGradientChartType, 0, int64_t(track.size()) - 1);
    // The size is made signed before the subtraction, so no splits give -1 instead of a huge
    // index. Ten splits give 9, below the first examined index, and the answer is 0.
    const int64_t last = std::min<int64_t>(int64_t(splits.size()) - 1, kBestEffortsFlatLastSplit);
    if (last < kBestEffortsFlatFirstSplit) return 0;

    double bestDuration = 0, bestDistance = 0;
    int64_t bestStart = -1, bestEnd = -1;
    double runDuration = 0, runDistance = 0;
    int64_t runStart = -1, runEnd = -1;
    bool inRun = false;
    // Ends the current run and keeps it if it lasted longer than the best so far; of equally long
    // runs the earlier stays.
    const auto closeRun = [&] {
        if (inRun && runDuration > bestDuration) {
            bestDuration = runDuration;
            bestDistance = runDistance;
            bestStart = runStart;
            bestEnd = runEnd;
        }
        inRun = false;
    };
    for (int64_t index = kBestEffortsFlatFirstSplit; index <= last; ++index) {
        const BRChartPoint& split = splits[size_t(index)];
        // Written as a negated "within the limit" so that a NaN gradient counts as not flat and
        // ends the run; a plain "greater than" test would let it through.
        if (!(std::fabs(split.valueAtIndex(0)) <= kBestEffortsFlatGradient)) {
            closeRun();
            continue;
        }
        if (!inRun) {
            inRun = true;
            runDuration = runDistance = 0;
            runStart = split.startIndex();
        }
        runDuration += split.units();
        // The distance comes from the track's coordinates, because the series here carries
        // gradients.
        runDistance += distanceFromTrackIndex(track, split.startIndex(), split.endIndex());
        runEnd = split.endIndex();
    }
    // A run that lasts to the final examined split meets no steep split to close it, and would be
    // lost without this call.
    closeRun();
    if (bestDuration <= 0) return 0;
    if (startIndex) *startIndex = bestStart;
    if (endIndex) *endIndex = bestEnd;
    if (distance) *distance = bestDistance;
    return bestDistance / bestDuration;
}

void addLongestFlatAverageSpeed(const Activity& activity, std::vector<KesaActivitySegmentPtr>& segments)
{
    const TrackPointVector& track = bestEffortsTrack(activity);
    if (track.empty()) return;
    addLongestFlatAverageSpeed(activity, *KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, nullptr),
                               segments);
}

void addLongestFlatAverageSpeed(const Activity& activity, KesaActivitySeries& series,
                                std::vector<KesaActivitySegmentPtr>& segments)
{
    int64_t start = -1, end = -1;
    double distance = 0;
    const double speed = longestFlatAverageSpeedWithStartIndex(activity, series, &start, &end, &distance);
    // Here the segment's units are the metres really covered, whereas the window searches store
    // their target width.
    if (speed > 0)
        segments.push_back(KesaActivitySegment::activitySegmentWithOfType(KesaActivitySegmentTypeLongestFlat,
                                                                          distance, speed, start, end));
}

void calculatePowerSegments(const Activity& activity, std::vector<KesaActivitySegmentPtr>& segments,
                            KesaAthlete* athlete)
{
    const TrackPointVector& track = bestEffortsTrack(activity);
    if (track.empty()) return;
    calculatePowerSegments(*KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, athlete),
                           int64_t(track.size()), segments);
}

// Appends the metric distances, the mile distances and then the durations, up to five of each.
// Targets the track does not reach add nothing: a distance series covering 12 km can yield 1, 5
// and 10 km and one and five miles, but not 25 km or ten miles.
void calculatePowerSegments(KesaActivitySeries& series, int64_t trackCount,
                            std::vector<KesaActivitySegmentPtr>& segments)
{
    const auto byDistance =
        samplesForSegmentType(series, trackCount, KesaActivitySegmentTypePowerMetricDistance);
    for (const Target& target : kBestEffortsPowerMetricTargets)
        addHighestAverageValueSegmentToArray(segments, byDistance, target.units,
                                             KesaActivitySegmentTypePowerMetricDistance);
    for (const Target& target : kBestEffortsPowerMileTargets)
        addHighestAverageValueSegmentToArray(segments, byDistance, target.units,
                                             KesaActivitySegmentTypePowerMileDistance);
    // A second series is needed because averages over time weight the power by seconds, not
    // metres.
    const auto byTime =
        samplesForSegmentType(series, trackCount, KesaActivitySegmentTypePowerDuration);
    for (const Target& target : kBestEffortsPowerDurationTargets)
        addHighestAverageValueSegmentToArray(segments, byTime, target.units, KesaActivitySegmentTypePowerDuration);
}

void calculateTrimpSegments(const Activity& activity, std::vector<KesaActivitySegmentPtr>& segments,
                            KesaAthlete* athlete)
{
    const TrackPointVector& track = bestEffortsTrack(activity);
    if (track.empty()) return;
    calculateTrimpSegments(*KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, athlete),
                           int64_t(track.size()), segments);
}

// The only target is 3600 s, so a series covering less than an hour adds no segment.
void calculateTrimpSegments(KesaActivitySeries& series, int64_t trackCount,
                            std::vector<KesaActivitySegmentPtr>& segments)
{
    const auto points =
        samplesForSegmentType(series, trackCount, KesaActivitySegmentTypeTotalDuration);
    for (const Target& target : kBestEffortsTrimpTargets)
        addHighestValueTotalSegmentToArray(segments, points, target.units, KesaActivitySegmentTypeTotalDuration);
}

void calculateSegmentsWithAthlete(Activity& activity, KesaAthlete* athlete)
{
    // A track that is not loaded is no finding: the stored segments stay.
    const TrackPointVector& track = bestEffortsTrack(activity);
    if (track.empty() && activity.numberOfTrackPoints() > 0) return;
    std::vector<KesaActivitySegmentPtr> segments;
    // An activity that has no points at all also gets past the check above; it skips the searches
    // and has its stored list cleared below.
    if (!track.empty()) {
        // One series object for every search: what the series share (step distances) is worked out
        // once. The athlete does not change the gradients of the flat stretch.
        const auto series = KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, athlete);
        const int64_t count = int64_t(track.size());

        // One list of samples serves both the metric and the mile targets, so the series is made
        // only once.
        const auto byDistance =
            samplesForSegmentType(*series, count, KesaActivitySegmentTypeMetricDistance);
        for (const Target& target : kBestEffortsMetricTargets)
            addFastestAverageSpeedSegmentToArray(segments, byDistance, target.units,
                                                 KesaActivitySegmentTypeMetricDistance, bestEffortsKey(target.nameKey));
        for (const Target& target : kBestEffortsMileTargets)
            addFastestAverageSpeedSegmentToArray(segments, byDistance, target.units,
                                                 KesaActivitySegmentTypeMileDistance, bestEffortsKey(target.nameKey));

        const auto byTime =
            samplesForSegmentType(*series, count, KesaActivitySegmentTypeDuration);
        for (const Target& target : kBestEffortsDurationTargets)
            addFastestAverageSpeedSegmentToArray(segments, byTime, target.units, KesaActivitySegmentTypeDuration);

        addLongestFlatAverageSpeed(activity, *series, segments);

        // The flags guard the searches that need recorded power or heart rate; without them those
        // types are simply absent from the new list.
        if (activity.hasTrackFlag(TrackFlagPowerAndTiming)) calculatePowerSegments(*series, count, segments);
        if (activity.hasTrackFlag(TrackFlagHeartrate)) calculateTrimpSegments(*series, count, segments);
    }

    if (segments.empty())
        activity.setBestSegments(std::nullopt);
    else
        activity.setBestSegments(std::move(segments));
}

// Builds a new list in the stored order and leaves the activity unchanged; with no types given it
// keeps all segments.
std::vector<KesaActivitySegmentPtr> filteredSegments(const Activity& activity, std::initializer_list<int32_t> types)
{
    std::vector<KesaActivitySegmentPtr> kept;
    for (const auto& segment : bestEffortsStoredSegments(activity))
        if (std::find(types.begin(), types.end(), segment->type()) == types.end()) kept.push_back(segment);
    return kept;
}

std::vector<KesaActivitySegmentPtr> powerSegmentsFilteredSegments(const Activity& activity)
{
    return filteredSegments(activity, {KesaActivitySegmentTypePowerMetricDistance,
                                       KesaActivitySegmentTypePowerMileDistance, KesaActivitySegmentTypePowerDuration});
}

// Does not ask for the track's power flag, unlike calculateSegmentsWithAthlete; whether the search
// finds anything decides.
void addPowerSegments(Activity& activity)
{
    std::vector<KesaActivitySegmentPtr> power;
    calculatePowerSegments(activity, power, static_cast<KesaAthlete*>(nullptr));
    // Returns before the stored list is touched, so an unloaded track or a fruitless search does
    // not cost the activity its existing power segments.
    if (power.empty()) return;
    // Dropping the old power segments first makes a repeated call replace them instead of doubling
    // them. The new ones go to the end, so a stored TRIMP segment then stands before them.
    std::vector<KesaActivitySegmentPtr> segments = powerSegmentsFilteredSegments(activity);
    segments.insert(segments.end(), power.begin(), power.end());
    activity.setBestSegments(std::move(segments));
}

void removePowerSegments(Activity& activity)
{
    std::vector<KesaActivitySegmentPtr> kept = powerSegmentsFilteredSegments(activity);
    // Equal sizes mean there was no power segment to remove, and the activity is not written to.
    // This also covers an unset list, where both sizes are 0.
    if (kept.size() >= bestEffortsStoredSegments(activity).size()) return;
    if (kept.empty())
        activity.setBestSegments(std::nullopt);
    else
        activity.setBestSegments(std::move(kept));
}

} // namespace KesaBestEfforts
