// Stop detection, summit points and the guess of an activity's type.

#include "src/core/model/Activity.h"
#include "src/core/calculations/KesaDataCalculations.h"

#include <algorithm>
#include <cmath>

namespace {

// Marks pauses on the track points, picks summits and guesses an activity's type. Stop marking
// compares the speed between neighbouring positioned points with a threshold and writes a flag on
// each point, which the summit search then skips over. It also reads the activity's maximum speed,
// so a caller has to refresh the summary between passes. The type guess works from the finished
// summary and the best 1000 m segment, and is stored only when the activity has no type yet.
double stopsSeconds(const TrackPoint& later, const TrackPoint& earlier)
{
    // A missing time gives 0, which the stop search treats as not comparable. The difference keeps
    // its sign, so callers take the absolute value where times may run backwards.
    if (!later.hasTimeStamp() || !earlier.hasTimeStamp()) return 0.0;
    return later.timeStamp()->timeIntervalSinceReferenceDate - earlier.timeStamp()->timeIntervalSinceReferenceDate;
}

// The interval that starts at the reference point is a pause: mark it and every point after it
// up to (not including) the current one.
void stopsMarkPause(TrackPointVector& track, int64_t referenceIndex, int64_t index)
{
    // A reference of -1 means no reference point has been seen yet; the loop then starts at index
    // 0 and marks everything before the current point.
    if (referenceIndex >= 0) track[size_t(referenceIndex)].setIsStop(true);
    for (int64_t j = referenceIndex + 1; j < index; ++j) track[size_t(j)].setIsStop(true);
}

} // namespace

// Each point is measured against the last one with a position, so an interval can span points
// without one, and these are marked along with it. The output flag is only ever set to true, never
// reset, and may be null.
void KesaDataCalculations::findStopsWithThreshold(Activity& activity, double threshold, bool useMetrics,
                                                  bool* hasLongIntervals)
{
    TrackPointVector* trackPtr = activity.mutableTrack();
    if (!trackPtr) return;
    TrackPointVector& track = *trackPtr;
    const int64_t count = int64_t(track.size());

    // Long gaps: a minute, or seven mean sampling intervals for sparsely sampled tracks.
    double longGap = 60.0;
    if (count >= 2) {
        // 100 points over 4000 s have a mean of 40 s, so a gap counts as long from above 280 s. Up
        // to a mean of 30 s the limit stays at 60 s.
        const double mean = std::fabs(stopsSeconds(track.back(), track.front())) / double(count);
        if (mean > 30.0) longGap = 7.0 * mean;
    }
    // With a maximum of 5 m/s, a gap covered faster than 15 m/s is implausible. An unknown maximum
    // gives 0, which switches the test off.
    const double implausibleSpeed = activity.maxSpeed().value_or(0.0) * 3.0;

    int64_t reference = -1;
    for (int64_t i = 0; i < count; ++i) {
        TrackPoint& point = track[size_t(i)];
        // Clearing here cannot undo a mark of this pass, since marks go only to points before the
        // current one.
        point.setIsStop(false);
        // A forced stop makes the interval leading up to it a pause, whatever its speed.
        if (point.isForcedStop()) {
            stopsMarkPause(track, reference, i);
        } else if (reference >= 0) {
            const TrackPoint& ref = track[size_t(reference)];
            const double dt = stopsSeconds(point, ref);
            const bool comparable = ref.hasValidCoordinate() && point.hasValidCoordinate() && dt != 0;
            if (comparable) {
                double d = ref.coordinate().distanceTo(point.coordinate());
                bool moving = false;
                // An unchanged position may hide real movement, so the recorded distances of the
                // two points are compared before the interval is judged.
                if (d == 0 && ref.isDistanceValid() && point.isDistanceValid()) {
                    d = std::fabs(point.distanceValue() - ref.distanceValue());
                    // Same place and distance, but the sensor says we move (treadmill, trainer).
                    if (d == 0 && point.isSpeedValid() && point.speedValue() > 0) moving = true;
                }
                if (!moving) {
                    const double seconds = std::fabs(dt);
                    const double speed = d / seconds;
                    if (speed < threshold) {
                        stopsMarkPause(track, reference, i);
                    } else if (seconds > longGap) {
                        // Reported even when useMetrics is false: this is how the first pass tells
                        // its caller that another one with a known maximum speed is worthwhile.
                        if (hasLongIntervals) *hasLongIntervals = true;
                        // A long gap covered implausibly fast is a pause of the recording.
                        if (useMetrics && implausibleSpeed > 0 && speed > implausibleSpeed)
                            stopsMarkPause(track, reference, i);
                    }
                }
            }
        }
        // Moved on only after the interval has been judged. A point without a position never
        // becomes the reference.
        if (point.hasValidCoordinate()) reference = i;
    }
}

void KesaDataCalculations::clearAllStops(Activity& activity)
{
    TrackPointVector* trackPtr = activity.mutableTrack();
    if (!trackPtr) return;
    TrackPointVector& track = *trackPtr;
    // With coordinates and timing, a forced stop marks back to the last positioned point, as in
    // the stop search; otherwise every point serves as reference and only the one before it is
    // marked.
    const bool onlyValid = activity.hasTrackFlag(TrackFlagCoordinatesAndTiming);
    int64_t reference = -1;
    for (int64_t i = 0; i < int64_t(track.size()); ++i) {
        TrackPoint& point = track[size_t(i)];
        point.setIsStop(false);
        if (point.isForcedStop()) stopsMarkPause(track, reference, i);
        if (!onlyValid || point.hasValidCoordinate()) reference = i;
    }
}

// ---------------------------------------------------------------------------------------------
// Summits

std::vector<int64_t> KesaDataCalculations::calculateMultiPeaks(const Activity& activity) const
{
    const TrackPointVector& track = activity.trackPoints();
    std::vector<PeakCandidate> candidates;
    int64_t highestIndex = -1;
    double highest = 0;
    const TrackPoint* previous = nullptr;
    for (int64_t i = 0; i < int64_t(track.size()); ++i) {
        const TrackPoint& point = track[size_t(i)];
        if (!point.hasValidCoordinate()) continue;
        double gradient = 0;
        if (previous) {
            const double d = previous->coordinate().distanceTo(point.coordinate());
            // Height gained per metre on the way to this point from the positioned one before it.
            // Two points at the same place keep a gradient of 0.
            if (d != 0) gradient = (point.altitude() - previous->altitude()) / d;
        }
        candidates.push_back(PeakCandidate{gradient, point.altitude(), i});
        if (point.altitude() > highest) {
            highest = point.altitude();
            highestIndex = i;
        }
        previous = &point;
    }

    std::vector<PeakCandidate> kept;
    for (size_t k = 0; k < candidates.size(); ++k)
        if (isTallPeak(activity, candidates, k)) kept.push_back(candidates[k]);

    // Of summits close together along the track only the later one stays.
    for (size_t k = kept.size(); k-- > 1;) {
        // Going backwards, the later summit is compared with the next earlier survivor. For track
        // indexes 100, 107 and 114, 107 is dropped first, then 114 and 100 are 14 apart and both
        // stay.
        if (kept[k].idx - kept[k - 1].idx <= 9) kept.erase(kept.begin() + std::ptrdiff_t(k - 1));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const PeakCandidate& a, const PeakCandidate& b) { return a.altitude > b.altitude; });

    std::vector<int64_t> indexes;
    if (kept.empty()) return indexes;
    // The highest point leads the list even if it failed the summit test. It cannot appear twice:
    // it is the earliest at its altitude, and the stable sort would have put it in front had it
    // been kept.
    if (highestIndex >= 0 && kept.front().idx != highestIndex) indexes.push_back(highestIndex);
    for (const PeakCandidate& c : kept) {
        if (indexes.size() >= 10) break;
        indexes.push_back(c.idx);
    }
    return indexes;
}

bool KesaDataCalculations::isTallPeak(const Activity& activity, const std::vector<PeakCandidate>& candidates,
                                      size_t index) const
{
    return isTallPeak(activity, candidates, index, -1) && isTallPeak(activity, candidates, index, +1);
}

bool KesaDataCalculations::isTallPeak(const Activity& activity, const std::vector<PeakCandidate>& candidates,
                                      size_t index, int direction) const
{
    const TrackPointVector& track = activity.trackPoints();
    const double altitude = candidates[index].altitude;
    int steps = 0, strikes = 0;
    int64_t k = int64_t(index);
    while (true) {
        k += direction;
        // Running out of track before the summit rejects it, while running out after it does not,
        // so a climb that ends at the finish counts but a start on high ground does not. Fifteen
        // counted points and one more are needed before it: candidate 16 can pass, candidate 15
        // cannot.
        if (k < 0) return false;
        if (k >= int64_t(candidates.size()) || steps >= 15) return true;
        const PeakCandidate& c = candidates[size_t(k)];
        // Stops use up neither a step nor a strike, so a rest on the summit does not hide the
        // slopes around it.
        if (c.idx < int64_t(track.size()) && track[size_t(c.idx)].isStop()) continue;
        if (c.altitude > altitude) return false;
        // Gradients follow the direction of travel, so the ground falls away with a negative one
        // after the summit and a positive one before it. Flat counts against it; two such points
        // are tolerated, the third rejects the summit.
        const bool fallsAway = direction > 0 ? c.gradient < 0 : c.gradient > 0;
        if (!fallsAway && ++strikes >= 3) return false;
        ++steps;
    }
}

void KesaDataCalculations::calculatePeaks(Activity& activity)
{
    activity.setTrackPeakIndexes(calculateMultiPeaks(activity));
}

// ---------------------------------------------------------------------------------------------
// Type guess

QString KesaDataCalculations::detectActivityTypeName(const Activity& activity)
{
    const double distance = activity.distance().value_or(0.0);
    const double duration = activity.duration().value_or(0.0);
    // Absolute values, so a descent stored as a negative number still adds to the climb. 600 m up
    // and 600 m down over 12 km give 100 m per km.
    const double climb = std::fabs(activity.ascent().value_or(0.0)) + std::fabs(activity.descent().value_or(0.0));
    const double climbPerKm = distance > 0 ? climb / (distance / 1000.0) : 0.0;
    double spread = 0;
    if (const GeoMapExtentsPtr& extents = activity.extents(); extents && extents->southWest() && extents->northEast())
        spread = extents->southWest()->distanceTo(*extents->northEast());

    const KesaActivitySegmentPtr best = activity.segmentOfType(KesaActivitySegmentTypeMetricDistance, 1000);
    if (!best) {
        const double speed = activity.averageSpeed().value_or(0.0);
        // Without a best 1000 m the average speed decides; the limits are 5 and 15 km/h expressed
        // in m/s.
        if (speed < 1.38888888888889) return duration > 7200 ? QStringLiteral("Hiking") : QStringLiteral("Walking");
        if (speed < 4.16666666666667) return QStringLiteral("Running");
        return QStringLiteral("Biking");
    }
    const double v = best->value();
    // The lower limit applies only to long distances: 4.5 over 50 km is biking, over 10 km it goes
    // on to the running types.
    if (v >= 5.55555555555556 || (v >= 4.16666666666667 && distance > 44000)) {
        if (v < 11.1111111111111 && climbPerKm >= 40) return QStringLiteral("Mountain Biking");
        return QStringLiteral("Biking");
    }
    if (v > 1.88888888888889) {
        // The order decides between overlapping cases: a run that stays within 500 m is track
        // running however much it climbs, and climb per km is tested before total climb.
        if (spread <= 500) return QStringLiteral("Track Running");
        if (climbPerKm >= 80) return QStringLiteral("Mountain Running");
        if (climb >= 200) return QStringLiteral("Trail Running");
        return QStringLiteral("Running");
    }
    if (climbPerKm >= 100) return QStringLiteral("Mountaineering");
    if (duration > 7200 || climbPerKm >= 40) return QStringLiteral("Hiking");
    return QStringLiteral("Walking");
}

std::shared_ptr<KesaActivityType> KesaDataCalculations::detectActivityType(const Activity& activity) const
{
    KesaDocumentServices* document = activity.kesaData();
    if (!document) return nullptr;
    return document->activityTypeForIdOrName(detectActivityTypeName(activity));
}

void KesaDataCalculations::presetActivityType(Activity& activity)
{
    // A type already set is never replaced. If neither the guess nor the document's default yields
    // one, the id stays empty and a later recalculation tries again.
    if (!activity.activityTypeId().isEmpty()) return;
    std::shared_ptr<KesaActivityType> type = detectActivityType(activity);
    if (!type && activity.kesaData()) type = activity.kesaData()->defaultActivityType();
    if (type) activity.setActivityTypeId(type->uniqueId());
}
