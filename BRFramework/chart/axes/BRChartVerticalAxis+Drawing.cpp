// Drawing of the vertical axis and the pie legend that takes its place.
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/BRColors.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/WholePixelFill.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Width of the coloured strip along the axis' right edge; series that share the axis divide it
// between them.
constexpr double kStripWidth = 10.0;
// Equal to kStripWidth, and both are measured from the right edge, so a tick crosses the strip
// exactly from side to side.
constexpr double kTickLength = 10.0;
constexpr double kLegendGap = 4.0;        // between swatch and text, and between rows
constexpr double kLegendColumnGap = 6.0;
// Names narrowed below this make buildAxisPieEntriesForSize() give up and return 0.
constexpr double kLegendMinimumTextWidth = 10.0;

} // namespace

// The order is back to front: the coloured strip first, so that labels, ticks and the axis line
// stay visible on top of it. For a pie the background draws nothing and the legend takes the whole
// rectangle, without line or unit label.
void BRChartVerticalAxis::drawVerticalAxis(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                           const platform::Rect& unitLabelRect) const
{
    drawVerticalAxisBackground(context, axisRect);
    if (isPieSeries()) {
        drawPieLegendInRect(context, axisRect);
        return;
    }
    drawVerticalAxisLabelsInRect(context, axisRect, true);
    drawVerticalAxisLine(context, axisRect);
    drawVerticalAxisUnitLabel(context, unitLabelRect);
}

void BRChartVerticalAxis::drawVerticalAxisBackground(platform::GraphicsContext& context, const platform::Rect& rect) const
{
    if (!m_series || isPieSeries()) return;
    const auto color = m_series->chartColor();
    if (!color) return;
    const platform::Rect strip(rect.maxX() - kStripWidth, rect.minY(), kStripWidth, rect.height());
    const auto sharing = m_series->axisPointsOf();
    // With nobody sharing, the strip is filled at its full 10 points; with one sharing series each
    // stripe is 5 points wide, with three 2.5.
    if (sharing.empty()) {
        drawVerticalAxisBackgroundWithColor(context, *color, strip);
        return;
    }
    // One stripe each, left to right: the series itself, then the series shown on this axis too.
    const double width = kStripWidth / double(sharing.size() + 1);
    drawVerticalAxisBackgroundWithColor(context, *color, {strip.minX(), strip.minY(), width, strip.height()});
    for (size_t i = 0; i < sharing.size(); ++i) {
        const auto other = sharing[i]->chartColor();
        // A sharing series without a colour leaves its stripe empty; the position comes from i +
        // 1, so the stripes after it do not move up.
        if (other) {
            drawVerticalAxisBackgroundWithColor(context, *other,
                                                {strip.minX() + width * double(i + 1), strip.minY(), width, strip.height()});
        }
    }
}

void BRChartVerticalAxis::drawVerticalAxisBackgroundWithColor(platform::GraphicsContext& context,
                                                              const platform::Color& color,
                                                              const platform::Rect& rect) const
{
    // Full colour at the zero line, transparent at both ends of the axis.
    const platform::Gradient gradient(color.withAlphaComponent(0.0), color);
    // The zero line's place as a fraction of the height from the bottom. With 0.25 on a 200 point
    // strip the upper part covers 150 points and runs downwards (270) into the full colour, the
    // lower part covers 50 and runs upwards (90), so both meet at full colour. At 0 or 1 one part
    // would have no height and is left out.
    const double z = m_zeroOffset;
    if (z < 1.0) {
        context.drawGradientInRect(gradient,
                                   {rect.minX(), rect.minY() + rect.height() * z, rect.width(), (1.0 - z) * rect.height()},
                                   270.0);
    }
    if (z > 0.0) context.drawGradientInRect(gradient, {rect.minX(), rect.minY(), rect.width(), z * rect.height()}, 90.0);
}

void BRChartVerticalAxis::drawVerticalAxisLabelsInRect(platform::GraphicsContext& context, const platform::Rect& rect,
                                                       bool withTicks) const
{
    // The number formatter below dereferences the series, so entries alone are not enough to draw.
    if (m_entries.empty() || !m_series) return;
    const auto& formatter = *preferences()->numberFormatter();
    const platform::TextAttributes& attributes = preferences()->verticalAxisLabelTextAttributes();
    const platform::TextAttributes& relief = preferences()->verticalAxisLabelTextShadowAttributes();
    for (const BRChartAxisEntry& entry : m_entries) {
        if (!drawsEntry(entry)) continue;
        // Rounded to a whole point distance from the bottom: 0.333 of 200 gives 67, not 66.6.
        // drawVerticalAxisGridInRect() rounds the same way; the two must stay alike or ticks and
        // grid lines drift apart.
        const double y = rect.minY() + std::round(entry.yOffset * rect.height());
        if (m_printLabels) {
            const platform::Size size = entry.displayRect.size;
            // Centred on its value, but never cut at the top or bottom of the axis.
            double labelY = y - size.height / 2.0;
            // For an axis from 0 to 200 and a label 12 high, the value at the top would put the
            // label at 194; it is moved down to 188. The height test is needed because std::clamp
            // is undefined when its upper bound lies below its lower one.
            if (size.height <= rect.height()) labelY = std::clamp(labelY, rect.minY(), rect.maxY() - size.height);
            // Right-aligned: each label ends axisRulerWidth() before the axis' right edge,
            // whatever its own width.
            const platform::Rect labelRect(rect.maxX() - axisRulerWidth() - size.width, labelY, size.width, size.height);
            drawAxisLabelText(context, formatter.numberText(entry.number.value_or(0.0), *m_series), labelRect, attributes,
                              &relief);
        }
        // Independent of m_printLabels, so an axis without label texts still gets its ticks.
        if (withTicks) strokeAxisLine(context, {rect.maxX() - kTickLength, y}, {rect.maxX(), y}, BRColors::chartTickColor());
    }
}

void BRChartVerticalAxis::drawVerticalAxisLine(platform::GraphicsContext& context, const platform::Rect& rect) const
{
    // The line goes past the top of the rectangle by the overhang; the bottom end is flush.
    strokeAxisLine(context, {rect.maxX(), rect.minY()}, {rect.maxX(), rect.maxY() + preferences()->verticalAxisOverhang()},
               BRColors::chartAxisColor());
}

void BRChartVerticalAxis::drawVerticalAxisUnitLabel(platform::GraphicsContext& context, const platform::Rect& rect) const
{
    const QString label = unitLabel();
    if (label.isNull()) return;
    const platform::Size size = verticalAxisUnitLabelSize();
    // Only the width is limited to the rectangle; the height stays as measured, and the text hangs
    // from the top edge, 1 point below it.
    const double w = std::min(size.width, rect.width());
    const double h = size.height;
    const platform::Rect textRect(rect.minX() + 4.0, rect.maxY() - h - 1.0, w, h);
    if (preferences()->drawVerticalAxisUnitLabelBackground()) {
        // A tab from the rectangle's left edge, its right end a quarter circle.
        const double x = textRect.minX();
        const double y = textRect.minY();
        // The arc's centre is on the tab's top edge at c with radius h, so the curve leaves the
        // bottom edge at c and reaches the top edge at c + h. With x 4, w 40 and h 10, c is 41 and
        // the tab's top right corner is at 51, a little beyond the text's end at 44.
        const double c = x + w - 0.3 * h;
        platform::BezierPath tab;
        tab.moveTo({rect.minX(), y});
        tab.lineTo({c, y});
        tab.appendArc({c, y + h}, h, 270.0, 0.0, false);
        tab.lineTo({rect.minX(), y + h});
        tab.closePath();
        // Ends with this block, so the tab's fill and stroke colours are restored before the label
        // is drawn.
        platform::GraphicsStateSaver saver(context);
        context.setFillColor(platform::Color::calibratedWhite(0.9));
        context.fill(tab);
        context.setStrokeColor(platform::Color::calibratedWhite(0.7));
        context.stroke(tab);
    }
    drawAxisLabelText(context, label, textRect, preferences()->verticalAxisUnitLabelTextAttributes(),
                      &preferences()->verticalAxisUnitLabelTextShadowAttributes());
}

namespace {

// A grid line's dots: kGridDot drawn, kGridGap left out, along the line.
constexpr double kGridDot = 1.0;
constexpr double kGridGap = 5.0;

// The dots of the grid line from left to right at y stroked a point wide with the dash pattern
// {kGridDot, kGridGap} started phase into it, as rectangles: the pattern is drawn where the
// distance along the line plus the phase, modulo its length, is below kGridDot (the last dot cut
// off at right).
void gridDots(double left, double right, double y, double phase, std::vector<platform::Rect>& dots)
{
    // The caller passes the same vector for each line, which keeps its storage but needs the old
    // dots removed.
    dots.clear();
    constexpr double period = kGridDot + kGridGap;
    // Phase 4 starts 4 into the pattern: the first dot would lie at -4 to -3 and is dropped, the
    // next one begins 2 points right of left. The phase must not be negative, since fmod would
    // keep the sign and the loop would start inside the line, missing dots.
    const double start = std::fmod(phase, period), length = right - left;
    for (double from = -start; from < length; from += period) {
        const double a = std::max(from, 0.0), b = std::min(from + kGridDot, length);
        // Dots wholly before the line's start have b below a and fall out here; an empty or
        // negative length yields none.
        if (b > a) dots.emplace_back(left + a, y - 0.5, b - a, 1.0);
    }
}

} // namespace

void BRChartVerticalAxis::drawVerticalAxisGridInRect(platform::GraphicsContext& context, const platform::Rect& rect,
                                                     double offset) const
{
    if (m_entries.empty()) return;
    platform::GraphicsStateSaver saver(context);
    const platform::Color color = BRColors::chartGridLineMajor(preferences()->transparentBackground());
    context.setStrokeColor(color);
    context.setLineWidth(1.0);
    // The dots move with the horizontal scroll offset instead of standing still on the screen.
    const double phase = 6.0 - std::fmod(offset, 6.0);
    context.setLineDash({kGridDot, kGridGap}, phase);
    const double left = std::trunc(rect.minX()) + 1.0;
    const double right = std::trunc(rect.minX()) + rect.width() + preferences()->horizontalAxisOverhang();
    // Qt dashes an unscaled line that starts outside the picture afresh from where it enters (a
    // scaled one from its start): only lines that start inside it have their dots where gridDots
    // puts them either way.
    const QTransform toDevice = context.painter().deviceTransform();
    const QPaintDevice* device = context.painter().device();
    const double deviceLeft = toDevice.map(QPointF(left, 0.0)).x();
    // A positive m11 rules out a mirrored x axis, where the line would run leftwards on the
    // device. Without a device the lines are stroked.
    const bool startsInPicture = device && toDevice.m11() > 0.0 && deviceLeft >= 0.0 && deviceLeft < device->width();
    std::vector<platform::Rect> dots;
    for (const BRChartAxisEntry& entry : m_entries) {
        if (!drawsEntry(entry)) continue;
        const double y = rect.minY() + std::round(entry.yOffset * rect.height());
        // Dots on whole device pixels (the usual case) are filled straight; others stroked dashed.
        if (startsInPicture) {
            gridDots(left, right, y, phase, dots);
            // When the dots cannot be filled this way, control falls through to the stroke below,
            // which uses the colour, width and dash set before the loop.
            if (platform::fillWholePixelRects(context, dots, color)) continue;
        }
        context.beginPath();
        platform::BezierPath line = platform::BezierPath::line({left, y}, {right, y});
        context.addPath(line);
        context.strokePath();
    }
}

// Collects legend entries depth first: the series' own points, then each sub-series. The colours
// and both maxima are carried through the recursion, so the caller starts them empty and at 0, and
// a colour seen at one level is not listed again at another; the first named point of a colour
// gives the text.
void BRChartVerticalAxis::buildAxisPieEntriesForSeries(const BRChartSeries& series,
                                                       std::vector<platform::Color>& uniqueColors,
                                                       double& maxItemHeight, double& maxItemWidth)
{
    const platform::TextAttributes& attributes = preferences()->verticalAxisLabelTextAttributes();
    for (const BRChartPoint& point : series.pointsData()) {
        // Skipped before its colour is recorded, so a later point with the same colour and a name
        // still gets an entry.
        if (point.displayName().isEmpty()) continue;
        // A point without a colour has no colour to share: it always gets its own entry.
        const auto& color = point.color();
        if (color) {
            if (std::find(uniqueColors.begin(), uniqueColors.end(), *color) != uniqueColors.end()) continue;
            uniqueColors.push_back(*color);
        }
        const platform::Rect measured = measureText(point.displayName(), attributes);
        maxItemHeight = std::max(maxItemHeight, std::ceil(measured.height()));
        maxItemWidth = std::max(maxItemWidth, std::ceil(measured.width()));
        BRChartAxisEntry& entry = addDisplayEntry(point.displayName(), double(point.pointIndex()));
        entry.color = color;
        // Only the measured size for now; buildAxisPieEntriesForSize() replaces it with the
        // entry's cell in the legend.
        entry.displayRect = measured;
    }
    for (const auto& sub : series.subSeries())
        if (sub) buildAxisPieEntriesForSeries(*sub, uniqueColors, maxItemHeight, maxItemWidth);
}

// Rebuilds the legend for the room given and returns the width it takes, or 0 when it cannot be
// laid out. The entries may remain after a 0, still holding measured rectangles instead of cells,
// so the result must be checked before they are used as a layout.
double BRChartVerticalAxis::buildAxisPieEntriesForSize(platform::Size size)
{
    m_entries.clear();
    if (!m_series) return 0.0;
    std::vector<platform::Color> colors;
    double itemHeight = 0.0;
    double textWidth = 0.0;
    buildAxisPieEntriesForSeries(*m_series, colors, itemHeight, textWidth);
    // Stored before any narrowing, because pieLegendHeightShowingNamesWhole() needs the width of
    // the longest name uncut.
    m_pieLegendTextWidth = textWidth;
    m_pieLegendItemHeight = itemHeight;
    if (m_entries.empty()) return 0.0;
    // Written as !(x > 0.0) so that NaN is refused as well.
    if (!(size.width > 0.0) || !(size.height > 0.0) || !std::isfinite(size.width) || !std::isfinite(size.height)) return 0.0;

    const int64_t count = int64_t(m_entries.size());
    int64_t columns = 1;
    int64_t rows = count;
    double columnHeight = double(rows - 1) * kLegendGap + double(rows) * itemHeight;
    // Adds columns until the rows fit. Five entries 12 high in 40 points: 5 rows need 76, two
    // columns make 3 rows and 44, three make 2 rows and 28, which fits. It ends at one row at the
    // latest, even if that row is too high.
    while (columnHeight > size.height && rows >= 2) {
        ++columns;
        rows = (count + columns - 1) / columns;
        columnHeight = double(rows - 1) * kLegendGap + double(rows) * itemHeight;
    }
    // Captures by reference, so the second call sees the narrowed textWidth.
    const auto legendWidth = [&] {
        return (textWidth + itemHeight + kLegendGap) * double(columns) + double(columns - 1) * kLegendColumnGap;
    };
    double width = legendWidth();
    if (width > size.width) {
        // Shares the width evenly among the columns. With 200 points, three columns, items 12 high
        // and names 60 wide, the legend would need 240; the names shrink to 46 and the legend to
        // 198. Truncation keeps the result from exceeding the room.
        textWidth = std::trunc((size.width - double(columns - 1) * kLegendColumnGap) / double(columns) - itemHeight - kLegendGap);
        if (textWidth < kLegendMinimumTextWidth) return 0.0;
        width = legendWidth();
    }
    // Rows left to right, top row first, the block centred vertically.
    const double top = size.height - std::trunc((size.height - columnHeight) / 2.0);
    for (int64_t k = 0; k < count; ++k) {
        const int64_t column = k % columns;
        // Counted from 1, because y grows upwards and a cell's origin is its lower edge, one item
        // height below the row's top.
        const int64_t row = k / columns + 1;
        m_entries[size_t(k)].displayRect = {(textWidth + itemHeight + kLegendGap + kLegendColumnGap) * double(column),
                                            top - double(row) * itemHeight - double(row - 1) * kLegendGap,
                                            textWidth + itemHeight + kLegendGap, itemHeight};
    }
    return width;
}

// The legend height at the given width if no name is shortened. It relies on the sizes stored by
// the last buildAxisPieEntriesForSize() and does not alter the entries.
double BRChartVerticalAxis::pieLegendHeightShowingNamesWhole(double width) const
{
    if (m_entries.empty()) return 0.0;
    const double item = m_pieLegendTextWidth + m_pieLegendItemHeight + kLegendGap;
    // n columns need n items and n - 1 gaps, hence one gap added to the width. For names 60 wide
    // and items 12 high, 206 / 82 gives 2 columns in 200 points; five entries then take 3 rows, 44
    // points.
    const double fitting = std::floor((width + kLegendColumnGap) / (item + kLegendColumnGap));
    const int64_t count = int64_t(m_entries.size());
    // Clamped while still a double, as converting an out-of-range value to an integer is
    // undefined. At least one column is assumed, even where a name is wider than the room.
    const int64_t columns = int64_t(std::isfinite(fitting) ? std::clamp(fitting, 1.0, double(count)) : 1.0);
    const int64_t rows = (count + columns - 1) / columns;
    return double(rows - 1) * kLegendGap + double(rows) * m_pieLegendItemHeight;
}

void BRChartVerticalAxis::drawPieLegendInRect(platform::GraphicsContext& context, const platform::Rect& rect) const
{
    if (!(m_width > 0.0) || m_entries.empty()) return;
    // The cells are relative to the legend's lower left corner; this places the legend against the
    // right edge of the rectangle.
    const platform::Point origin{rect.maxX() - m_width, rect.minY()};
    const platform::TextAttributes& attributes = preferences()->verticalAxisLabelTextAttributes();
    const platform::TextAttributes& relief = preferences()->verticalAxisLabelTextShadowAttributes();
    platform::GraphicsStateSaver saver(context);
    for (const BRChartAxisEntry& entry : m_entries) {
        const platform::Rect e = entry.displayRect.offsetBy(origin.x, origin.y);
        // A square as wide as the item is high, matching the itemHeight reserved for it in the
        // cell's width.
        const platform::Rect swatch(e.minX(), e.minY(), e.height(), e.height());
        if (entry.color) {
            context.setFillColor(*entry.color);
            context.fillRect(swatch);
        }
        // The outline is drawn for entries without a colour too, which show as an empty box.
        context.setStrokeColor(BRColors::chartAxisColor());
        context.setLineWidth(1.0);
        context.strokeRect(swatch);
        const platform::Rect textRect(e.minX() + e.height() + kLegendGap, e.minY(), e.width() - e.height() - kLegendGap,
                                      e.height());
        if (textRect.width() >= kLegendMinimumTextWidth) drawAxisLabelText(context, entry.text, textRect, attributes, &relief);
    }
}
