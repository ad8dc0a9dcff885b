// Series of kind-0 items in the activity chart: a sequence of every sample (lines, dots) or
// splits (bars) of one track value, a sub-series per activity when several are shown; with the
// pieces the other series builders share (unit labels, axis presets, zone bands, smoothing, the
// colour of one activity among several).
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/BRChartMainArea.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/charts/KesaDataCruncher.h"
#include "src/presentation/panes/ChartStepDistanceLedger.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZone.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/units/KesaLeftRightBalanceValueTransformer.h"
#include "src/presentation/panes/ChartSeriesTables.h"

#include <algorithm>
#include <limits>

namespace {

// A built line's points are read for its first reduction while they are still in cache (each
// activity's own line, where one series stands for several).
void readAheadOfReduction(BRChartSeries& series)
{
    // Called after smoothing in both the refill and the new build. It goes one level down, which
    // is as deep as the series built here are nested.
    series.readPointsAheadOfReduction();
    for (const auto& sub : series.subSeries()) sub->readPointsAheadOfReduction();
}

// An activity without a known type counts as not nautical.
bool activityUsesNauticalUnits(const Activity& activity)
{
    const auto type = activity.activityType();
    return type && type->usesNauticalUnits();
}

// The names of the document's route segments, for the sections of the segments subdivision.
class SegmentNames final : public KesaDataCruncherSegmentNames {
public:
    // Shares ownership of the segments, so names can still be looked up for as long as the
    // cruncher keeps this object.
    explicit SegmentNames(std::shared_ptr<KesaSegments> segments) : m_segments(std::move(segments)) {}
    std::optional<QString> nameOfSegmentWithId(const QString& segmentId) const override
    {
        // An unknown id gives no value at all, which a caller can tell apart from a segment whose
        // name is empty.
        const auto segment = m_segments->segmentById(segmentId);
        if (!segment) return std::nullopt;
        return segment->name();
    }

private:
    std::shared_ptr<KesaSegments> m_segments;
};

} // namespace

// Only bars get a split of their own; lines and dots keep the defaults of SplitSettings. Clearing
// singlePointSplits is what makes addOrUpdateDefaultSeries generate splits instead of a sequence.
// A table value of 5 with a base unit of 1000 gives a split of 5000.
ChartViewManagementController::SplitSettings
ChartViewManagementController::splitSettingsForItem(const KesaDocumentChartConfigurationItem& item) const
{
    if (item.displayType() != KesaChartDisplayTypeBar) return {};
    // An index outside the table answers -1, so the split is -1 x the base unit: the cruncher
    // splits at the laps.
    const double value =
        m_chartPreferences ? m_chartPreferences->chartSplitValueForBasis(m_chartBasis, item.barSplitIndex()) : -1.0;
    return SplitSettings{.splitDistance = value * m_baseUnit, .singlePointSplits = false};
}

// Only creates the series. It becomes part of the chart later, through addSubSeries on a parent or
// through addBuiltSeries.
ChartViewManagementController::SeriesPtr ChartViewManagementController::makeSeries(const QString& identifier,
                                                                                 bool withDelegate) const
{
    auto series = std::make_shared<BRChartSeries>();
    series->setIdentifier(identifier);
    if (withDelegate) series->setDelegate(m_activitySelectionCoordinator);
    return series;
}

// Refills the given series in place, or builds a new one when it is null. With three current
// activities the result is a parent and three sub-series, with one activity a single series
// holding the points itself. A refill works on the sub-series already there and neither adds nor
// removes one, so they must already fit the current activities.
ChartViewManagementController::SeriesPtr
ChartViewManagementController::setupDefaultChartSeries(const SeriesPtr& series,
                                                       const KesaDocumentChartConfigurationItemPtr& item)
{
    const SplitSettings split = splitSettingsForItem(*item);
    const QString identifier = KLChartTypeIdentifier(item->chartType());
    // True leaves the choice to a single activity, because addOrUpdateDefaultSeries also asks the
    // activity itself. Among several, one that is not nautical switches all of them to the
    // ordinary units, so that the values share one axis.
    bool nautical = true;
    SeriesPtr parent;
    if (m_currentActivities.size() >= 2) {
        nautical = allActivitiesUseNauticalUnits();
        parent = series ? series : makeSeries(identifier);
        // The null activity marks the parent as standing for the item alone; activity ranges are
        // therefore refused by it and taken by its sub-series.
        parent->setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, nullptr));
        setupDefaultSeries(*parent, *item, split.splitDistance, nautical);
    }
    ++m_seriesBuildCount;

    if (series) {
        if (parent) {
            for (const auto& sub : parent->subSeries()) {
                const ActivityPtr activity = activityRepresentedBySeries(*sub);
                if (!activity) continue;
                setupDefaultChartSeriesInActivity(*sub, activity, item, split, nautical);
                // Must follow the fill, which sets the colours of the chart type through
                // setupDefaultSeries and would overwrite the activity's colour.
                setupDefaultMultiSeriesColor(*sub, *activity);
            }
        } else if (const ActivityPtr activity = activityRepresentedBySeries(*series)) {
            setupDefaultChartSeriesInActivity(*series, activity, item, split, nautical);
        }
        // Smoothing needs the new points, so it comes after every series has been filled.
        applyRollingInterpolationOnLineSeries(*series, *item);
        readAheadOfReduction(*series);
        return series;
    }

    // With several activities the parent is the result; otherwise the loop below takes the first
    // series it builds, so a new build needs at least one current activity.
    SeriesPtr top = parent;
    for (const ActivityPtr& activity : m_currentActivities) {
        const SeriesPtr one = makeSeries(identifier);
        // Attached before it is filled, so that the parent notes its points.
        if (parent) parent->addSubSeries(one);
        setupDefaultChartSeriesInActivity(*one, activity, item, split, nautical);
        if (parent) setupDefaultMultiSeriesColor(*one, *activity);
        if (!top) top = one;
    }
    applyRollingInterpolationOnLineSeries(*top, *item);
    readAheadOfReduction(*top);
    // Handed over last, when points, colours and smoothing are complete.
    addBuiltSeries(top);
    return top;
}

// Fills one series for one activity. The represented object set here is what later ties the series
// to its activity, for selections, refills and zone updates alike.
void ChartViewManagementController::setupDefaultChartSeriesInActivity(BRChartSeries& series, const ActivityPtr& activity,
                                                                      const KesaDocumentChartConfigurationItemPtr& item,
                                                                      const SplitSettings& split,
                                                                      bool canUseNauticalUnits)
{
    addOrUpdateDefaultSeries(series, item, activity, split, canUseNauticalUnits);
    series.setRepresentedObject(std::make_shared<ChartSeriesRepresentedObject>(item, activity));
    series.setDisplaysAverage(item->showAverage());
    updateZonesOfChartSeriesForActivity(series, *item, *activity);
}

// Sets up a cruncher for the activity, lets it produce the points and sections, and puts them on
// the series. All settings, recycled points and lent step lengths must reach the cruncher before
// it generates.
void ChartViewManagementController::addOrUpdateDefaultSeries(BRChartSeries& series,
                                                             const KesaDocumentChartConfigurationItemPtr& item,
                                                             const ActivityPtr& activity, const SplitSettings& split,
                                                             bool canUseNauticalUnits)
{
    // The caller's flag can only forbid nautical units; the activity itself must use them too.
    const bool nautical = canUseNauticalUnits && activityUsesNauticalUnits(*activity);
    const auto cruncher = KesaDataCruncher::cruncherForActivity(activity, m_athlete);
    cruncher->setUnitOptions(AppPreferences::sharedPreferences().unitOptions());
    cruncher->shareTrackStepLengths();
    // The recorded distance is used only when there is no track but a distance exists. In every
    // other case, including when neither is available, distance comes from the coordinates.
    cruncher->setUseCoordinatesForDistanceCalculation(m_dataAvailability.trackDataAvailable
                                                      || !m_dataAvailability.distanceAvailable);
    cruncher->setUseSpeedDataIfAvailable(activity->usesSpeedSensorDataIfAvailable());
    cruncher->setUseNauticalUnits(nautical);

    const int32_t subdivision = m_chartPreferences ? m_chartPreferences->subdivision() : KesaChartSubdivisionNone;
    if (subdivision == KesaChartSubdivisionSegments && m_segments) {
        auto infos = m_segments->matchInfosForActivity(*activity);
        if (!infos.empty()) {
            // The cruncher expects the matches in track order. The stable sort leaves matches with
            // the same start in the order they were delivered.
            std::stable_sort(infos.begin(), infos.end(),
                             [](const auto& a, const auto& b) { return a->startIndex() < b->startIndex(); });
            std::vector<KesaDataCruncherSegmentMatch> matches;
            for (const auto& info : infos) matches.push_back({info->segmentId(), info->startIndex(), info->endIndex()});
            cruncher->setOrderedSegmentMatchInfos(std::move(matches));
            cruncher->setSegments(std::make_shared<SegmentNames>(m_segments));
            cruncher->setGenerateSegmentSections(true);
            // An activity can match one segment twice, say at 100 to 200 and again at 500 to 600,
            // which gives two sections of the same name.
            series.setAllowsDuplicateSectionLabels(true);
        }
    } else if (subdivision == KesaChartSubdivisionSections) {
        if (const auto type = activity->activityType()) {
            // Formatted in two stages: this one fills in the part name and turns %%ld into %ld,
            // leaving a number placeholder in the string the cruncher receives.
            cruncher->setActivitySectionFormatString(platform::format(
                platform::localized(QStringLiteral("COLLECTION-PART:%@ %%ld")), type->localizedActivityPartName()));
            cruncher->setGenerateActivitySections(true);
        }
    }

    cruncher->setRecycledPoints(recycledPointsFor(series, item.get(), activity.get()));
    // Lending before the generation and keeping after it form a pair around the cruncher's work,
    // so step lengths can be used again in a later build for the activity.
    if (m_stepLedger) m_stepLedger->lendTo(*cruncher, *activity);
    // Shares of a maximum heart rate the athlete has not given are no values: the chart says what is
    // missing instead of drawing nothing.
    const QString missing =
        item->chartType() == KLHeartRatePercentHRmaxChartType ? missingMaximumHeartrateText(*activity) : QString();
    KesaChartSeries points;
    // Three outcomes: a missing maximum heart rate leaves the points empty, lines and dots get a
    // sequence of samples, bars get splits. Gear change annotations are requested for the sequence
    // only, and only if the item both supports and shows them.
    if (missing.isEmpty() && split.singlePointSplits) {
        if (item->supportsAnnotations() && item->showAnnotations()) cruncher->setAddGearChangeAnnotations(true);
        points = cruncher->generateSequenceForBasis(KesaChartBasis(m_chartBasis), item->chartType(), item->valueType());
    } else if (missing.isEmpty()) {
        points = cruncher->generateSplitsForBasis(KesaChartBasis(m_chartBasis), split.splitDistance, item->chartType(),
                                                  item->valueType());
    }
    if (m_stepLedger) m_stepLedger->keepFrom(*cruncher, *activity);
    // Value types and axis units are in place before the points arrive.
    setupDefaultSeries(series, *item, split.splitDistance, nautical);
    series.addPoints(std::move(points));
    series.setSections(cruncher->chartSections());
    // Set on every fill, so that a message from an earlier one does not stay once the heart rate
    // is known.
    series.setEmptyStateText(missing);
}

// Applies what follows from the item, the basis and the preferences, without looking at any
// activity. The parent and its sub-series all pass through here with the same split, which keeps
// their axes alike.
void ChartViewManagementController::setupDefaultSeries(BRChartSeries& series,
                                                       const KesaDocumentChartConfigurationItem& item,
                                                       double splitDistance, bool useNauticalUnits) const
{
    const KLChartType type = item.chartType();
    series.setDisplayType(BRChartDisplayType(item.displayType()));
    series.setChartColors(BRColors::colorsForChartType(type));
    series.setTag(type);
    series.setSupportsZoom(m_seriesSupportZoom);
    series.setDisplaysAccessoryButton(m_seriesConfigurable);
    series.setSupportsMetrics(true);
    series.setUnitStartValue(0.0);

    const auto axis = chartseriestables::xAxisForBasis(m_chartBasis,
                                                       AppPreferences::sharedPreferences().metricUnitsForDistance(),
                                                       splitDistance);
    series.setUnitValue(axis.unitValue);
    series.setUnitMinIncrease(axis.unitMinIncrease);
    series.setXValueType(axis.xValueType);
    series.setIncreaseUnitsInMultiplesOfUnitMinIncrease(axis.increaseUnitsInMultiplesOfUnitMinIncrease);

    series.setYValueType(KLSeriesValueTypeFromChartType(type));
    if (type == KLLeftRightBalanceChartType)
        series.setNumberTransformer(std::make_shared<KesaLeftRightBalanceValueTransformer>());
    series.setTitle(KLMakeChartTypeTitle(type));
    // Has to come after setYValueType, because the limits depend on the value type read back from
    // the series.
    setupSeriesMinMaxYValue(series, item);
    if (m_showAxisUnitLabels) series.setUnitLabel(unitLabelForChartType(type, useNauticalUnits));
    if (m_showAxisUnitLabels)
        series.setXUnitLabel(chartseriestables::xAxisUnitLabel(m_chartBasis, AppPreferences::sharedPreferences().unitOptions()));
}

void ChartViewManagementController::setupSeriesMinMaxYValue(BRChartSeries& series,
                                                            const KesaDocumentChartConfigurationItem& item) const
{
    // NaN stands for no preset, which keeps 0 usable as a real limit. An item with a minimum of 0
    // and no maximum gives 0 and NaN; for left-right balance both are NaN whatever the item says.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const bool automatic = series.yValueType() == BRChartValueTypeCustom; // left-right balance
    series.setPresetMinAxisValue(!automatic && item.minYAxisValue() ? *item.minYAxisValue() : nan);
    series.setPresetMaxAxisValue(!automatic && item.maxYAxisValue() ? *item.maxYAxisValue() : nan);
}

void ChartViewManagementController::applyRollingInterpolationOnLineSeries(BRChartSeries& series,
                                                                          const KesaDocumentChartConfigurationItem& item) const
{
    // Bars are never smoothed, since each already sums up a split, and level 0 leaves lines and
    // dots as recorded.
    const bool lineOrDots =
        item.displayType() == KesaChartDisplayTypeLine || item.displayType() == KesaChartDisplayTypeDot;
    if (lineOrDots && item.smoothingLevel() > 0) applyRollingInterpolationOnSeries(series, item);
}

void ChartViewManagementController::applyRollingInterpolationOnSeries(BRChartSeries& series,
                                                                      const KesaDocumentChartConfigurationItem& item) const
{
    // The preparation must precede the smoothing. The width is asked for the current basis, as the
    // same level can mean a different width over time than over distance.
    series.prepareForApplyingRollingInterpolation();
    series.applyRollingInterpolationUsingWidth(item.smoothingWidthForBasis(m_chartBasis), true);
}

// The colour follows the activity's selection order index, not its place in the loop, so it does
// not depend on the order in which series are filled. Shading by value is turned off to keep the
// single colour recognisable.
void ChartViewManagementController::setupDefaultMultiSeriesColor(BRChartSeries& series, const Activity& activity) const
{
    series.setChartColors({BRColors::colorForMultiSeriesChartSeriesWithIndex(activity.selectionOrderIndex())});
    series.setPreventMultiValueColorShading(true);
}

// True for an empty list; the series setup asks only when there are at least two activities.
bool ChartViewManagementController::allActivitiesUseNauticalUnits() const
{
    return std::all_of(m_currentActivities.begin(), m_currentActivities.end(),
                       [](const ActivityPtr& a) { return activityUsesNauticalUnits(*a); });
}

QString ChartViewManagementController::unitLabelForChartType(KLChartType type, bool useNauticalUnits) const
{
    return chartseriestables::unitLabelForChartType(type, useNauticalUnits,
                                                    AppPreferences::sharedPreferences().unitOptions());
}

// Rebuilds the bands from nothing. Clearing comes first, so each early return leaves the series
// without zones instead of with those of an earlier configuration.
void ChartViewManagementController::updateZonesOfChartSeriesForActivity(BRChartSeries& series,
                                                                         const KesaDocumentChartConfigurationItem& item,
                                                                         const Activity& activity) const
{
    series.clearZones();
    if (!m_currentConfiguration || !m_currentConfiguration->zonesConfiguration() || !item.zones()) return;
    const auto zones = m_currentConfiguration->zonesConfiguration()->zonesForChartType(item.chartType());
    if (!zones) return;
    // Filled in by the call below together with the factor, both for this activity. A zone maximum
    // of 0.9 with factor 200 and constant 10 becomes 0.9 x 200 + 10 = 190, which is then converted
    // to display units.
    double constant = 0.0;
    const double factor = KesaDataCruncher(m_athlete).zonesValueFactorForActivity(*zones, activity, &constant);
    series.setZonesMirrorNegative(zones->mirrorNegativeValues());
    const auto& items = zones->items();
    // A single zone divides nothing, so bands are drawn from two zones up.
    if (items.size() < 2) return;
    const bool nautical = activityUsesNauticalUnits(activity);
    const int64_t unitOptions = AppPreferences::sharedPreferences().unitOptions();
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& zone = items[i];
        // Ends the loop instead of skipping one zone: with the third of five hidden, only the
        // first two are added.
        if (!zone->visible()) break;
        // The open top stays the largest finite value in display units: converting it (a pace is
        // the inverse of a speed) would close it.
        const bool open = zone->topZone() || i + 1 == items.size();
        // The last zone counts as open even when it is not marked as the top one, so values above
        // its own maximum still fall into it.
        const double bound =
            open ? std::numeric_limits<double>::max()
                 : KesaChartValueInDisplayUnits(item.chartType(), nautical, zone->maxValue() * factor + constant,
                                                unitOptions);
        series.addZone(zone->name(), zone->color(), bound);
    }
}

// Walks down from any series. A parent has no activity and only passes the item on; each
// sub-series gets bounds worked out for its own activity, because factor and constant can differ
// between activities.
void ChartViewManagementController::updateZonesOfChartSeries(BRChartSeries& series,
                                                             const KesaDocumentChartConfigurationItem& item) const
{
    if (const ActivityPtr activity = activityRepresentedBySeries(series))
        updateZonesOfChartSeriesForActivity(series, item, *activity);
    for (const auto& sub : series.subSeries()) updateZonesOfChartSeries(*sub, item);
}
