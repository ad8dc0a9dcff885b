/*
 * Turns a track's speed and gradient series into one power change per track point and hands the
 * whole batch over as a single edit. The two entry points that calculate end in the same place:
 * one finds the athlete and equipment weight in the activity's document, the other does the work
 * with what it is given. Setting and clearing power share the last step, which edits the track
 * first and then refreshes the figures derived from it. Both prepare the activity for track
 * editing before they look at its track.
 */
#include "src/core/calculations/KesaEstimatedPower.h"

#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/model/KesaActivityTrackEditor.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/calculations/KesaTrainingLoad.h"
#include "src/core/units/Units.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace KesaEstimatedPower {

namespace {

constexpr double kEstimatedPowerAirFactor = 0.185;
constexpr double kEstimatedPowerRollingResistance = 0.0053;
constexpr double kEstimatedPowerGravity = 9.81;
constexpr double kEstimatedPowerMaximumSpeed = 75; // km/h

const QSet<QString>& estimatedPowerSummaryKeys()
{
    // Built once and kept for the life of the process, so the caller can pass its address on.
    static const QSet<QString> keys = {QStringLiteral("averagePower"), QStringLiteral("minPower"),
                                       QStringLiteral("maxPower"), QStringLiteral("totalEnergy")};
    return keys;
}

// Applies the edit as one undo step, then brings the power summary and the effort up to date.
void estimatedPowerApply(Activity& activity, const KesaActivityTrackEditor::TrackPointChanges& changes,
                         KesaAthlete* athlete)
{
    // The edit has to come first: the summary and the effort below are worked out from the track's
    // power values and would otherwise describe the old ones.
    KesaActivityTrackEditor(activity, &KesaDataCalculations::shared())
        .modifyTrackPointsWithChanges(changes, platform::localized(QStringLiteral("UNDO:Power Calculation")));
    KesaDataCalculations::shared().updateAutomaticPropertiesWithAthlete(activity, nullptr,
                                                                        &estimatedPowerSummaryKeys());
    KesaDocumentServices* document = activity.kesaData();
    KesaTrainingLoad::calculateEffortWithAthlete(activity, athlete, document ? document->preferences() : nullptr,
                                                 document ? document->intensityAssignmentForActivity(activity) : 0);
}

} // namespace

double powerWithSpeed(double speed, double gradient, double mass)
{
    // On the flat at 10 m/s with 80 kg, air takes 0.185 × 1000 = 185 W and rolling 0.0053 × 80 ×
    // 9.81 × 10 = 41.6 W, together about 227 W. At a gradient of -0.05 the second term becomes
    // -350.8 W and the sum is negative.
    const double power = kEstimatedPowerAirFactor * speed * speed * speed +
                         (gradient + kEstimatedPowerRollingResistance) * mass * kEstimatedPowerGravity * speed;
    // Descents that need no pedalling end at 0. With 0.0 as the first argument a NaN power also
    // becomes 0, because the comparison 0.0 < NaN is false.
    return std::max(0.0, power);
}

int64_t chartPointWithTrackIndex(int64_t trackIndex, int64_t fromIndex, std::span<const BRChartPoint> points)
{
    // Relies on the points being in ascending order of start index. With starts 0, 2 and 5,
    // looking for 3 from position 1 passes 2, meets 5 and gives up without reading the rest.
    for (int64_t position = std::max<int64_t>(fromIndex, 0); position < int64_t(points.size()); ++position) {
        const int64_t start = points[size_t(position)].startIndex();
        if (start == trackIndex) return position;
        if (start > trackIndex) break;
    }
    // This is the largest int64_t, not -1, so callers must compare with kNotFound before using the
    // result as an index.
    return kNotFound;
}

void calculatePowerWithAthlete(Activity& activity, KesaAthlete* athlete, double equipmentWeight)
{
    // The track is fetched only after this call, so the count and indices below belong to the
    // track as it is once prepared.
    activity.prepareForTrackEditing();
    if (!activity.track()) return;
    const TrackPointVector& track = *activity.track();
    const int64_t count = int64_t(track.size());
    // Coordinates win: the speed data is chosen only when the track has the speed flag and lacks
    // the coordinate flag. Both series get the same choice, so speed and gradient rest on the same
    // source.
    const bool useSpeedData = !activity.hasTrackFlag(TrackFlagCoordinatesAndTiming) && activity.hasTrackFlag(TrackFlagSpeedAndTiming);
    const auto series = KesaActivitySeriesSource::sharedSeriesForActivity(activity, track, nullptr);
    const std::vector<BRChartPoint> speeds =
        series->sequence(KesaChartBasisDistance, KLSpeedChartType, 0, count - 1, useSpeedData);
    const std::vector<BRChartPoint> gradients =
        series->sequence(KesaChartBasisDistance, KLGradientChartType, 0, count - 1, useSpeedData);

    // An unknown athlete or weight adds nothing. With a total mass of 0 the rolling and climbing
    // term vanishes and only air resistance is left.
    double mass = equipmentWeight;
    if (athlete)
        if (const auto entry = athlete->historyItemForDate(activity.date())) mass += entry->weight().value_or(0);

    KesaActivityTrackEditor::TrackPointChanges changes;
    changes.reserve(size_t(count));
    // Each series keeps its own position, which moves only on a hit. Track indices rise, so a
    // search can resume there instead of starting over, and a miss loses nothing.
    int64_t speedPosition = 0, gradientPosition = 0;
    for (int64_t index = 0; index < count; ++index) {
        double speed = 0, gradient = 0;
        if (const int64_t found = chartPointWithTrackIndex(index, speedPosition, speeds); found != kNotFound) {
            speedPosition = found;
            // The cap applies in km/h, before the conversion to m/s that the formula expects: 36
            // km/h becomes 10 m/s, while 90 km/h is cut to 75, about 20.8 m/s.
            const double kmh = speeds[size_t(found)].valueAtIndex(0);
            // A speed gap counts as no speed.
            if (!std::isnan(kmh))
                speed = std::min(kmh, kEstimatedPowerMaximumSpeed) / units::kKilometresPerHourPerMetrePerSecond;
        }
        // A point without a gradient counts as level ground and still gets power from its speed.
        if (const int64_t found = chartPointWithTrackIndex(index, gradientPosition, gradients); found != kNotFound) {
            gradientPosition = found;
            const double value = gradients[size_t(found)].valueAtIndex(0);
            if (!std::isnan(value)) gradient = value;
        }
        const int64_t power = std::llround(powerWithSpeed(speed, gradient, mass));
        // Every index gets a change, including those with 0 W, so power values already in the
        // track are replaced throughout.
        changes.push_back({index, QStringLiteral("power"), platform::Value(power)});
    }
    if (!changes.empty()) estimatedPowerApply(activity, changes, athlete);
}

void calculatePower(Activity& activity)
{
    KesaDocumentServices* document = activity.kesaData();
    // Without a document or equipment the weight is 0, and without a document there is no athlete
    // either.
    const double equipmentWeight =
        document && activity.equipmentIds() ? document->weightForEquipmentWithIds(*activity.equipmentIds()) : 0;
    calculatePowerWithAthlete(activity, document ? document->athlete() : nullptr, equipmentWeight);
}

void resetPower(Activity& activity)
{
    activity.prepareForTrackEditing();
    if (!activity.track()) return;
    KesaActivityTrackEditor::TrackPointChanges changes;
    const TrackPointVector& track = *activity.track();
    // An empty value stands for removal. Points without power are skipped, so an untouched track
    // yields an empty list and no undo step.
    for (int64_t index = 0; index < int64_t(track.size()); ++index)
        if (track[size_t(index)].power()) changes.push_back({index, QStringLiteral("power"), platform::Value()});
    if (changes.empty()) return;
    KesaDocumentServices* document = activity.kesaData();
    estimatedPowerApply(activity, changes, document ? document->athlete() : nullptr);
}

} // namespace KesaEstimatedPower
