#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/TextAttributes.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace platform {
class GraphicsContext;
}

// A coloured flap with a title that hangs from the top edge of a window's content (title bars here
// take no views of the program's own; addWindowTitleBarButton places one).
//
// The mouse over it highlights it (colour highlighted 0.1), a press darkens it (0.18) and drops the
// flap's shadow offset; the release sends the action when it lies less than 2 pt from the press
// (window coordinates). Leaving the button or the window moving while pressed cancels the press.
// Main thread only.
class BRWindowButton : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(BRWindowButton& sender)>;

    BRWindowButton(const QString& title, const platform::Color& color, Action action, QWidget* parent = nullptr);
    ~BRWindowButton() override;

    // The title's size with the normal attributes, widened by 64 and heightened by 8, each rounded
    // up to a whole point; (64, 8) without a title.
    platform::Size requiredSize() const;

    const QString& title() const { return m_title; }
    bool isHighlit() const { return m_highlit; }
    void setHighlit(bool highlit);
    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed);

    // The flap: a top edge across rect, sides curving inward and small rounded bottom corners,
    // hanging height points below the top; filled with colour under a soft shadow, shaded by a
    // gradient and outlined (y-up).
    void drawFlapInRect(platform::GraphicsContext& context, const platform::Rect& rect, const platform::Color& color,
                        double height) const;
    // The flap's closed outline, and the outline without the top edge (from the top-right corner
    // round to the top-left), for rect and height as drawFlapInRect takes them.
    static platform::BezierPath flapPath(const platform::Rect& rect, double height, bool closed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void watchWindow();

    QString m_title;
    platform::Color m_baseColor;
    Action m_action;
    platform::TextAttributes m_normalAttributes, m_highlightAttributes, m_pressedAttributes;
    bool m_highlit = false;
    bool m_pressed = false;
    QPointF m_mousePoint;
    QPointer<QWidget> m_watchedWindow;
};

// Makes a flap button and hangs it from the top edge of window's content, 50 pt from the right
// edge, at its required size; it keeps that distance from the right edge when the window is
// resized. The window owns the button.
BRWindowButton* addWindowTitleBarButton(QWidget& window, const QString& title, const platform::Color& color,
                                        BRWindowButton::Action action);
