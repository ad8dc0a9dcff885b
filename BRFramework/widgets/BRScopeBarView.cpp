/*
 * Hosts a scope bar in a widget: the bar does the layout, drawing and hit testing, while this view
 * supplies its layer, size, input events, tooltips and keyboard focus. Events go from the host
 * through handleEvent to the bar, which reports back through its delegate calls; a request for a
 * pop-up returns to the bar with the host and layer added. Tooltip rectangles are taken from the
 * item frames, so they are rebuilt after each layout.
 */
#include "BRFramework/widgets/BRScopeBarView.h"

#include "platform/appkit/KeyBindings.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/graphics/Font.h"

#include <QResizeEvent>
#include <cmath>

using namespace platform;

BRScopeBarView::BRScopeBarView(QWidget* parent) : LayerHostWidget(parent), m_scopeLayer(Layer::layer())
{
    m_scopeLayer->setAnchorPoint({0, 0});
    m_scopeLayer->setMasksToBounds(true);
    m_scopeLayer->setFrame(Rect(0, 0, width(), height()));
    m_scopeLayer->setDelegate(this);
    m_scopeLayer->setNeedsDisplay();
    // The bar is created on the layer, so the layer has to exist first.
    m_bar = BRScopeBar::create(m_scopeLayer, textAttributes(true), textAttributes(false));
    m_bar->setDelegate(this);
    setRootLayer(m_scopeLayer);
    setInputReceiver(this);

    // Tab first walks the bar's buttons; only when the bar reports no further move does focus pass
    // to the next view. Backtab mirrors this.
    addCommand(Commands::insertTab, [this](const Command&) {
        if (!m_bar->moveFocusToNextButton()) host().focusNextKeyView();
    });
    addCommand(Commands::insertBacktab, [this](const Command&) {
        if (!m_bar->moveFocusToPreviousButton()) host().focusPreviousKeyView();
    });
}

BRScopeBarView::~BRScopeBarView()
{
    // The host, the bar and the layer were each given a pointer to this view, so all three are
    // cleared before the members are destroyed.
    setInputReceiver(nullptr);
    m_bar->setDelegate(nullptr);
    m_scopeLayer->setDelegate(nullptr);
}

TextAttributes BRScopeBarView::textAttributes(bool forButtons) const
{
    const double size = systemFontSizeForControlSize(ControlSize::Small);
    TextAttributes attributes;
    // Labels are drawn at nine tenths of the button size, so a size of 10 would give 9.
    attributes.setFont(boldSystemFont(forButtons ? size : size * 0.9));
    attributes.setForegroundColor(Color::calibratedRGB(1, 1, 1, 1));
    attributes.setParagraphStyle(ParagraphStyle{TextAlignment::Natural, m_buttonLineBreakMode});
    attributes.setKerning(0.0);
    return attributes;
}

void BRScopeBarView::setButtonLineBreakMode(LineBreakMode mode)
{
    if (mode == m_buttonLineBreakMode) return;
    m_buttonLineBreakMode = mode;
    m_bar->setButtonTextAttributes(textAttributes(true));
}

void BRScopeBarView::resizeEvent(QResizeEvent* event)
{
    LayerHostWidget::resizeEvent(event);
    updateLayout();
}

void BRScopeBarView::updateLayout()
{
    // Old rectangles go first and new ones are added last, once the bar has computed the frames
    // for the new bounds.
    host().removeAllToolTips();
    m_bar->updateLayoutForBounds(Rect(0, 0, width(), height()));
    m_scopeLayer->setNeedsDisplay();
    setupTooltips();
}

void BRScopeBarView::setupTooltips()
{
    for (const auto& item : m_bar->items()) {
        if (item->isLabel() || item->isSeparator() || item->tooltip().isEmpty()) continue;
        // The item's address serves as the tag by which toolTip finds it again.
        host().addToolTipRect(item->frame(), quintptr(item.get()));
    }
}

QString BRScopeBarView::toolTip(quintptr tag, Point)
{
    // The tag is only compared: an item gone since the rectangles were set has no tooltip.
    for (const auto& item : m_bar->items())
        if (quintptr(item.get()) == tag) return item->tooltip();
    return {};
}

bool BRScopeBarView::isOpaque() const { return !m_bar->transparentBackground(); }

void BRScopeBarView::popupMenuForButton(BRScopeBarButton& button, std::optional<size_t> atMenuItem)
{
    m_bar->popupMenuForButton(button, atMenuItem, host(), m_scopeLayer.get());
}

void BRScopeBarView::drawLayer(Layer& layer, GraphicsContext& context)
{
    // The half-unit shift applies to drawing only; layout and tooltip rectangles stay unshifted.
    m_bar->drawInRect(context, layer.bounds().offsetBy(0, 0.5));
}

std::optional<BasicAnimationPtr> BRScopeBarView::actionForLayer(Layer&, const QString& key)
{
    // A present but null animation is an answer for the contents key, whereas nullopt gives none
    // for the other keys; the two are not interchangeable.
    if (key == LayerKeys::contents) return BasicAnimationPtr();
    return std::nullopt;
}

bool BRScopeBarView::handleEvent(const InputEvent& event)
{
    // Each branch ends with the bar's call: a menu or a delegate may destroy this view meanwhile.
    switch (event.type) {
    case InputEventType::MouseDown:
        if (event.button != MouseButton::Left) return false;
        // Stored before the bar's call, since the view may be gone after it.
        m_lastMouseDownPoint = event.location;
        m_bar->respondToClickOrTapAtPoint(event.location);
        return true;
    case InputEventType::MouseDragged:
        if (event.button != MouseButton::Left) return false;
        // The distance is the straight line from the press, not the path travelled: a press at
        // (10, 10) dragged to (13, 14) gives 5.
        m_bar->respondToMouseDragToPoint(event.location,
                                         std::hypot(event.location.x - m_lastMouseDownPoint.x,
                                                    event.location.y - m_lastMouseDownPoint.y),
                                         event.timestamp);
        return true;
    case InputEventType::MouseUp:
        if (event.button != MouseButton::Left) return false;
        m_bar->respondToClickOrTapEndAtPoint(event.location, event.timestamp);
        return true;
    case InputEventType::MouseMoved: m_bar->respondToMoveAtPoint(event.location); return true;
    case InputEventType::MouseExited: m_bar->respondToMouseExit(); return true;
    case InputEventType::KeyDown: {
        const char16_t key = event.keyCharacter();
        BRScopeBarButton* focused = m_bar->focusedButton();
        const std::optional<Command> command = commandForKeyEvent(event);
        // Space is recognised by the command it is bound to, an insertText of a single blank, not
        // by its key code.
        const bool space = command && command->name == Commands::insertText && command->argument.toString() == " ";
        // Space activates any focused button, the up and down arrows only one with a menu; other
        // keys go on to the command handling, Tab included.
        if (focused && (space || (focused->menu() && (key == FunctionKey::UpArrow || key == FunctionKey::DownArrow)))) {
            m_bar->selectFocusedButton();
            return true;
        }
        return ResponderChain::performKeyCommand(event, this);
    }
    default: return false;
    }
}

// Only keyboard traversal is accepted, entering at the end the user comes from; a disabled bar or
// any other reason refuses focus.
bool BRScopeBarView::focusIn(FocusReason reason)
{
    if (!m_bar->enabled()) return false;
    switch (reason) {
    case FocusReason::Tab: return m_bar->setFocusToFirstButton(false);
    case FocusReason::BackTab: return m_bar->setFocusToLastButton(false);
    default: return false;
    }
}

// Without a focused button, a later space or arrow key no longer selects anything here.
void BRScopeBarView::focusLost() { m_bar->setFocusedButton(nullptr); }

void BRScopeBarView::BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton*) {}

void BRScopeBarView::BRScopeBarDidSelectPopupForButton(BRScopeBar&, BRScopeBarButton& button)
{
    // No menu item is singled out, hence the empty index.
    popupMenuForButton(button, std::nullopt);
}

void BRScopeBarView::BRScopeBarRequestsDragStartForButton(BRScopeBar&, BRScopeBarButton&, Point, const QImage&) {}
