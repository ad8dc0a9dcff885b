#pragma once

#include "platform/graphics/Font.h"
#include "platform/foundation/values/Geometry.h"

#include <QScrollBar>
#include <memory>

// A thin scroll bar drawn in the colours of the collection grid's and the charts' scroll bars:
// a control-coloured background, a rounded slot and a rounded knob with the chart thumb gradient
// (its active colours while the knob is held). It has no arrow buttons: the slot spans the whole
// bar and the knob moves in it, so the parts drawn are the parts the mouse hits. A bar whose range
// is empty draws only its background. For interface files; the program itself does not use it.
// Main thread only.
class BRScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit BRScroller(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~BRScroller() override;

    // The bar's thickness: 10 points, 6 for the mini control size.
    static double scrollerWidth() { return 10.0; }
    static double scrollerWidthForControlSize(platform::ControlSize size);
    // The drawn part of a knob (or slot) rectangle: inset by 3 across the bar (horizontally for
    // the usual vertical bar). Knob and slot are rounded by half their drawn thickness.
    platform::Rect drawRectForKnobRect(const platform::Rect& knob) const;
    // In the widget's coordinates (y down): the knob, the zero rectangle when the range is empty.
    QRect knobRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Style;
    std::unique_ptr<Style> m_style;
};
