// The split engine: walks a track range once, cuts it into splits (one per sample, of a fixed
// length, at laps, or one for the whole range), turns each split into a chart point and divides
// the x axis into sections.
#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/charts/KesaDataCruncherSampleSteps.h"

#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "platform/foundation/values/VectorState.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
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

[[gnu::always_inline]] inline double splitsSeconds(const TrackPoint& from, const TrackPoint& to)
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
    Pass pass;
    pass.globalSplitDistance = -1;
    pass.singlePointSplits = true;
    presetLastPointValueToIndex(pass, startIndex, type);
    return generateSplitsForType(pass, basis, type, valueType, startIndex, endIndex, pass.lastPointValue);
}

std::vector<KesaSeriesStep> KesaDataCruncher::generateSequenceStepsForBasis(KesaChartBasis basis, KLChartType type,
                                                                            int64_t startIndex, int64_t endIndex)
{
    std::vector<KesaSeriesStep> steps;
    Pass pass;
    pass.globalSplitDistance = -1;
    pass.singlePointSplits = true;
    pass.steps = &steps;
    presetLastPointValueToIndex(pass, startIndex, type);
    generateSplitsForType(pass, basis, type, KesaChartValueTypeAverage, startIndex, endIndex, pass.lastPointValue);
    return steps;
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
    Pass pass;
    pass.globalSplitDistance = splitDistance;
    if (type == KLNormalizedSpeedChartType)
        return generateNormalizedSpeedSplitsForType(pass, basis, valueType, startAtIndex, upToIndex);
    return generateSplitsForType(pass, basis, type, valueType, startAtIndex, upToIndex, 0);
}

KesaChartSeries KesaDataCruncher::generateSplitsForBasis(KesaChartBasis basis,
                                                         const std::vector<double>& splitDistances, KLChartType type,
                                                         KesaChartValueType valueType)
{
    Pass pass;
    pass.splitDistances = &splitDistances;
    return generateSplitsForType(pass, basis, type, valueType, 0, int64_t(m_activityTrack.size()) - 1, 0);
}

double KesaDataCruncher::splitValueForBasis(KesaChartBasis basis, KLChartType type, KesaChartValueType valueType,
                                            int64_t startIndex, int64_t endIndex)
{
    Pass pass;
    pass.globalSplitDistance = -1;
    pass.onlyOneSplitValue = true;
    presetLastPointValueToIndex(pass, startIndex, type);
    KesaChartSeries result =
        generateSplitsForType(pass, basis, type, valueType, startIndex, endIndex, pass.lastPointValue);
    const double value = result.empty() ? std::numeric_limits<double>::quiet_NaN() : result.front().valueAtIndex(0);
    // Its storage serves the next run: a track's decoration asks for one value per step.
    m_recycledPoints = std::move(result);
    return value;
}

std::vector<double> KesaDataCruncher::splitValuesBetweenIndexes(KesaChartBasis basis, KLChartType type,
                                                                KesaChartValueType valueType,
                                                                std::span<const int64_t> indexes)
{
    std::vector<double> values(indexes.size(), std::numeric_limits<double>::quiet_NaN());
    if (m_activityTrack.size() < 2) return values;
    platform::clearUpperVectorState();
    // The run of splitValueForBasis over each range, its one split taken as a step. A track's
    // decoration asks for one range per step of a long track, so what that run does once per run
    // is done once here: one pass serves every range (a run sets what it reads of it, but for the
    // values carried in from before the range, cleared here as a fresh pass has them), the samples
    // are read the same way for every range, and the carried values are found by reading on from
    // where the last range's were found rather than back from each range's start.
    std::vector<KesaSeriesStep> steps;
    Pass pass;
    pass.globalSplitDistance = -1;
    pass.onlyOneSplitValue = true;
    pass.steps = &steps;
    loadAthleteValues();
    prepareDataFlagsForChartType(pass, type);
    const bool presets = presetsLastPointValue(type);
    // The carried values at readUpTo: those the last point up to it that carries one leaves in a
    // cleared pass (presetLastPointValueToIndex's walk back stops at that point).
    int64_t readUpTo = -1;
    double carriedValue = 0.0;
    int64_t carriedFront = 0, carriedRear = 0;
    for (size_t k = 1; k < indexes.size(); ++k) {
        const int64_t from = indexes[k - 1];
        steps.clear();
        pass.lastPointValue = 0.0;
        pass.lastFrontGearToothCount = 0;
        pass.lastRearGearToothCount = 0;
        const int64_t upTo = std::min<int64_t>(from, int64_t(m_activityTrack.size()) - 1);
        if (presets && upTo < readUpTo) {
            presetLastPointValueToIndex(pass, from, type); // a range back along the track
        } else if (presets) {
            for (int64_t j = readUpTo + 1; j <= upTo; ++j) {
                if (!rememberLastPointValueForPoint(pass, m_activityTrack[size_t(j)], type)) continue;
                carriedValue = pass.lastPointValue;
                carriedFront = pass.lastFrontGearToothCount;
                carriedRear = pass.lastRearGearToothCount;
                pass.lastPointValue = 0.0;
                pass.lastFrontGearToothCount = 0;
                pass.lastRearGearToothCount = 0;
            }
            readUpTo = std::max(readUpTo, upTo);
            pass.lastPointValue = carriedValue;
            pass.lastFrontGearToothCount = carriedFront;
            pass.lastRearGearToothCount = carriedRear;
        }
        if (runOneSplitOverRange(pass, basis, type, valueType, from, indexes[k], pass.lastPointValue) && !steps.empty())
            values[k] = steps.front().value;
    }
    m_chartSections.clear();
    return values;
}

bool KesaDataCruncher::runOneSplitOverRange(Pass& pass, KesaChartBasis basis, KLChartType type,
                                            KesaChartValueType valueType, int64_t first, int64_t last, double preset)
{
    // generateSplitsForType's run where no split closes before the range ends: no split is cut, no
    // section counted and no point made but the last.
    const auto& track = m_activityTrack;
    const int64_t count = int64_t(track.size());
    measureStepsAhead(pass, basis, type, first, last);
    const int64_t f = restartSplitRun(pass, basis, type, first, preset);
    if (f >= count) return false;
    const bool tracksExtremes = (valueType == KesaChartValueTypeMinimum || valueType == KesaChartValueTypeMaximum) &&
                                KLChartTypeSupportsValueTypes(type);
    const TrackPoint* reference = &track[size_t(f)];
    int64_t i = f + 1;
    while (i < count && i <= last) {
        const TrackPoint& s = track[size_t(i)];
        noteGearOfSample(pass, s);
        if (shouldIgnorePoint(pass, s, reference, basis, type, &pass.skippedSplit, &pass.skippedSplitForSections)) {
            ++i;
            continue;
        }
        const double progress = splitProgressForType(pass, basis, *reference, s);
        pass.runningDistance += progress;
        addStepToSplit(pass, i, *reference, s, progress, basis, type, tracksExtremes);
        pass.skippedSplit = false;
        pass.skippedSplitForSections = false;
        if (s.isStop()) {
            i = skipStopSamples(pass, i, *reference, basis, type);
            if (i >= count) break;
        }
        reference = &track[size_t(i)];
        ++i;
    }
    pass.runningTwoPointAverageLastValue.reset();
    if (!(pass.runningDistance > 0)) return false;
    addSplitDistance(pass.runningDistance);
    KesaChartSeries unused; // the point goes to pass.steps
    addSplitToPoints(pass, unused, pass.runningDistance, basis, type, valueType, pass.lastStartIndex,
                     std::min(last, count - 1));
    return true;
}

KesaChartSeries KesaDataCruncher::generateNormalizedSpeedSplitsForType(Pass& pass, KesaChartBasis basis,
                                                                       KesaChartValueType valueType,
                                                                       int64_t startAtIndex, int64_t upToIndex)
{
    auto speeds = generateSplitsForType(pass, basis, KLSpeedChartType, KesaChartValueTypeAverage, startAtIndex, upToIndex, 0);
    if (speeds.empty()) return speeds;
    const auto gradients =
        generateSplitsForType(pass, basis, KLGradientChartType, KesaChartValueTypeAverage, startAtIndex, upToIndex, 0);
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

inline void KesaDataCruncher::resetRunningValues(Pass& pass)
{
    pass.runningDistance = 0;
    pass.runningSum = 0;
    pass.runningSumWeighted = 0;
    pass.runningDivisor = 0;
    pass.runningValidSamples = 0;
    pass.runningMinimumValue = kSplitsLargestDouble;
    pass.runningMaximumValue = -kSplitsLargestDouble;
}

inline double KesaDataCruncher::nextSplitDistance(Pass& pass)
{
    if (!pass.splitDistances) return pass.globalSplitDistance;
    if (pass.currentSplitDistanceIndex < int64_t(pass.splitDistances->size()))
        return (*pass.splitDistances)[size_t(pass.currentSplitDistanceIndex++)];
    return kSplitsLargestDouble;
}

inline void KesaDataCruncher::addSplitDistance(double distance)
{
    if (m_recordedSplitDistances) m_recordedSplitDistances->push_back(distance);
}

// The sections of the x axis a run divides into: one per lap (activity sections), or one per
// stretch before, over and between the matched route segments (segment sections).
class KesaDataCruncher::SplitSections {
public:
    explicit SplitSections(const KesaDataCruncher& cruncher)
        : m_cruncher(cruncher), m_matches(cruncher.m_orderedSegmentMatchInfos),
          m_activitySections(cruncher.m_generateActivitySections && !cruncher.m_activitySectionFormatString.isEmpty()),
          m_segmentSections(cruncher.m_generateSegmentSections && !m_matches.empty())
    {
        if (!m_segmentSections) return;
        m_matchIndex = 0;
        m_boundary = m_matches[0].startIndex;
        if (m_boundary == 0) {
            m_boundary = m_matches[0].endIndex;
            m_currentMatch = &m_matches[0];
        }
    }

    // After each accepted step: its progress, its sample's index, and whether the step reached or
    // passed a split point.
    void advance(double progress, int64_t index, bool atSplitPoint)
    {
        m_units += progress;
        if (m_activitySections && atSplitPoint) {
            addActivitySection();
            m_units = 0;
        } else if (m_segmentSections && index >= m_boundary && m_boundary != kSplitsLargestInteger) {
            if (m_units > 0) addSegmentSection();
            moveToSegmentBoundaryAfter(index);
            m_units = 0;
        }
    }

    // The sections with the last one, unless it is empty.
    std::vector<BRChartSeriesSection> finish()
    {
        if (m_units > 0) {
            if (m_activitySections)
                addActivitySection();
            else if (m_segmentSections)
                addSegmentSection();
        }
        return std::move(m_sections);
    }

private:
    void addActivitySection()
    {
        const int64_t number = int64_t(m_sections.size()) + 1;
        m_sections.push_back(BRChartSeriesSection::sectionWithUnits(
            m_units, platform::format(m_cruncher.m_activitySectionFormatString, number),
            platform::format(platform::localized(QStringLiteral("%ld")), number)));
    }

    void addSegmentSection()
    {
        QString name, shortName;
        m_cruncher.segmentNameForMatchInfo(m_currentMatch, m_matchIndex, &name, &shortName);
        m_sections.push_back(BRChartSeriesSection::sectionWithUnits(m_units, name, shortName));
    }

    // The next boundary: the start of the next segment, or the end of the one the index lies in.
    void moveToSegmentBoundaryAfter(int64_t index)
    {
        const int64_t matchCount = int64_t(m_matches.size());
        while (m_matchIndex < matchCount) {
            const auto& match = m_matches[size_t(m_matchIndex)];
            if (index < match.startIndex) {
                m_boundary = match.startIndex;
                m_currentMatch = nullptr;
                return;
            }
            if (index < match.endIndex) {
                m_boundary = match.endIndex;
                m_currentMatch = &match;
                return;
            }
            ++m_matchIndex;
        }
        m_boundary = kSplitsLargestInteger;
        m_currentMatch = nullptr;
    }

    const KesaDataCruncher& m_cruncher;
    const std::vector<KesaDataCruncherSegmentMatch>& m_matches;
    const bool m_activitySections;
    const bool m_segmentSections;
    std::vector<BRChartSeriesSection> m_sections;
    double m_units = 0;
    int64_t m_matchIndex = -1;
    int64_t m_boundary = kSplitsLargestInteger;
    const KesaDataCruncherSegmentMatch* m_currentMatch = nullptr;
};

// The steps below that run once per sample are used nowhere else and defined inline, so that the
// loop stays as tight as it was when written in one piece.

int64_t KesaDataCruncher::beginSplitRun(Pass& pass, KesaChartSeries& result, KesaChartBasis basis, KLChartType type,
                                        int64_t first, int64_t last, double preset)
{
    const int64_t count = int64_t(m_activityTrack.size());
    loadAthleteValues();
    if (pass.singlePointSplits && !pass.countingZoneDistribution) {
        const int64_t steps = std::min(last, count - 1) - std::max<int64_t>(first, 0);
        if (steps > 0) {
            if (pass.steps) pass.steps->reserve(size_t(steps));
            else result.reserve(size_t(steps));
        }
    }
    prepareDataFlagsForChartType(pass, type);
    measureStepsAhead(pass, basis, type, first, last);
    return restartSplitRun(pass, basis, type, first, preset);
}

void KesaDataCruncher::measureStepsAhead(Pass& pass, KesaChartBasis basis, KLChartType type, int64_t first,
                                         int64_t last)
{
    if (pass.usePrecalculatedDistance) return;
    const bool distanceBasis = basis == KesaChartBasisDistance && !pass.usePrecalculatedSpeed;
    const bool measuresSteps = type == KLSpeedChartType || type == KLPaceChartType || type == KLDistanceChartType ||
                               type == KLGradientChartType || type == KLNormalizedSpeedChartType;
    if (distanceBasis || measuresSteps) prepareStepDistances(first, last);
}

int64_t KesaDataCruncher::restartSplitRun(Pass& pass, KesaChartBasis basis, KLChartType type, int64_t first,
                                          double preset)
{
    const int64_t count = int64_t(m_activityTrack.size());
    pass.lastStartIndex = 0;
    resetRunningValues(pass);
    pass.runningTwoPointAverageLastValue.reset();
    pass.lastSplitValue = 0;
    pass.currentSplitDistanceIndex = 0;
    pass.splitLength = nextSplitDistance(pass);

    const int64_t f = firstValidPointIndexWithBasis(pass, basis, type, std::max<int64_t>(first, 0));
    m_chartSections.clear();
    if (f >= count) return f;
    pass.lastStartIndex = f;
    pass.lastPointValue = preset;
    pass.skippedSplit = false;
    pass.skippedSplitForSections = false;
    // A carried channel has nothing to carry before its first reading: those samples count in no
    // average (instead of as a carried 0).
    pass.readingSeen = !KLChartTypeTraitsOf(type).carried || preset != 0;
    return f;
}

inline void KesaDataCruncher::noteGearOfSample(Pass& pass, const TrackPoint& sample)
{
    if (!sample.isGearInfoValid()) return;
    if (pass.countingZoneDistribution) {
        pass.lastFrontGearToothCount = sample.gearInfoFrontToothCount();
        pass.lastRearGearToothCount = sample.gearInfoRearToothCount();
    } else if (m_addGearChangeAnnotations) {
        makeGearInfoAnnotationWithPoint(pass, sample);
    }
}

[[gnu::always_inline]] inline void
KesaDataCruncher::addStepToSplit(Pass& pass, int64_t index, const TrackPoint& reference, const TrackPoint& sample,
                                 double progress, KesaChartBasis basis, KLChartType type, bool tracksExtremes)
{
    const double value = crunchValueFromPoint(pass, sample, index, reference, basis, type);
    pass.readingSeen = pass.readingSeen || pass.lastValueWasValid;
    if ((std::isnan(value) || !pass.readingSeen) && !pass.singlePointSplits) return;
    // (One sum at a time: the sums were just stored one by one when the last split closed, and
    // reading them back as a pair stalls.)
    pass.runningSum += value;
    pass.runningDivisor += 1;
    pass.runningSumWeighted += value * progress;
    // The running extremes are read only for those value types.
    if (tracksExtremes)
        setMinMaxValue(pass, normalizeValue(value, progress, splitsSeconds(reference, sample), basis, type), type);
    if (pass.lastValueWasValid) ++pass.runningValidSamples;
}

[[gnu::always_inline]] inline void KesaDataCruncher::closeSplitIfDue(Pass& pass, KesaChartSeries& result, int64_t index,
                                                                     const TrackPoint& reference,
                                                                     const TrackPoint& sample, KesaChartBasis basis,
                                                                     KLChartType type, KesaChartValueType valueType)
{
    const double splitLength = pass.splitLength;
    const bool closes = (splitLength > 0 && pass.runningDistance >= splitLength) ||
                        (!pass.onlyOneSplitValue &&
                         ((splitLength <= 0 && (sample.isSplitPoint() || pass.skippedSplit)) || pass.singlePointSplits));
    if (!closes) return;
    const double length = splitLength > 0 ? splitLength : pass.runningDistance;
    addSplitDistance(length);
    // A point per step: its rate of climb is over the step's own time (which no other type reads).
    if (pass.singlePointSplits && type == KLRateOfClimbChartType) pass.stepSeconds = splitsSeconds(reference, sample);
    addSplitToPoints(pass, result, length, basis, type, valueType, pass.singlePointSplits ? index : pass.lastStartIndex,
                     index);
    pass.splitLength = nextSplitDistance(pass);
}

int64_t KesaDataCruncher::skipStopSamples(Pass& pass, int64_t index, const TrackPoint& reference,
                                          KesaChartBasis basis, KLChartType type)
{
    const int64_t count = int64_t(m_activityTrack.size());
    const TrackPoint* x = &m_activityTrack[size_t(index)];
    bool accepted = !x->isStop(); // the sample itself was just accepted against this reference
    while (!accepted) {
        if (++index >= count) return count;
        const TrackPoint* y = &m_activityTrack[size_t(index)];
        crunchValueFromPoint(pass, *y, index, *x, basis, type);
        pass.readingSeen = pass.readingSeen || pass.lastValueWasValid;
        x = y;
        if (x->isSplitPoint()) {
            pass.skippedSplitForSections = true;
            if (pass.splitLength <= 0) pass.skippedSplit = true;
        }
        accepted = !x->isStop() && !shouldIgnorePoint(pass, *x, &reference, basis, type, &pass.skippedSplit,
                                                      &pass.skippedSplitForSections);
    }
    return index;
}

KesaChartSeries KesaDataCruncher::generateSplitsForType(Pass& pass, KesaChartBasis basis, KLChartType type,
                                                        KesaChartValueType valueType, int64_t first, int64_t last,
                                                        double preset)
{
    platform::clearUpperVectorState();
    const auto& track = m_activityTrack;
    const int64_t count = int64_t(track.size());
    if (count < 2) return {};
    KesaChartSeries result = std::exchange(m_recycledPoints, {});
    result.clear();
    const int64_t f = beginSplitRun(pass, result, basis, type, first, last, preset);
    if (f >= count) return result;

    SplitSections sections(*this);
    // The point-per-step series a chart asks for on every selection, over the distance, are each
    // walked by an instance of the walk made for their type; the steps inlined into it (see the
    // header) then test per sample only what depends on the sample.
    const auto walkAs = [&]<KLChartType T>() {
        walkSplitRun(pass, result, sections, std::integral_constant<KesaChartBasis, KesaChartBasisDistance>(),
                     std::integral_constant<KLChartType, T>(), valueType, f, last);
    };
    if (basis == KesaChartBasisDistance && pass.singlePointSplits) {
        switch (type) {
        case KLSpeedChartType: walkAs.template operator()<KLSpeedChartType>(); break;
        case KLPaceChartType: walkAs.template operator()<KLPaceChartType>(); break;
        case KLElevationChartType: walkAs.template operator()<KLElevationChartType>(); break;
        case KLHeartRateChartType: walkAs.template operator()<KLHeartRateChartType>(); break;
        case KLHeartRatePercentHRmaxChartType: walkAs.template operator()<KLHeartRatePercentHRmaxChartType>(); break;
        case KLCadenceChartType: walkAs.template operator()<KLCadenceChartType>(); break;
        case KLPowerChartType: walkAs.template operator()<KLPowerChartType>(); break;
        default: walkSplitRun(pass, result, sections, basis, type, valueType, f, last); break;
        }
    } else {
        walkSplitRun(pass, result, sections, basis, type, valueType, f, last);
    }

    if (pass.runningDistance > 0) {
        addSplitDistance(pass.runningDistance);
        addSplitToPoints(pass, result, pass.runningDistance, basis, type, valueType, pass.lastStartIndex,
                         std::min(last, count - 1));
    }
    pass.runningTwoPointAverageLastValue.reset();
    m_chartSections = sections.finish();
    return result;
}

template <class Basis, class Type>
void KesaDataCruncher::walkSplitRun(Pass& pass, KesaChartSeries& result, SplitSections& sections, Basis basis,
                                    Type type, KesaChartValueType valueType, int64_t f, int64_t last)
{
    const auto& track = m_activityTrack;
    const int64_t count = int64_t(track.size());
    const bool tracksExtremes = (valueType == KesaChartValueTypeMinimum || valueType == KesaChartValueTypeMaximum) &&
                                KLChartTypeSupportsValueTypes(type);
    // Two slots for points cut at a split boundary: the reference may be the previous cut. Made only
    // when a split is cut: a short run (a track's decoration makes one per step) would spend most
    // of its time clearing them.
    std::optional<TrackPoint> cutPoints[2];
    int cutSlot = 0;
    const TrackPoint* reference = &track[size_t(f)];
    int64_t i = f + 1;
    while (i < count && i <= last) {
        const TrackPoint& s = track[size_t(i)];
        // The walk reads most of every sample: asking for the ones a few ahead keeps it from
        // waiting on memory at each.
        __builtin_prefetch(&track[size_t(std::min(i + 6, count - 1))]);
        noteGearOfSample(pass, s);
        if (shouldIgnorePoint(pass, s, reference, basis, type, &pass.skippedSplit, &pass.skippedSplitForSections)) {
            ++i;
            continue;
        }

        // The step from the reference, cut where the split ends inside it.
        double progress = splitProgressForType(pass, basis, *reference, s);
        pass.runningDistance += progress;
        const TrackPoint* sample = &s;
        const bool cut = pass.splitLength > 0 && pass.runningDistance > pass.splitLength;
        if (cut) {
            const double excess = pass.runningDistance - pass.splitLength;
            cutSlot ^= 1;
            cutPoints[cutSlot] = reference->approximateTrackPointTo(s, 1.0 - excess / progress);
            sample = &*cutPoints[cutSlot];
            progress -= excess;
            pass.runningDistance = pass.splitLength;
        }

        addStepToSplit(pass, i, *reference, *sample, progress, basis, type, tracksExtremes);
        closeSplitIfDue(pass, result, i, *reference, *sample, basis, type, valueType);
        sections.advance(progress, i, sample->isSplitPoint() || pass.skippedSplitForSections);
        pass.skippedSplit = false;
        pass.skippedSplitForSections = false;

        if (cut) {
            // The rest of the step belongs to the next split.
            reference = sample;
            continue;
        }
        // Stops: the samples after a stop sample up to the first one that is neither a stop nor
        // skipped add nothing; that one becomes the next reference.
        if (s.isStop()) {
            i = skipStopSamples(pass, i, *reference, basis, type);
            if (i >= count) break;
        }
        reference = &track[size_t(i)];
        ++i;
    }
}

[[gnu::always_inline]] inline void KesaDataCruncher::addSplitToPoints(Pass& pass, KesaChartSeries& points, double units,
                                                                      KesaChartBasis basis, KLChartType type,
                                                                      KesaChartValueType valueType, int64_t startIndex,
                                                                      int64_t endIndex)
{
    double raw;
    if (splitsUsesWeightedAverage(type))
        raw = pass.runningSumWeighted / units;
    else if (KLChartTypeTraitsOf(type).averaged)
        raw = pass.runningDivisor > 0 ? splitsRoundedSplitValue(pass.runningSum / pass.runningDivisor, type) : 0.0;
    else
        raw = pass.runningSum;
    // A split without a single reading of its channel has no value: a gap, not a 0 (or the
    // reading carried over from an earlier split), whatever the value type.
    const bool gap = !pass.singlePointSplits && KLChartTypeTraitsOf(type).carried && pass.runningValidSamples == 0;
    if (gap) raw = std::numeric_limits<double>::quiet_NaN();

    // Only the rate of climb looks at the elapsed time: a point per step has start = end.
    double elapsed = 0.0;
    if (type == KLRateOfClimbChartType)
        elapsed = pass.singlePointSplits
                      ? pass.stepSeconds
                      : splitsSeconds(m_activityTrack[size_t(startIndex)], m_activityTrack[size_t(endIndex)]);
    const double n = normalizeValue(raw, units, elapsed, basis, type);
    double y = n;
    if (valueType != KesaChartValueTypeAverage && KLChartTypeSupportsValueTypes(type)) {
        const bool reciprocal = type == KLPaceChartType;
        switch (valueType) {
        case KesaChartValueTypeDelta:
            y = (pass.steps ? pass.steps->empty() : points.empty()) ? 0.0 : n - pass.lastSplitValue;
            break;
        case KesaChartValueTypeMaximum: y = reciprocal ? pass.runningMinimumValue : pass.runningMaximumValue; break;
        case KesaChartValueTypeMinimum: y = reciprocal ? pass.runningMaximumValue : pass.runningMinimumValue; break;
        default: break;
        }
        // Extremes that took no value (every step a gap) are no value either.
        if (valueType != KesaChartValueTypeDelta && pass.runningMinimumValue > pass.runningMaximumValue)
            y = std::numeric_limits<double>::quiet_NaN();
    }
    if (gap) y = std::numeric_limits<double>::quiet_NaN();

    if (pass.countingZoneDistribution) {
        if (pass.countingZones) {
            const double factor = pass.zonesEvaluationFactor;
            if (const auto zone = pass.countingZones->zoneOfValue((y - pass.zonesEvaluationConstant) / factor))
                pass.zonesCounter->addUnits(units, zone->index(), y < 0 && pass.countingZones->mirrorNegativeValues());
        } else if (pass.lastFrontGearToothCount != 0) {
            pass.zonesCounter->addUnits(units, pass.lastFrontGearToothCount * 1000 + pass.lastRearGearToothCount, false);
        }
    } else if (pass.steps) {
        pass.steps->push_back({units, y, startIndex, endIndex});
        if (!m_pendingPointAnnotation.isNull()) m_pendingPointAnnotation = QString(); // a step carries no annotation
    } else {
        static const QString noName; // (one null text for every point rather than one made for each)
        points.emplace_back(y, noName, units, startIndex, endIndex);
        if (!m_pendingPointAnnotation.isNull()) {
            points.back().setAnnotation(m_pendingPointAnnotation);
            points.back().setAnnotationStyle(m_pendingAnnotationStyle);
            m_pendingPointAnnotation = QString();
        }
    }

    resetRunningValues(pass);
    pass.lastSplitValue = n;
    pass.lastStartIndex = endIndex;
}

[[gnu::always_inline]] inline double KesaDataCruncher::normalizeValue(double v, double splitDistance, double elapsed,
                                                                      KesaChartBasis basis, KLChartType type) const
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

double KesaDataCruncher::twoPointAverageValueForValue(Pass& pass, double value)
{
    // After a gap (NaN) the value starts afresh, as the first one does.
    double previous = pass.runningTwoPointAverageLastValue.value_or(value);
    if (std::isnan(previous)) previous = value;
    pass.runningTwoPointAverageLastValue = value;
    return (value + previous) / 2.0;
}

void KesaDataCruncher::setMinMaxValue(Pass& pass, double value, KLChartType type)
{
    if (type == KLSpeedChartType || type == KLPaceChartType || type == KLGradientChartType)
        value = twoPointAverageValueForValue(pass, value);
    if (value < pass.runningMinimumValue) pass.runningMinimumValue = value;
    if (value > pass.runningMaximumValue) pass.runningMaximumValue = value;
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

void KesaDataCruncher::makeGearInfoAnnotationWithPoint(Pass& pass, const TrackPoint& point)
{
    if (!m_pendingPointAnnotation.isNull()) return;
    const int64_t front = point.gearInfoFrontToothCount();
    const int64_t rear = point.gearInfoRearToothCount();
    if (front == pass.lastFrontGearToothCount) {
        m_pendingPointAnnotation = platform::format(QStringLiteral("x%ld"), rear);
        m_pendingAnnotationStyle = 2;
    } else {
        pass.lastFrontGearToothCount = front;
        m_pendingPointAnnotation = platform::format(QStringLiteral("%ldx%ld"), front, rear);
        m_pendingAnnotationStyle = 1;
    }
}
