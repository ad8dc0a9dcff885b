#pragma once

#include "platform/graphics/TextAttributes.h"
#include "platform/layers/Layer.h"

#include <QFont>

namespace platform {

// A layer that draws one text, from the top of its bounds, in its font and foreground colour
// (default opaque white), aligned and wrapped or truncated to the bounds width (not wrapped and
// not truncated, it is cut off at the bounds). The text is drawn
// content: kept until one of these properties changes. foregroundColor and fontSize animate.
// Main thread only.
class TextLayer : public Layer {
public:
    static std::shared_ptr<TextLayer> layer() { return std::make_shared<TextLayer>(); }
    TextLayer() = default;

    enum class Truncation { None, Start, Middle, End };

    struct Keys {
        static const QString string;
        static const QString font;
        static const QString fontSize;
        static const QString foregroundColor;
        static const QString alignmentMode;
        static const QString truncationMode;
        static const QString wrapped;
    };

    const QString& string() const { return m_text.string; }
    void setString(const QString& string);
    // The font's family, weight and style; its size is fontSize (default 36, in units of the layer).
    const QFont& font() const { return m_text.font; }
    void setFont(const QFont& font);
    double fontSize() const { return m_text.fontSize; }
    void setFontSize(double size);
    const std::optional<Color>& foregroundColor() const { return m_text.foregroundColor; }
    void setForegroundColor(const std::optional<Color>& color);
    TextAlignment alignmentMode() const { return m_text.alignment; }
    void setAlignmentMode(TextAlignment alignment);
    Truncation truncationMode() const { return m_text.truncation; }
    void setTruncationMode(Truncation truncation);
    bool isWrapped() const { return m_text.wrapped; }
    void setWrapped(bool wrapped);

    void drawInContext(GraphicsContext& context) override;
    bool drawsOwnContent() const override { return true; }

    LayerValue valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const LayerValue& value) override;
    bool isAnimatableKey(const QString& key) const override;

protected:
    TextLayer(PresentationCopy tag, const TextLayer& other) : Layer(tag, other), m_text(other.m_text) {}
    std::unique_ptr<Layer> makePresentationCopy() const override;
    bool needsDisplayForKey(const QString& key) const override;

private:
    struct Text {
        QString string;
        QFont font;
        double fontSize = 36.0;
        std::optional<Color> foregroundColor = Color::calibratedRGB(1, 1, 1, 1);
        TextAlignment alignment = TextAlignment::Natural;
        Truncation truncation = Truncation::None;
        bool wrapped = false;
    };
    Text m_text;
};

using TextLayerPtr = std::shared_ptr<TextLayer>;

} // namespace platform
