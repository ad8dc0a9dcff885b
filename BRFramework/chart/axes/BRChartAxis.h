#pragma once

#include "BRFramework/chart/axes/BRChartAxisEntry.h"
#include "BRFramework/chart/settings/BRChartObject.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/TextAttributes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class GraphicsContext;
}

// How an axis measures a text drawn with attributes on unbounded lines. Every label size an axis
// works with comes through one of these, so label choice can be tested with fixed widths; the
// default measures with platform/graphics/TextDrawing.
using BRChartTextMeasure = std::function<platform::Size(const QString& text, const platform::TextAttributes& attributes)>;

// Base of the vertical and horizontal chart axes: the series shown, the value range taken from it
// (and from the series whose ranges it must cover too), the entries in drawing order, the room the
// outermost labels need beyond the ends of the axis line (read by the layout), and the small
// services both axes share: how many labels fit into a height, how big a label is, and how a label
// is drawn with its relief copy.
//
// Positions along an axis are fractions, 0 at its start (bottom, left) and 1 at its end; drawing
// multiplies them by the axis rectangle's length. Geometry is y up. Main thread only; the axis
// holds its series for as long as it shows it.
class BRChartAxis : public BRChartObject {
public:
    explicit BRChartAxis(std::shared_ptr<BRChartPreferences> preferences);

    const std::shared_ptr<BRChartSeries>& series() const { return m_series; }
    void setSeries(std::shared_ptr<BRChartSeries> series) { m_series = std::move(series); }

    // Sets series and the range: its smallest and largest values (the per-point negative and
    // positive sums when it is stacked), widened by its axisPoints series and each of its linked
    // series the same way (sums when series is stacked); an end without any value becomes 0.
    void setMinMax(const std::shared_ptr<BRChartSeries>& series);

    const std::vector<BRChartAxisEntry>& entries() const { return m_entries; }
    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    // The raised baseline of a vertical axis whose range does not start at zero; 0 otherwise.
    double valueOffset() const { return m_valueOffset; }
    // Height of one label text.
    double textSize() const { return m_textSize; }
    void setTextSize(double size) { m_textSize = size; }
    double spaceReserveLeft() const { return m_spaceReserveLeft; }
    void setSpaceReserveLeft(double v) { m_spaceReserveLeft = v; }
    double spaceReserveRight() const { return m_spaceReserveRight; }
    void setSpaceReserveRight(double v) { m_spaceReserveRight = v; }
    double spaceReserveTop() const { return m_spaceReserveTop; }
    void setSpaceReserveTop(double v) { m_spaceReserveTop = v; }
    double spaceReserveBottom() const { return m_spaceReserveBottom; }
    void setSpaceReserveBottom(double v) { m_spaceReserveBottom = v; }
    // Stored only.
    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double v) { m_scrollOffset = v; }

    // Distance between two labels in text heights: 1.65 from a height of 200 on, falling linearly
    // to 1.0 at 0, so that short axes pack their labels more densely.
    static double valueSpacingForAvailableHeight(double height);
    // How many labels of textSize fit into height (two where one would fit with room to spare);
    // 0 when either is not a positive finite number.
    static int64_t findNumStringsForAvailableHeight(double height, double textSize);

    // The text's size at the origin; the zero rectangle for a null text.
    platform::Rect measureText(const QString& text, const platform::TextAttributes& attributes) const;
    // The rectangle of the number's text as the chart formats the value type, or as series formats
    // its y values.
    platform::Rect measureLabel(double number, BRChartValueType valueType, const platform::TextAttributes& attributes) const;
    platform::Rect measureLabel(double number, const BRChartSeries& series, const platform::TextAttributes& attributes) const;
    // Replaces how texts are measured (tests inject fixed widths); a null function restores the default.
    void setTextMeasure(BRChartTextMeasure measure);

    // Appends (or inserts) a numeric entry, or appends a text entry; the reference is valid until
    // the entries change.
    BRChartAxisEntry& addEntry(double value, double offset);
    BRChartAxisEntry& insertEntry(double value, double offset, size_t index);
    BRChartAxisEntry& addDisplayEntry(const QString& text, double offset);

    // Draws text in rect from the rectangle's top (line-fragment origin): first, when relief is
    // given, a copy with the relief attributes one point lower, then the text itself.
    void drawAxisLabelText(platform::GraphicsContext& context, const QString& text, const platform::Rect& rect,
                           const platform::TextAttributes& attributes,
                           const platform::TextAttributes* reliefAttributes) const;

protected:
    // A 1-point line in colour (axis lines and ticks).
    static void strokeAxisLine(platform::GraphicsContext& context, platform::Point from, platform::Point to,
                               const platform::Color& color);

    std::shared_ptr<BRChartSeries> m_series;
    std::vector<BRChartAxisEntry> m_entries;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    double m_valueOffset = 0.0;
    double m_textSize = 0.0;
    double m_spaceReserveLeft = 0.0;
    double m_spaceReserveRight = 0.0;
    double m_spaceReserveTop = 0.0;
    double m_spaceReserveBottom = 0.0;

private:
    BRChartTextMeasure m_measure;
    double m_scrollOffset = 0.0;
};
