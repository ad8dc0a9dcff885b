// Drawing of the horizontal axis: scroller or hint, band row, labels and ticks, axis line, unit label.
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/controls/BRDrawScrollbar.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kScrollerHeight = 5.0;
constexpr double kLabelGap = 7.0;        // from the axis line down to the labels
constexpr double kBandInset = 4.0;
constexpr double kBandFit = 8.0;         // room a band text needs beyond its width
constexpr double kEdgeTolerance = 1.0;   // a label may fringe the clip by the half-point alignment
constexpr double kHintBottom = 1.0;      // from the bottom of the axis up to the hint

} // namespace

void BRChartHorizontalAxis::drawHorizontalAxis(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                               const platform::Rect& clipRect, const platform::Rect& positionRect,
                                               double scrollPosition, int32_t scrollerState, int64_t highlightSectionIndex)
{
    if (!drawHorizontalAxisScroller(context, axisRect, clipRect, positionRect, scrollPosition, scrollerState))
        drawHorizontalAxisHint(context, axisRect, positionRect);
    // Labels and bands keep within the visible axis: the layer reaches left under the vertical axis.
    platform::Rect view = clipRect;
    if (positionRect.width() > 0.0) {
        view.origin.x = std::max(clipRect.minX(), positionRect.minX());
        view.size.width = std::max(0.0, std::min(clipRect.maxX(), positionRect.maxX()) - view.minX());
    }
    drawHorizontalAxisEntrySections(context, axisRect, view, highlightSectionIndex);
    const platform::Rect lastLabel = drawHorizontalAxisEntries(context, axisRect, view);
    drawHorizontalAxisLine(context, axisRect);
    drawHorizontalAxisUnitLabel(context, axisRect, lastLabel);
}

bool BRChartHorizontalAxis::drawHorizontalAxisScroller(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                                       const platform::Rect& clipRect, const platform::Rect& positionRect,
                                                       double scrollPosition, int32_t state)
{
    (void)clipRect;
    m_scrollerThumbRect = {};
    if (positionRect.width() >= axisRect.width() || !(axisRect.width() > 0.0)) return false;
    // A strip along the bottom of the visible axis area; the thumb is the visible share of it.
    const platform::Rect track(positionRect.minX(), std::trunc(positionRect.minY()), positionRect.width(), kScrollerHeight);
    m_scrollerThumbRect = {positionRect.minX() - scrollPosition / axisRect.width() * positionRect.width(), track.minY(),
                           positionRect.width() * positionRect.width() / axisRect.width(), track.height()};
    BRDrawScrollbar(context, state, track, m_scrollerThumbRect);
    return true;
}

void BRChartHorizontalAxis::drawHorizontalAxisHint(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                                   const platform::Rect& positionRect) const
{
    (void)positionRect;
    const QString& hint = preferences()->horizontalAxisHint();
    if (hint.isEmpty()) return;
    // Its own row under the labels and bands (measureSpaceReserve made the axis that much taller).
    const platform::TextAttributes& attributes = preferences()->horizontalAxisHintTextAttributes();
    const double height = measureText(hint, attributes).height();
    platform::drawInRect(context, hint, {axisRect.minX(), axisRect.minY() + kHintBottom, axisRect.width(), height},
                         attributes);
}

double BRChartHorizontalAxis::hintRowExtraHeight() const
{
    const QString& hint = preferences()->horizontalAxisHint();
    if (hint.isEmpty()) return 0.0;
    // The labels and bands end 6 points over the axis' bottom (the scroller's strip and a point).
    const double height = measureText(hint, preferences()->horizontalAxisHintTextAttributes()).height();
    return std::max(0.0, std::ceil(kHintBottom + height - (kScrollerHeight + 1.0)));
}

void BRChartHorizontalAxis::drawHorizontalAxisLine(platform::GraphicsContext& context, const platform::Rect& axisRect) const
{
    strokeAxisLine(context, {axisRect.minX(), axisRect.maxY()},
               {axisRect.maxX() + preferences()->horizontalAxisOverhang(), axisRect.maxY()}, BRColors::chartAxisColor());
}

platform::Rect BRChartHorizontalAxis::drawHorizontalAxisEntries(platform::GraphicsContext& context,
                                                                const platform::Rect& axisRect,
                                                                const platform::Rect& clipRect) const
{
    platform::Rect lastLabel;
    if (!m_series || m_entries.empty()) return lastLabel;
    const double total = m_series->totalUnits();
    const double halfUnit = total > 0.0 ? 0.5 * axisRect.width() / total : 0.5 * axisRect.width();
    const bool timeline = showsTimeline();
    const bool centered = m_series->centerLablesOnXAxis();
    const double tickLength = centered ? 3.0 : 5.0;
    const auto& formatter = *preferences()->numberFormatter();
    const platform::TextAttributes& attributes = preferences()->horizontalAxisLabelTextAttributes();
    const platform::TextAttributes& relief = preferences()->horizontalAxisLabelTextShadowAttributes();
    const double top = axisRect.maxY();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const BRChartAxisEntry& entry = m_entries[i];
        if (entry.isMinorTick) continue;
        const double x = entry.yOffset * axisRect.width() + axisRect.minX();
        double center = x;
        if (timeline) {
            // A date label stands in the middle of its period.
            const double next = i + 1 < m_entries.size() ? m_entries[i + 1].yOffset * axisRect.width() + axisRect.minX()
                                                          : axisRect.maxX();
            center = (x + next) / 2.0;
        } else if (centered) {
            center = x + halfUnit;
        }
        const platform::Size size = entry.displayRect.size;
        platform::Rect labelRect(center - size.width / 2.0, top - size.height - kLabelGap, size.width, size.height);
        // A label at an end of the axis moves inside rather than being cut at the view's edge; one
        // that would then run into the label before it is left out.
        if (center >= axisRect.minX() && center <= axisRect.maxX() && size.width <= axisRect.width())
            labelRect.origin.x = std::clamp(labelRect.minX(), axisRect.minX(), axisRect.maxX() - size.width);
        // Scrolled partly out of view, a label is left out rather than cut ("30 Wed" as "0 Wed").
        if (!labelRect.intersects(clipRect) || labelRect.minX() < clipRect.minX() - kEdgeTolerance ||
            labelRect.maxX() > clipRect.maxX() + kEdgeTolerance)
            continue;
        if (lastLabel.size.width > 0.0 && labelRect.minX() < lastLabel.maxX()) continue;
        const QString text = entry.number ? formatter.numberText(*entry.number, m_series->xValueType()) : entry.text;
        drawAxisLabelText(context, text, labelRect, attributes, &relief);
        lastLabel = labelRect;
        strokeAxisLine(context, {center, top}, {center, top - tickLength}, BRColors::chartTickColor());
    }
    return lastLabel;
}

void BRChartHorizontalAxis::drawHorizontalAxisUnitLabel(platform::GraphicsContext& context, const platform::Rect& axisRect,
                                                        const platform::Rect& lastLabelRect) const
{
    if (m_unitLabel.isEmpty()) return;
    const double right = axisRect.maxX();
    const platform::Rect& last = lastLabelRect;
    const double besideMiddle = right - (last.minX() + last.width() / 2.0) - 4.0;
    const double besideLabel = right - last.maxX() - 4.0;
    const double aboveLabel = axisRect.maxY() - last.maxY();
    const platform::TextAttributes& attributes = preferences()->horizontalAxisUnitLabelTextAttributes();
    const platform::Rect measured = measureText(m_unitLabel, attributes);
    const double w = measured.width();
    const double h = measured.height();
    if (besideMiddle <= 5.0) return;

    double width = w;
    double bandBottom = axisRect.minY();   // beside the labels: the axis' full height
    double bandHeight = axisRect.height();
    const auto above = [&] {
        bandBottom = last.maxY();
        bandHeight = aboveLabel;
    };
    if (h <= aboveLabel) {
        // In the tick area above the labels when it does not fit beside them.
        if (besideMiddle < w) {
            width = besideMiddle;
            above();
        } else if (w > besideLabel) {
            above();
        }
    } else if (w > besideLabel) {
        return;
    }
    const platform::Rect rect(right - width, bandBottom + std::trunc((bandHeight - h) / 2.0), width, h);
    drawAxisLabelText(context, m_unitLabel, rect, attributes, &preferences()->horizontalAxisUnitLabelTextShadowAttributes());
}

// ---- Band row ----

bool BRChartHorizontalAxis::doSectionEntries(const std::vector<BRChartAxisEntry>& entries, int64_t textIndex,
                                             const platform::Rect& rect) const
{
    if (entries.empty()) return true;
    if (textIndex < 0) return false;
    const bool duplicates = m_series && m_series->allowsDuplicateSectionLabels();
    bool open = false;
    double start = 0.0;
    QString text;
    int64_t closed = 0;
    for (const BRChartAxisEntry& entry : entries) {
        if (textIndex >= entry.sectionTexts.size()) continue;
        const QString& current = entry.sectionTexts[textIndex];
        const double x = entry.yOffset * rect.width() + rect.minX();
        if (!open) {
            open = true;
            start = x;
            text = current;
            continue;
        }
        if (current == text && !duplicates) continue;
        // The first band may be cut by the start of the range.
        if (closed > 0 && textWidth(text) > (x - start) - kBandFit) return false;
        ++closed;
        start = x;
        text = current;
    }
    if (!open) return true;
    // So may the last, once three bands have closed.
    const double lastWidth = rect.width() - (start - rect.minX());
    return !(closed < 3 && textWidth(text) > lastWidth - kBandFit);
}

int64_t BRChartHorizontalAxis::indexOfFirstFittingTimelineSectionTextForEntriesInRect(const platform::Rect& rect) const
{
    const int64_t formatters = int64_t(m_timelineFormatters.size());
    for (int64_t k = 0; k <= formatters - 2; ++k)
        if (doSectionEntries(m_entries, k, rect)) return k;
    return BRChartNotFound;
}

int64_t BRChartHorizontalAxis::indexOfFirstFittingSectionTextForSectionsInRect(const platform::Rect& rect) const
{
    for (int64_t k = 0; k < m_sectionTextsPerEntry; ++k)
        if (doSectionEntries(m_sectionEntries, k, rect)) return k;
    return m_sectionTextsPerEntry - 1;
}

void BRChartHorizontalAxis::drawHorizontalAxisEntrySections(platform::GraphicsContext& context,
                                                            const platform::Rect& axisRect,
                                                            const platform::Rect& clipRect,
                                                            int64_t highlightSectionIndex) const
{
    if (!m_series) return;
    const std::vector<BRChartAxisEntry>* entries = nullptr;
    int64_t textIndex = 0;
    bool printTexts = true;
    if (showsTimeline()) {
        entries = &m_entries;
        textIndex = indexOfFirstFittingTimelineSectionTextForEntriesInRect(axisRect);
        if (textIndex == BRChartNotFound) {
            // No texts fit: the bands of the shortest texts, shaded only.
            if (m_timelineFormatters.size() < 2) return;
            textIndex = int64_t(m_timelineFormatters.size()) - 2;
            printTexts = false;
        }
    } else {
        if (!m_series->sections()) return;
        entries = &m_sectionEntries;
        textIndex = indexOfFirstFittingSectionTextForSectionsInRect(axisRect);
    }
    if (entries->empty() || textIndex < 0) return;

    const bool duplicates = m_series->allowsDuplicateSectionLabels();
    const platform::Color colors[2] = {BRColors::chartSectionBackgroundEvenColor(), BRColors::chartSectionBackgroundOddColor()};
    int64_t bandNumber = 0;
    int64_t drawnBands = 0;
    const auto band = [&](const QString& text, double start, double width, double entryHeight, bool always) {
        const double height = entryHeight + kLabelGap + m_sectionTextHeight;
        const platform::Rect rect(start, axisRect.maxY() - height, width, height);
        // A band under a point is not drawn but keeps its number for the highlight.
        if (always || width >= 1.0) {
            drawHorizontalAxisSection(context, text, rect, clipRect, colors[drawnBands % 2], printTexts,
                                      bandNumber == highlightSectionIndex);
            ++drawnBands;
        }
        ++bandNumber;
    };

    const BRChartAxisEntry* lastWithText = nullptr;
    double start = 0.0;
    QString text;
    for (const BRChartAxisEntry& entry : *entries) {
        if (textIndex >= entry.sectionTexts.size()) continue;
        const QString& current = entry.sectionTexts[textIndex];
        const double x = entry.yOffset * axisRect.width() + axisRect.minX();
        if (lastWithText && (current != text || duplicates)) {
            band(text, start, x - start, entry.displayRect.height(), false);
            start = x;
            text = current;
        } else if (!lastWithText) {
            start = x;
            text = current;
        }
        lastWithText = &entry;
    }
    if (lastWithText) band(text, start, axisRect.width() - (start - axisRect.minX()), lastWithText->displayRect.height(), true);
}

void BRChartHorizontalAxis::drawHorizontalAxisSection(platform::GraphicsContext& context, const QString& text,
                                                      const platform::Rect& rect, const platform::Rect& clipRect,
                                                      const platform::Color& backgroundColor, bool printSectionLabels,
                                                      bool highlightSection) const
{
    if (!rect.intersects(clipRect)) return;
    const platform::Color color = highlightSection ? backgroundColor.shadow(0.2) : backgroundColor;
    {
        platform::GraphicsStateSaver saver(context);
        context.setFillColor(color.withAlphaComponent(0.6));
        context.fillRect(rect.intersection(clipRect));
    }
    if (!printSectionLabels) return;
    const platform::TextAttributes& attributes = preferences()->horizontalAxisLabelTextAttributes();
    const platform::Rect measured = measureText(text, attributes);
    const double tw = measured.width();
    const double th = measured.height();
    // Once, in the middle of the part of the band in view: a band zoomed wider than the view keeps
    // its name in sight while it scrolls, and never shows it twice or cut at the view's edge.
    const double innerX = std::max(rect.minX(), clipRect.minX()) + kBandInset;
    const double innerWidth = std::min(rect.maxX(), clipRect.maxX()) - kBandInset - innerX;
    if (innerWidth < tw) return;
    const double x = innerX + std::trunc((innerWidth - tw) / 2.0);
    drawAxisLabelText(context, text, {x, rect.minY() + 2.0, tw, th}, attributes,
                      &preferences()->horizontalAxisLabelTextShadowAttributes());
}
