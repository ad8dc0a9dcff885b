// The split engine: walks a track range once, cuts it into splits (one per sample, of a fixed
// length, at laps, or one for the whole range), turns each split into a chart point and divides
// the x axis into sections.
#include "src/core/charts/KesaDataCruncher.h"
#include "platform/foundation/VectorState.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentZones.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kSplitsLargestDouble = std::numeric_limits<double>::max();
constexpr int64_t kSplitsLargestInteger = std::numeric_limits<int64_t>::max();

bool splitsUsesWeightedAverage(KLChartType type)
{
    return type == KLGradientChartType || type == KLLeftRightBalanceChartType;
}

double splitsRoundedSplitValue(double value, KLChartType type)
{
    return KLChartTypeTraitsOf(type).rounded ? std::round(value) : value;
}

double splitsSeconds(const TrackPoint& from, const TrackPoint& to)
{
    const auto a = from.timeStamp();
    const auto b = to.timeStamp();
    if (!a || !b) return 0.0;
    return b->timeIntervalSinceReferenceDate - a->timeIntervalSinceReferenceDate;
}

} // namespace

// ---- Entry points ----------------------------------------------------------------------------

KesaChartSeries KesaDataCruncher::generateSequenceForBasis(KesaChartBasis basis, KLChartType type,
                                                           KesaChartValueType valueType)
{
    return generateSequenceForBasis(basis, type, valueType, 0, int64_t(m_activityTrack.size()) - 1);
}

KesaChartSeries KesaDataCruncher::generateSequenceForBasis(KesaChartBasis basis, KLChartType type,
                                                           KesaChartValueType valueType, int64_t startIndex,
                                                           int64_t endIndex)
{
    m_globalSplitDistance = -1;
    m_splitDistances = nullptr;
    m_singlePointSplits = true;
    m_onlyOneSplitValue = false;
    m_countingZoneDistribution = false;
    m_lastPointValue = 0;
    presetLastPointValueToIndex(startIndex, type);
    return generateSplitsForType(basis, type, valueType, startIndex, endIndex, m_lastPointValue);
}

KesaChartSeries KesaDataCruncher::generateSplitsForBasis(KesaChartBasis basis, double splitDistance, KLChartType type,
                                                         KesaChartValueType valueType)
{
    return generateSplitsForBasis(basis, splitDistance, type, valueType, 0, int64_t(m_activityTrack.size()) - 1);
}

KesaChartSeries KesaDataCruncher::generateSplitsForBasis(KesaChartBasis basis, double splitDistance, KLChartType type,
                                                         KesaChartValueType valueType, int64_t startAtIndex,
                                                         int64_t upToIndex)
{
    m_globalSplitDistance = splitDistance;
    m_singlePointSplits = false;
    m_onlyOneSplitValue = false;
    m_countingZoneDistribution = false;
    if (type == KLNormalizedSpeedChartType)
        return generateNormalizedSpeedSplitsForType(basis, valueType, startAtIndex, upToIndex);
    return generateSplitsForType(basis, type, valueType, startAtIndex, upToIndex, 0);
}

KesaChartSeries KesaDataCruncher::generateSplitsForBasis(KesaChartBasis basis,
                                                         const std::vector<double>& splitDistances, KLChartType type,
                                                         KesaChartValueType valueType)
{
    m_splitDistances = &splitDistances;
    m_singlePointSplits = false;
    m_onlyOneSplitValue = false;
    m_countingZoneDistribution = false;
    auto result = generateSplitsForType(basis, type, valueType, 0, int64_t(m_activityTrack.size()) - 1, 0);
    m_splitDistances = nullptr;
    return result;
}

double KesaDataCruncher::splitValueForBasis(KesaChartBasis basis, KLChartType type, KesaChartValueType valueType,
                                            int64_t startIndex, int64_t endIndex)
{
    m_globalSplitDistance = -1;
    m_singlePointSplits = false;
    m_onlyOneSplitValue = true;
    m_countingZoneDistribution = false;
    m_lastPointValue = 0;
    presetLastPointValueToIndex(startIndex, type);
    const auto result = generateSplitsForType(basis, type, valueType, startIndex, endIndex, m_lastPointValue);
    if (result.empty()) return std::numeric_limits<double>::quiet_NaN();
    return result.front().valueAtIndex(0);
}

KesaChartSeries KesaDataCruncher::generateNormalizedSpeedSplitsForType(KesaChartBasis basis,
                                                                       KesaChartValueType valueType,
                                                                       int64_t startAtIndex, int64_t upToIndex)
{
    auto speeds = generateSplitsForType(basis, KLSpeedChartType, KesaChartValueTypeAverage, startAtIndex, upToIndex, 0);
    if (speeds.empty()) return speeds;
    const auto gradients =
        generateSplitsForType(basis, KLGradientChartType, KesaChartValueTypeAverage, startAtIndex, upToIndex, 0);
    for (size_t k = 0; k < speeds.size() && k < gradients.size(); ++k) {
        const double speed = speeds[k].valueAtIndex(0);
        const double normalized = normalizeSpeed(speed, gradients[k].valueAtIndex(0));
        speeds[k].setValue(valueType == KesaChartValueTypeDelta ? normalized - speed : normalized, 0);
    }
    return speeds;
}

double KesaDataCruncher::normalizeSpeed(double speed, double gradient)
{
    if (gradient == 0) return speed;
    if (gradient < 0) return speed * std::exp(-1.5 * std::min(std::fabs(gradient), 0.12));
    const double h = std::min(gradient, 0.2);
    return speed * (2.0 - std::exp(-h * std::pow(10.0, h + 1.0)));
}

// ---- The run ---------------------------------------------------------------------------------

void KesaDataCruncher::resetRunningValues()
{
    m_runningDistance = 0;
    m_runningSum = 0;
    m_runningSumWeighted = 0;
    m_runningDivisor = 0;
    m_runningValidSamples = 0;
    m_runningMinimumValue = kSplitsLargestDouble;
    m_runningMaximumValue = -kSplitsLargestDouble;
}

double KesaDataCruncher::nextSplitDistance()
{
    if (!m_splitDistances) return m_globalSplitDistance;
    if (m_currentSplitDistanceIndex < int64_t(m_splitDistances->size()))
        return (*m_splitDistances)[size_t(m_currentSplitDistanceIndex++)];
    return kSplitsLargestDouble;
}

void KesaDataCruncher::addSplitDistance(double distance)
{
    if (m_recordedSplitDistances) m_recordedSplitDistances->push_back(distance);
}

KesaChartSeries KesaDataCruncher::generateSplitsForType(KesaChartBasis basis, KLChartType type,
                                                        KesaChartValueType valueType, int64_t first, int64_t last,
                                                        double preset)
{
    platform::clearUpperVectorState();
    const auto& track = m_activityTrack;
    const int64_t count = int64_t(track.size());
    if (count < 2) return {};
    loadAthleteValues();

    KesaChartSeries result;
    if (m_singlePointSplits && !m_countingZoneDistribution) {
        const int64_t steps = std::min(last, count - 1) - std::max<int64_t>(first, 0);
        if (steps > 0) result.reserve(size_t(steps));
    }
    m_lastStartIndex = 0;
    resetRunningValues();
    m_runningTwoPointAverageLastValue.reset();
    m_lastSplitValue = 0;

    prepareDataFlagsForChartType(type);
    if (!m_usePrecalculatedDistance) {
        const bool distanceBasis = basis == KesaChartBasisDistance && !m_usePrecalculatedSpeed;
        const bool measuresSteps = type == KLSpeedChartType || type == KLPaceChartType ||
                                   type == KLDistanceChartType || type == KLGradientChartType ||
                                   type == KLNormalizedSpeedChartType;
        if (distanceBasis || measuresSteps) prepareStepDistances(first, last);
    }
    m_currentSplitDistanceIndex = 0;
    double splitLength = nextSplitDistance();

    first = std::max<int64_t>(first, 0);
    const int64_t f = firstValidPointIndexWithBasis(basis, type, first);
    m_chartSections.clear();
    if (f >= count) return result;
    m_lastStartIndex = f;
    m_lastPointValue = preset;
    bool skippedSplit = false;
    bool skippedSplitForSections = false;
    // A carried channel has nothing to carry before its first reading: those samples count in no
    // average (instead of as a carried 0).
    bool readingSeen = !KLChartTypeTraitsOf(type).carried || preset != 0;

    // Sections.
    std::vector<BRChartSeriesSection> sections;
    double sectionUnits = 0;
    const bool activitySections = m_generateActivitySections && !m_activitySectionFormatString.isEmpty();
    const bool segmentSections = m_generateSegmentSections && !m_orderedSegmentMatchInfos.empty();
    const int64_t matchCount = int64_t(m_orderedSegmentMatchInfos.size());
    int64_t matchIndex = -1;
    int64_t boundary = kSplitsLargestInteger;
    const KesaDataCruncherSegmentMatch* currentMatch = nullptr;
    if (segmentSections) {
        matchIndex = 0;
        boundary = m_orderedSegmentMatchInfos[0].startIndex;
        if (boundary == 0) {
            boundary = m_orderedSegmentMatchInfos[0].endIndex;
            currentMatch = &m_orderedSegmentMatchInfos[0];
        }
    }
    const auto addActivitySection = [&]() {
        const int64_t number = int64_t(sections.size()) + 1;
        sections.push_back(BRChartSeriesSection::sectionWithUnits(
            sectionUnits, platform::format(m_activitySectionFormatString, number),
            platform::format(platform::localized(QStringLiteral("%ld")), number)));
    };
    const auto addSegmentSection = [&]() {
        QString name, shortName;
        segmentNameForMatchInfo(currentMatch, matchIndex, &name, &shortName);
        sections.push_back(BRChartSeriesSection::sectionWithUnits(sectionUnits, name, shortName));
    };

    const bool tracksExtremes = (valueType == KesaChartValueTypeMinimum || valueType == KesaChartValueTypeMaximum) &&
                                KLChartTypeSupportsValueTypes(type);

    // Two slots for points cut at a split boundary: the reference may be the previous cut.
    TrackPoint cutPoints[2];
    int cutSlot = 0;
    const TrackPoint* reference = &track[size_t(f)];
    int64_t i = f + 1;
    bool trackEnded = false;
    while (!trackEnded && i < count && i <= last) {
        const TrackPoint& s = track[size_t(i)];
        if (s.isGearInfoValid()) {
            if (m_countingZoneDistribution) {
                m_lastFrontGearToothCount = s.gearInfoFrontToothCount();
                m_lastRearGearToothCount = s.gearInfoRearToothCount();
            } else if (m_addGearChangeAnnotations) {
                makeGearInfoAnnotationWithPoint(s);
            }
        }
        if (shouldIgnorePoint(s, reference, basis, type, &skippedSplit, &skippedSplitForSections)) {
            ++i;
            continue;
        }

        double progress = splitProgressForType(basis, *reference, s);
        m_runningDistance += progress;
        const TrackPoint* sample = &s;
        bool cut = false;
        if (splitLength > 0 && m_runningDistance > splitLength) {
            const double excess = m_runningDistance - splitLength;
            cutSlot ^= 1;
            cutPoints[cutSlot] = reference->approximateTrackPointTo(s, 1.0 - excess / progress);
            sample = &cutPoints[cutSlot];
            progress -= excess;
            m_runningDistance = splitLength;
            cut = true;
        }

        const double value = crunchValueFromPoint(*sample, i, *reference, basis, type);
        readingSeen = readingSeen || m_lastValueWasValid;
        if ((!std::isnan(value) && readingSeen) || m_singlePointSplits) {
            // (One sum at a time: the sums were just stored one by one when the last split closed,
            // and reading them back as a pair stalls.)
            m_runningSum += value;
            m_runningDivisor += 1;
            m_runningSumWeighted += value * progress;
            // The running extremes are read only for those value types.
            if (tracksExtremes)
                setMinMaxValue(normalizeValue(value, progress, splitsSeconds(*reference, *sample), basis, type), type);
            if (m_lastValueWasValid) ++m_runningValidSamples;
        }

        const bool closes = (splitLength > 0 && m_runningDistance >= splitLength) ||
                            (!m_onlyOneSplitValue &&
                             ((splitLength <= 0 && (sample->isSplitPoint() || skippedSplit)) || m_singlePointSplits));
        if (closes) {
            const double length = splitLength > 0 ? splitLength : m_runningDistance;
            addSplitDistance(length);
            // A point per step: its rate of climb is over the step's own time.
            if (m_singlePointSplits) m_stepSeconds = splitsSeconds(*reference, *sample);
            addToPoints(result, length, basis, type, valueType, m_singlePointSplits ? i : m_lastStartIndex, i);
            splitLength = nextSplitDistance();
        }

        sectionUnits += progress;
        if (activitySections && (sample->isSplitPoint() || skippedSplitForSections)) {
            addActivitySection();
            sectionUnits = 0;
        } else if (segmentSections && i >= boundary && boundary != kSplitsLargestInteger) {
            if (sectionUnits > 0) addSegmentSection();
            while (matchIndex < matchCount) {
                const auto& match = m_orderedSegmentMatchInfos[size_t(matchIndex)];
                if (i < match.startIndex) {
                    boundary = match.startIndex;
                    currentMatch = nullptr;
                    break;
                }
                if (i < match.endIndex) {
                    boundary = match.endIndex;
                    currentMatch = &match;
                    break;
                }
                ++matchIndex;
            }
            if (matchIndex >= matchCount) {
                boundary = kSplitsLargestInteger;
                currentMatch = nullptr;
            }
            sectionUnits = 0;
        }
        skippedSplit = false;
        skippedSplitForSections = false;

        if (cut) {
            // The rest of the step belongs to the next split.
            reference = sample;
            continue;
        }

        // Stops: the samples after a stop sample up to the first one that is neither a stop nor
        // skipped add nothing; that one becomes the next reference.
        const TrackPoint* x = &s;
        bool accepted = !x->isStop();  // s itself was just accepted against this reference
        while (!accepted) {
            ++i;
            if (i >= count) {
                trackEnded = true;
                break;
            }
            const TrackPoint* y = &track[size_t(i)];
            crunchValueFromPoint(*y, i, *x, basis, type);
            readingSeen = readingSeen || m_lastValueWasValid;
            x = y;
            if (x->isSplitPoint()) {
                skippedSplitForSections = true;
                if (splitLength <= 0) skippedSplit = true;
            }
            accepted = !x->isStop() &&
                       !shouldIgnorePoint(*x, reference, basis, type, &skippedSplit, &skippedSplitForSections);
        }
        if (trackEnded) break;
        reference = x;
        ++i;
    }

    if (m_runningDistance > 0) {
        addSplitDistance(m_runningDistance);
        addToPoints(result, m_runningDistance, basis, type, valueType, m_lastStartIndex, std::min(last, count - 1));
    }
    m_runningTwoPointAverageLastValue.reset();

    if (sectionUnits > 0) {
        if (activitySections)
            addActivitySection();
        else if (segmentSections)
            addSegmentSection();
    }
    m_chartSections = std::move(sections);
    return result;
}

void KesaDataCruncher::addToPoints(KesaChartSeries& points, double units, KesaChartBasis basis, KLChartType type,
                                   KesaChartValueType valueType, int64_t startIndex, int64_t endIndex)
{
    double raw;
    if (splitsUsesWeightedAverage(type))
        raw = m_runningSumWeighted / units;
    else if (KLChartTypeTraitsOf(type).averaged)
        raw = m_runningDivisor > 0 ? splitsRoundedSplitValue(m_runningSum / m_runningDivisor, type) : 0.0;
    else
        raw = m_runningSum;
    // A split without a single reading of its channel has no value: a gap, not a 0 (or the
    // reading carried over from an earlier split), whatever the value type.
    const bool gap = !m_singlePointSplits && KLChartTypeTraitsOf(type).carried && m_runningValidSamples == 0;
    if (gap) raw = std::numeric_limits<double>::quiet_NaN();

    // Only the rate of climb looks at the elapsed time: a point per step has start = end.
    double elapsed = 0.0;
    if (type == KLRateOfClimbChartType)
        elapsed = m_singlePointSplits
                      ? m_stepSeconds
                      : splitsSeconds(m_activityTrack[size_t(startIndex)], m_activityTrack[size_t(endIndex)]);
    const double n = normalizeValue(raw, units, elapsed, basis, type);
    double y = n;
    if (valueType != KesaChartValueTypeAverage && KLChartTypeSupportsValueTypes(type)) {
        const bool reciprocal = type == KLPaceChartType;
        switch (valueType) {
        case KesaChartValueTypeDelta: y = points.empty() ? 0.0 : n - m_lastSplitValue; break;
        case KesaChartValueTypeMaximum: y = reciprocal ? m_runningMinimumValue : m_runningMaximumValue; break;
        case KesaChartValueTypeMinimum: y = reciprocal ? m_runningMaximumValue : m_runningMinimumValue; break;
        default: break;
        }
        // Extremes that took no value (every step a gap) are no value either.
        if (valueType != KesaChartValueTypeDelta && m_runningMinimumValue > m_runningMaximumValue)
            y = std::numeric_limits<double>::quiet_NaN();
    }
    if (gap) y = std::numeric_limits<double>::quiet_NaN();

    if (m_countingZoneDistribution) {
        if (m_countingZones) {
            const double factor = m_zonesEvaluationFactor;
            if (const auto zone = m_countingZones->zoneOfValue((y - m_zonesEvaluationConstant) / factor))
                m_zonesCounter->addUnits(units, zone->index(), y < 0 && m_countingZones->mirrorNegativeValues());
        } else if (m_lastFrontGearToothCount != 0) {
            m_zonesCounter->addUnits(units, m_lastFrontGearToothCount * 1000 + m_lastRearGearToothCount, false);
        }
    } else {
        points.emplace_back(y, QString(), units, startIndex, endIndex);
        if (!m_pendingPointAnnotation.isNull()) {
            points.back().setAnnotation(m_pendingPointAnnotation);
            points.back().setAnnotationStyle(m_pendingAnnotationStyle);
            m_pendingPointAnnotation = QString();
        }
    }

    resetRunningValues();
    m_lastSplitValue = n;
    m_lastStartIndex = endIndex;
}

double KesaDataCruncher::normalizeValue(double v, double splitDistance, double elapsed, KesaChartBasis basis,
                                        KLChartType type) const
{
    double n = v;
    switch (type) {
    case KLSpeedChartType:
    case KLNormalizedSpeedChartType:
        if (basis == KesaChartBasisDistance)
            n = v == 0 ? 0.0 : splitDistance * 3600.0 / (v * 1000.0);
        else
            n = splitDistance == 0 ? 0.0 : v * 3600.0 / (splitDistance * 1000.0);
        break;
    case KLPaceChartType:
        if (basis == KesaChartBasisDistance)
            n = splitDistance == 0 ? 0.0 : 1000.0 / splitDistance * v;
        else
            n = v == 0 ? 0.0 : 1000.0 / v * splitDistance;
        break;
    case KLDistanceChartType: n = v / 1000.0; break;
    case KLRateOfClimbChartType: n = elapsed == 0 ? 0.0 : v * 3600.0 / elapsed; break;
    default: break;
    }
    return convertValue(n, type);
}

double KesaDataCruncher::twoPointAverageValueForValue(double value)
{
    // After a gap (NaN) the value starts afresh, as the first one does.
    double previous = m_runningTwoPointAverageLastValue.value_or(value);
    if (std::isnan(previous)) previous = value;
    m_runningTwoPointAverageLastValue = value;
    return (value + previous) / 2.0;
}

void KesaDataCruncher::setMinMaxValue(double value, KLChartType type)
{
    if (type == KLSpeedChartType || type == KLPaceChartType || type == KLGradientChartType)
        value = twoPointAverageValueForValue(value);
    if (value < m_runningMinimumValue) m_runningMinimumValue = value;
    if (value > m_runningMaximumValue) m_runningMaximumValue = value;
}

// ---- Sections and annotations ----------------------------------------------------------------

void KesaDataCruncher::segmentNameForMatchInfo(const KesaDataCruncherSegmentMatch* match, int64_t index,
                                               QString* sectionName, QString* shortName) const
{
    *sectionName = QString();
    *shortName = QString();
    if (!match) return;
    std::optional<QString> name;
    if (m_segments) name = m_segments->nameOfSegmentWithId(match->segmentId);
    if (!name || name->isEmpty()) return;
    *sectionName = *name;
    if (index >= 0 && index < int64_t(m_orderedSegmentMatchInfos.size()))
        *shortName = platform::format(platform::localized(QStringLiteral("%ld")), index + 1);
}

void KesaDataCruncher::makeGearInfoAnnotationWithPoint(const TrackPoint& point)
{
    if (!m_pendingPointAnnotation.isNull()) return;
    const int64_t front = point.gearInfoFrontToothCount();
    const int64_t rear = point.gearInfoRearToothCount();
    if (front == m_lastFrontGearToothCount) {
        m_pendingPointAnnotation = platform::format(QStringLiteral("x%ld"), rear);
        m_pendingAnnotationStyle = 2;
    } else {
        m_lastFrontGearToothCount = front;
        m_pendingPointAnnotation = platform::format(QStringLiteral("%ldx%ld"), front, rear);
        m_pendingAnnotationStyle = 1;
    }
}
