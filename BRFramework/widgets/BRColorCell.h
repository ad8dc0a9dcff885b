#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Shadow.h"

#include <QStyledItemDelegate>

namespace platform {
class GraphicsContext;
}

// The colour swatch of colour columns: the row's colour (the index's display or decoration data,
// a QColor) drawn as a small glossy rounded square with a shadow — white and without offset on a
// dark background, dark grey and 2 points down otherwise. Main thread only.
class BRColorCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool hasDarkBackground() const { return m_hasDarkBackground; }
    void setHasDarkBackground(bool dark) { m_hasDarkBackground = dark; }

    // The swatch's square in a y-up cell frame: the centred square inset by 3, one point down, its
    // origin at half points (crisp one-point lines).
    static platform::Rect swatchRect(const platform::Rect& frame);
    static platform::Shadow swatchShadow(bool darkBackground);

    // Draws the swatch in a y-up context.
    void drawWithFrame(platform::GraphicsContext& context, const platform::Rect& frame, const platform::Color& color) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_hasDarkBackground = false;
};
