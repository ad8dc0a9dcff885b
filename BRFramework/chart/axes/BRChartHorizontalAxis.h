#pragma once

#include "BRFramework/chart/axes/BRChartAxis.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/graphics/Color.h"

#include <QString>
#include <cstdint>
#include <vector>

// The x axis of a series: which labels to show and where — numbers at a readable step for the room
// there is, the points' own names, or dates of a timeline — the named sections and date bands in a
// row under the labels, the height the axis needs and how far its outer labels stick out.
//
// Layout calls setMinMax(series), then measureSpaceReserve() (resetSpaceReserve() for a pie), reads
// height() and the reserves, and calls buildLabelsForRect() with the axis rectangle at its zoomed
// width. An entry at position p lies p × width from the rectangle's left edge.
//
// Texts are measured through the axis' text measure (BRChartAxis), dates formatted with the
// current locale and default time zone; dates are seconds since 1 January 2001 UTC. Timeline
// entries are kept while the series' total units and start value stay, so scrolling and zooming
// only thin them again; every other kind is rebuilt on each buildLabelsForRect(). A timelineType
// outside 0...5 has no date formats: such an axis is measured, labelled and drawn as a numeric axis
// of its start and end values.
//
// Drawing (BRChartHorizontalAxis+Drawing.cpp): the scroller of a zoomed series (or the hint), the
// band row, the labels with their ticks, the axis line and the unit label; y up, the axis line
// along the top of the axis rectangle. Main thread only.
class BRChartHorizontalAxis : public BRChartAxis {
public:
    explicit BRChartHorizontalAxis(std::shared_ptr<BRChartPreferences> preferences);

    // The series' xStartValue and xEndValue.
    double startValue() const;
    double endValue() const;

    void resetSpaceReserve();
    // The left and right reserves (half the outer labels), the section row's text height and height().
    void measureSpaceReserve();

    // Builds the date formatters for the series' timelineType when there are none yet; the first
    // gives the labels, the others the band texts from the most detailed to the shortest. Kept for
    // the life of the axis.
    void setupTimelineDateFormatters();
    // The formatter's text of the date measured with the label attributes.
    platform::Rect measureTimelineDate(platform::Date date, size_t formatterIndex) const;

    // The entries for axisRect (width: the zoomed length of the axis). No entries for a width that
    // is not positive and finite.
    void buildLabelsForRect(const platform::Rect& axisRect);
    void buildAndMeasurePointsDefinedLabels(const platform::Rect& axisRect);
    void buildAndMeasureTimeline(const platform::Rect& axisRect);
    void buildAndMeasureLabelsDynamic(const platform::Rect& axisRect);
    void buildAndMeasureSectionEntries(const platform::Rect& axisRect);
    void buildAndMeasureTextLabels();
    void buildAndMeasureTextLabelsForSeries(const BRChartSeries& series);
    void buildAndMeasureTimelineLabelsWithTotalUnits(double totalUnits, double unitStartValue);
    // Places labels every unitsPerLabel from the right end leftwards; false at the first collision
    // (the labels placed so far stay).
    bool tryFitNumericLabelsWithUnitsPerLabel(double unitsPerLabel, double totalUnits, double minSpacing,
                                              double pixelsPerUnit);

    // ---- Label thinning (text and timeline labels) ----

    // Every entry becomes a minor tick (no label).
    void resetEntryVisibility();
    // Whether every step-th label, walking from one end (direction -1: from the right), fits.
    bool tryFitTextLabelsOneWayWithIndexIncrease(int64_t step, double width, double minimumSpacing, int64_t direction) const;
    void setLabelVisibilityOneWayWithStep(int64_t step, int64_t direction);
    // Labels the last entry and every k-th one before it, k the smallest step whose labels fit
    // (first and last alone when only two would show).
    void fitAxisEntriesWithAvailableWidth(double width, double minimumSpacing);
    // The two-way variants; the axis' own label building does not use them.
    bool tryFitTextLabelsTwoWayWithIndexIncrease(int64_t step, double width, double minimumSpacing) const;
    void setLabelVisibilityTwoWayWithStep(int64_t step);
    static bool axisEntryFitsForEntry(const BRChartAxisEntry& entry, const BRChartAxisEntry& previousEntry,
                                      double availableWidth, double spacing);
    // True when the rectangles collide.
    static bool doesEntryRect(const platform::Rect& a, const platform::Rect& b, double spacing);

    // ---- Drawing (BRChartHorizontalAxis+Drawing.cpp) ----

    // axisRect: the whole zoomed axis moved left by the scroll offset; clipRect: the visible part;
    // positionRect: the visible axis area in the layer; scrollPosition: 0 at the series' start,
    // negative towards its end; scrollerState 0 normal, 1 pointer over the thumb, 2 thumb dragged;
    // highlightSectionIndex the band drawn darker (BRChartNotFound for none). Labels and bands are
    // kept within both clipRect and positionRect's width.
    void drawHorizontalAxis(platform::GraphicsContext& context, const platform::Rect& axisRect,
                            const platform::Rect& clipRect, const platform::Rect& positionRect, double scrollPosition,
                            int32_t scrollerState, int64_t highlightSectionIndex);
    // The scroller of a zoomed series (sets scrollerThumbRect); false, and the zero thumb, when the
    // series is not zoomed.
    bool drawHorizontalAxisScroller(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                    const platform::Rect& clipRect, const platform::Rect& positionRect,
                                    double scrollPosition, int32_t state);
    // The hint stands in its own row at the bottom of the axis, under the labels and bands; the
    // height that row adds to the axis (measureSpaceReserve), 0 without a hint.
    void drawHorizontalAxisHint(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                const platform::Rect& positionRect) const;
    double hintRowExtraHeight() const;
    void drawHorizontalAxisEntrySections(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                         const platform::Rect& clipRect, int64_t highlightSectionIndex) const;
    // The last label rectangle drawn, the zero rectangle when none. Labels at the axis' ends move
    // inside it; a label that would stand partly outside clipRect's width is left out, not cut.
    platform::Rect drawHorizontalAxisEntries(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                             const platform::Rect& clipRect) const;
    void drawHorizontalAxisLine(platform::GraphicsContext& context, const platform::Rect& axisRect) const;
    void drawHorizontalAxisUnitLabel(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                     const platform::Rect& lastLabelRect) const;
    // One band: darker when highlighted, its text written once in the middle of the band's part
    // inside clipRect, and only when it fits there whole.
    void drawHorizontalAxisSection(platform::GraphicsContext& context, const QString& text, const platform::Rect& rect,
                                   const platform::Rect& clipRect, const platform::Color& backgroundColor,
                                   bool printSectionLabels, bool highlightSection) const;
    // Whether the band texts at textIndex fit their bands (the first band, and the last once three
    // have closed, may be cut by the range's ends).
    bool doSectionEntries(const std::vector<BRChartAxisEntry>& entries, int64_t textIndex, const platform::Rect& rect) const;
    // The first band text index of the timeline that fits; BRChartNotFound when none does.
    int64_t indexOfFirstFittingTimelineSectionTextForEntriesInRect(const platform::Rect& rect) const;
    // The first section text index that fits; the last (the short names) when none does.
    int64_t indexOfFirstFittingSectionTextForSectionsInRect(const platform::Rect& rect) const;

    // ---- Plain accessors ----

    // Drawn at the right end of the axis; a null or empty text draws nothing.
    const QString& unitLabel() const { return m_unitLabel; }
    void setUnitLabel(const QString& label) { m_unitLabel = label; }
    double height() const { return m_height; }
    void setHeight(double v) { m_height = v; }
    double sectionTextHeight() const { return m_sectionTextHeight; }
    const platform::Rect& scrollerThumbRect() const { return m_scrollerThumbRect; }
    void setScrollerThumbRect(const platform::Rect& rect) { m_scrollerThumbRect = rect; }
    const std::vector<BRChartAxisEntry>& sectionEntries() const { return m_sectionEntries; }
    int64_t sectionTextsPerEntry() const { return m_sectionTextsPerEntry; }
    const std::vector<platform::DateFormatter>& timelineDateFormatters() const { return m_timelineFormatters; }

private:
    static void addTimelineDateFormatter(std::vector<platform::DateFormatter>& formatters, const QString& dateFormat,
                                         platform::DateFormatter::Style dateStyle);
    static void addTimelineDateFormatterFromTemplate(std::vector<platform::DateFormatter>& formatters,
                                                     const QString& dateFormatTemplate);
    // A timeline series with date formats (the labels are dates).
    bool showsTimeline() const;
    // The nice step of the x value type.
    double niceStep(double value) const;
    double labelWidth(double value) const;
    double textWidth(const QString& text) const;

    QString m_unitLabel;
    double m_height = 0.0;
    double m_sectionTextHeight = 0.0;
    std::vector<platform::DateFormatter> m_timelineFormatters;
    platform::Rect m_scrollerThumbRect;
    std::vector<BRChartAxisEntry> m_sectionEntries;
    int64_t m_sectionTextsPerEntry = 0;
    // What the kept timeline entries were built for; the series is compared by identity only.
    double m_cachedTotalUnits = 0.0;
    double m_cachedStartValue = 0.0;
    const BRChartSeries* m_cachedSeries = nullptr;
    bool m_entriesAreTimeline = false;
};
