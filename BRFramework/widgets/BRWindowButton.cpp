/*
 * Draws a flap-shaped button that hangs from the top edge of its window and calls an action when
 * clicked. The pointer handlers set the highlit and pressed flags, and paintEvent chooses the
 * colour and the title's attributes from them. Two event filters watch the window: the button's
 * own drops a press when the window moves, and FlapPlacement keeps the distance from the right
 * edge when it is resized. addWindowTitleBarButton puts it all together, and has to size the
 * button before placing it, because the position depends on the width.
 */
#include "BRFramework/widgets/BRWindowButton.h"

#include "BRFramework/BRGeometry.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr double kFlapRightMargin = 50.0;
// The pointer has to move less than this between press and release for a click.
constexpr double kClickSlop = 2.0;
// The window system's title font.
constexpr double kTitleBarFontSize = 13.0;

TextAttributes flapTitleAttributes(double white)
{
    TextAttributes attributes;
    attributes.setFont(systemFont(kTitleBarFontSize));
    attributes.setForegroundColor(Color::calibratedWhite(white, 1.0));
    attributes.setShadow(Shadow{Size{0.0, -1.0}, 2.0, Color::calibratedWhite(0.0, 1.0)});
    attributes.setParagraphStyle(ParagraphStyle{TextAlignment::Center, LineBreakMode::ByTruncatingTail});
    return attributes;
}

// Keeps a flap button at its distance from its window's right edge.
class FlapPlacement : public QObject {
public:
    // As a child of the button, the filter goes when the button goes.
    FlapPlacement(QWidget& window, BRWindowButton& button) : QObject(&button), m_button(button) { window.installEventFilter(this); }
    void place(const QWidget& window)
    {
        // In a window 800 wide, a button 120 wide is placed at x = 800 - 120 - 50 = 630.
        m_button.move(int(window.width() - m_button.width() - kFlapRightMargin), 0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter is installed on the window alone, so the watched object is a widget and the
        // cast holds.
        if (event->type() == QEvent::Resize) place(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    BRWindowButton& m_button;
};

} // namespace

BRWindowButton::BRWindowButton(const QString& title, const Color& color, Action action, QWidget* parent)
    : QWidget(parent), m_title(title), m_baseColor(color), m_action(std::move(action)),
      m_normalAttributes(flapTitleAttributes(1.0)), m_highlightAttributes(flapTitleAttributes(1.0)),
      m_pressedAttributes(flapTitleAttributes(0.95))
{
    // Without tracking, moves would arrive only while a mouse button is down, and hovering would
    // not highlight.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    watchWindow();
}

BRWindowButton::~BRWindowButton()
{
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
}

Size BRWindowButton::requiredSize() const
{
    if (m_title.isEmpty()) return Size{64.0, 8.0};
    const Size text = boundingSizeWithSize(m_title, Size{0.0, 0.0}, m_normalAttributes);
    // The 64 matches paintEvent, which takes 2 off each side for the flap and 30 more for the
    // title. A title 100.3 wide gives a button 165 wide, which leaves 101 for the text. Change
    // these numbers together.
    return Size{std::ceil(text.width + 64.0), std::ceil(text.height + 8.0)};
}

void BRWindowButton::setHighlit(bool highlit)
{
    // Each pointer move calls this, so an unchanged state must not cause a repaint.
    if (highlit == m_highlit) return;
    m_highlit = highlit;
    update();
}

void BRWindowButton::setPressed(bool pressed)
{
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    update();
}

// Builds the outline in coordinates with y upwards: the wide edge is on top, and the sides curve
// inwards to two bottom corners of radius 4. The half-unit shifts centre a stroke one unit wide on
// the pixels.
BezierPath BRWindowButton::flapPath(const Rect& r, double height, bool closed)
{
    const Rect rect(r.minX() + 0.5, r.minY() - 0.5, r.width() - 1.0, r.height() + 1.0);
    // The sides cover the height less the corner radius. Each is an arc of radius R that spans h
    // vertically and moves inwards by k. For a height of 20, h is 16, R is 45, alpha is about 20.8
    // degrees and k about 2.9.
    const double h = height - 4.0;
    const double R = std::max(h, 45.0);
    const double alpha = std::asin(std::clamp(h / R, -1.0, 1.0)) * 180.0 / M_PI;
    const double k = R - R * std::cos(alpha * M_PI / 180.0);
    const Point p1{rect.minX(), rect.maxY()};
    const Point p2{rect.maxX(), rect.maxY()};
    const Point p3{p2.x - k, p2.y - h};

    BezierPath path;
    if (closed) {
        path.moveTo(p1);
        path.lineTo(p2);
    } else {
        // The open form leaves out the top edge, so no line is stroked where the flap meets the
        // window's edge.
        path.moveTo(p2);
    }
    // The arc's centre lies outside the flap, to the right; it starts at p2 and ends at p3, where
    // the corner takes over.
    path.appendArc({p3.x + R, p3.y}, R, 180.0 - alpha, 180.0, false);
    path.appendArc({p3.x - 4.0, p3.y}, 4.0, 0.0, 270.0, true);
    path.lineTo({p1.x + k + 4.0, p3.y - 4.0});
    path.appendArc({p1.x + k + 4.0, p3.y}, 4.0, 270.0, 180.0, true);
    path.appendArc({p1.x + k - R, p3.y}, R, 0.0, alpha, false);
    if (closed) path.closePath();
    return path;
}

void BRWindowButton::drawFlapInRect(GraphicsContext& context, const Rect& rect, const Color& color, double height) const
{
    const BezierPath shape = flapPath(rect, height, true);
    {
        // The saver confines the shadow to this fill; otherwise the gradient and the outline would
        // cast one too.
        GraphicsStateSaver saver(context);
        context.setShadow(Shadow{Size{0.0, m_pressed ? 0.0 : -1.0}, 4.0, Color::calibratedWhite(0.25, 0.75)});
        context.setFillColor(color);
        context.fill(shape);
    }
    const Gradient gradient({{color.highlight(0.1), 0.0},
                             {color, 0.3},
                             {color.shadow(0.2), 0.7},
                             {color.shadow(0.4), 0.85},
                             {color.shadow(0.6), 1.0}});
    context.drawGradientInPath(gradient, shape, 90.0);
    BezierPath outline = flapPath(rect, height, false);
    context.setStrokeColor(color.shadow(0.6));
    context.stroke(outline);
}

void BRWindowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The flip makes y grow upwards, so maxY is the top of the widget, as flapPath expects.
    GraphicsContext context(painter, FlipY{double(height())});
    const Rect bounds(0, 0, width(), height());
    // For a widget of height H the flap reaches from 3.5 to H - 0.5, which leaves room below it
    // for the shadow.
    const Rect r(bounds.minX() + 2.0, bounds.minY() + 3.0, bounds.width() - 4.0, bounds.height() - 4.0);
    // Pressed takes precedence over highlit, here and for the title.
    const Color color = m_pressed ? m_baseColor.highlight(0.18) : m_highlit ? m_baseColor.highlight(0.1) : m_baseColor;
    const TextAttributes& attributes = m_pressed ? m_pressedAttributes : m_highlit ? m_highlightAttributes : m_normalAttributes;
    drawFlapInRect(context, r, color, bounds.height() - 4.0);
    drawInRect(context, m_title, Rect(r.minX() + 30.0, r.minY(), r.width() - 60.0, r.height()), attributes);
}

void BRWindowButton::mouseMoveEvent(QMouseEvent* event)
{
    setHighlit(true);
    QWidget::mouseMoveEvent(event);
}

void BRWindowButton::leaveEvent(QEvent* event)
{
    setHighlit(false);
    // With the press dropped, a release that comes afterwards is not a click.
    setPressed(false);
    QWidget::leaveEvent(event);
}

void BRWindowButton::mousePressEvent(QMouseEvent* event)
{
    setPressed(true);
    m_mousePoint = event->scenePosition();
    event->accept();
}

void BRWindowButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before the press is cleared, as it depends on m_pressed. A move from (100, 5) to
    // (101, 6) is about 1.41 and counts; one to (102, 5) is exactly 2 and does not.
    const bool click = m_pressed && m_action
        && BRPointDistance(Point{m_mousePoint.x(), m_mousePoint.y()},
                           Point{event->scenePosition().x(), event->scenePosition().y()}) < kClickSlop;
    setPressed(false);
    if (click) m_action(*this);
}

void BRWindowButton::changeEvent(QEvent* event)
{
    // A new parent may belong to another window, so the filter has to move there.
    if (event->type() == QEvent::ParentChange) watchWindow();
    QWidget::changeEvent(event);
}

void BRWindowButton::watchWindow()
{
    QWidget* window = this->window();
    // A button without a parent is its own window, and then there is nothing to watch.
    if (window == this) window = nullptr;
    if (window == m_watchedWindow) return;
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (window) window->installEventFilter(this);
}

bool BRWindowButton::eventFilter(QObject* watched, QEvent* event)
{
    // The press point is relative to the window, so it cannot show that the window itself has
    // moved. Dropping the press keeps a drag of the window from ending as a click.
    if (watched == m_watchedWindow && event->type() == QEvent::Move) setPressed(false);
    return false;
}

BRWindowButton* addWindowTitleBarButton(QWidget& window, const QString& title, const Color& color,
                                        BRWindowButton::Action action)
{
    auto* button = new BRWindowButton(title, color, std::move(action), &window);
    const Size size = button->requiredSize();
    // requiredSize has already rounded up, so the conversion to int cuts nothing off.
    button->resize(int(size.width), int(size.height));
    auto* placement = new FlapPlacement(window, *button);
    placement->place(window);
    button->raise();
    button->show();
    return button;
}
