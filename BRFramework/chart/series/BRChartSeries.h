#pragma once

#include "BRFramework/chart/series/BRChartDataPointsDrawData.h"
#include "BRFramework/chart/series/BRChartDataPointsZone.h"
#include "BRFramework/chartdata/BRChartPoint.h"
#include "BRFramework/chart/series/BRChartSeriesDelegate.h"
#include "BRFramework/chartdata/BRChartSeriesSection.h"
#include "BRFramework/chartdata/BRChartValueType.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/ValueTransformer.h"
#include "platform/graphics/Color.h"

#include <algorithm>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

enum BRChartDisplayType : int32_t {
    BRChartDisplayTypeBar = 0,
    BRChartDisplayTypeLine = 1,
    BRChartDisplayTypeDots = 2,
    BRChartDisplayTypePie = 3,
};

// Where a line or dot point sits within its x width (a series of one point always uses the centre).
enum BRChartLinePointOrigin : int32_t {
    BRChartLinePointOriginCenter = 0,
    BRChartLinePointOriginStart = 1,
    BRChartLinePointOriginEnd = 2,
};

// Granularity of a timeline's x axis.
enum BRChartTimelineType : int32_t {
    BRChartTimelineTypeHour = 0,
    BRChartTimelineTypeDay = 1,
    BRChartTimelineTypeWeek = 2,
    BRChartTimelineTypeMonth = 3,
    BRChartTimelineTypeQuarter = 4,
    BRChartTimelineTypeYear = 5,
};

// The absence of a point or value index.
inline constexpr int64_t BRChartNotFound = std::numeric_limits<int64_t>::max();

// What a point lookup found: the (sub-)series holding the point, the point's index in it and the
// value index within the point (BRChartNotFound when the lookup does not report one).
struct BRChartPointHit {
    std::shared_ptr<BRChartSeries> series;
    int64_t pointIndex = BRChartNotFound;
    int64_t valueIndex = BRChartNotFound;

    explicit operator bool() const { return pointIndex != BRChartNotFound; }
};

// The data model of one chart series: its points in x order, how it is drawn and labelled, and
// running statistics that each added point brings up to date. A series may group sub-series (one
// dataset each); the parent then answers extents over its sub-series.
//
// Ownership: a series is held in a std::shared_ptr (the lookups hand out the series that holds a
// point). It owns its sub-series and points; superSeries() is a plain back link that a dying or
// releasing parent clears, and the delegate is held weakly. Main thread only.
//
// Statistics: a sub-series notes each added point in its parent too, so a sub-series attached
// after it was filled does not bring its earlier points into the parent (attach first, then fill,
// or smooth, which notes every point again).
//
// The points are reduced for drawing (BRChartSeries+Reduction.cpp), smoothed
// (BRChartSeries+Smoothing.cpp) and looked up under the pointer (BRChartSeries+Lookup.cpp).
// What a series' reductions keep between calls (BRChartSeries+Reduction.cpp).
struct BRChartReductionMemory;
struct BRChartReductionMemoryDeleter {
    void operator()(BRChartReductionMemory* memory) const;
};

class BRChartSeries : public platform::Observable {
public:
    BRChartSeries();
    ~BRChartSeries() override;
    BRChartSeries(const BRChartSeries&) = delete;
    BRChartSeries& operator=(const BRChartSeries&) = delete;

    const char* className() const override { return "BRChartSeries"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    static std::shared_ptr<BRChartSeries> seriesWithIdentifier(const QString& identifier,
                                                               std::vector<BRChartPoint> points = {});

    // ---- Points (each addition keeps the statistics current) ----

    // Sets the point's pointIndex to the current count and appends it.
    void addPoint(BRChartPoint point);
    void addPoints(std::vector<BRChartPoint> points);
    // A point made from the arguments, added; the added point.
    BRChartPoint& addNamedPoint(const QString& name, const std::vector<double>& numbers, double units,
                                int64_t startIndex, int64_t endIndex, std::optional<platform::Color> color = std::nullopt);
    // Appends each value of points[i] to this series' point i and notes the point again; every own
    // point beyond the end of the list gets one NaN value.
    void addSecondaryPoints(const std::vector<BRChartPoint>& points);
    // Removes every point and resets the statistics, here and in every sub-series.
    void removeAllPoints();
    // The own point array, moved out (its capacity with it) for the caller to reuse; the series is
    // left without points and with its statistics reset, as after removeAllPoints (sub-series keep
    // theirs).
    std::vector<BRChartPoint> takePoints();
    // removeAllPoints(), and drops axisPoints, chartColors and valueNames, here and in every
    // sub-series; the sub-series stay attached and the other settings are kept.
    void clear();

    int64_t count() const { return int64_t(m_points.size()); }
    // A copy of the points.
    std::vector<BRChartPoint> points() const { return m_points; }
    // The live list, for the drawer and the hit tests. Whoever changes values, annotations, selection
    // flags, visibility or value rectangles through it (or through pointAtIndex) calls
    // pointsDidChange() afterwards, so that the next reduction, lookup and layout see the change.
    // The drawer's layouts write the value rectangles themselves.
    std::span<BRChartPoint> pointsData() { return m_points; }
    std::span<const BRChartPoint> pointsData() const { return m_points; }
    void pointsDidChange();
    // The places (ascending) of the points whose visible() is set, for the drawer's walks and the
    // line lookup. It follows every change of visibility that moves generation(): the series' own
    // (reductions, setNanPointsVisible, resetPointVisibility) and a change through pointsData()
    // announced by pointsDidChange(); a change left unannounced is not seen. Rebuilt by the first
    // call after the generation moved (from the reduction's own copy of visibility while that
    // holds, else by reading every point); the reference stays valid until then. Like every other
    // use of the series, on the main thread only.
    const std::vector<int64_t>& visibleIndexes() const;
    // The point at index; nullptr (and a log line) for an index outside the list.
    const BRChartPoint* pointAtIndex(int64_t index) const;
    BRChartPoint* pointAtIndex(int64_t index);
    // Sets a point's selection-end flag (what keeps it visible through a reduction); false for an
    // index outside the list.
    bool setPointIsSelectionStartOrEnd(int64_t index, bool flag);

    // ---- Sub-series ----

    // Attaches series (not this series, nor one attached elsewhere): its superSeries becomes this
    // series and it shares this series' draw data.
    void addSubSeries(const std::shared_ptr<BRChartSeries>& series);
    // Detaches and releases every sub-series (announced under "subSeries").
    void removeSubSeries();
    const std::vector<std::shared_ptr<BRChartSeries>>& subSeries() const { return m_subSeries; }
    bool hasSubSeries() const { return !m_subSeries.empty(); }
    BRChartSeries* superSeries() const { return m_superSeries; }

    std::shared_ptr<BRChartSeriesDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<BRChartSeriesDelegate>& delegate) { m_delegate = delegate; }

    // ---- Statistics ----

    // Brings the statistics up to date with point (here and in the super-series).
    void takeNoteOfPointForMinMaxAverage(const BRChartPoint& point);
    // Back to the empty state, here and in every sub-series.
    void resetMinMaxAverage();
    // The largest finite double / its negative until a point with a value is noted.
    double minPointValue() const { return m_minPointValue; }
    double maxPointValue() const { return m_maxPointValue; }
    double negativePointValuesSum() const { return m_negativePointValuesSum; }
    double positivePointValuesSum() const { return m_positivePointValuesSum; }
    // Sum of (point value sum x units) over the units noted; 0 without units.
    double averageValue() const { return m_averageValue; }

    // ---- Extents (over the sub-series when there are any, else over the own points) ----

    double xStartValue() const;
    double xEndValue() const;   // never below 0 with sub-series
    double subTotalUnits() const { return m_totalUnits; }
    double totalUnits() const;
    int64_t subMaximumNumberOfValuesInPoints() const;
    // Cached until the points change.
    int64_t maximumNumberOfValuesInPoints() const;
    double maximumPointUnitsAtIndex(int64_t index) const;
    // Sum of the value at valueIndex over the own points; NaN as soon as one point has NaN there or
    // no value at that index.
    double totalValueSumAtValueIndex(int64_t valueIndex) const;

    // ---- Colours and zones ----

    const std::vector<platform::Color>& chartColors() const { return m_chartColors; }
    void setChartColors(std::vector<platform::Color> colors) { m_chartColors = std::move(colors); }
    // The last colour of the list.
    std::optional<platform::Color> chartColor() const;
    void addColor(const platform::Color& color) { m_chartColors.push_back(color); }

    // Zones are added in ascending order of their upper bound.
    void addZone(const QString& name, std::optional<platform::Color> color, double maxValue);
    // Drops the zones and zonesMirrorNegative.
    void clearZones();
    const std::vector<BRChartDataPointsZone>& zones() const { return m_zones; }
    // The first zone whose upper bound is at least the value (its magnitude with
    // zonesMirrorNegative); none above the last bound and for NaN.
    const BRChartDataPointsZone* zoneOfValue(double value) const;

    // ---- Reduction (BRChartSeries+Reduction.cpp) ----

    // Marks the points a line or dot drawing shows at xWidth pixels and yPixelsPerUnit (each
    // sub-series by itself): the shape by Ramer-Douglas-Peucker on pixel coordinates, with the
    // tolerance epsilon (0 or less: chosen from the point density, doubled at most three times when
    // too many points stay), every point that needsToBeDisplayed(), and at least one point about
    // every 2 pixels. Points are never removed, so indexes stay. A repeated call with the same
    // arguments and unchanged points does nothing; a call at another width, scale or tolerance on
    // unchanged points keeps the same points a first reduction would, and searches only the spans
    // no earlier reduction of these points searched.
    void reduceVisibleDataPointsByAdjustingToYPixelsPerUnit(double yPixelsPerUnit, double xWidth, double epsilon);
    void subReduceVisibleDataPointsByAdjustingToYPixelsPerUnit(double yPixelsPerUnit, double xWidth, double epsilon);
    // Reads now what the first reduction of a line or dot series reads from its points, and hides
    // them as it does: called once a long series is built, while its points are still in the
    // processor's cache, the reduction at the next layout finds them read (a window's series of
    // tens of thousands of points are built one after the other, and read back at the layout from
    // memory). Does nothing for other series, for series with sub-series, and for points reduced
    // or read before; a change of the points before the reduction makes it read them again.
    void readPointsAheadOfReduction();
    // How many reductions of this series' own points have run (repeats that did nothing not counted).
    int64_t reductionCount() const { return m_reductionCount; }
    // Sets visible() of the own points whose values are all NaN.
    void setNanPointsVisible(bool visible);
    void resetPointVisibility(bool visible);
    // Moves with every change of the own points, their values, their visibility or the flags a
    // reduction reads, and only then: a repeated reduction or hiding that leaves every point as it
    // was keeps it, so a drawing keyed by it stays valid.
    uint64_t generation() const { return m_generation; }
    // Stands for the own points' values as they are now (their number, their values, units and
    // flags too): moves with every pointsDidChange() but those of the series' own changes of
    // visibility (reductions, hiding NaN points), which leave the values alone.
    uint64_t valuesStamp() const { return m_valuesStamp; }
    // What the line layout last placed the own points' values by, vertically: the drawer's to keep
    // (BRChartDataDrawer+Lines.cpp); the other layouts, which write the points' rectangles too,
    // clear it.
    BRChartLineHeightsKey& lineHeightsKey() { return m_lineHeightsKey; }

    // ---- Smoothing (BRChartSeries+Smoothing.cpp) ----

    // Resets the statistics of the series and its sub-series; called right before smoothing.
    void prepareForApplyingRollingInterpolation();
    // Replaces every value by the units-weighted moving average over width point units on each side
    // (each sub-series by itself). With usingOriginalValues the values from before the first
    // smoothing are restored first, so smoothing again replaces the earlier smoothing; width 0
    // only restores. Interior NaN runs are filled, leading and trailing ones kept. Expects every
    // point to have a value at each index below maximumNumberOfValuesInPoints().
    void applyRollingInterpolationUsingWidth(double width, bool usingOriginalValues);
    void subApplyRollingInterpolationUsingWidth(double width, bool usingOriginalValues);

    // ---- Point lookup and index mapping (BRChartSeries+Lookup.cpp) ----

    // The point under position, in the coordinates the drawer placed the value rectangles in;
    // referencePoint is where the current pointer movement started. findingSelectionStart: the
    // position starts a selection (else a selection end is being dragged); findByXValueOnly: only
    // x counts. With sub-series the point with the smallest |value| among the sub-series' hits wins;
    // onlyIn limits the search to that sub-series. Line and dot lookups search by x (no scan).
    BRChartPointHit findChartDataPointByPoint(platform::Point position, platform::Point referencePoint,
                                              bool findingSelectionStart, bool findByXValueOnly,
                                              const BRChartSeries* onlyIn = nullptr);
    // Whether position lies in the pie slice (angles in degrees, running from 90 down to -270).
    static bool isPointInPieSlice(platform::Point position, platform::Point center, double radius,
                                  double startAngle, double endAngle);
    // The visible points left and right of x: the last with its first value's screen x <= x and
    // the first with it >= x (BRChartNotFound for none).
    std::pair<int64_t, int64_t> findLineNeighborPointsForPoint(double x) const;

    // The indexes (ascending) of the points whose source ranges hold the given source indexes (any
    // order). The first index also finds the first point that starts after it, the last one the
    // first point after the previous match that ends after it; a range of two indexes of which only
    // one found a point also covers the first or last point when it reaches past the data there.
    std::vector<int64_t> pointIndexesForStartEndIndexes(const std::vector<int64_t>& sourceIndexes) const;
    // The first point from startingAt on that holds sourceIndex, or (isFirst) starts after it, or
    // (isLast, past startingAt) ends after it; BRChartNotFound for none.
    int64_t pointIndexOfPointWithStartOrEndIndex(int64_t sourceIndex, int64_t startingAt, bool isFirst,
                                                 bool isLast) const;

    // ---- Plain settings ----

    double unitStartValue() const { return m_unitStartValue; }
    void setUnitStartValue(double v) { m_unitStartValue = v; }
    double relativeUnitStartValue() const { return m_relativeUnitStartValue; }
    void setRelativeUnitStartValue(double v) { m_relativeUnitStartValue = v; }
    double unitValue() const { return m_unitValue; }
    void setUnitValue(double v) { m_unitValue = v; }
    double unitMinIncrease() const { return m_unitMinIncrease; }
    void setUnitMinIncrease(double v) { m_unitMinIncrease = v; }
    bool increaseUnitsInMultiplesOfUnitMinIncrease() const { return m_increaseUnitsInMultiplesOfUnitMinIncrease; }
    void setIncreaseUnitsInMultiplesOfUnitMinIncrease(bool v) { m_increaseUnitsInMultiplesOfUnitMinIncrease = v; }
    bool useCustomTextLabelsOnXAxis() const { return m_useCustomTextLabelsOnXAxis; }
    void setUseCustomTextLabelsOnXAxis(bool v) { m_useCustomTextLabelsOnXAxis = v; }
    bool centerLablesOnXAxis() const { return m_centerLablesOnXAxis; }
    void setCenterLablesOnXAxis(bool v) { m_centerLablesOnXAxis = v; }
    bool isTimeline() const { return m_isTimeline; }
    void setIsTimeline(bool v) { m_isTimeline = v; }
    BRChartTimelineType timelineType() const { return m_timelineType; }
    void setTimelineType(BRChartTimelineType v) { m_timelineType = v; }
    BRChartDisplayType displayType() const { return m_displayType; }
    void setDisplayType(BRChartDisplayType v) { m_displayType = v; }
    BRChartLinePointOrigin linePointOrigin() const { return m_linePointOrigin; }
    void setLinePointOrigin(BRChartLinePointOrigin v) { m_linePointOrigin = v; }
    BRChartValueType xValueType() const { return m_xValueType; }
    void setXValueType(BRChartValueType v) { m_xValueType = v; }
    BRChartValueType yValueType() const { return m_yValueType; }
    void setYValueType(BRChartValueType v) { m_yValueType = v; }
    const QStringList& valueNames() const { return m_valueNames; }
    void setValueNames(const QStringList& v) { m_valueNames = v; }
    bool stackedDisplay() const { return m_stackedDisplay; }
    void setStackedDisplay(bool v) { m_stackedDisplay = v; }
    const std::shared_ptr<BRChartDataPointsDrawData>& drawData() const { return m_drawData; }
    void setDrawData(std::shared_ptr<BRChartDataPointsDrawData> v) { m_drawData = std::move(v); }
    // Another series whose value range this one's vertical axis also covers.
    const std::shared_ptr<BRChartSeries>& axisPoints() const { return m_axisPoints; }
    void setAxisPoints(std::shared_ptr<BRChartSeries> v) { m_axisPoints = std::move(v); }
    // The series that use this one as their axisPoints (its vertical axis shows a colour stripe for
    // each). Held weakly: they hold this series. Nothing in the chart fills it; a host may.
    std::vector<std::shared_ptr<BRChartSeries>> axisPointsOf() const;
    void addAxisPointsOf(const std::shared_ptr<BRChartSeries>& series) { m_axisPointsOf.push_back(series); }
    // The identifier given at creation, else the title.
    QString identifier() const { return m_identifier.isNull() ? m_title : m_identifier; }
    void setIdentifier(const QString& v) { m_identifier = v; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& v) { m_title = v; }
    const QString& unitLabel() const { return m_unitLabel; }
    void setUnitLabel(const QString& v) { m_unitLabel = v; }
    // The line drawn in place of the data while neither the series nor any sub-series has a point
    // (what is missing, in the user's words); null: nothing is drawn there.
    const QString& emptyStateText() const { return m_emptyStateText; }
    void setEmptyStateText(const QString& v) { m_emptyStateText = v; }
    // The text to draw now: emptyStateText() while the series (sub-series included) has no point.
    QString shownEmptyStateText() const;
    // The unit of the x values ("km"), drawn at the right end of the horizontal axis; null by
    // default, and then the axis shows none.
    const QString& xUnitLabel() const { return m_xUnitLabel; }
    void setXUnitLabel(const QString& v) { m_xUnitLabel = v; }
    // The scope-bar button's menu description; stored only.
    const std::shared_ptr<void>& menu() const { return m_menu; }
    void setMenu(std::shared_ptr<void> v) { m_menu = std::move(v); }
    bool selected() const { return m_selected; }
    void setSelected(bool v) { m_selected = v; }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t v) { m_tag = v; }
    bool doNotFill() const { return m_doNotFill; }
    void setDoNotFill(bool v) { m_doNotFill = v; }
    const std::vector<std::shared_ptr<BRChartSeries>>& linkedPoints() const { return m_linkedPoints; }
    void setLinkedPoints(std::vector<std::shared_ptr<BRChartSeries>> v) { m_linkedPoints = std::move(v); }
    double minValueAxisFactor() const { return m_minValueAxisFactor; }
    void setMinValueAxisFactor(double v) { m_minValueAxisFactor = v; }
    double maxValueAxisFactor() const { return m_maxValueAxisFactor; }
    void setMaxValueAxisFactor(double v) { m_maxValueAxisFactor = v; }
    // NaN: automatic.
    double presetMinAxisValue() const { return m_presetMinAxisValue; }
    void setPresetMinAxisValue(double v) { m_presetMinAxisValue = v; }
    double presetMaxAxisValue() const { return m_presetMaxAxisValue; }
    void setPresetMaxAxisValue(double v) { m_presetMaxAxisValue = v; }
    bool zonesMirrorNegative() const { return m_zonesMirrorNegative; }
    void setZonesMirrorNegative(bool v) { m_zonesMirrorNegative = v; }
    // The host's object for this series; stored only.
    const platform::ObjectPtr& representedObject() const { return m_representedObject; }
    void setRepresentedObject(platform::ObjectPtr v) { m_representedObject = std::move(v); }
    bool displaysAccessoryButton() const { return m_displaysAccessoryButton; }
    void setDisplaysAccessoryButton(bool v) { m_displaysAccessoryButton = v; }
    bool supportsZoom() const { return m_supportsZoom; }
    void setSupportsZoom(bool v) { m_supportsZoom = v; }
    // Announced under "displaysAverage".
    bool displaysAverage() const { return m_displaysAverage; }
    void setDisplaysAverage(bool v) { changeValue(QStringLiteral("displaysAverage"), m_displaysAverage, v); }
    bool pointsRepresentIndividualDatasets() const { return m_pointsRepresentIndividualDatasets; }
    void setPointsRepresentIndividualDatasets(bool v) { m_pointsRepresentIndividualDatasets = v; }
    int64_t distributionStartIndex() const { return m_distributionStartIndex; }
    void setDistributionStartIndex(int64_t v) { m_distributionStartIndex = v; }
    int64_t distributionEndIndex() const { return m_distributionEndIndex; }
    void setDistributionEndIndex(int64_t v) { m_distributionEndIndex = v; }
    // Turns y values into texts when yValueType() is custom.
    const platform::ValueTransformerPtr& numberTransformer() const { return m_numberTransformer; }
    void setNumberTransformer(platform::ValueTransformerPtr v) { m_numberTransformer = std::move(v); }
    // None: the series has no sections list (an empty list is a list).
    const std::optional<std::vector<BRChartSeriesSection>>& sections() const { return m_sections; }
    void setSections(std::optional<std::vector<BRChartSeriesSection>> v) { m_sections = std::move(v); }
    bool supportsMetrics() const { return m_supportsMetrics; }
    void setSupportsMetrics(bool v) { m_supportsMetrics = v; }
    bool usePointSumForRollingInterpolation() const { return m_usePointSumForRollingInterpolation; }
    void setUsePointSumForRollingInterpolation(bool v) { m_usePointSumForRollingInterpolation = v; }
    bool assumeMultiValuesAreNonOverlapping() const { return m_assumeMultiValuesAreNonOverlapping; }
    void setAssumeMultiValuesAreNonOverlapping(bool v) { m_assumeMultiValuesAreNonOverlapping = v; }
    bool allowsDuplicateSectionLabels() const { return m_allowsDuplicateSectionLabels; }
    void setAllowsDuplicateSectionLabels(bool v) { m_allowsDuplicateSectionLabels = v; }
    bool preventMultiValueColorShading() const { return m_preventMultiValueColorShading; }
    void setPreventMultiValueColorShading(bool v) { m_preventMultiValueColorShading = v; }

private:
    struct ReductionKey {
        double xWidth = 0.0;
        double yPixelsPerUnit = 0.0;
        double epsilon = 0.0;
        uint64_t generation = 0;
        bool operator==(const ReductionKey&) const = default;
    };

    void noteAddedPoint(const BRChartPoint& point);
    // takeNoteOfPointForMinMaxAverage() in two steps, for a walk over many points: each point's
    // totals added (here and in the super-series), then the averages worked out from the sums.
    void takeNoteOfPointTotals(const BRChartPoint& point);
    void noteAverage();
    // Notes the statistics of every own point anew (totals, units, the most values a point holds,
    // then the average) in one walk, after firstStep(index, point) has had each point while it is
    // at hand; then tells of the change. The statistics start from reset.
    template <class FirstStep>
    void noteStatisticsOfEveryPoint(FirstStep&& firstStep)
    {
        int64_t most = 0;
        for (size_t i = 0; i < m_points.size(); ++i) {
            BRChartPoint& point = m_points[i];
            firstStep(i, point);
            takeNoteOfPointTotals(point);
            m_totalUnits += point.units();
            most = std::max(most, point.valueCount());
        }
        noteAverage();
        m_maximumValueCount = m_subSeries.empty() ? most : 0;
        pointsDidChange();
    }
    // pointsDidChange() for a change of visibility only, made by the series itself.
    void visibilityDidChange();
    void resetOwnStatistics();
    // Smoothing steps (BRChartSeries+Smoothing.cpp).
    void runInterpolation(double width, int64_t valueIndex);
    void cleanLeadingAndTrailingNaNValuesForIndex(int64_t valueIndex);
    // Lookup steps (BRChartSeries+Lookup.cpp).
    BRChartPointHit subFindChartDataPointByPoint(platform::Point position, platform::Point referencePoint,
                                                 bool findingSelectionStart, bool findByXValueOnly);
    BRChartPointHit findBarChartDataPointByPoint(platform::Point position, int64_t movement, bool ignoreYCoordinate);
    BRChartPointHit findLineChartDataPointByPoint(platform::Point position, platform::Point referencePoint,
                                                  bool findingSelectionStart, bool ignoreYCoordinate);
    BRChartPointHit findPieChartDataPointByPoint(platform::Point position);
    int64_t exactMatchValueIndex(const BRChartPoint& point, platform::Point position, bool ignoreYCoordinate) const;
    bool isPointInValueRect(platform::Point position, platform::Rect rect, bool ignoreYCoordinate) const;
    // Sets indexes to the visible points' places from the reduction's copy of visibility, when it
    // is current (BRChartSeries+Reduction.cpp); false, indexes untouched, when not.
    bool visibleIndexesFromReduction(std::vector<int64_t>& indexes) const;
    BRChartPointHit hit(int64_t pointIndex, int64_t valueIndex);

    std::vector<BRChartPoint> m_points;
    std::vector<std::shared_ptr<BRChartSeries>> m_subSeries;
    BRChartSeries* m_superSeries = nullptr;
    std::weak_ptr<BRChartSeriesDelegate> m_delegate;

    double m_minPointValue = 0.0;
    double m_maxPointValue = 0.0;
    double m_negativePointValuesSum = 0.0;
    double m_positivePointValuesSum = 0.0;
    double m_averageUnitsSum = 0.0;
    double m_averageValueUnitsSum = 0.0;
    double m_averageValue = 0.0;
    double m_totalUnits = 0.0;
    mutable int64_t m_maximumValueCount = 0; // 0: not yet computed

    // Bumped by every change of points, values or the flags a reduction reads.
    uint64_t m_generation = 1;
    uint64_t m_valuesStamp = 1;
    BRChartLineHeightsKey m_lineHeightsKey;
    std::optional<ReductionKey> m_lastReduction;
    // What the reductions read from the points and the farthest points they found, valid while its
    // generation is m_generation (the reductions' own visibility changes carry it along).
    std::unique_ptr<BRChartReductionMemory, BRChartReductionMemoryDeleter> m_reductionMemory;
    int64_t m_reductionCount = 0;
    // The visible points' places in order (visibleIndexes()), valid while its generation is m_generation.
    mutable std::vector<int64_t> m_visibleIndexes;
    mutable uint64_t m_visibleIndexesGeneration = 0;

    double m_unitStartValue = 0.0;
    double m_relativeUnitStartValue = 0.0;
    double m_unitValue = 0.0;
    double m_unitMinIncrease = 1.0;
    bool m_increaseUnitsInMultiplesOfUnitMinIncrease = false;
    bool m_useCustomTextLabelsOnXAxis = false;
    bool m_centerLablesOnXAxis = false;
    bool m_isTimeline = false;
    BRChartTimelineType m_timelineType = BRChartTimelineTypeHour;
    BRChartDisplayType m_displayType = BRChartDisplayTypeBar;
    BRChartLinePointOrigin m_linePointOrigin = BRChartLinePointOriginCenter;
    BRChartValueType m_xValueType = BRChartValueTypeDecimal;
    BRChartValueType m_yValueType = BRChartValueTypeDecimal;
    std::vector<platform::Color> m_chartColors;
    QStringList m_valueNames;
    bool m_stackedDisplay = false;
    std::shared_ptr<BRChartDataPointsDrawData> m_drawData;
    std::shared_ptr<BRChartSeries> m_axisPoints;
    std::vector<std::weak_ptr<BRChartSeries>> m_axisPointsOf;
    QString m_identifier;
    QString m_title;
    QString m_emptyStateText;
    QString m_unitLabel;
    QString m_xUnitLabel;
    std::shared_ptr<void> m_menu;
    bool m_selected = false;
    std::vector<BRChartDataPointsZone> m_zones;
    int64_t m_tag = 0;
    bool m_doNotFill = false;
    std::vector<std::shared_ptr<BRChartSeries>> m_linkedPoints;
    double m_minValueAxisFactor = 0.9;
    double m_maxValueAxisFactor = 1.05;
    double m_presetMinAxisValue = std::numeric_limits<double>::quiet_NaN();
    double m_presetMaxAxisValue = std::numeric_limits<double>::quiet_NaN();
    bool m_zonesMirrorNegative = false;
    platform::ObjectPtr m_representedObject;
    bool m_displaysAccessoryButton = false;
    bool m_supportsZoom = true;
    bool m_displaysAverage = false;
    bool m_pointsRepresentIndividualDatasets = false;
    int64_t m_distributionStartIndex = 0;
    int64_t m_distributionEndIndex = 0;
    platform::ValueTransformerPtr m_numberTransformer;
    std::optional<std::vector<BRChartSeriesSection>> m_sections;
    bool m_supportsMetrics = false;
    bool m_usePointSumForRollingInterpolation = false;
    bool m_assumeMultiValuesAreNonOverlapping = false;
    bool m_allowsDuplicateSectionLabels = false;
    bool m_preventMultiValueColorShading = false;
};
