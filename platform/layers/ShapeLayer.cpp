/*
 * Holds a path with its colours and line style in m_shape and draws it into a graphics context.
 * The setters either store the value and report its key themselves or hand both the field and the
 * key to changeProperty. Access by key covers the two colours and the line width, and passes other
 * keys on to Layer. drawShape reads nothing but m_shape, so a presentation copy, which has its
 * own, draws with the values set on that copy.
 */
#include "platform/layers/ShapeLayer.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform {

const QString ShapeLayer::Keys::path = QStringLiteral("path");
const QString ShapeLayer::Keys::fillColor = QStringLiteral("fillColor");
const QString ShapeLayer::Keys::strokeColor = QStringLiteral("strokeColor");
const QString ShapeLayer::Keys::lineWidth = QStringLiteral("lineWidth");

namespace {
// Shared by cap, join, dash pattern and fill rule. It serves only to report a change: the key
// methods below have no case for it.
const QString kLineStyleKey = QStringLiteral("lineStyle");
}

void ShapeLayer::setPath(const std::optional<BezierPath>& path)
{
    // The old path is not compared, so setting an equal path is reported as a change too.
    m_shape.path = path;
    propertyDidChange(Keys::path);
}

void ShapeLayer::setFillColor(const std::optional<Color>& color) { changeProperty(Keys::fillColor, m_shape.fillColor, color); }
void ShapeLayer::setStrokeColor(const std::optional<Color>& color)
{
    changeProperty(Keys::strokeColor, m_shape.strokeColor, color);
}
void ShapeLayer::setLineWidth(double width) { changeProperty(Keys::lineWidth, m_shape.lineWidth, width); }

void ShapeLayer::setLineCap(LineCap cap)
{
    if (m_shape.lineCap == cap) return;
    m_shape.lineCap = cap;
    propertyDidChange(kLineStyleKey);
}

void ShapeLayer::setLineJoin(LineJoin join)
{
    if (m_shape.lineJoin == join) return;
    m_shape.lineJoin = join;
    propertyDidChange(kLineStyleKey);
}

void ShapeLayer::setLineDashPattern(const std::vector<double>& pattern)
{
    if (m_shape.lineDash == pattern) return;
    m_shape.lineDash = pattern;
    propertyDidChange(kLineStyleKey);
}

void ShapeLayer::setFillRule(WindingRule rule)
{
    if (m_shape.fillRule == rule) return;
    m_shape.fillRule = rule;
    propertyDidChange(kLineStyleKey);
}

void ShapeLayer::drawShape(GraphicsContext& context) const
{
    if (!m_shape.path || m_shape.path->isEmpty()) return;
    // A fully transparent colour, or a line width of zero or less, counts as absent, so the
    // context is not touched when nothing would show.
    bool fill = m_shape.fillColor && m_shape.fillColor->alphaComponent() > 0.0;
    bool stroke = m_shape.strokeColor && m_shape.strokeColor->alphaComponent() > 0.0 && m_shape.lineWidth > 0.0;
    if (!fill && !stroke) return;
    // Restores the context's state on return, so the colours and line style set below do not reach
    // later drawing.
    GraphicsStateSaver saver(context);
    if (fill) context.setFillColor(*m_shape.fillColor);
    if (stroke) {
        context.setStrokeColor(*m_shape.strokeColor);
        context.setLineWidth(m_shape.lineWidth);
        context.setLineCap(m_shape.lineCap);
        context.setLineJoin(m_shape.lineJoin);
        context.setLineDash(m_shape.lineDash);
    }
    context.beginPath();
    context.addPath(*m_shape.path);
    // The rule matters where subpaths overlap: two nested circles running in the same direction
    // fill solid under NonZero, but leave the inner one empty under EvenOdd.
    bool evenOdd = m_shape.fillRule == WindingRule::EvenOdd;
    if (fill && stroke)
        context.drawPath(evenOdd ? PathDrawingMode::EvenOddFillStroke : PathDrawingMode::FillStroke);
    else if (fill)
        context.drawPath(evenOdd ? PathDrawingMode::EvenOddFill : PathDrawingMode::Fill);
    else
        context.drawPath(PathDrawingMode::Stroke);
}

LayerValue ShapeLayer::valueForKey(const QString& key) const
{
    // An unset colour is given as monostate, which interpolateLayerValue can fade to or from a
    // colour.
    if (key == Keys::fillColor) return m_shape.fillColor ? LayerValue(*m_shape.fillColor) : LayerValue();
    if (key == Keys::strokeColor) return m_shape.strokeColor ? LayerValue(*m_shape.strokeColor) : LayerValue();
    if (key == Keys::lineWidth) return m_shape.lineWidth;
    return Layer::valueForKey(key);
}

// Writes straight into m_shape without calling propertyDidChange, unlike the setters. The result
// true means the key belongs to this class, even if the value's kind did not fit.
bool ShapeLayer::setValueForKey(const QString& key, const LayerValue& value)
{
    // Anything but a Color clears the colour, so the monostate from valueForKey restores an unset
    // one.
    auto color = [&]() -> std::optional<Color> {
        if (auto* c = std::get_if<Color>(&value)) return *c;
        return std::nullopt;
    };
    if (key == Keys::fillColor) m_shape.fillColor = color();
    else if (key == Keys::strokeColor) m_shape.strokeColor = color();
    else if (key == Keys::lineWidth) {
        // A width has no unset state, so a value of another kind leaves it as it was.
        if (auto* d = std::get_if<double>(&value)) m_shape.lineWidth = *d;
    } else
        return Layer::setValueForKey(key, value);
    return true;
}

bool ShapeLayer::isAnimatableKey(const QString& key) const
{
    return key == Keys::fillColor || key == Keys::strokeColor || key == Keys::lineWidth || Layer::isAnimatableKey(key);
}

std::unique_ptr<Layer> ShapeLayer::makePresentationCopy() const
{
    // Uses new directly because std::make_unique cannot reach the protected constructor.
    return std::unique_ptr<Layer>(new ShapeLayer(PresentationCopy{}, *this));
}

} // namespace platform
