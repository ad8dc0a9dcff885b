#pragma once

#include "platform/graphics/BezierPath.h"
#include "platform/layers/Layer.h"

namespace platform {

// A layer that draws a path, filled and stroked, above its background and below its content.
// The path is in the layer's bounds coordinates. Fill colour default opaque black, no stroke;
// an unset colour draws nothing. fillColor, strokeColor and lineWidth animate; the path and the
// line style change at once. Main thread only.
class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> layer() { return std::make_shared<ShapeLayer>(); }
    ShapeLayer() = default;

    struct Keys {
        static const QString path;
        static const QString fillColor;
        static const QString strokeColor;
        static const QString lineWidth;
    };

    // nullopt: no path.
    const std::optional<BezierPath>& path() const { return m_shape.path; }
    void setPath(const std::optional<BezierPath>& path);
    const std::optional<Color>& fillColor() const { return m_shape.fillColor; }
    void setFillColor(const std::optional<Color>& color);
    const std::optional<Color>& strokeColor() const { return m_shape.strokeColor; }
    void setStrokeColor(const std::optional<Color>& color);
    double lineWidth() const { return m_shape.lineWidth; }
    void setLineWidth(double width);
    LineCap lineCap() const { return m_shape.lineCap; }
    void setLineCap(LineCap cap);
    LineJoin lineJoin() const { return m_shape.lineJoin; }
    void setLineJoin(LineJoin join);
    const std::vector<double>& lineDashPattern() const { return m_shape.lineDash; }
    void setLineDashPattern(const std::vector<double>& pattern);
    WindingRule fillRule() const { return m_shape.fillRule; }
    void setFillRule(WindingRule rule);

    // Draws the path with the layer's colours and line style (nothing without a path).
    void drawShape(GraphicsContext& context) const;

    LayerValue valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const LayerValue& value) override;
    bool isAnimatableKey(const QString& key) const override;

protected:
    ShapeLayer(PresentationCopy tag, const ShapeLayer& other) : Layer(tag, other), m_shape(other.m_shape) {}
    std::unique_ptr<Layer> makePresentationCopy() const override;

private:
    struct Shape {
        std::optional<BezierPath> path;
        std::optional<Color> fillColor = Color::calibratedRGB(0, 0, 0, 1);
        std::optional<Color> strokeColor;
        double lineWidth = 1.0;
        LineCap lineCap = LineCap::Butt;
        LineJoin lineJoin = LineJoin::Miter;
        std::vector<double> lineDash;
        WindingRule fillRule = WindingRule::NonZero;
    };
    Shape m_shape;
};

using ShapeLayerPtr = std::shared_ptr<ShapeLayer>;

} // namespace platform
