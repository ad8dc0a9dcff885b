// Zone and gear distributions: the split engine in counting mode adds every accepted step's
// progress to the counter of the zone (or gear) its value falls into; the counters then become
// shares with legend texts.
#include "src/core/charts/KesaDataCruncher.h"
#include "platform/foundation/VectorState.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/Units.h"

#include <algorithm>
#include <cmath>

KesaChartSeries KesaDataCruncher::generateDistributionForBasis(KesaChartBasis basis, KLChartType type,
                                                               KesaChartValueType valueType,
                                                               const KesaDocumentZones* zones, double zonesFactor,
                                                               double zonesConstant, int32_t legend,
                                                               int64_t fromIndex, int64_t toIndex)
{
    platform::clearUpperVectorState();
    m_globalSplitDistance = 0;
    m_splitDistances = nullptr;
    m_singlePointSplits = true;
    m_onlyOneSplitValue = false;
    m_countingZoneDistribution = true;

    m_countingZones = zones;
    m_zonesEvaluationFactor = zonesFactor;
    m_zonesEvaluationConstant = zonesConstant;
    m_ownedZonesCounter = KesaDocumentZonesCounter::initWithBasis(basis, type);
    m_zonesCounter = m_ownedZonesCounter.get();
    m_distributionLegend = legend;
    m_lastPointValue = 0;
    m_lastFrontGearToothCount = 0;
    m_lastRearGearToothCount = 0;
    if (type == KLGearsChartType) setupGearInfo();

    presetLastPointValueToIndex(fromIndex, type);
    generateSplitsForType(basis, type, valueType, fromIndex, toIndex, m_lastPointValue);
    auto points = chartPointsFromZoneDistributionCountersForChartType(type, basis);

    m_ownedZonesCounter.reset();
    m_zonesCounter = nullptr;
    m_countingZones = nullptr;
    m_countingZoneDistribution = false;
    return points;
}

void KesaDataCruncher::updateDistributionCountersForActivity(const ActivityPtr& activity,
                                                             std::span<const TrackPoint> track, KesaChartBasis basis,
                                                             KLChartType type,
                                                             const std::shared_ptr<KesaDocumentZones>& zones,
                                                             KesaDocumentZonesCounter& counter)
{
    m_singlePointSplits = true;
    m_onlyOneSplitValue = false;
    m_countingZoneDistribution = true;
    m_strictlyUseMetricUnits = true;
    if (!activity || !chartTypeHasDataInActivity(*activity, type)) return;

    m_activity = activity;
    m_activityTrack = track;
    m_ownedTrack.reset();
    m_stepDistances.clear();
    m_stepDistancesTo = -1;
    m_countingZones = zones.get();
    m_zonesCounter = &counter;
    m_zonesEvaluationFactor = 0;
    m_zonesEvaluationConstant = 0;
    if (zones) m_zonesEvaluationFactor = zonesValueFactorForActivity(*zones, *activity, &m_zonesEvaluationConstant);

    m_globalSplitDistance = 0;
    m_splitDistances = nullptr;
    m_lastPointValue = 0;
    // Each activity starts without a gear: the previous activity's last gear is not carried over.
    m_lastFrontGearToothCount = 0;
    m_lastRearGearToothCount = 0;
    presetLastPointValueToIndex(0, type);
    generateSplitsForType(basis, type, KesaChartValueTypeAverage, 0, int64_t(track.size()) - 1, m_lastPointValue);

    m_activityTrack = {};
    m_stepDistances.clear();
    m_stepDistancesTo = -1;
    m_activity.reset();
    m_countingZones = nullptr;
    m_zonesCounter = nullptr;
    m_countingZoneDistribution = false;
}

KesaChartSeries KesaDataCruncher::chartPointsFromZoneDistributionCountersForChartType(KLChartType,
                                                                                      KesaChartBasis basis)
{
    KesaChartSeries result;
    if (!m_zonesCounter) return result;
    const double sum = m_zonesCounter->sumOfUnits();
    if (sum == 0) return result;
    if (m_countingZones) {
        const int64_t last = int64_t(m_countingZones->items().size()) - 1;
        addDistributionCountersToResult(result, last, -1, sum, true, basis);
        addDistributionCountersToResult(result, 0, 1, sum, false, basis);
    } else {
        addGearDistributionCountersToResult(result, sum, basis);
    }
    return result;
}

void KesaDataCruncher::addDistributionCountersToResult(KesaChartSeries& result, int64_t startingAtIndex,
                                                       int direction, double sum, bool negative,
                                                       KesaChartBasis basis)
{
    const auto& zones = m_countingZones->items();
    for (int64_t k = startingAtIndex; k >= 0 && k < int64_t(zones.size()); k += direction) {
        const double units = m_zonesCounter->unitsInZoneWithIndex(k, negative);
        if (std::isnan(units) || !zones[size_t(k)]) continue;
        addDistributionCounter(units, sum, *zones[size_t(k)], result, negative, basis);
    }
}

void KesaDataCruncher::addDistributionCounter(double units, double sum, const KesaDocumentZone& zone,
                                              KesaChartSeries& result, bool negative, KesaChartBasis basis)
{
    const double share = units / sum;
    const QString text = legendTextForDistributionCounter(units, share, &zone, negative, basis);
    result.push_back(BRChartPoint::chartDataPointWithValue(share, text, 1, 0, 0, zone.color()));
    if (negative) result.back().setUseFillPattern(true);
}

QString KesaDataCruncher::legendTextForDistributionCounter(double units, double percentValue,
                                                           const KesaDocumentZone* zone, bool negative,
                                                           KesaChartBasis basis) const
{
    switch (m_distributionLegend) {
    case 0:
        if (!zone) return QString();
        return zone->valueBoundsDescriptionWithOptions((negative ? 1 : 0) | (m_useNauticalUnits ? 2 : 0));
    case 1:
        return platform::format(platform::localized(QStringLiteral("METR-DISTRIBUTION:%.1f\\U200A%%")),
                                percentValue * 100.0);
    case 2: return zone ? zone->name() : QString();
    case 3: return distributionLegendDescriptionForCounterValue(units, basis);
    default: return QString();
    }
}

QString KesaDataCruncher::distributionLegendDescriptionForCounterValue(double units, KesaChartBasis basis) const
{
    if (basis == KesaChartBasisTime) {
        TimeIntervalValueTransformer transformer;
        transformer.setShortFormatUnits(true);
        const auto text = transformer.transformedValue(platform::Value(units));
        return text.isString() ? text.toString() : QString();
    }
    DistanceValueTransformer transformer;
    const auto distance = transformer.transformedValue(platform::Value(units));
    return platform::format(platform::localized(QStringLiteral("METR-DIST:%.2f\\U200A%@")),
                            distance.isNumber() ? distance.toDouble() : 0.0,
                            AppPreferences::sharedPreferences().distanceUnitName());
}

void KesaDataCruncher::addGearDistributionCountersToResult(KesaChartSeries& result, double sum, KesaChartBasis basis)
{
    // By gear combination: the counters come in key order, and gears have no negative side.
    int64_t position = 0;
    for (const auto& counter : m_zonesCounter->allCounters()) {
        if (std::isnan(counter->units())) continue;
        addGearDistributionCounter(counter->units(), sum, counter->zoneIndex(), position++, result, basis);
    }
}

void KesaDataCruncher::addGearDistributionCounter(double units, double sum, int64_t gearIndex, int64_t,
                                                  KesaChartSeries& result, KesaChartBasis basis)
{
    const double share = units / sum;
    const QString legend = legendTextForDistributionCounter(units, share, nullptr, false, basis);
    const int64_t front = gearIndex / 1000;
    const int64_t rear = gearIndex % 1000;
    const QString gearName = platform::format(QStringLiteral("%ldx%ld"), front, rear);
    const QString text = legend.isEmpty() ? gearName : platform::format(QStringLiteral("%@ %@"), gearName, legend);

    // Chainrings by their rank among those used; sprockets darken the chainring's colour.
    const auto rank = [](const std::vector<int64_t>& sizes, int64_t teeth) {
        const auto found = std::lower_bound(sizes.begin(), sizes.end(), teeth);
        return found != sizes.end() && *found == teeth ? int64_t(found - sizes.begin()) : int64_t(sizes.size());
    };
    const int64_t frontPosition = rank(m_allFrontGears, front);
    const int64_t rearPosition = rank(m_allRearGears, rear);
    const double rearSizes = double(std::max<size_t>(m_allRearGears.size(), 1));
    const platform::Color color = BRColors::colorForMultiSeriesChartSeriesWithIndex(frontPosition)
                                      .shadow(double(rearPosition) / rearSizes / 1.25);
    result.push_back(BRChartPoint::chartDataPointWithValue(share, text, 1, 0, 0, color));
}

void KesaDataCruncher::setupGearInfo()
{
    m_allFrontGears.clear();
    m_allRearGears.clear();
    for (const auto& point : m_activityTrack) {
        if (!point.isGearInfoValid()) continue;
        m_allFrontGears.push_back(point.gearInfoFrontToothCount());
        m_allRearGears.push_back(point.gearInfoRearToothCount());
    }
    for (auto* sizes : {&m_allFrontGears, &m_allRearGears}) {
        std::sort(sizes->begin(), sizes->end());
        sizes->erase(std::unique(sizes->begin(), sizes->end()), sizes->end());
    }
}
