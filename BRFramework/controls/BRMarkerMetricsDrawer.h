#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <optional>

namespace platform {
class GraphicsContext;
}

// The keys of a metric line, a platform::ValueDictionary that hosts build:
//   BRMarkerMetricTextInfoKey    string: the line's text (a line without text is a separator or
//                                nothing)
//   BRMarkerMetricImageInfoKey   BRMarkerMetricImage: a small picture before the text
//   kBRMarkerMetricSymbolInfoKey string: a glyph before the text in the symbol font (used when
//                                there is no picture)
//   BRMarkerMetricSeparatorKey   any value, on a line without text: a dotted separator
extern const QString BRMarkerMetricTextInfoKey;
extern const QString BRMarkerMetricImageInfoKey;
extern const QString kBRMarkerMetricSymbolInfoKey;
extern const QString BRMarkerMetricSeparatorKey;

// A picture as a metric line holds it.
class BRMarkerMetricImage : public platform::Object {
public:
    explicit BRMarkerMetricImage(QImage image) : m_image(std::move(image)) {}
    const QImage& image() const { return m_image; }
    // Its size in points (pixels over its device-pixel ratio).
    platform::Size size() const;

private:
    QImage m_image;
};

// Draws, or only measures, a short list of metric lines one under another, from the top of a
// rectangle down: each line a value text with an optional symbol glyph or picture before it and a
// relief copy of the text for an embossed look, or a dotted separator. Metric bubbles draw their
// content with it, and activity tiles their metric lines. A plain object drawing into the context
// it is given; it holds no layer. Main thread only (it is used while drawing).
class BRMarkerMetricsDrawer {
public:
    BRMarkerMetricsDrawer() = default;
    // Stores the values and derives the symbol-font variants of both attribute sets.
    BRMarkerMetricsDrawer(std::optional<platform::TextAttributes> textAttributes,
                          std::optional<platform::TextAttributes> reliefTextAttributes, double reliefOffset);

    const platform::ValueArray& metrics() const { return m_metrics; }
    void setMetrics(platform::ValueArray metrics) { m_metrics = std::move(metrics); }
    const std::optional<platform::TextAttributes>& textAttributes() const { return m_textAttributes; }
    void setTextAttributes(std::optional<platform::TextAttributes> attributes);
    // None: no relief copy.
    const std::optional<platform::TextAttributes>& reliefTextAttributes() const { return m_reliefTextAttributes; }
    void setReliefTextAttributes(std::optional<platform::TextAttributes> attributes);
    const std::optional<platform::TextAttributes>& symbolTextAttributes() const { return m_symbolTextAttributes; }
    const std::optional<platform::TextAttributes>& symbolReliefTextAttributes() const
    {
        return m_symbolReliefTextAttributes;
    }
    // Vertical offset of the relief copy (-1: one point below).
    double reliefOffset() const { return m_reliefOffset; }
    void setReliefOffset(double offset) { m_reliefOffset = offset; }
    // Kept for hosts (the tile controller); the drawing does not consult it.
    bool condensedMode() const { return m_condensedMode; }
    void setCondensedMode(bool condensed) { m_condensedMode = condensed; }

    // DejaVu Sans at 1.3 times the size of the attributes' font (the default size without one).
    static QFont symbolFontWithBaseAttributes(const platform::TextAttributes& attributes);

    // On a background darker than 0.5 grey, exchanges the text attributes with the relief ones
    // (and their symbol variants), so that the light relief style becomes the text. An exchange,
    // not an assignment: a second dark call brings the first attributes back, so hosts set fresh
    // text and relief attributes before each call.
    void setTextBackgroundColor(const platform::Color& color);

    // Draws one line at the top of rect (or, with measureOnly, measures it: rect is then not
    // used) and returns what is left below it; measuring returns the line's own rectangle. A
    // symbol or picture takes a cell before the text, which keeps its measured width after it.
    platform::Rect drawOrMeasureMetric(platform::GraphicsContext* context, const platform::ValueDictionary& metric,
                                       bool measureOnly, bool printSymbols, const platform::Rect& rect) const;
    // Draws one line with symbols; returns the rectangle left below it.
    platform::Rect drawMetric(platform::GraphicsContext& context, const platform::ValueDictionary& metric,
                              const platform::Rect& rect) const;
    // The size all lines need: the widest line by the sum of the heights.
    platform::Size sizeOfContent() const;
    // Draws all lines from the top of rect down. With tryFit, symbols are printed only when the
    // lines fit: as soon as the running height overflows they are off, as soon as a line fits in
    // the width they are on, and off when neither happened.
    void drawMetricsInRect(platform::GraphicsContext& context, const platform::Rect& rect, bool tryFit) const;

private:
    std::optional<platform::TextAttributes> symbolVariant(const std::optional<platform::TextAttributes>& attributes) const;

    platform::ValueArray m_metrics;
    std::optional<platform::TextAttributes> m_textAttributes;
    std::optional<platform::TextAttributes> m_reliefTextAttributes;
    std::optional<platform::TextAttributes> m_symbolTextAttributes;
    std::optional<platform::TextAttributes> m_symbolReliefTextAttributes;
    double m_reliefOffset = 0.0;
    bool m_condensedMode = false;
};
