/*
 * Draws a line of text at a variable opacity and turns a quick click on it into an action. An
 * animated change is a chain: fadeTo(0) runs a Fade whose completion swaps the text and schedules
 * doFadeIn, which fades back to 1. m_fade names the fade in charge and m_fadeInCall the waiting
 * second half, and a new change has to displace both. Each painting also measures the text into
 * m_textRect, which the mouse handlers test, so clicks follow what was last drawn.
 */
#include "BRFramework/widgets/BRStatusTextView.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/controls/BRValueAnimation.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/input/QtEventConverter.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>

using namespace platform;

// One fade of the view's alpha: eases from the alpha at its start to its end and then runs the
// completion, while the view lives.
class BRStatusTextView::Fade : public BRValueAnimationDelegate {
public:
    Fade(BRStatusTextView& view, double from, double to, std::function<void()> completion)
        : m_view(&view), m_from(from), m_to(to), m_completion(std::move(completion))
    {
    }
    void valueAnimation(BRValueAnimation& animation, float progress, const Value&) override
    {
        // A fade that has been replaced no longer matches m_fade, so it neither touches the alpha
        // nor runs its completion.
        if (!m_view || m_view->m_fade.get() != &animation) return;
        m_view->setAlpha(m_from + progress * (m_to - m_from));
        // The end is judged by the animation's own progress and not by the eased value passed in.
        if (animation.currentProgress() < 1.0f) return;
        // Cleared before the completion runs, so that a fade started by the completion would not
        // be wiped out afterwards.
        m_view->m_fade.reset();
        if (m_completion) m_completion();
    }

private:
    QPointer<BRStatusTextView> m_view;
    double m_from, m_to;
    std::function<void()> m_completion;
};

BRStatusTextView::BRStatusTextView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    for (const QString& notice : {kWindowDidBecomeMainNotification, kWindowDidResignMainNotification}) {
        m_windowObservers.push_back(NotificationCenter::defaultCenter().addObserver(notice, nullptr, [this](const Notification& n) {
            // The window is looked up when the notice arrives, not at construction, so the view
            // may be placed in a window or moved to another one later.
            if (n.sender == window()) update();
        }));
    }
}

BRStatusTextView::~BRStatusTextView()
{
    // The observers hold a bare pointer to this view, so they must be gone before it is.
    for (uint64_t token : m_windowObservers) NotificationCenter::defaultCenter().removeObserver(token);
    m_fadeInCall.cancel();
    if (m_fade) m_fade->stopAnimation();
}

void BRStatusTextView::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    update();
}

void BRStatusTextView::setText(const QString& text, bool animated)
{
    if (!animated) {
        setText(text);
        return;
    }
    // Without this, the fade-in still waiting from an earlier change could start in the middle of
    // the new fade-out and replace it, and the new text would never be set.
    m_fadeInCall.cancel();
    QPointer<BRStatusTextView> self(this);
    // When a second change arrives during this fade-out, its fade takes over and this completion
    // is dropped, so the first text is skipped.
    fadeTo(0.0, [self, text] {
        if (!self) return;
        self->setText(text);
        self->m_fadeInCall = MainQueue::after(kFadePause, [self] {
            if (self) self->doFadeIn();
        });
    });
}

void BRStatusTextView::doFadeIn() { fadeTo(1.0, {}); }

void BRStatusTextView::fadeTo(double alpha, std::function<void()> completion)
{
    if (m_fade) m_fade->stopAnimation();
    // Starts from the present alpha to avoid a jump: interrupted at 0.4, a fade to 0 stands at 0.2
    // when its eased progress is 0.5. The duration is the same however short the way.
    m_fade = std::make_shared<BRValueAnimation>(kFadeDuration, FrameAnimation::EaseInOut,
                                                std::make_shared<Fade>(*this, m_alpha, alpha, std::move(completion)),
                                                Value());
    m_fade->startAnimation();
}

void BRStatusTextView::setAlpha(double alpha)
{
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    update();
}

void BRStatusTextView::setTextFont(const std::optional<QFont>& font)
{
    if (font == m_font) return;
    m_font = font;
    update();
}

void BRStatusTextView::setTextColor(const std::optional<Color>& color)
{
    if (color == m_textColor) return;
    m_textColor = color;
    update();
}

void BRStatusTextView::setTextAlignment(TextAlignment alignment)
{
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    update();
}

void BRStatusTextView::setTextKern(double kern)
{
    if (kern == m_kern) return;
    m_kern = kern;
    update();
}

TextAttributes BRStatusTextView::textAttributes(const Color& color) const
{
    TextAttributes attributes;
    attributes.setFont(m_font.value_or(systemFont(systemFontSizeForControlSize(ControlSize::Small))));
    attributes.setForegroundColor(color);
    attributes.setShadow(Shadow{Size{0.0, -1.0}, 1.0, Color::calibratedWhite(1.0, 0.8)});
    attributes.setParagraphStyle(ParagraphStyle{m_alignment, LineBreakMode::ByTruncatingTail});
    attributes.setKerning(m_kern);
    return attributes;
}

void BRStatusTextView::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty()) return;
    const Rect bounds(0, 0, width(), height());
    Color color = m_textColor.value_or(BRColors::labelColor());
    // Only the default colour is lightened; a colour set by the owner is used as it is.
    if (!m_textColor && !isInMainWindow(this)) color = color.highlight(0.35);
    const TextAttributes attributes = textAttributes(color);

    // Capped at the view's width, since a longer text is truncated when drawn; the shift below
    // therefore cannot go negative.
    const double textWidth = std::min(boundingSizeWithSize(m_text, bounds.size, attributes).width, bounds.width());
    double shift = 0.0;
    if (m_alignment == TextAlignment::Right) shift = bounds.width() - textWidth;
    if (m_alignment == TextAlignment::Center) shift = (bounds.width() - textWidth) / 2.0;
    // Serves the mouse handlers only, as the drawing below gets the whole bounds and aligns by the
    // paragraph style. Centred text 80 wide in a view of 200 is shifted by 60, so x from 60 to 140
    // is clickable.
    m_textRect = Rect(bounds.minX() + shift, bounds.minY(), textWidth, bounds.height());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    GraphicsContext context(painter, FlipY{bounds.height()});
    context.setAlpha(m_alpha);
    drawInRect(context, m_text, bounds, attributes);
}

void BRStatusTextView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) update();
    QWidget::changeEvent(event);
}

// Qt counts y downwards and m_textRect upwards: y = 5 in a view 20 high becomes 15.
Point BRStatusTextView::viewPoint(QPointF position) const { return {position.x(), height() - position.y()}; }

void BRStatusTextView::mousePressEvent(QMouseEvent* event)
{
    if (!m_textRect.contains(viewPoint(event->position()))) {
        // An ignored press is passed on by Qt to the parent widget.
        event->ignore();
        return;
    }
    m_mouseDownTimestamp = inputEventTime();
    event->accept();
}

void BRStatusTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_ignoreMouseEvents) {
        event->ignore();
        return;
    }
    // Qt gives the interval in milliseconds and the input clock counts in seconds, so 400 becomes
    // 0.4.
    const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    // The action is tested as well, because calling an empty std::function throws.
    if (inputEventTime() - m_mouseDownTimestamp <= interval && m_textRect.contains(viewPoint(event->position()))
        && m_action)
        m_action(*this);
}
