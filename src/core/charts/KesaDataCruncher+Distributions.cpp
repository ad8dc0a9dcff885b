// Zone and gear distributions: the split engine in counting mode adds every accepted step's
// progress to the counter of the zone (or gear) its value falls into; the counters then become
// shares with legend texts.
#include "src/core/charts/KesaDataCruncher.h"
#include "platform/foundation/values/VectorState.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/Units.h"

#include <algorithm>
#include <cmath>

// Counts one index range of the current track into a counter owned by the pass and turns it into
// finished chart points. With null zones the result is read as gear combinations.
KesaChartSeries KesaDataCruncher::generateDistributionForBasis(KesaChartBasis basis, KLChartType type,
                                                               KesaChartValueType valueType,
                                                               const KesaDocumentZones* zones, double zonesFactor,
                                                               double zonesConstant, int32_t legend,
                                                               int64_t fromIndex, int64_t toIndex)
{
    platform::clearUpperVectorState();
    Pass pass;
    pass.singlePointSplits = true;
    pass.countingZoneDistribution = true;
    pass.countingZones = zones;
    pass.zonesEvaluationFactor = zonesFactor;
    pass.zonesEvaluationConstant = zonesConstant;
    // The pass keeps the counter alive through the owning pointer, while the code below uses the
    // plain one. That lets the update method plug in a caller's counter instead.
    pass.ownedZonesCounter = KesaDocumentZonesCounter::initWithBasis(basis, type);
    pass.zonesCounter = pass.ownedZonesCounter.get();
    pass.distributionLegend = legend;
    // The tooth counts are needed later to rank the gears for their colours, so they have to be
    // gathered before the points are made.
    if (type == KLGearsChartType) setupGearInfo(pass);

    // Has to come before the split run, which takes pass.lastPointValue as its starting value.
    presetLastPointValueToIndex(pass, fromIndex, type);
    generateSplitsForType(pass, basis, type, valueType, fromIndex, toIndex, pass.lastPointValue);
    return chartPointsFromZoneDistributionCountersForChartType(pass, type, basis);
}

void KesaDataCruncher::updateDistributionCountersForActivity(const ActivityPtr& activity,
                                                             std::span<const TrackPoint> track, KesaChartBasis basis,
                                                             KLChartType type,
                                                             const std::shared_ptr<KesaDocumentZones>& zones,
                                                             KesaDocumentZonesCounter& counter)
{
    // The span refers to this local object, which is enough because the call below is finished
    // with it before this method returns.
    const DistributionCount count{basis, type, zones, &counter};
    updateDistributionCountersForActivity(activity, track, std::span<const DistributionCount>(&count, 1));
}

// Runs one counting pass over the whole track for each requested count. The results go into the
// callers' counters, which are not reset here, and no chart points are made.
void KesaDataCruncher::updateDistributionCountersForActivity(const ActivityPtr& activity,
                                                             std::span<const TrackPoint> track,
                                                             std::span<const DistributionCount> counts)
{
    m_strictlyUseMetricUnits = true;
    if (!activity) return;

    m_activity = activity;
    m_activityTrack = track;
    // The athlete values, step distances and step lengths belong to the previous activity and are
    // dropped before the first pass can use them.
    m_athleteValuesLoaded = false;
    m_ownedTrack.reset();
    m_stepDistances.clear();
    m_stepDistancesTo = -1;
    m_trackStepLengths.reset();
    m_sharesTrackStepLengths = false;
    for (const DistributionCount& count : counts) {
        // A count without data in this activity is skipped, so its counter stays unchanged.
        if (!chartTypeHasDataInActivity(*activity, count.type)) continue;
        // A pass of its own for each count: the previous activity's last gear is not carried over.
        Pass pass;
        pass.singlePointSplits = true;
        pass.countingZoneDistribution = true;
        // A plain pointer is enough, since the count holds shared ownership of the zones during
        // the call.
        pass.countingZones = count.zones.get();
        pass.zonesCounter = count.counter;
        // Fills both evaluation values at once: the factor is returned and the constant is written
        // through the pointer. Without zones the pass keeps its defaults.
        if (count.zones)
            pass.zonesEvaluationFactor =
                zonesValueFactorForActivity(*count.zones, *activity, &pass.zonesEvaluationConstant);
        presetLastPointValueToIndex(pass, 0, count.type);
        // The last index is inclusive. The size is converted to a signed type before the
        // subtraction, so an empty track gives -1 and not a huge number.
        generateSplitsForType(pass, count.basis, count.type, KesaChartValueTypeAverage, 0,
                              int64_t(track.size()) - 1, pass.lastPointValue);
    }

    // The track is a span over the caller's memory and must not outlive the call; the values
    // derived from it go with it.
    m_activityTrack = {};
    m_stepDistances.clear();
    m_stepDistancesTo = -1;
    m_trackStepLengths.reset();
    m_sharesTrackStepLengths = false;
    m_activity.reset();
}

KesaChartSeries KesaDataCruncher::chartPointsFromZoneDistributionCountersForChartType(Pass& pass, KLChartType,
                                                                                      KesaChartBasis basis)
{
    KesaChartSeries result;
    if (!pass.zonesCounter) return result;
    const double sum = pass.zonesCounter->sumOfUnits();
    // With nothing counted there are no shares, and going on would divide by zero.
    if (sum == 0) return result;
    if (pass.countingZones) {
        const int64_t last = int64_t(pass.countingZones->items().size()) - 1;
        // The negative side runs from the last zone to the first and the positive side back up, so
        // the sides meet at the lowest zone. Three zones give the order -2, -1, -0, 0, 1, 2.
        addDistributionCountersToResult(pass, result, last, -1, sum, true, basis);
        addDistributionCountersToResult(pass, result, 0, 1, sum, false, basis);
    } else {
        addGearDistributionCountersToResult(pass, result, sum, basis);
    }
    return result;
}

void KesaDataCruncher::addDistributionCountersToResult(Pass& pass, KesaChartSeries& result, int64_t startingAtIndex,
                                                       int direction, double sum, bool negative,
                                                       KesaChartBasis basis)
{
    const auto& zones = pass.countingZones->items();
    // Testing both ends in one condition lets the loop run in either direction. With no zones the
    // descending start is -1 and the loop ends at once.
    for (int64_t k = startingAtIndex; k >= 0 && k < int64_t(zones.size()); k += direction) {
        const double units = pass.zonesCounter->unitsInZoneWithIndex(k, negative);
        // A NaN counter or a null zone gives no point, whereas a counter of 0 does give one with a
        // share of 0.
        if (std::isnan(units) || !zones[size_t(k)]) continue;
        addDistributionCounter(pass, units, sum, *zones[size_t(k)], result, negative, basis);
    }
}

void KesaDataCruncher::addDistributionCounter(Pass& pass, double units, double sum, const KesaDocumentZone& zone,
                                              KesaChartSeries& result, bool negative, KesaChartBasis basis)
{
    const double share = units / sum;
    const QString text = legendTextForDistributionCounter(pass, units, share, &zone, negative, basis);
    // The points have no place on a time line: each gets a width of 1, and its start and end are
    // 0.
    result.push_back(BRChartPoint::chartDataPointWithValue(share, text, 1, 0, 0, zone.color()));
    // Both sides of a zone share its colour, so the pattern is what tells the negative side apart.
    if (negative) result.back().setUseFillPattern(true);
}

QString KesaDataCruncher::legendTextForDistributionCounter(Pass& pass, double units, double percentValue,
                                                           const KesaDocumentZone* zone, bool negative,
                                                           KesaChartBasis basis) const
{
    switch (pass.distributionLegend) {
    case 0:
        if (!zone) return QString();
        // Bit 1 stands for the negative side and bit 2 for nautical units, so a negative zone in
        // nautical units passes 3.
        return zone->valueBoundsDescriptionWithOptions((negative ? 1 : 0) | (m_useNauticalUnits ? 2 : 0), m_unitOptions);
    case 1:
        // The share is a fraction, so 0.25 is printed as 25.0; the doubled percent sign prints a
        // single one.
        return platform::format(platform::localized(QStringLiteral("METR-DISTRIBUTION:%.1f\\U200A%%")),
                                percentValue * 100.0);
    // Gears come without a zone and get an empty text here, which leaves the gear name alone as
    // their label.
    case 2: return zone ? zone->name() : QString();
    case 3: return distributionLegendDescriptionForCounterValue(pass, units, basis);
    default: return QString();
    }
}

QString KesaDataCruncher::distributionLegendDescriptionForCounterValue(Pass& pass, double units, KesaChartBasis basis) const
{
    // Units counted on the time basis are formatted as a duration; on any other basis they are
    // taken as a distance.
    if (basis == KesaChartBasisTime) {
        TimeIntervalValueTransformer transformer;
        transformer.setUnitOptions(m_unitOptions);
        transformer.setShortFormatUnits(true);
        const auto text = transformer.transformedValue(platform::Value(units));
        return text.isString() ? text.toString() : QString();
    }
    DistanceValueTransformer transformer;
    transformer.setUnitOptions(m_unitOptions);
    const auto distance = transformer.transformedValue(platform::Value(units));
    // A transformer result that is not a number is printed as 0.00 instead of being read as one.
    return platform::format(platform::localized(QStringLiteral("METR-DIST:%.2f\\U200A%@")),
                            distance.isNumber() ? distance.toDouble() : 0.0,
                            units::unitName(UnitName::Distance, m_unitOptions));
}

void KesaDataCruncher::addGearDistributionCountersToResult(Pass& pass, KesaChartSeries& result, double sum, KesaChartBasis basis)
{
    // By gear combination: the counters come in key order, and gears have no negative side.
    int64_t position = 0;
    for (const auto& counter : pass.zonesCounter->allCounters()) {
        if (std::isnan(counter->units())) continue;
        addGearDistributionCounter(pass, counter->units(), sum, counter->zoneIndex(), position++, result, basis);
    }
}

// Makes one point for a chainring and sprocket pair. The label joins the gear name with the chosen
// legend, and the colour comes from the ranks of both sizes.
void KesaDataCruncher::addGearDistributionCounter(Pass& pass, double units, double sum, int64_t gearIndex, int64_t,
                                                  KesaChartSeries& result, KesaChartBasis basis)
{
    const double share = units / sum;
    const QString legend = legendTextForDistributionCounter(pass, units, share, nullptr, false, basis);
    // The index packs both tooth counts, the front one in the thousands: 50034 splits into 50 and
    // 34 and is named 50x34.
    const int64_t front = gearIndex / 1000;
    const int64_t rear = gearIndex % 1000;
    const QString gearName = platform::format(QStringLiteral("%ldx%ld"), front, rear);
    const QString text = legend.isEmpty() ? gearName : platform::format(QStringLiteral("%@ %@"), gearName, legend);

    // Chainrings by their rank among those used; sprockets darken the chainring's colour.
    const auto rank = [](const std::vector<int64_t>& sizes, int64_t teeth) {
        // The binary search needs the ascending lists that setupGearInfo leaves. A size that is
        // not in the list ranks behind the last one.
        const auto found = std::lower_bound(sizes.begin(), sizes.end(), teeth);
        return found != sizes.end() && *found == teeth ? int64_t(found - sizes.begin()) : int64_t(sizes.size());
    };
    const int64_t frontPosition = rank(pass.allFrontGears, front);
    const int64_t rearPosition = rank(pass.allRearGears, rear);
    // At least 1, so an empty list does not lead to a division by zero.
    const double rearSizes = double(std::max<size_t>(pass.allRearGears.size(), 1));
    // The sixth of ten sprockets has position 5 and a shadow of 5 / 10 / 1.25 = 0.4. Listed sizes
    // stay below 0.8, so the chainring's colour is not darkened completely.
    const platform::Color color = BRColors::colorForMultiSeriesChartSeriesWithIndex(frontPosition)
                                      .shadow(double(rearPosition) / rearSizes / 1.25);
    result.push_back(BRChartPoint::chartDataPointWithValue(share, text, 1, 0, 0, color));
}

void KesaDataCruncher::setupGearInfo(Pass& pass)
{
    pass.allFrontGears.clear();
    pass.allRearGears.clear();
    for (const auto& point : m_activityTrack) {
        // Points without valid gear data would add tooth counts that were not ridden and shift the
        // ranks.
        if (!point.isGearInfoValid()) continue;
        pass.allFrontGears.push_back(point.gearInfoFrontToothCount());
        pass.allRearGears.push_back(point.gearInfoRearToothCount());
    }
    for (auto* sizes : {&pass.allFrontGears, &pass.allRearGears}) {
        // Sorting comes first because unique removes only neighbouring duplicates: 53, 39, 53
        // becomes 39, 53.
        std::sort(sizes->begin(), sizes->end());
        sizes->erase(std::unique(sizes->begin(), sizes->end()), sizes->end());
    }
}
