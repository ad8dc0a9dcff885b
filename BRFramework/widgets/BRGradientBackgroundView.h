#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Gradient.h"

#include <QWidget>
#include <optional>

namespace platform {
class GraphicsContext;
}

// An opaque panel background with a vertical gradient: the start colour at the top, the end
// colour at the bottom (BRColors' background gradient unless a subclass names others). The
// gradient is made once, at the first drawing; a colour change later needs a new view.
// Main thread only.
class BRGradientBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit BRGradientBackgroundView(QWidget* parent = nullptr);

    virtual platform::Color backgroundStartColor() const;
    virtual platform::Color backgroundEndColor() const;
    // Draws the gradient in rect (y-up) at 270° (start colour at the top).
    virtual void drawGradientBackground(platform::GraphicsContext& context, const platform::Rect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    const platform::Gradient& background();

private:
    std::optional<platform::Gradient> m_background;
};

// The same gradient the other way up: the start colour at the bottom.
class BRReverseGradientBackgroundView : public BRGradientBackgroundView {
    Q_OBJECT
public:
    using BRGradientBackgroundView::BRGradientBackgroundView;
    void drawGradientBackground(platform::GraphicsContext& context, const platform::Rect& rect) override;
};
