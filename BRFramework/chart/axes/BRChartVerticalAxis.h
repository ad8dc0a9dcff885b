#pragma once

#include "BRFramework/chart/axes/BRChartAxis.h"
#include "platform/graphics/Color.h"

#include <QString>
#include <cmath>
#include <vector>

// The value axis of one series. Layout drives it in this order: setMinMax(series, normalize) turns
// the series' range into the shown range (rounded, padded, preset bounds, possibly a raised
// baseline, never for bars unless a preset minimum asks for one), measureSpaceReserve()
// (resetSpaceReserve() for a pie), the area's alignment of zero lines (adjustMinMaxForNewZeroOffset /
// adjustZeroOffsetToUnifiedMinValue), then buildLabelsForMaximumSize(), after which width() holds the room the axis
// needs. The data drawer then reads zeroOffset() and projectedHeight() and stores the zero line's geometry here.
//
// A value v lies at the fraction (v - (minValue + valueOffset)) / (maxValue - (minValue +
// valueOffset)) of the axis height. With a raised baseline minValue is 0 and valueOffset the value
// at the bottom.
//
// Drawing (BRChartVerticalAxis+Drawing.cpp): the colour strip, labels with ticks, the axis line, the
// unit label in its tab, the dashed grid, and for a pie series the legend in the axis' place. All
// drawing goes into the given context, y up. Main thread only.
class BRChartVerticalAxis : public BRChartAxis {
public:
    explicit BRChartVerticalAxis(std::shared_ptr<BRChartPreferences> preferences);

    using BRChartAxis::setMinMax;
    // The shown range of series (normalizeValues is not consulted: the range is always normalised);
    // width() becomes 0.
    void setMinMax(const std::shared_ptr<BRChartSeries>& series, bool normalizeValues);
    // zeroOffset = |min| / (|max| + |min|), 0 when both are 0.
    void setZeroOffsetAccordingToMinMaxValue();
    // Moves the zero line to z (strictly between 0 and 1) by widening one end of the range; nothing
    // when z is outside that or the zero line is at an edge.
    void adjustMinMaxForNewZeroOffset(double zeroOffset);
    // When zeroOffset() is within 0...1, takes the given range and recomputes the zero offset.
    void adjustZeroOffsetToUnifiedMinValue(double minValue, double maxValue);
    // The height of a bar or line point for value: the room above the zero line is passed as
    // maxHeight for positive values, the negated room below it for negative ones. NaN gives 0.
    // Inline: the line layout asks it for every point of a long series at each zoom step.
    double projectedHeight(double value, double maxHeight) const
    {
        if (std::isnan(value)) return 0.0;
        if (value >= 0.0 && m_maxValue != m_valueOffset) return (value - m_valueOffset) / (m_maxValue - m_valueOffset) * maxHeight;
        if (m_minValue != 0.0) return value / m_minValue * maxHeight;
        return 0.0;
    }
    // The entries: the baseline (or zero) first, then nice steps outwards on both sides, each side
    // ending at the end of the axis. No entries for a height that is not positive and finite.
    void buildAxisEntriesForHeight(double height, double textHeight);

    void resetSpaceReserve();
    // textSize from the labels of the range's ends; half of each end label beyond the axis ends,
    // and the unit label's height above.
    void measureSpaceReserve();
    // Measures every entry's label into its displayRect; the widest width.
    double measureLabels(const platform::TextAttributes& attributes);
    // The ticks (10) and the gap between tick and label (4).
    static double axisRulerWidth() { return 14.0; }
    // The entries (or the pie legend) for the room given, and width() to match.
    void buildLabelsForMaximumSize(platform::Size maximumSize);
    // The series' unit label; a null text when there is none or it is empty.
    QString unitLabel() const;
    platform::Size verticalAxisUnitLabelSize() const;

    double zeroOffset() const { return m_zeroOffset; }
    void setZeroOffset(double v) { m_zeroOffset = v; }
    // False whenever the series has an axisPoints series, whose axis stands for both.
    bool visible() const { return m_visible && !(m_series && m_series->axisPoints()); }
    void setVisible(bool v) { m_visible = v; }
    bool printLabels() const { return m_printLabels; }
    void setPrintLabels(bool v) { m_printLabels = v; }
    platform::Point zeroLineStartPoint() const { return m_zeroLineStartPoint; }
    void setZeroLineStartPoint(platform::Point p) { m_zeroLineStartPoint = p; }
    double zeroLineWidth() const { return m_zeroLineWidth; }
    void setZeroLineWidth(double v) { m_zeroLineWidth = v; }
    // Label width plus the ruler, or the pie legend's width (0: the legend does not fit).
    double width() const { return m_width; }
    void setWidth(double v) { m_width = v; }

    // ---- Drawing (BRChartVerticalAxis+Drawing.cpp) ----

    // axisRect the axis, unitLabelRect where the unit label goes.
    void drawVerticalAxis(platform::GraphicsContext& context, const platform::Rect& axisRect,
                          const platform::Rect& unitLabelRect) const;
    // The colour strip at the axis' inner edge, fading out towards both ends from the zero line; one
    // stripe per series sharing this axis.
    void drawVerticalAxisBackground(platform::GraphicsContext& context, const platform::Rect& rect) const;
    void drawVerticalAxisBackgroundWithColor(platform::GraphicsContext& context, const platform::Color& color,
                                             const platform::Rect& rect) const;
    void drawVerticalAxisLabelsInRect(platform::GraphicsContext& context, const platform::Rect& rect, bool withTicks) const;
    void drawVerticalAxisLine(platform::GraphicsContext& context, const platform::Rect& rect) const;
    void drawVerticalAxisUnitLabel(platform::GraphicsContext& context, const platform::Rect& rect) const;
    // Dashed lines across the content at the labels' heights; the dots move with the horizontal
    // scroll offset.
    void drawVerticalAxisGridInRect(platform::GraphicsContext& context, const platform::Rect& rect, double offset) const;

    // ---- Pie legend (BRChartVerticalAxis+Drawing.cpp) ----

    // One legend entry per colour, named after the first named point that has it (the series' own
    // points, then each sub-series'); raises the maximum item height and text width.
    void buildAxisPieEntriesForSeries(const BRChartSeries& series, std::vector<platform::Color>& uniqueColors,
                                      double& maxItemHeight, double& maxItemWidth);
    // Lays the legend out in columns within size; its width, 0 when it does not fit.
    double buildAxisPieEntriesForSize(platform::Size size);
    // The least height at which the legend last built shows every name whole within width: as many
    // columns as fit whole side by side (at least one), their rows stacked. 0 without entries.
    double pieLegendHeightShowingNamesWhole(double width) const;
    void drawPieLegendInRect(platform::GraphicsContext& context, const platform::Rect& rect) const;

private:
    void buildAxisEntriesPartWithStep(int64_t count, double stepSize, double direction, double range);
    bool isPieSeries() const;
    // The smallest step whose labels differ (0: any step), see BRChartNumberFormatter::labelResolution.
    double labelResolution() const;
    // Entries drawn with labels, ticks and grid lines (integer series skip fractional ones).
    bool drawsEntry(const BRChartAxisEntry& entry) const;

    double m_zeroOffset = 0.0;
    bool m_visible = true;
    bool m_printLabels = true;
    platform::Point m_zeroLineStartPoint;
    double m_zeroLineWidth = 0.0;
    double m_width = 0.0;
    // The pie legend's widest name and its items' height, as measured before any cut to the room.
    double m_pieLegendTextWidth = 0.0;
    double m_pieLegendItemHeight = 0.0;
};
