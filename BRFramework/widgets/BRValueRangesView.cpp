/*
 * Hosts a BRValueRangesViewController in a widget, showing its container layer and passing it
 * size, window activation, input and focus. The view is also the controller's colour panel and its
 * own input receiver, so both links are made in the constructor and undone in a set order in the
 * destructor. Mouse and key events arrive through handleEvent, Tab moves through two commands, and
 * focus through focusIn and focusLost.
 */
#include "BRFramework/widgets/BRValueRangesView.h"

#include "platform/appkit/ColorPanel.h"
#include "platform/appkit/ResponderChain.h"

#include <QEvent>
#include <QResizeEvent>

using namespace platform;

BRValueRangesView::BRValueRangesView(QWidget* parent)
    : LayerHostWidget(parent), m_controller(std::make_unique<BRValueRangesViewController>())
{
    m_controller->setColorPanel(this);
    // Gives the controller a frame at once, without waiting for the first resize event.
    m_controller->setFrame(Rect(0, 0, width(), height()));
    setRootLayer(m_controller->containerLayer());
    setInputReceiver(this);
    addCommand(Commands::insertTab, [this](const Command&) {
        // The controller may use Tab to move within itself; only when it answers false does the
        // focus leave for the neighbouring view.
        if (!m_controller->insertTab()) host().focusNextKeyView();
    });
    addCommand(Commands::insertBacktab, [this](const Command&) {
        if (!m_controller->insertBacktab()) host().focusPreviousKeyView();
    });
}

BRValueRangesView::~BRValueRangesView()
{
    // Detached before the controller goes, since handleEvent uses m_controller without a null
    // check.
    setInputReceiver(nullptr);
    m_controller.reset(); // gives the colour panel back while this view still answers
}

void BRValueRangesView::takeOver(const Color& color, std::function<void(const Color&)> onChange)
{
    ColorPanel::shared().takeOver(this, color, std::move(onChange));
}

// Names this view as the one giving the panel back, matching the owner passed in takeOver.
void BRValueRangesView::giveBack() { ColorPanel::shared().giveBack(this); }

void BRValueRangesView::setIgnoreMouseEvents(bool ignore)
{
    m_ignoreMouseEvents = ignore;
    // The attribute makes Qt deliver mouse events to what lies beneath, while the flag lets
    // handleEvent refuse those that still arrive. Keys and focus are unaffected.
    setAttribute(Qt::WA_TransparentForMouseEvents, ignore);
}

void BRValueRangesView::resizeEvent(QResizeEvent* event)
{
    LayerHostWidget::resizeEvent(event);
    m_controller->setFrame(Rect(0, 0, width(), height()));
}

void BRValueRangesView::changeEvent(QEvent* event)
{
    LayerHostWidget::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses activation, so the
    // controller is also called with false.
    if (event->type() == QEvent::ActivationChange) m_controller->windowDidBecomeKey(isActiveWindow());
}

bool BRValueRangesView::handleEvent(const InputEvent& event)
{
    const bool mouse = event.type == InputEventType::MouseDown || event.type == InputEventType::MouseUp ||
                       event.type == InputEventType::MouseDragged || event.type == InputEventType::MouseMoved ||
                       event.type == InputEventType::MouseExited;
    if (mouse && m_ignoreMouseEvents) return false;
    switch (event.type) {
    case InputEventType::MouseDown:
        // Presses, releases and drags of other buttons are reported as unhandled; moves and exits
        // carry no such test.
        if (event.button != MouseButton::Left) return false;
        m_controller->mouseDown(event);
        return true;
    case InputEventType::MouseUp:
        if (event.button != MouseButton::Left) return false;
        m_controller->mouseUp(event);
        return true;
    case InputEventType::MouseDragged:
        if (event.button != MouseButton::Left) return false;
        m_controller->mouseDragged(event);
        return true;
    case InputEventType::MouseMoved: m_controller->mouseMoved(event); return true;
    case InputEventType::MouseExited: m_controller->mouseExited(event); return true;
    case InputEventType::KeyDown:
        // The controller has first claim on a key; what it leaves is tried as a command for this
        // view, and that result tells whether the key was used.
        if (m_controller->keyDown(event)) return true;
        return ResponderChain::performKeyCommand(event, this);
    default: return false;
    }
}

bool BRValueRangesView::focusIn(FocusReason reason)
{
    // The controller can refuse twice, by not accepting or by failing to become first responder;
    // the second is not asked after a first refusal.
    if (!m_controller->acceptsFirstResponder(reason)) return false;
    return m_controller->becomeFirstResponder(reason);
}

// The focus is already gone here, so the controller is told but cannot keep it.
void BRValueRangesView::focusLost() { m_controller->resignFirstResponder(); }
