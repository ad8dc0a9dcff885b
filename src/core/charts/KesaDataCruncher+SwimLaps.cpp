// Series made of values the activity already holds: its swim laps, and its best efforts (alone,
// padded to the bars of compared activities, or the best of an activity list per width).

#include "src/core/charts/KesaDataCruncher.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Format.h"
#include "src/core/model/Activity.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kSwimNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Walks the laps in order and makes one point for each lap it keeps. A point's start and end index
// is the lap's position in the full list, so leaving out inactive laps leaves holes: active, rest,
// active gives points with indexes 0 and 2.
KesaChartSeries KesaDataCruncher::generateLapSequenceForBasis(KesaChartBasis basis, KLChartType type,
                                                                        bool showInactive, bool showAnnotations)
{
    KesaChartSeries points;
    if (!m_activity || !m_activity->laps()) return points;
    const bool metricSwimDistances = units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricSwimDistance);
    QString lastAnnotation;
    bool annotated = false;
    const std::vector<LapMetricsPtr>& laps = *m_activity->laps();
    for (size_t index = 0; index < laps.size(); ++index) {
        const LapMetrics& lap = *laps[index];
        // A lap that doesn't say whether it is active counts as inactive.
        const bool active = lap.isActiveExercise().value_or(false);
        if (!active && !showInactive) continue;
        const double speed = lap.averageSpeed().value_or(0);
        const double duration = lap.duration().value_or(0);
        const double strokes = lap.numberOfExerciseUnits().value_or(0);
        // Stays NaN for an inactive lap that is shown, for a chart type not listed below, and for
        // a pace without speed. The point is still added, so the lap keeps its place as a gap.
        double value = kSwimNaN;
        if (active) {
            switch (type) {
            case KLSwimPaceChartType:
                // Seconds per 100 m or 100 yd: 1.25 m/s gives 80 s per 100 m, or 80 * 0.9144 =
                // 73.15 s per 100 yd. The test keeps a lap without speed from dividing by zero.
                if (speed > 0) value = 100.0 / speed * (metricSwimDistances ? 1.0 : units::kMetresPerYard);
                break;
            case KLSwimStrokesChartType: value = strokes; break;
            case KLSWOLFChartType: value = duration + strokes; break;
            // Speed times duration is the lap's length. At 1.25 m/s for 40 s that is 50 m, so with
            // 20 strokes the value is 25 / 50 * (40 + 20) = 30.
            case KLNormalizedSWOLFChartType:
                // SWOLF scaled to a 25 m length.
                if (speed * duration > 0) value = 25.0 / (speed * duration) * (duration + strokes);
                break;
            case KLSwimDurationChartType: value = duration; break;
            default: break;
            }
        }
        BRChartPoint point = BRChartPoint::chartDataPointWithValue(
            value, QString(), basis == KesaChartBasisTime ? duration : 1.0, int64_t(index), int64_t(index));
        const QString description = lap.exerciseDescription();
        // Only a change of description is annotated: Free, Free, Back, Free marks the first, third
        // and fourth lap. A lap without a description doesn't reset the comparison. The flag is
        // needed because a null QString equals an empty one, so an empty first description would
        // otherwise look like a repeat.
        if (showAnnotations && !description.isNull() && (!annotated || description != lastAnnotation)) {
            point.setAnnotation(description);
            lastAnnotation = description;
            annotated = true;
        }
        points.push_back(std::move(point));
    }
    return points;
}

// The distance basis is decided first, so there the best-duration type needs no case of its own.
// Whatever matches no case, including a basis other than distance or time, falls through to plain
// duration segments.
KesaActivitySegmentType KesaDataCruncher::activitySegmentTypeWithBasis(KesaChartBasis basis, KLChartType type,
                                                                       int64_t unitOptions)
{
    const bool metric = units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricDistance);
    if (basis == KesaChartBasisDistance) {
        if (type == KLBestPowerChartType)
            return metric ? KesaActivitySegmentTypePowerMetricDistance : KesaActivitySegmentTypePowerMileDistance;
        return metric ? KesaActivitySegmentTypeMetricDistance : KesaActivitySegmentTypeMileDistance;
    }
    if (basis == KesaChartBasisTime) {
        if (type == KLBestPowerChartType) return KesaActivitySegmentTypePowerDuration;
        // This chart shows the time taken over fixed distances, so even on the time basis it needs
        // the segments measured by distance.
        if (type == KLBestDurationChartType)
            return metric ? KesaActivitySegmentTypeMetricDistance : KesaActivitySegmentTypeMileDistance;
    }
    return KesaActivitySegmentTypeDuration;
}

// Keeps the entries of one segment type in the order given, so a caller that wants them by width
// must sort them first. Null segments are skipped.
KesaChartSeries KesaDataCruncher::generateBestsWithSegments(
    const std::vector<KesaDataCruncherBestsEntry>& segments, KesaChartBasis basis, KLChartType type,
    int32_t segmentType, int64_t mustHaveNumberOfPoints)
{
    KesaChartSeries points;
    for (const KesaDataCruncherBestsEntry& entry : segments) {
        const KesaActivitySegment* segment = entry.segment.get();
        if (!segment || segment->type() != segmentType) continue;
        const double x = segment->value();
        double value = x;
        // For these three types x is a speed in m/s: 5000 m at 4 m/s becomes 1250 s, 250 s/km or
        // 14.4 km/h. Other types, such as power, keep the stored value.
        switch (type) {
        case KLBestDurationChartType: value = segment->units() / x; break; // seconds for the distance
        case KLBestPaceChartType: value = 1.0 / x * 1000.0; break;
        case KLBestSpeedChartType: value = units::speedFromMetresPerSecond(x, true); break;
        default: break;
        }
        // Must follow the switch, because convertValue expects metric input such as s/km or km/h,
        // not m/s.
        value = convertValue(value, type);

        QString label = segment->name();
        if (label.isEmpty()) {
            // Turns an empty name into a null one, which is what the point gets if no branch below
            // supplies a label.
            label = QString();
            if (segmentType == KesaActivitySegmentTypeLongestFlat) {
                label = units::localizedOrKey("METR-SEGMENT:Flat");
            } else if (type == KLBestDurationChartType || basis == KesaChartBasisDistance) {
                // Here the segment's units are metres. Distances below one display unit get two
                // decimals, so 400 m in metric reads 0.40, while 10000 m reads 10.
                const double distance = units::distanceFromMetres(
                    segment->units(), units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricDistance));
                label = platform::format(units::localizedOrKey(distance < 1 ? "METR-DIST:%.2f\\U200A%@"
                                                                            : "METR-DIST0:%.0f\\U200A%@"),
                                         distance, units::unitName(UnitName::Distance, m_unitOptions));
            } else if (basis == KesaChartBasisTime) {
                // On the time basis the segment's units are a duration, so they are formatted as a
                // time instead of a distance.
                TimeIntervalValueTransformer transformer;
                transformer.setUnitOptions(m_unitOptions);
                transformer.setShortFormatUnits(true);
                label = transformer.transformedValue(platform::Value(segment->units())).toString();
            }
        }
        // Each bar is 1.0 wide whatever its distance or duration; the indexes tie it to its
        // stretch of the track.
        BRChartPoint point = BRChartPoint::chartDataPointWithValue(value, label, 1.0, segment->trackStartIndex(),
                                                                   segment->trackEndIndex());
        if (!entry.annotation.isNull()) point.setAnnotation(entry.annotation);
        points.push_back(std::move(point));
    }
    // Fills up at the end only: 3 points with a minimum of 5 get 2 gaps, while 6 points stay 6. A
    // minimum of 0 turns padding off.
    while (mustHaveNumberOfPoints > 0 && int64_t(points.size()) < mustHaveNumberOfPoints)
        points.push_back(BRChartPoint::chartDataPointWithValue(kSwimNaN, QString(), 1.0, 0, 0));
    return points;
}

// Uses the same test as generateBestsWithSegments, so the count equals the number of points made
// there before padding.
int64_t KesaDataCruncher::numberOfBestsForSegmentType(int32_t segmentType,
                                                      const std::vector<KesaDataCruncherBestsEntry>& bestSegments)
{
    int64_t count = 0;
    for (const KesaDataCruncherBestsEntry& entry : bestSegments)
        if (entry.segment && entry.segment->type() == segmentType) ++count;
    return count;
}

int64_t KesaDataCruncher::maximumNumberOfBestsForSegmentType(
    int32_t segmentType, const std::vector<std::vector<KesaActivitySegmentPtr>>& allBestSegments)
{
    int64_t maximum = 0;
    for (const auto& segments : allBestSegments)
        maximum = std::max(maximum, numberOfBestsForSegmentType(segmentType, std::vector<KesaDataCruncherBestsEntry>(segments.begin(), segments.end())));
    return maximum;
}

// Without comparison segments the minimum is 0 and nothing is padded.
KesaChartSeries KesaDataCruncher::generateBestsForBasis(
    KesaChartBasis basis, KLChartType type, const std::vector<std::vector<KesaActivitySegmentPtr>>* comparisonSegments)
{
    const KesaActivitySegmentType segmentType = activitySegmentTypeWithBasis(basis, type, m_unitOptions);
    const int64_t minimum = comparisonSegments ? maximumNumberOfBestsForSegmentType(segmentType, *comparisonSegments) : 0;
    std::vector<KesaDataCruncherBestsEntry> bests;
    if (m_activity && m_activity->bestSegments())
        bests.assign(m_activity->bestSegments()->begin(), m_activity->bestSegments()->end());
    KesaChartSeries points = generateBestsWithSegments(bests, basis, type, segmentType, minimum);
    // The flats go in after the padding so that they don't take the place of a missing best. With
    // 3 bests, a minimum of 5 and one flat, the values sit at 0 to 2, the gaps at 3 and 4, and the
    // flat at 5.
    if (type == KLBestSpeedChartType || type == KLBestPaceChartType || type == KLBestDurationChartType) {
        KesaChartSeries flats =
            generateBestsWithSegments(bests, basis, type, KesaActivitySegmentTypeLongestFlat, 0);
        points.insert(points.end(), std::make_move_iterator(flats.begin()), std::make_move_iterator(flats.end()));
    }
    return points;
}

void KesaDataCruncher::collectBestsWithSegment(const KesaActivitySegmentPtr& segment, const Activity& activity,
                                               std::map<double, KesaDataCruncherBestsEntry>& combinedBests,
                                               const platform::DateFormatter& formatter)
{
    if (!segment) return;
    const auto kept = combinedBests.find(segment->units());
    // An unseen width starts from 0, so a segment whose value is 0, negative or NaN is never
    // stored. The comparison uses the raw value, where higher is better, even for pace and
    // duration charts, which are converted later.
    const double keptValue = kept == combinedBests.end() ? 0.0 : kept->second.segment->value();
    // Only a better value replaces the kept one: on a tie the activity met first stays.
    if (!(segment->value() > keptValue)) return;
    // An activity without a date gives a null text, which generateBestsWithSegments leaves off the
    // point.
    const QString date = activity.date() ? formatter.stringFromDate(*activity.date()) : QString();
    combinedBests[segment->units()] = KesaDataCruncherBestsEntry(segment, date);
}

KesaChartSeries KesaDataCruncher::buildBestsChartWithBests(const std::vector<KesaDataCruncherBestsEntry>& bests,
                                                                     KesaChartBasis basis, KLChartType type,
                                                                     int32_t segmentType)
{
    // Sorts a copy by width and leaves the caller's list alone. The comparison reads each segment
    // directly, so entries must not hold a null one.
    std::vector<KesaDataCruncherBestsEntry> sorted = bests;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.segment->units() < b.segment->units();
    });
    return generateBestsWithSegments(sorted, basis, type, segmentType, 0);
}

// Merges the activities into one best per width, each annotated with the date of its activity. If
// two activities hold 5000 m at 4.0 and 4.2 m/s, only the second is shown. The order of the list
// matters only for ties.
KesaChartSeries KesaDataCruncher::bestsChartFromOrderedActivities(const std::vector<ActivityPtr>& activities,
                                                                            KesaChartBasis basis, KLChartType type)
{
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatter::Style::Short);
    formatter.setTimeStyle(platform::DateFormatter::Style::None);
    const KesaActivitySegmentType segmentType = activitySegmentTypeWithBasis(basis, type, m_unitOptions);
    std::map<double, KesaDataCruncherBestsEntry> combined;
    for (const ActivityPtr& activity : activities) {
        if (!activity || !activity->useForBestsHistory() || !activity->bestSegments()) continue;
        for (const KesaActivitySegmentPtr& segment : *activity->bestSegments())
            if (segment && segment->type() == segmentType)
                collectBestsWithSegment(segment, *activity, combined, formatter);
    }
    if (combined.empty()) return {};
    std::vector<KesaDataCruncherBestsEntry> bests;
    for (auto& [units, entry] : combined) bests.push_back(entry);
    return buildBestsChartWithBests(bests, basis, type, segmentType);
}
