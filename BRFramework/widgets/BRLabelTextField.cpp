/*
 * Keeps label and button text readable on a coloured background, and lets a line edit pass for a
 * label until it is edited. A label finds its colour through its direct parent: a background view
 * answers with the contrast of its cached colour, any other parent means a fixed grey. Labels ask
 * on construction, on a change of parent and when the background view announces a new colour, so a
 * colour stored with setCachedColor alone does not reach them until then.
 */
#include "BRFramework/widgets/BRLabelTextField.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/widgets/BRShapeWindow.h"

#include <QApplication>
#include <QEvent>

using platform::Color;

namespace {

// Outside a background view labels use a dark grey.
const Color kBRLabelPlainTextColor = Color::calibratedWhite(0.4);

void applyTextColor(QWidget& widget, QPalette::ColorRole role)
{
    const std::optional<Color> color = BRLabelTextColorForWidget(widget);
    if (!color) return;
    QPalette palette = widget.palette();
    palette.setColor(role, color->toQColor());
    widget.setPalette(palette);
}

} // namespace

BRLabelTextFieldBackgroundView::BRLabelTextFieldBackgroundView(QWidget* parent) : QWidget(parent) {}

std::optional<Color> BRLabelTextFieldBackgroundView::cachedColor()
{
    if (!m_cachedColor && m_colorDelegate) m_cachedColor = m_colorDelegate->labelTextFieldBackgroundViewNeedsBackgroundColor(*this);
    return m_cachedColor;
}

std::optional<Color> BRLabelTextFieldBackgroundView::backgroundContrastColorForView(const QWidget*)
{
    const std::optional<Color> color = cachedColor();
    if (!color) return std::nullopt;
    return whiteContrastColor(*color);
}

void BRLabelTextFieldBackgroundView::viewDidUpdateBackgroundColor()
{
    // The cache has to be empty before the children are reset: the first one to ask fetches the
    // new colour from the delegate, and the following ones reuse it.
    m_cachedColor.reset();
    update();
    for (QObject* child : children()) {
        if (auto* label = qobject_cast<BRLabelTextField*>(child)) label->resetTextColor();
        else if (auto* button = qobject_cast<BRLabelTextFieldBackgroundViewButton*>(child)) button->resetTextColor();
    }
    // The walk stops at the nearest enclosing shape window; outer ones are not redrawn.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* shape = qobject_cast<BRShapeWindow*>(w)) {
            shape->backgroundView()->setNeedsDisplay();
            break;
        }
    }
    // Told last, so the observer finds the children already reset.
    if (m_changedDelegate) m_changedDelegate->labelBackgroundDidChange(*this);
}

std::optional<Color> BRLabelTextColorForWidget(const QWidget& widget)
{
    if (auto* background = qobject_cast<BRLabelTextFieldBackgroundView*>(widget.parentWidget()))
        return background->backgroundContrastColorForView(&widget);
    return kBRLabelPlainTextColor;
}

BRLabelTextField::BRLabelTextField(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // An event sent while the base constructor runs cannot reach this class's event(), so a parent
    // given here needs the explicit call.
    resetTextColor();
}

void BRLabelTextField::resetTextColor()
{
    applyTextColor(*this, QPalette::WindowText);
}

bool BRLabelTextField::event(QEvent* event)
{
    const bool handled = QLabel::event(event);
    // The parent is already the new one when ParentChange arrives, so the lookup sees the right
    // background.
    if (event->type() == QEvent::ParentChange) resetTextColor();
    return handled;
}

BRLabelTextFieldBackgroundViewButton::BRLabelTextFieldBackgroundViewButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setFlat(true);
    setFont(QApplication::font(this));
    resetTextColor();
}

void BRLabelTextFieldBackgroundViewButton::resetTextColor()
{
    applyTextColor(*this, QPalette::ButtonText);
}

bool BRLabelTextFieldBackgroundViewButton::event(QEvent* event)
{
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::ParentChange) resetTextColor();
    return handled;
}

BRAutoSwitchTextField::BRAutoSwitchTextField(QWidget* parent) : QLineEdit(parent)
{
    setInterface(false);
}

void BRAutoSwitchTextField::setInterface(bool shown)
{
    m_interfaceShown = shown;
    setFrame(shown);
    // Without its background the field shows the colour behind it, like a label.
    setAttribute(Qt::WA_NoSystemBackground, !shown);
    QPalette palette = this->palette();
    // The shown colour comes from the application's palette, since the field's own Base was
    // overwritten with transparent while hidden.
    palette.setColor(QPalette::Base, shown ? QApplication::palette(this).color(QPalette::Base) : QColor(Qt::transparent));
    setPalette(palette);
}

void BRAutoSwitchTextField::focusInEvent(QFocusEvent* event)
{
    // Without autoSwitchInterface the look stays as the last setInterface call left it, whatever
    // the focus does.
    if (m_autoSwitch) setInterface(true);
    QLineEdit::focusInEvent(event);
}

void BRAutoSwitchTextField::focusOutEvent(QFocusEvent* event)
{
    if (m_autoSwitch) setInterface(false);
    QLineEdit::focusOutEvent(event);
}
