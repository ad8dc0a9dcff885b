#pragma once

#include "BRFramework/chartdata/BRChartPoint.h"
#include "BRFramework/chartdata/BRChartSeriesSection.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/Color.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/charts/KesaDataCruncherBestsEntry.h"
#include "src/core/charts/KesaDataCruncherDateRange.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/settings/KesaDocumentZonesCounter.h"
#include "src/core/units/Units.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

class Activity;
class KesaAthlete;
struct KesaSeriesStep;
class KesaAthleteWeightHistoryItem;
class KesaDocumentZones;
class KesaDocumentZone;
class KesaDocumentVariableConfiguration;
class KesaActivityTypesServices;
class KesaZonesDistributionIndexServices;
namespace platform {
class DateFormatter;
}
using ActivityPtr = std::shared_ptr<Activity>;

// A chart series: points whose values are already in display units (NaN is a gap). A producer
// that has nothing to show answers an empty series.
using KesaChartSeries = std::vector<BRChartPoint>;

// The value of a chart type in the user's display units, from the metric value a series is
// computed in (km/h, s/km, km, m, °C; every other type is passed through) under the unit choices
// unitOptions (units::chartValueInDisplayUnits).
double KesaChartValueInDisplayUnits(KLChartType type, bool nautical, double value, int64_t unitOptions);

// A route segment matched on an activity's track, as the section maker needs it.
struct KesaDataCruncherSegmentMatch {
    QString segmentId;
    int64_t startIndex = 0;
    int64_t endIndex = 0;
};

// The document's route segments, looked up by id for their names.
// What a history chart shows: the value of which chart type, cut into which intervals, and how
// the intervals are filled (plain, stacked by activity type, or a zone distribution).
struct KesaHistoryChartOptions {
    KLChartType type{};
    KesaChartValueType valueType{};
    KesaHistoryInterval interval{};
    // Intervals without activities are left out (true) or shown empty.
    bool hidesEmptyIntervals = false;
    // Empty intervals get NaN values (true) or zeros.
    bool useNaNValuesForEmptyIntervals = false;
    // One stacked value per activity type used, named and coloured through activityTypes.
    bool stackedByActivityType = false;
    const KesaActivityTypesServices* activityTypes = nullptr;
    // Each interval's time or distance in the zones of variableConfiguration, counted through
    // zonesDistributionIndex; relativeDistribution gives shares instead of amounts.
    bool buildDistributionHistory = false;
    KesaChartBasis distributionBasis = KesaChartBasisTime;
    bool relativeDistribution = false;
    const KesaZonesDistributionIndexServices* zonesDistributionIndex = nullptr;
    const KesaDocumentVariableConfiguration* variableConfiguration = nullptr;
    // Empty ranges after the last activity, one fewer than the number (the stress forecast).
    int64_t numberOfAdditionalEndRanges = 0;
};

class KesaDataCruncherSegmentNames {
public:
    virtual ~KesaDataCruncherSegmentNames() = default;
    // nullopt for an unknown id; a null text for a segment without a name.
    virtual std::optional<QString> nameOfSegmentWithId(const QString& segmentId) const = 0;
};

// Turns model data into chart series. A cruncher is a short-lived worker made for one request
// with one of three inputs: an activity with its track and the athlete (activity charts), the
// athlete alone (history charts and the zone index), or the date-sorted athlete log (athlete
// charts). The caller sets the options, asks for one or more series and lets it go.
//
// A cruncher belongs to the thread that made it and keeps no state between requests beyond its
// options, the caches of its track and the history sums. A request for a track series or a
// distribution keeps its working state in a pass of its own (Pass, on the producer's stack), so
// that one request never sees what an earlier one left behind. The track it walks must not change
// while it lives.
//
// The producers live in source files of their own, named after their family
// (KesaDataCruncher+Splits.cpp, +Distributions.cpp, ...); this header lists them by family too.
class KesaDataCruncher {
public:
    using AthletePtr = std::shared_ptr<KesaAthlete>;
    using HistoryItemPtr = std::shared_ptr<KesaAthleteWeightHistoryItem>;

    // ---- Creation ------------------------------------------------------------------------
    KesaDataCruncher();
    // History charts and the zone index.
    explicit KesaDataCruncher(AthletePtr athlete);
    // Activity charts over `track` (which the cruncher keeps).
    KesaDataCruncher(ActivityPtr activity, TrackPointVector track, AthletePtr athlete);
    // Activity charts over a track someone else keeps alive for the cruncher's life (the
    // activity's own loaded track, a caller's array).
    KesaDataCruncher(ActivityPtr activity, std::span<const TrackPoint> track, AthletePtr athlete);
    // Athlete charts over the date-sorted log.
    explicit KesaDataCruncher(std::vector<HistoryItemPtr> sortedHistory);
    ~KesaDataCruncher();
    KesaDataCruncher(const KesaDataCruncher&) = delete;
    KesaDataCruncher& operator=(const KesaDataCruncher&) = delete;

    static std::shared_ptr<KesaDataCruncher> cruncherForSummaryWithAthlete(AthletePtr athlete);
    static std::shared_ptr<KesaDataCruncher> cruncherForActivity(ActivityPtr activity, TrackPointVector track,
                                                                 AthletePtr athlete);
    // Over the activity's loaded track (an empty track when it is not loaded).
    static std::shared_ptr<KesaDataCruncher> cruncherForActivity(ActivityPtr activity, AthletePtr athlete);
    static std::shared_ptr<KesaDataCruncher> cruncherForSortedHistory(std::vector<HistoryItemPtr> sortedHistory);

    // ---- Inputs --------------------------------------------------------------------------
    const ActivityPtr& activity() const { return m_activity; }
    std::span<const TrackPoint> activityTrack() const { return m_activityTrack; }
    const AthletePtr& athlete() const { return m_athlete; }
    const std::vector<HistoryItemPtr>& weightHistory() const { return m_weightHistory; }

    // ---- Options -------------------------------------------------------------------------
    bool useCoordinatesForDistanceCalculation() const { return m_useCoordinatesForDistanceCalculation; }
    void setUseCoordinatesForDistanceCalculation(bool v) { m_useCoordinatesForDistanceCalculation = v; }
    bool useSpeedDataIfAvailable() const { return m_useSpeedDataIfAvailable; }
    void setUseSpeedDataIfAvailable(bool v) { m_useSpeedDataIfAvailable = v; }
    bool strictlyUseMetricUnits() const { return m_strictlyUseMetricUnits; }
    void setStrictlyUseMetricUnits(bool v) { m_strictlyUseMetricUnits = v; }

    // The geodesic lengths of the track's steps measured so far (NaN: not yet), for a later
    // cruncher of the very same points (they depend on the points alone): take them from this one
    // when done, hand them to the next one before it runs. A list of another length than the
    // track is ignored.
    std::vector<double> takeStepDistances();
    void adoptStepDistances(std::vector<double> distances);
    // For display (chart series, map decoration): when the cruncher works over the activity's
    // loaded track itself, its steps are read from the lengths kept for that track
    // (ActivityStepLengths: measured once for every reader, from each point back to the one
    // before) instead of measured here.
    // A step so read may differ from this cruncher's own measurement in the last bit only.
    // Stored values never come from a cruncher that shares.
    void shareTrackStepLengths();
    // The unit choices display values are converted with: the caller's, taken where the settings
    // live (the main thread: units::currentUnitOptions()); every metric unit until set. The cruncher
    // itself never reads the settings, so it may work on any thread.
    int64_t unitOptions() const { return m_unitOptions; }
    void setUnitOptions(int64_t options) { m_unitOptions = options; }
    bool useNauticalUnits() const { return m_useNauticalUnits; }
    void setUseNauticalUnits(bool v) { m_useNauticalUnits = v; }
    bool generateActivitySections() const { return m_generateActivitySections; }
    void setGenerateActivitySections(bool v) { m_generateActivitySections = v; }
    bool generateSegmentSections() const { return m_generateSegmentSections; }
    void setGenerateSegmentSections(bool v) { m_generateSegmentSections = v; }
    // One integer placeholder: the section's number.
    const QString& activitySectionFormatString() const { return m_activitySectionFormatString; }
    void setActivitySectionFormatString(const QString& v) { m_activitySectionFormatString = v; }
    // The route segments matched on the activity, in track order.
    const std::vector<KesaDataCruncherSegmentMatch>& orderedSegmentMatchInfos() const
    {
        return m_orderedSegmentMatchInfos;
    }
    void setOrderedSegmentMatchInfos(std::vector<KesaDataCruncherSegmentMatch> v)
    {
        m_orderedSegmentMatchInfos = std::move(v);
    }
    const std::shared_ptr<const KesaDataCruncherSegmentNames>& segments() const { return m_segments; }
    void setSegments(std::shared_ptr<const KesaDataCruncherSegmentNames> v) { m_segments = std::move(v); }
    bool addGearChangeAnnotations() const { return m_addGearChangeAnnotations; }
    void setAddGearChangeAnnotations(bool v) { m_addGearChangeAnnotations = v; }
    const QString& pendingPointAnnotation() const { return m_pendingPointAnnotation; }
    void setPendingPointAnnotation(const QString& v) { m_pendingPointAnnotation = v; }
    // Not owned: receives the length of every closed split while set.
    std::vector<double>* recordedSplitDistances() const { return m_recordedSplitDistances; }
    void setRecordedSplitDistances(std::vector<double>* v) { m_recordedSplitDistances = v; }
    // Storage the next track series (sequence, splits, distribution) is written into instead of a new
    // array: its points are dropped, its capacity kept. A caller that rebuilds a long series hands
    // the old series' array back, so the rebuild writes into memory already in use rather than into
    // fresh pages. Used once.
    void setRecycledPoints(std::vector<BRChartPoint> storage) { m_recycledPoints = std::move(storage); }
    // The last valid value per athlete log key (athlete charts).
    const platform::ValueDictionary& lastValidVitals() const { return m_lastValidVitals; }
    void setLastValidVitals(platform::ValueDictionary v) { m_lastValidVitals = std::move(v); }

    // The sections made with the last track series.
    const std::vector<BRChartSeriesSection>& chartSections() const { return m_chartSections; }

    // ---- Units ---------------------------------------------------------------------------
    // The value unchanged with strictlyUseMetricUnits, else in display units (by unitOptions). Inline:
    // a series converts every point, and most types have no display unit of their own.
    double convertValue(double value, KLChartType type) const
    {
        if (m_strictlyUseMetricUnits || KLChartTypeTraitsOf(type).displayQuantity == units::ChartQuantity::None)
            return value;
        return KesaChartValueInDisplayUnits(type, m_useNauticalUnits, value, m_unitOptions);
    }
    // What turns a zone set's bounds into series values for the activity: the factor returned, the
    // constant into *constant (from the athlete's log entry in effect on the activity's date).
    double zonesValueFactorForActivity(const KesaDocumentZones& zones, const Activity& activity,
                                       double* constant) const;
    // Appends a point (no colour) and returns it.
    BRChartPoint& addToPoints(KesaChartSeries& points, double value, const QString& text, double units,
                              KLChartType type, int64_t startIndex, int64_t endIndex);

    // ---- Track series: sequences, splits and single values (KesaDataCruncher+Splits.cpp) -------
    // One point per accepted track step.
    KesaChartSeries generateSequenceForBasis(KesaChartBasis basis, KLChartType type, KesaChartValueType valueType);
    KesaChartSeries generateSequenceForBasis(KesaChartBasis basis, KLChartType type, KesaChartValueType valueType,
                                             int64_t startIndex, int64_t endIndex);
    // The same sequence (value type Average) as steps: each point's units, value, start and end
    // index, without the chart points' state.
    std::vector<KesaSeriesStep> generateSequenceStepsForBasis(KesaChartBasis basis, KLChartType type,
                                                              int64_t startIndex, int64_t endIndex);
    // One point per split of `splitDistance` metres (distance basis) or seconds (time basis); a
    // length of 0 splits at the laps. Type 29 gives the gradient-normalised speed. A split (or a
    // single value) in which the channel of the chart type (heart rate, cadence, power,
    // temperature, elevation...) has no reading at all is NaN, a gap, rather than the reading
    // carried over from before it. Sequences carry the last reading over samples without one.
    KesaChartSeries generateSplitsForBasis(KesaChartBasis basis, double splitDistance, KLChartType type,
                                           KesaChartValueType valueType);
    KesaChartSeries generateSplitsForBasis(KesaChartBasis basis, double splitDistance, KLChartType type,
                                           KesaChartValueType valueType, int64_t startAtIndex, int64_t upToIndex);
    // Splits of the given lengths, one after the other (the last length repeats no further).
    KesaChartSeries generateSplitsForBasis(KesaChartBasis basis, const std::vector<double>& splitDistances,
                                           KLChartType type, KesaChartValueType valueType);
    // The value of a chart type over a track range; NaN when there is none.
    double splitValueForBasis(KesaChartBasis basis, KLChartType type, KesaChartValueType valueType,
                              int64_t startIndex, int64_t endIndex);
    // splitValueForBasis of each range between neighbouring indexes (indexes[k - 1] to indexes[k]
    // gives the value at k; the value at 0 is NaN), each the same to the bit, without a chart
    // point made for each: a track's decoration asks for one value per step of a long track.
    std::vector<double> splitValuesBetweenIndexes(KesaChartBasis basis, KLChartType type, KesaChartValueType valueType,
                                                  std::span<const int64_t> indexes);
    // The speed a gradient (a fraction) makes worth on the flat.
    static double normalizeSpeed(double speed, double gradient);

    // ---- Zone and gear distributions (KesaDataCruncher+Distributions.cpp) ----------------------
    // Shares of time (time basis) or distance spent per zone of `zones` (nullptr: per gear, type
    // 67) over a track range, with legend texts of kind `legend` (0 bounds, 1 percentage, 2 zone
    // name, 3 amount). Empty when nothing was counted.
    KesaChartSeries generateDistributionForBasis(KesaChartBasis basis, KLChartType type,
                                                 KesaChartValueType valueType, const KesaDocumentZones* zones,
                                                 double zonesFactor, double zonesConstant, int32_t legend,
                                                 int64_t fromIndex, int64_t toIndex);
    // Counts a whole activity in metric units into `counter` for the zone index; nothing when the
    // activity lacks the data of the chart type.
    void updateDistributionCountersForActivity(const ActivityPtr& activity, std::span<const TrackPoint> track,
                                               KesaChartBasis basis, KLChartType type,
                                               const std::shared_ptr<KesaDocumentZones>& zones,
                                               KesaDocumentZonesCounter& counter);
    // One count of the zone index: a chart type on a basis, its zones (nullptr: per gear) and the
    // counter it adds to (not owned).
    struct DistributionCount {
        KesaChartBasis basis;
        KLChartType type;
        std::shared_ptr<KesaDocumentZones> zones;
        KesaDocumentZonesCounter* counter;
    };
    // The counts one after the other, as the call above makes each, in one visit of the track:
    // the step distances that several of them need are worked out once.
    void updateDistributionCountersForActivity(const ActivityPtr& activity, std::span<const TrackPoint> track,
                                               std::span<const DistributionCount> counts);

    // ---- Producers of the other chart families are declared below this line ----------------
    // ---------------------------------------------------------------------------------------------
    // Activity history: an ordered list of activities cut into days, weeks, months or years, one
    // point per interval (values in display units). Empty result: no points.

    // The colour and name lists receive one entry per stacked value (or the zone colours of a
    // distribution history). The first date receives the start of the first interval shown.
    KesaChartSeries calendarChartPointsFromOrderedActivities(const std::vector<ActivityPtr>& activities,
                                                             const KesaHistoryChartOptions& options,
                                                             std::vector<platform::Color>* colors = nullptr,
                                                             QStringList* valueNames = nullptr,
                                                             std::optional<platform::Date>* firstDateInTimeline = nullptr);

    // Appends the ranges of the activities (those with a date, in list order) and collects the
    // activity type ids used. Empty intervals between activities become empty ranges unless they
    // are hidden; numberOfAdditionalEndRanges - 1 empty forecast ranges follow the last activity.
    void buildHistoryDateRangesFromOrderedActivities(const std::vector<ActivityPtr>& activities,
                                                     KesaHistoryInterval interval, bool hidesEmptyIntervals,
                                                     std::vector<KesaDataCruncherDateRange>& ranges,
                                                     std::set<QString>* usedActivityTypesIds,
                                                     const platform::Calendar& calendar,
                                                     int64_t numberOfAdditionalEndRanges,
                                                     std::optional<platform::Date>* firstDate);
    // The start of the interval holding the date (weeks start on the calendar's first weekday).
    static platform::Date normalizedDateForDate(platform::Date date, KesaHistoryInterval interval,
                                                const platform::Calendar& calendar);
    static platform::Calendar::Units calendarUnitsForNormalizationForInterval(KesaHistoryInterval interval);
    static platform::Calendar::Units gapCalendarUnitsForInterval(KesaHistoryInterval interval);
    static platform::DateComponents rangeUnitDeltaComponentsForInterval(KesaHistoryInterval interval);
    // The framework's date-unit mask of one interval (BRDateUnits); 0 for other values.
    static unsigned frameworkUnitsForInterval(KesaHistoryInterval interval);
    // Whole intervals in a calendar difference (days / 7 for weeks); 0 for other intervals.
    static int64_t deltaForGap(const platform::DateComponents& gap, KesaHistoryInterval interval);
    // Appends gap - 1 empty ranges, one interval after another, after the date.
    void fillGapInRanges(std::vector<KesaDataCruncherDateRange>& ranges, int64_t gap, platform::Date fromDate,
                         const platform::Calendar& calendar, const platform::DateComponents& deltaComponents,
                         bool forecastRange);

    // The activity's value for the chart type in display units; NaN for no value. Averages that are
    // weighted by duration multiply the value by the duration and set *resultDivisor to it.
    double valueForActivity(const Activity& activity, KLChartType type, KesaChartValueType valueType,
                            double* resultDivisor) const;
    static bool summaryChartTypeSupportsTotal(KLChartType type);
    static bool summaryChartTypeSupportsAverage(KLChartType type);
    // The interval's value from the running sums.
    double summaryValueForType(KLChartType type, KesaChartValueType valueType, KesaHistoryInterval interval);
    BRChartPoint& addSummaryValueToResults(std::vector<BRChartPoint>& results, platform::Date startDate,
                                           platform::Date endDate, bool setDateOnPoint, KesaChartBasis basis,
                                           KLChartType type, KesaChartValueType valueType,
                                           KesaHistoryInterval interval, bool relativeDistribution,
                                           const platform::Calendar& calendar);
    void addSecondaryValueToPoint(BRChartPoint& point, KLChartType type, KesaChartValueType valueType,
                                  KesaHistoryInterval interval);
    // One point per range from the activities of the type id (all activities without one); with
    // addingSubValues the values are added to the existing points instead, one per range.
    void buildHistoryChartPoints(std::vector<BRChartPoint>& points, bool addingSubValues,
                                 const std::vector<KesaDataCruncherDateRange>& ranges,
                                 const std::optional<QString>& matchingActivityTypeId, KLChartType type,
                                 KesaChartValueType valueType, KesaHistoryInterval interval, bool useNanForMissing,
                                 const platform::Calendar& calendar);
    // Whether an activity of the type id (any activity without one) has a value other than 0.
    bool historyDateRanges(const std::vector<KesaDataCruncherDateRange>& ranges,
                           const std::optional<QString>& containNonZeroValueForActivityTypeId, KLChartType type,
                           KesaChartValueType valueType) const;
    // One point per range with one value per zone: the time (or distance) of the range's
    // activities in each zone, or its share.
    void buildDistributionHistoryChartPoints(std::vector<BRChartPoint>& points,
                                             const std::vector<KesaDataCruncherDateRange>& ranges,
                                             KesaChartBasis basis, KLChartType type, KesaChartValueType valueType,
                                             KesaHistoryInterval interval, bool relativeDistribution,
                                             const KesaZonesDistributionIndexServices* zonesDistributionIndex,
                                             const platform::Calendar& calendar);
    // The zone colours of the activities' setups: those of the zone set with the most zones.
    void setupDistributionHistoryColors(std::vector<platform::Color>* colors,
                                        const std::vector<ActivityPtr>& activities,
                                        const KesaDocumentVariableConfiguration* variableConfiguration,
                                        KLChartType type);

    // ---------------------------------------------------------------------------------------------
    // Athlete charts: one point per entry of the date-sorted athlete log (made with the log), with
    // a value per key in key order; values missing in an entry are carried over from earlier
    // entries, then taken from the reference entry. Gaps of two days or more between entries are
    // filled with NaN points per calendar day. The first date receives the first entry's date when
    // it is empty. `additionalParameter` is the body size (m) for the BMI chart.
    KesaChartSeries calendarChartForAthleteHistoryWithChartType(KLChartType type, const QStringList& keys,
                                                                double additionalParameter,
                                                                const KesaAthleteWeightHistoryItem* referenceItem,
                                                                std::optional<platform::Date>* firstDateInTimeline);
    void addVitalForItem(const KesaAthleteWeightHistoryItem& item, KesaChartSeries& vitals, platform::Date date,
                         double units, const QStringList& keys, KLChartType type, double weightFactor,
                         double additionalParameter, const KesaAthleteWeightHistoryItem* referenceItem);
    // One value per key, in display units (NaN for none).
    std::vector<double> vitalValuesOfItem(const KesaAthleteWeightHistoryItem& item, const QStringList& keys,
                                          KLChartType type, double weightFactor, double additionalParameter,
                                          const KesaAthleteWeightHistoryItem* referenceItem);
    // NaN points of numberOfValues values over totalUnits seconds from the date: one up to the next
    // midnight, then one per calendar day.
    void fillGapInVitals(KesaChartSeries& vitals, int64_t numberOfValues, platform::Date fromDate, double totalUnits,
                         const platform::Calendar& calendar);

    // ---------------------------------------------------------------------------------------------
    // Training stress: long-term and short-term stress and their balance, day by day, from the
    // training stress level of the activities; optionally continued by forecast days without
    // training, and limited to the days of a first and last visible activity.
    KesaChartSeries calendarStressChartFromOrderedActivities(
        const std::vector<ActivityPtr>& activities, KLChartType type, KesaChartValueType valueType,
        const Activity* firstVisibleActivity, const Activity* lastVisibleActivity, int64_t forecastDays,
        std::optional<platform::Date>* firstDateInTimeline);
    void buildStressChartPoints(std::vector<BRChartPoint>& points,
                                const std::vector<KesaDataCruncherDateRange>& ranges, KLChartType type,
                                KesaChartValueType valueType, bool addForecastPoints);
    // The point of a day (its units the day's length in the calendar, the current one by default).
    BRChartPoint& addHistoryStressValues(const std::vector<double>& values, std::vector<BRChartPoint>& results,
                                         platform::Date startDate, platform::Date endDate,
                                         const platform::Calendar* calendar = nullptr);
    BRChartPoint& addHistoryStressValue(double value, std::vector<BRChartPoint>& results, platform::Date startDate,
                                        platform::Date endDate);

    // ---------------------------------------------------------------------------------------------
    // Swim laps and best efforts: series of values the activity already holds. Swim-lap values are
    // not converted to other units. Empty result: no points.

    // One point per lap of the activity (units: the lap's duration in the time basis, else 1).
    KesaChartSeries generateLapSequenceForBasis(KesaChartBasis basis, KLChartType type, bool showInactive,
                                                          bool showAnnotations);
    // The kind of best-effort segment a best-effort chart of the basis shows.
    static KesaActivitySegmentType activitySegmentTypeWithBasis(KesaChartBasis basis, KLChartType type,
                                                                int64_t unitOptions);
    // Points of the entries of the segment type, padded with NaN points to at least
    // mustHaveNumberOfPoints.
    KesaChartSeries generateBestsWithSegments(const std::vector<KesaDataCruncherBestsEntry>& segments,
                                                        KesaChartBasis basis, KLChartType type, int32_t segmentType,
                                                        int64_t mustHaveNumberOfPoints);
    static int64_t numberOfBestsForSegmentType(int32_t segmentType,
                                               const std::vector<KesaDataCruncherBestsEntry>& bestSegments);
    static int64_t maximumNumberOfBestsForSegmentType(int32_t segmentType,
                                                      const std::vector<std::vector<KesaActivitySegmentPtr>>& allBestSegments);
    // The activity's best efforts, with as many bars as the compared activities have at most.
    KesaChartSeries generateBestsForBasis(KesaChartBasis basis, KLChartType type,
                                                    const std::vector<std::vector<KesaActivitySegmentPtr>>* comparisonSegments);
    // Keeps the segment under its width when it beats the one kept there.
    static void collectBestsWithSegment(const KesaActivitySegmentPtr& segment, const Activity& activity,
                                        std::map<double, KesaDataCruncherBestsEntry>& combinedBests,
                                        const platform::DateFormatter& formatter);
    KesaChartSeries buildBestsChartWithBests(const std::vector<KesaDataCruncherBestsEntry>& bests,
                                                       KesaChartBasis basis, KLChartType type, int32_t segmentType);
    // For every width, the best segment of the activities marked for the best-effort history.
    KesaChartSeries bestsChartFromOrderedActivities(const std::vector<ActivityPtr>& activities,
                                                              KesaChartBasis basis, KLChartType type);

private:
    // The working state of one request for a track series or a distribution: what kind of run it
    // is, how samples are read, the split being summed and the zone or gear counters. Each
    // producer makes its own on the stack and hands it down, so that nothing of one request
    // reaches the next and the cruncher's fields are its inputs, options, results and the caches
    // of the track (which depend on the track only).
    struct Pass {
        // ---- The kind of run ----
        // Split length in metres or seconds (0 or less: at the laps); the list, when set, wins.
        double globalSplitDistance = 0.0;
        const std::vector<double>* splitDistances = nullptr;
        int64_t currentSplitDistanceIndex = 0;
        bool singlePointSplits = false;
        bool onlyOneSplitValue = false;
        bool countingZoneDistribution = false;
        // When set, each point goes here as a step instead of into the series.
        std::vector<KesaSeriesStep>* steps = nullptr;

        // ---- How samples are read (prepareDataFlagsForChartType) ----
        bool useRawAltitudeWhenRequestingAltitude = false;
        bool usePrecalculatedSpeed = false;
        bool usePrecalculatedDistance = false;

        // ---- The split being summed ----
        double runningDistance = 0.0;
        double runningSum = 0.0;
        double runningSumWeighted = 0.0;
        double runningMinimumValue = 0.0;
        double runningMaximumValue = 0.0;
        double runningDivisor = 0.0;
        // Samples of the current split that carried a value of the chart type's own channel.
        int64_t runningValidSamples = 0;
        // Seconds of the step a point per step closes.
        double stepSeconds = 0.0;
        std::optional<double> runningTwoPointAverageLastValue;
        double lastSplitValue = 0.0;
        int64_t lastStartIndex = 0;
        double lastPointValue = 0.0;
        // Set by crunchValueFromPoint: the sample carried a valid value of the channel.
        bool lastValueWasValid = false;
        // The length of the split being summed (from nextSplitDistance).
        double splitLength = 0.0;
        // A sample with a value of the chart type's channel was met (samples before the first
        // reading of a carried channel count in no average).
        bool readingSeen = false;
        // A skipped sample was a split point: the split (and the section) close at the next step.
        bool skippedSplit = false;
        bool skippedSplitForSections = false;

        // ---- Zone and gear counting ----
        const KesaDocumentZones* countingZones = nullptr;
        double zonesEvaluationFactor = 0.0;
        double zonesEvaluationConstant = 0.0;
        KesaDocumentZonesCounter* zonesCounter = nullptr;
        KesaDocumentZonesCounterPtr ownedZonesCounter;
        int32_t distributionLegend = 0;
        int64_t lastFrontGearToothCount = 0;
        int64_t lastRearGearToothCount = 0;
        // Ascending tooth counts.
        std::vector<int64_t> allFrontGears;
        std::vector<int64_t> allRearGears;

        // ---- Altitude holes: per sample the nearest samples before and after with an altitude,
        // and the running distance along the track; built on the first hole (they depend on how
        // the pass reads altitudes and distances). ----
        bool altitudeIndexReady = false;
        std::vector<int64_t> previousAltitudeIndex;
        std::vector<int64_t> nextAltitudeIndex;
        std::vector<double> trackDistanceSums;
    };

    // Track sample values and filtering (KesaDataCruncher+Samples.cpp). The steps a walk takes per
    // sample (crunchValueFromPoint, splitProgressForType, isPlacedSample, shouldIgnorePoint) are
    // defined inline in KesaDataCruncherSampleSteps.h, for the walks to inline.
    void prepareDataFlagsForChartType(Pass& pass, KLChartType type);
    double altitudeForTrackPoint(Pass& pass, const TrackPoint& point) const;
    [[gnu::always_inline]] double distanceFromTrackPoint(Pass& pass, const TrackPoint& a, const TrackPoint& b)
    {
        if (pass.usePrecalculatedDistance) return a.distanceValue() - b.distanceValue();
        return geodesicDistance(a, b);
    }
    double nearestAltitudeInTrackFromIndex(Pass& pass, int64_t index, int direction, double* distance);
    double interpolatedAltitudeAtPointIndex(Pass& pass, int64_t index);
    double crunchValueFromPoint(Pass& pass, const TrackPoint& point, int64_t pointIndex,
                                const TrackPoint& referencePoint, KesaChartBasis basis, KLChartType type);
    double splitProgressForType(Pass& pass, KesaChartBasis basis, const TrackPoint& from, const TrackPoint& to);
    // Whether a sample has a place along the track as the pass reads it (and an altitude where the
    // type needs one).
    bool isPlacedSample(Pass& pass, const TrackPoint& p, bool needsAltitude);
    bool shouldIgnorePoint(Pass& pass, const TrackPoint& point, const TrackPoint* lastPoint, KesaChartBasis basis,
                           KLChartType type, bool* ignoredPointIsSplit, bool* ignoredPointIsSplitForSections);
    bool rememberLastPointValueForPoint(Pass& pass, const TrackPoint& point, KLChartType type);
    // Sets the values carried in from before index (the last reading at or before it) for a run
    // from there, where the type carries any (presetsLastPointValue).
    void presetLastPointValueToIndex(Pass& pass, int64_t index, KLChartType type);
    bool presetsLastPointValue(KLChartType type) const;
    int64_t firstValidPointIndexWithBasis(Pass& pass, KesaChartBasis basis, KLChartType type, int64_t index);
    bool activityHasTrackFlag(uint64_t mask) const;
    void loadAthleteValues();

    // The split engine (KesaDataCruncher+Splits.cpp): the run over a track range, in its steps.
    class SplitSections;
    KesaChartSeries generateSplitsForType(Pass& pass, KesaChartBasis basis, KLChartType type,
                                          KesaChartValueType valueType, int64_t startAtIndex, int64_t upToIndex,
                                          double lastPointValuePreset);
    // generateSplitsForType's walk from its first sample f. Basis and Type are the plain values or,
    // for the runs a chart makes most, std::integral_constant ones (an instance of the walk of its
    // own, in which the steps' branches on them fold away).
    template <class Basis, class Type>
    void walkSplitRun(Pass& pass, KesaChartSeries& result, SplitSections& sections, Basis basis, Type type,
                      KesaChartValueType valueType, int64_t f, int64_t last);
    // Resets the pass for a run and answers the index of its first sample (the track's size when
    // there is none).
    int64_t beginSplitRun(Pass& pass, KesaChartSeries& result, KesaChartBasis basis, KLChartType type,
                          int64_t first, int64_t last, double preset);
    // Measures the range's step distances ahead when the run reads them (part of beginSplitRun).
    void measureStepsAhead(Pass& pass, KesaChartBasis basis, KLChartType type, int64_t first, int64_t last);
    // beginSplitRun for a pass whose samples are read as prepareDataFlagsForChartType set them up
    // already: resets the split's sums and answers the run's first sample.
    int64_t restartSplitRun(Pass& pass, KesaChartBasis basis, KLChartType type, int64_t first, double preset);
    // The run of a one-value pass (onlyOneSplitValue, no split length) from first to last, its
    // samples read as set up already: true when it gave its value (to pass.steps).
    bool runOneSplitOverRange(Pass& pass, KesaChartBasis basis, KLChartType type, KesaChartValueType valueType,
                              int64_t first, int64_t last, double preset);
    // Gear changes: counted in gear distributions, else annotated when asked.
    void noteGearOfSample(Pass& pass, const TrackPoint& sample);
    // Adds the value of one accepted step (sample against reference) to the split's sums.
    void addStepToSplit(Pass& pass, int64_t index, const TrackPoint& reference, const TrackPoint& sample,
                        double progress, KesaChartBasis basis, KLChartType type, bool tracksExtremes);
    // Closes the split with a point when its length is reached, at a split point when splitting at
    // laps, or at every step for a point per step.
    void closeSplitIfDue(Pass& pass, KesaChartSeries& result, int64_t index, const TrackPoint& reference,
                         const TrackPoint& sample, KesaChartBasis basis, KLChartType type,
                         KesaChartValueType valueType);
    // From an accepted sample at index: past the stop samples after it to the first one that is
    // neither a stop nor skipped against the reference; the track's size when the track ends first.
    int64_t skipStopSamples(Pass& pass, int64_t index, const TrackPoint& reference, KesaChartBasis basis,
                            KLChartType type);
    KesaChartSeries generateNormalizedSpeedSplitsForType(Pass& pass, KesaChartBasis basis, KesaChartValueType valueType,
                                                         int64_t startAtIndex, int64_t upToIndex);
    void addSplitToPoints(Pass& pass, KesaChartSeries& points, double units, KesaChartBasis basis, KLChartType type,
                          KesaChartValueType valueType, int64_t startIndex, int64_t endIndex);
    double normalizeValue(double value, double splitDistance, double elapsedTime, KesaChartBasis basis,
                          KLChartType type) const;
    void setMinMaxValue(Pass& pass, double value, KLChartType type);
    double twoPointAverageValueForValue(Pass& pass, double value);
    double nextSplitDistance(Pass& pass);
    void addSplitDistance(double distance);
    void resetRunningValues(Pass& pass);
    void segmentNameForMatchInfo(const KesaDataCruncherSegmentMatch* match, int64_t index, QString* sectionName,
                                 QString* shortName) const;
    void makeGearInfoAnnotationWithPoint(Pass& pass, const TrackPoint& point);

    // Distributions (KesaDataCruncher+Distributions.cpp).
    KesaChartSeries chartPointsFromZoneDistributionCountersForChartType(Pass& pass, KLChartType type,
                                                                        KesaChartBasis basis);
    void addDistributionCountersToResult(Pass& pass, KesaChartSeries& result, int64_t startingAtIndex, int direction,
                                         double sum, bool negative, KesaChartBasis basis);
    void addDistributionCounter(Pass& pass, double units, double sum, const KesaDocumentZone& zone,
                                KesaChartSeries& result, bool negative, KesaChartBasis basis);
    QString legendTextForDistributionCounter(Pass& pass, double units, double percentValue,
                                             const KesaDocumentZone* zone, bool negative, KesaChartBasis basis) const;
    QString distributionLegendDescriptionForCounterValue(Pass& pass, double units, KesaChartBasis basis) const;
    void addGearDistributionCountersToResult(Pass& pass, KesaChartSeries& result, double sum, KesaChartBasis basis);
    void addGearDistributionCounter(Pass& pass, double units, double sum, int64_t gearIndex, int64_t counterIndex,
                                    KesaChartSeries& result, KesaChartBasis basis);
    void setupGearInfo(Pass& pass);

    // Neighbours: whether an activity carries the data a chart type needs, and what turns the
    // zone set's bounds into series values for an activity and the athlete
    // (KesaDataCruncher+Neighbours.cpp).
    bool chartTypeHasDataInActivity(const Activity& activity, KLChartType type) const;

    // The geodesic metres between two points' coordinates (0 unless both are valid). A series
    // asks for a step or two per sample: the step between neighbours whose shared length is at hand
    // is read here, inline, and the rest measured (or looked up) by measuredGeodesicDistance.
    [[gnu::always_inline]] double geodesicDistance(const TrackPoint& a, const TrackPoint& b)
    {
        if (m_trackStepLengths && isTrackPoint(a) && isTrackPoint(b)) {
            const ptrdiff_t ia = &a - m_activityTrack.data();
            const ptrdiff_t ib = &b - m_activityTrack.data();
            if (ib - ia == 1 || ia - ib == 1) {
                if (!a.hasValidCoordinate() || !b.hasValidCoordinate()) return 0.0;
                const double shared = (*m_trackStepLengths)[size_t(std::max(ia, ib))];
                if (!std::isnan(shared)) return shared;
            }
        }
        return measuredGeodesicDistance(a, b);
    }
    double measuredGeodesicDistance(const TrackPoint& a, const TrackPoint& b);
    // Works out the steps' geodesic distances of a long range ahead of a run that needs them (on
    // the process's block helpers too, platform::runBlocksOnHelpers).
    void prepareStepDistances(int64_t first, int64_t last);
    bool isTrackPoint(const TrackPoint& point) const
    {
        return !m_activityTrack.empty() && &point >= m_activityTrack.data() &&
               &point < m_activityTrack.data() + m_activityTrack.size();
    }

    // ---- Inputs ----
    ActivityPtr m_activity;
    std::span<const TrackPoint> m_activityTrack;
    std::shared_ptr<const TrackPointVector> m_ownedTrack;
    AthletePtr m_athlete;
    double m_athleteAge = 0.0;
    double m_athleteWeight = 0.0;
    int32_t m_athleteGender = 0;
    int64_t m_athleteVO2max = 0;
    double m_athleteHRmax = 0.0;
    double m_athleteHRrest = 0.0;
    double m_athleteTrimpFactor = 1.0;
    // The athlete's values above are read once for the activity, when its first run begins: a
    // series of many short runs (a track's decoration, one per step) reads the log only once.
    bool m_athleteValuesLoaded = false;
    std::vector<HistoryItemPtr> m_weightHistory;

    // ---- Options and results that the track producers read and write ----
    std::vector<double>* m_recordedSplitDistances = nullptr;
    std::vector<BRChartPoint> m_recycledPoints;
    bool m_useCoordinatesForDistanceCalculation = true;
    bool m_useSpeedDataIfAvailable = false;
    platform::ValueDictionary m_lastValidVitals;
    bool m_strictlyUseMetricUnits = false;
    bool m_useNauticalUnits = false;
    std::vector<BRChartSeriesSection> m_chartSections;
    bool m_generateActivitySections = false;
    bool m_generateSegmentSections = false;
    QString m_activitySectionFormatString;
    std::vector<KesaDataCruncherSegmentMatch> m_orderedSegmentMatchInfos;
    std::shared_ptr<const KesaDataCruncherSegmentNames> m_segments;
    // The annotation the next point takes (set by the caller, or on a gear change) and its style.
    QString m_pendingPointAnnotation;
    int32_t m_pendingAnnotationStyle = 0;
    bool m_addGearChangeAnnotations = false;

    // ---- Working state of the history and stress charts ----
    // Their producers are public steps a caller may run one by one, so their sums stay here.
    double m_historySum = 0.0;
    double m_historyDivisor = 0.0;
    double m_historyMinimum = 0.0;
    double m_historyMaximum = 0.0;
    double m_historyLastValue = 0.0;
    // A range's zone counters while a distribution history is built.
    bool m_historyCountsZones = false;
    KesaDocumentZonesCounterPtr m_historyZonesCounter;
    const Activity* m_firstVisibleActivityInStressChart = nullptr;
    const Activity* m_lastVisibleActivityInStressChart = nullptr;

    // ---- The caller's unit choices (setUnitOptions) and the caches of the track ----
    int64_t m_unitOptions = kUnitOptionsAllMetric;
    // The geodesic length of the step into each sample (NaN: not worked out yet); kept for the
    // cruncher's life, since the track does not change.
    std::vector<double> m_stepDistances;
    // See shareTrackStepLengths(): the track's lengths, fetched when a step is first needed.
    bool m_sharesTrackStepLengths = false;
    std::shared_ptr<const std::vector<double>> m_trackStepLengths;
    const std::vector<double>* sharedTrackStepLengths();
    // The range of steps measured ahead of a run.
    int64_t m_stepDistancesFrom = 0;
    int64_t m_stepDistancesTo = -1;
};

using KesaDataCruncherPtr = std::shared_ptr<KesaDataCruncher>;
