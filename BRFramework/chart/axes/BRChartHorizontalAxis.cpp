/*
 * Works out which labels a horizontal axis gets and how much room they need. Measuring the reserve
 * yields the axis height and the overhang of the outer labels; building then fills the entries for
 * a given width from point names, dates or numbers. Numeric labels are created only where they
 * fit, while names and dates get one entry per point, all hidden at first, and a thinning pass
 * reveals every n-th one. Drawing reads the same entries: their fractional offsets, measured sizes
 * and minor-tick flags. Date formatters must exist before a timeline is recognised, so both paths
 * set them up first.
 */
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"

#include "BRFramework/BRNumbers.h"
#include "BRFramework/chart/settings/BRChartNumberFormatter.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN fails the comparison with zero, so this rejects it along with zero, negative numbers and
// infinity. Widths and totals pass through here before they are used as divisors.
bool isPositiveFinite(double value)
{
    return value > 0.0 && std::isfinite(value);
}

} // namespace

BRChartHorizontalAxis::BRChartHorizontalAxis(std::shared_ptr<BRChartPreferences> preferences)
    : BRChartAxis(std::move(preferences))
{
}

double BRChartHorizontalAxis::startValue() const
{
    return m_series ? m_series->xStartValue() : 0.0;
}

double BRChartHorizontalAxis::endValue() const
{
    return m_series ? m_series->xEndValue() : 0.0;
}

void BRChartHorizontalAxis::resetSpaceReserve()
{
    m_spaceReserveLeft = m_spaceReserveRight = m_spaceReserveTop = m_spaceReserveBottom = 0.0;
}

// ---- Timeline formatters ----

void BRChartHorizontalAxis::addTimelineDateFormatter(std::vector<platform::DateFormatter>& formatters,
                                                     const QString& dateFormat, platform::DateFormatter::Style dateStyle)
{
    platform::DateFormatter& formatter = formatters.emplace_back();
    // Null, not empty, selects the style: an empty format string would still be set as a format.
    if (dateFormat.isNull()) formatter.setDateStyle(dateStyle);
    else formatter.setDateFormat(dateFormat);
}

void BRChartHorizontalAxis::addTimelineDateFormatterFromTemplate(std::vector<platform::DateFormatter>& formatters,
                                                                 const QString& dateFormatTemplate)
{
    formatters.emplace_back().setLocalizedDateFormatFromTemplate(dateFormatTemplate);
}

// Fills the list only while it is empty, so each path that needs formatters can call this first.
// The first formatter produces the label of a point; the following ones produce the band texts,
// tried in this order until one fits. A timeline type without a case adds nothing, and
// showsTimeline then stays false, which leads to numeric labels.
void BRChartHorizontalAxis::setupTimelineDateFormatters()
{
    if (!m_timelineFormatters.empty() || !m_series) return;
    const auto fixed = [this](const char* format) {
        addTimelineDateFormatter(m_timelineFormatters, QString::fromLatin1(format), platform::DateFormatter::Style::None);
    };
    const auto templates = [this](std::initializer_list<const char*> list) {
        for (const char* text : list) addTimelineDateFormatterFromTemplate(m_timelineFormatters, QString::fromLatin1(text));
    };
    switch (m_series->timelineType()) {
    case BRChartTimelineTypeHour:
        fixed("H");
        templates({"dMMMy", "dMMyy", "MMyy"});
        break;
    case BRChartTimelineTypeDay:
    case BRChartTimelineTypeWeek:
        templates({"EEEd", "MMMMy", "MMMyy", "MMyy", "QQQy", "QQQyy", "y", "yy"});
        break;
    case BRChartTimelineTypeMonth:
        fixed("LLL");
        templates({"QQQy", "QQQyy", "Qyy", "y", "yy"});
        break;
    case BRChartTimelineTypeQuarter:
        fixed("QQQ");
        fixed("y");
        fixed("yy");
        break;
    case BRChartTimelineTypeYear:
        // A single formatter means there are no band texts, which is why measureSpaceReserve
        // reserves no band row for years.
        fixed("y");
        break;
    }
}

platform::Rect BRChartHorizontalAxis::measureTimelineDate(platform::Date date, size_t formatterIndex) const
{
    // An index without a formatter measures as the zero rectangle.
    if (formatterIndex >= m_timelineFormatters.size()) return {};
    return measureText(m_timelineFormatters[formatterIndex].stringFromDate(date),
                       preferences()->horizontalAxisLabelTextAttributes());
}

// False until setupTimelineDateFormatters has run, even for a timeline series. Callers that can be
// first must run the setup before they ask.
bool BRChartHorizontalAxis::showsTimeline() const
{
    return m_series && m_series->isTimeline() && !m_timelineFormatters.empty();
}

// ---- Space reserve ----

void BRChartHorizontalAxis::measureSpaceReserve()
{
    // Cleared before the test for a series, so that an axis without one takes no room instead of
    // keeping its former size.
    resetSpaceReserve();
    m_sectionTextHeight = 0.0;
    m_height = 0.0;
    if (!m_series) return;
    const platform::TextAttributes& attributes = preferences()->horizontalAxisLabelTextAttributes();
    double leftWidth = 0.0;
    double rightWidth = 0.0;
    double labelHeight = 0.0;
    // Has to come before showsTimeline is asked below.
    if (m_series->isTimeline()) setupTimelineDateFormatters();

    if (m_series->useCustomTextLabelsOnXAxis() && m_series->count() > 0) {
        const auto points = m_series->pointsData();
        // Only the outermost names matter here, since they alone can stick out at the ends. The
        // count test above keeps front and back off an empty list.
        const platform::Rect first = measureText(points.front().displayName(), attributes);
        const platform::Rect last = measureText(points.back().displayName(), attributes);
        leftWidth = first.width();
        rightWidth = last.width();
        labelHeight = std::max(first.height(), last.height());
    } else if (showsTimeline()) {
        const platform::Date start(m_series->unitStartValue());
        const platform::Rect label = measureTimelineDate(start, 0);
        // The start date stands in for all dates: its label supplies both side reserves, its first
        // band text the height of the band row.
        const double bandHeight = m_timelineFormatters.size() >= 2 ? measureTimelineDate(start, 1).height() : 0.0;
        leftWidth = rightWidth = label.width();
        if (m_series->timelineType() == BRChartTimelineTypeYear) {
            labelHeight = label.height();
        } else {
            // The drawing code puts the band text 2 points above the bottom of the band, which
            // leaves the other 4 between that text and the labels.
            m_sectionTextHeight = bandHeight + 4.0 + 2.0;
            labelHeight = label.height() + m_sectionTextHeight;
        }
    } else {
        const platform::Rect start = measureLabel(startValue(), m_series->xValueType(), attributes);
        const platform::Rect end = measureLabel(endValue(), m_series->xValueType(), attributes);
        leftWidth = start.width();
        rightWidth = end.width();
        double startHeight = start.height();
        double endHeight = end.height();
        if (m_series->sections() && !m_series->sections()->empty()) {
            // Only the first section's name is measured, for its height; whether the names fit in
            // width is decided when the bands are drawn.
            m_sectionTextHeight = measureText(m_series->sections()->front().name, attributes).height() + 4.0 + 2.0;
            startHeight += m_sectionTextHeight;
            endHeight += m_sectionTextHeight;
        }
        labelHeight = std::max(startHeight, endHeight);
    }
    // Labels are centred on their ticks: half of the outer labels sticks out.
    m_spaceReserveLeft = std::trunc(leftWidth / 2.0);
    m_spaceReserveRight = std::trunc(rightWidth / 2.0);
    // 5 points above the labels for the ticks, 2 + 5 + 1 around them.
    m_height = std::ceil(labelHeight + 13.0);
    // A hint gets a row of its own under the labels (the scroller's strip and what it lacks).
    m_height += hintRowExtraHeight();
}

// ---- Building the entries ----

void BRChartHorizontalAxis::buildLabelsForRect(const platform::Rect& axisRect)
{
    if (!m_series || !isPositiveFinite(axisRect.width())) {
        m_entries.clear();
        m_sectionEntries.clear();
        // With the flag down, buildAndMeasureTimeline cannot take the emptied list for its cached
        // one.
        m_entriesAreTimeline = false;
        return;
    }
    if (m_series->isTimeline()) setupTimelineDateFormatters();
    if (m_series->useCustomTextLabelsOnXAxis()) {
        buildAndMeasurePointsDefinedLabels(axisRect);
    } else if (showsTimeline()) {
        buildAndMeasureTimeline(axisRect);
    } else {
        buildAndMeasureLabelsDynamic(axisRect);
        if (m_series->sections()) buildAndMeasureSectionEntries(axisRect);
    }
}

double BRChartHorizontalAxis::labelWidth(double value) const
{
    return measureLabel(value, m_series->xValueType(), preferences()->horizontalAxisLabelTextAttributes()).width();
}

double BRChartHorizontalAxis::textWidth(const QString& text) const
{
    return measureText(text, preferences()->horizontalAxisLabelTextAttributes()).width();
}

// Rounds a raw step to one that reads well on labels, using time steps for time intervals and
// decimal steps with quarters otherwise. The label resolution of the value type goes in as well,
// so that neighbouring labels do not show the same text. Values that are not positive and finite
// come back unchanged.
double BRChartHorizontalAxis::niceStep(double value) const
{
    if (!isPositiveFinite(value)) return value;
    const BRChartValueType type = m_series->xValueType();
    return BRChartNumberFormatter::stepShowingDistinctLabels(
        type == BRChartValueTypeTimeInterval ? BRNiceTimeStep(value) : BRNiceStepWithQuarters(value),
        BRChartNumberFormatter::labelResolution(type));
}

// Estimates how many labels fit, turns that into a step and lets
// tryFitNumericLabelsWithUnitsPerLabel place them, with fewer labels on each retry. A failed try
// leaves the labels it had already placed in m_entries, which this method either clears or
// deliberately keeps.
void BRChartHorizontalAxis::buildAndMeasureLabelsDynamic(const platform::Rect& axisRect)
{
    m_entries.clear();
    m_entriesAreTimeline = false;
    const double width = axisRect.width();
    // In value units from here on, as are the steps; the unit count alone would not match the
    // numbers on the labels.
    const double total = m_series->totalUnits() * m_series->unitValue();
    if (!isPositiveFinite(total) || !isPositiveFinite(width)) return;
    const double minimumStep = m_series->unitMinIncrease() * m_series->unitValue();
    const bool inMultiples = m_series->increaseUnitsInMultiplesOfUnitMinIncrease();
    // Rounds up, never down, so the labels do not move closer together: a step of 25 with a
    // minimum of 10 becomes 30.
    const auto inMultiplesOfMinimum = [&](double step) {
        if (inMultiples && isPositiveFinite(minimumStep) && std::fmod(step, minimumStep) > 0.0)
            return std::ceil(step / minimumStep) * minimumStep;
        return step;
    };

    // The width of the label for 0 serves as the gap between labels, so the gap grows with the
    // font.
    const double spacing = labelWidth(0.0);
    const double startWidth = labelWidth(m_series->unitStartValue());
    const double endWidth = labelWidth(m_series->unitStartValue() + total);
    // How many average labels with their spacing fit (at most one a point).
    const double perLabel = (startWidth + endWidth) / 2.0 + spacing;
    // With a width of 300, outer labels of 30 and 40 and a gap of 10, one label takes 45 and the
    // count is 6. The cap of a million keeps the conversion to an integer in range.
    int64_t count = int64_t(std::trunc(std::min(perLabel > 0.0 ? width / perLabel : width, std::min(width, 1e6))));

    // Without room for one label the whole range is one step: the last label is still tried.
    double step = total;
    if (count > 0) {
        const double rawStep = total / double(count);
        // A minimum at least as large as the raw step is used as it is; only smaller minimums go
        // through rounding.
        step = minimumStep >= rawStep ? minimumStep : inMultiplesOfMinimum(niceStep(rawStep));
    }
    const double pixelsPerUnit = width / total;
    // With a count of 0 there is nothing to reduce, so the result stands even if the try failed:
    // the label at the right end has been placed by then.
    if (tryFitNumericLabelsWithUnitsPerLabel(step, total, spacing, pixelsPerUnit) || count <= 0) return;

    // Fewer labels, one nice step at a time, until they fit or no count is left.
    while (count > 0) {
        // Removes what the failed try left behind; otherwise the next try would insert its labels
        // in front of them.
        m_entries.clear();
        double next = step;
        // Several counts can round to the same nice step, which has just failed, so the count
        // drops until the step changes.
        while (count > 0) {
            --count;
            if (count == 0) break;
            next = niceStep(total / double(count));
            if (next != step) break;
        }
        // Once the count is used up the last step is tried again, and the labels it places before
        // the first collision remain.
        step = inMultiplesOfMinimum(count == 0 ? step : next);
        if (tryFitNumericLabelsWithUnitsPerLabel(step, total, spacing, pixelsPerUnit)) return;
    }
}

// Places labels at whole multiples of the step counted from the start value, and returns false at
// the first one that would touch its right neighbour. A start of 3 with a step of 5 gives 3, 8,
// 13, not multiples of 5. The entries placed so far stay in the list, so the caller must clear
// them before another try.
bool BRChartHorizontalAxis::tryFitNumericLabelsWithUnitsPerLabel(double unitsPerLabel, double totalUnits,
                                                                 double minSpacing, double pixelsPerUnit)
{
    if (!isPositiveFinite(unitsPerLabel) || !isPositiveFinite(totalUnits)) return false;
    const platform::TextAttributes& attributes = preferences()->horizontalAxisLabelTextAttributes();
    // From the right end leftwards, so that the last label is always placed.
    double v = std::trunc(totalUnits / unitsPerLabel) * unitsPerLabel;
    if (v < 0.0) return true;
    bool placedRight = false;
    double rightEdge = 0.0;
    while (v >= 0.0) {
        const double value = m_series->unitStartValue() + v;
        platform::Rect rect = measureLabel(value, m_series->xValueType(), attributes);
        const double x = v * pixelsPerUnit - rect.width() / 2.0;
        // rightEdge is the left edge of the label placed before this one, which lies to the right.
        if (placedRight && x + rect.width() + minSpacing > rightEdge) return false;
        rect.origin.x = x;
        BRChartAxisEntry entry = BRChartAxisEntry::axisEntryWithNumber(value, v / totalUnits);
        entry.displayRect = rect;
        // Going leftwards, each entry goes to the front so that the list ends up in ascending
        // order, as drawing expects.
        m_entries.insert(m_entries.begin(), std::move(entry));
        placedRight = true;
        rightEdge = x;
        v -= unitsPerLabel;
        // Repeated subtraction can leave a tiny remainder instead of 0, which would otherwise
        // become the value and offset of the first label.
        if (v > 0.0 && v < 1e-10) v = 0.0;
    }
    return true;
}

// Gives each section an entry at its start, the sum of the units before it. Sections of 2, 3 and 5
// units out of 10 start at 0, 0.2 and 0.5.
void BRChartHorizontalAxis::buildAndMeasureSectionEntries(const platform::Rect& axisRect)
{
    (void)axisRect;
    m_sectionEntries.clear();
    const double total = m_series->totalUnits();
    if (!isPositiveFinite(total)) return;
    const platform::TextAttributes& attributes = preferences()->horizontalAxisLabelTextAttributes();
    double position = 0.0;
    if (m_series->sections()) {
        for (const BRChartSeriesSection& section : *m_series->sections()) {
            BRChartAxisEntry entry = BRChartAxisEntry::axisEntryWithText(section.name, position / total);
            entry.displayRect = measureText(section.name, attributes);
            entry.sectionTexts << section.name;
            // The short name must come second, because the texts are tried by index and the full
            // name is preferred.
            if (!section.shortName.isNull()) entry.sectionTexts << section.shortName;
            m_sectionEntries.push_back(std::move(entry));
            position += section.units;
        }
    }
    // An upper limit for the text index, not a promise: entries without a short name hold one text
    // and are passed over at index 1.
    m_sectionTextsPerEntry = 2;
}

// A series made of sub-series takes its names from the first of them, provided that one is not
// null.
void BRChartHorizontalAxis::buildAndMeasureTextLabels()
{
    const BRChartSeries& series = m_series->hasSubSeries() && m_series->subSeries().front() ? *m_series->subSeries().front()
                                                                                            : *m_series;
    buildAndMeasureTextLabelsForSeries(series);
}

void BRChartHorizontalAxis::buildAndMeasureTextLabelsForSeries(const BRChartSeries& series)
{
    const double total = series.totalUnits();
    if (!isPositiveFinite(total) || series.count() == 0) return;
    const platform::TextAttributes& attributes = preferences()->horizontalAxisLabelTextAttributes();
    double position = 0.0;
    for (const BRChartPoint& point : series.pointsData()) {
        BRChartAxisEntry& entry = addDisplayEntry(point.displayName(), position);
        entry.displayRect = measureText(point.displayName(), attributes);
        // Hidden until fitAxisEntriesWithAvailableWidth picks the entries to show.
        entry.isMinorTick = true;
        // Each point starts where the units of the points before it end, so points with more units
        // get more room.
        position += point.units() / total;
    }
}

void BRChartHorizontalAxis::buildAndMeasurePointsDefinedLabels(const platform::Rect& axisRect)
{
    m_entries.clear();
    m_entriesAreTimeline = false;
    buildAndMeasureTextLabels();
    // Names are kept apart by the width of three spaces.
    if (!m_entries.empty()) fitAxisEntriesWithAvailableWidth(axisRect.width(), textWidth(QStringLiteral("   ")));
}

// Formatting and measuring a text for every point is the expensive part, so the entries are reused
// while total, start and series object stay the same. The width is not part of the comparison
// because offsets are fractions; only the thinning depends on it and runs each time.
void BRChartHorizontalAxis::buildAndMeasureTimeline(const platform::Rect& axisRect)
{
    const double total = m_series->totalUnits();
    const double start = m_series->unitStartValue();
    const bool kept = m_entriesAreTimeline && !m_entries.empty() && total == m_cachedTotalUnits &&
                      start == m_cachedStartValue && m_series.get() == m_cachedSeries;
    if (!kept) {
        m_entries.clear();
        buildAndMeasureTimelineLabelsWithTotalUnits(total, start);
        m_cachedTotalUnits = total;
        m_cachedStartValue = start;
        // Kept for comparison with the current series; nothing is read through it here.
        m_cachedSeries = m_series.get();
        m_entriesAreTimeline = true;
    }
    if (!m_entries.empty()) fitAxisEntriesWithAvailableWidth(axisRect.width(), labelWidth(0.0));
}

// Creates one hidden entry per point, with its label and all its band texts. Offsets come from the
// accumulated units, not from the dates, so a date only affects the texts.
void BRChartHorizontalAxis::buildAndMeasureTimelineLabelsWithTotalUnits(double totalUnits, double unitStartValue)
{
    if (!isPositiveFinite(totalUnits) || m_series->count() == 0) return;
    setupTimelineDateFormatters();
    if (m_timelineFormatters.empty()) return;
    const platform::TextAttributes& attributes = preferences()->horizontalAxisLabelTextAttributes();
    double time = unitStartValue;
    double position = 0.0;
    m_entries.reserve(size_t(m_series->count()));
    for (const BRChartPoint& point : m_series->pointsData()) {
        // Points without a date continue from the previous one (timeline units are seconds).
        if (point.date()) time = point.date()->timeIntervalSinceReferenceDate;
        const platform::Date date(time);
        const QString label = m_timelineFormatters.front().stringFromDate(date);
        BRChartAxisEntry& entry = addDisplayEntry(label, position);
        entry.displayRect = measureText(label, attributes);
        // Band text k comes from formatter k + 1, since formatter 0 has made the label.
        for (size_t i = 1; i < m_timelineFormatters.size(); ++i) entry.sectionTexts << m_timelineFormatters[i].stringFromDate(date);
        entry.isMinorTick = true;
        position += point.units() / totalUnits;
        // The time for a following point without a date: after a point at 0 with 3600 units it is
        // 3600.
        time += point.units();
    }
}

// ---- Label thinning ----

void BRChartHorizontalAxis::resetEntryVisibility()
{
    for (BRChartAxisEntry& entry : m_entries) entry.isMinorTick = true;
}

// Finds the smallest index step, starting from an estimate, at which the labels no longer touch,
// and shows every step-th entry counted from the last. Earlier choices are reset first, so the
// same entries can be thinned again for another width.
void BRChartHorizontalAxis::fitAxisEntriesWithAvailableWidth(double width, double minimumSpacing)
{
    resetEntryVisibility();
    const int64_t n = int64_t(m_entries.size());
    if (n == 0) return;
    const double average = std::ceil((m_entries.front().displayRect.width() + m_entries.back().displayRect.width()) / 2.0);
    // How many average labels fit (every one when labels take no room).
    const int64_t fitting = average > 0.0 ? int64_t(std::min(std::trunc(width / average), double(n) + 1.0)) : n + 1;
    // With 31 entries, a width of 300 and an average label of 40, 7 labels fit and the step starts
    // at 31 / 6 = 5. With room for fewer than three, the first and the last entry are tried.
    int64_t step = fitting >= 3 ? n / (fitting - 1) : n - 1;
    // A single entry gives n - 1 = 0, which would never advance. The search below ends at n at the
    // latest, where only the last entry is shown.
    step = std::max<int64_t>(step, 1);
    while (!tryFitTextLabelsOneWayWithIndexIncrease(step, width, minimumSpacing, -1) && step < n) ++step;
    // Rather than two labels somewhere, the first and the last.
    if (step < n - 1 && 2 * step >= n) step = n - 1;
    // The condition above holds when exactly two labels would show: 10 entries with a step of 6
    // would show 9 and 3, so the step becomes 9 and shows 9 and 0.
    setLabelVisibilityOneWayWithStep(step, -1);
}

bool BRChartHorizontalAxis::tryFitTextLabelsOneWayWithIndexIncrease(int64_t step, double width, double minimumSpacing,
                                                                    int64_t direction) const
{
    const int64_t n = int64_t(m_entries.size());
    if (step < 1) return false;
    const auto x = [&](int64_t i) { return m_entries[size_t(i)].yOffset * width; };
    const auto w = [&](int64_t i) { return m_entries[size_t(i)].displayRect.width(); };
    int64_t previous = direction < 0 ? n - 1 : 0;
    int64_t current = direction < 0 ? n - 1 - step : step;
    while (current >= 0 && current < n) {
        // The left label of the pair has to end, gap included, before the right one begins; which
        // of the two is on the left depends on the direction.
        if (direction > 0 ? x(previous) + w(previous) + minimumSpacing > x(current)
                          : x(current) + w(current) + minimumSpacing > x(previous)) {
            return false;
        }
        previous = current;
        current += direction > 0 ? step : -step;
    }
    return true;
}

// Must start at the same end as the fit test, or it would show entries that were not checked
// against each other. It only reveals entries, so the others have to be hidden beforehand.
void BRChartHorizontalAxis::setLabelVisibilityOneWayWithStep(int64_t step, int64_t direction)
{
    const int64_t n = int64_t(m_entries.size());
    if (step < 1) return;
    for (int64_t i = direction < 1 ? n - 1 : 0; i >= 0 && i < n; i += direction < 1 ? -step : step)
        m_entries[size_t(i)].isMinorTick = false;
}

// Checks labels from both ends towards the middle, so that the first and the last both count as
// shown. Ten entries with a step of 3 test 0 against 3, 6 against 9 and finally 3 against 6.
bool BRChartHorizontalAxis::tryFitTextLabelsTwoWayWithIndexIncrease(int64_t step, double width, double minimumSpacing) const
{
    const int64_t n = int64_t(m_entries.size());
    if (n == 0) return true;
    if (step < 1) return false;
    const auto x = [&](int64_t i) { return m_entries[size_t(i)].yOffset * width; };
    const auto w = [&](int64_t i) { return m_entries[size_t(i)].displayRect.width(); };
    int64_t left = 0;
    int64_t right = n - 1;
    for (int64_t i = step, j = n - 1 - step; i <= j && i < n; i += step, j -= step) {
        if (x(left) + w(left) + minimumSpacing > x(i)) return false;
        if (x(j) + w(j) + minimumSpacing > x(right)) return false;
        left = i;
        right = j;
    }
    // The two walks may end on the same entry, as with 9 entries and a step of 4; there is then no
    // gap left to check. Otherwise the innermost pair must clear each other too.
    return left == right || x(left) + w(left) + minimumSpacing <= x(right);
}

void BRChartHorizontalAxis::setLabelVisibilityTwoWayWithStep(int64_t step)
{
    const int64_t n = int64_t(m_entries.size());
    // A step this large has no entry between the ends. The first and last entries are left as they
    // are in either case.
    if (step < 1 || step >= n - 1) return;
    for (int64_t i = step, j = n - 1 - step; i <= j; i += step, j -= step) {
        m_entries[size_t(i)].isMinorTick = false;
        m_entries[size_t(j)].isMinorTick = false;
    }
}

// Compares centres, unlike the tests above: offsets 0.1 apart over 300 points are 30 apart, enough
// for labels of 20 and 24 with a gap of 5, which need 27. The previous entry must be the one
// further left.
bool BRChartHorizontalAxis::axisEntryFitsForEntry(const BRChartAxisEntry& entry, const BRChartAxisEntry& previousEntry,
                                                  double availableWidth, double spacing)
{
    return (entry.yOffset - previousEntry.yOffset) * availableWidth >=
        entry.displayRect.width() / 2.0 + previousEntry.displayRect.width() / 2.0 + spacing;
}

// True means a collision: b starts before the right edge of a plus the spacing. With a from 0 to
// 20 and a spacing of 5, b collides at 24 but not at 25. Only this side is tested, so a must be
// the left one.
bool BRChartHorizontalAxis::doesEntryRect(const platform::Rect& a, const platform::Rect& b, double spacing)
{
    return b.minX() < a.minX() + a.width() + spacing;
}
