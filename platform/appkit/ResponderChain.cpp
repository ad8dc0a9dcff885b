/*
 * Builds the responder chain afresh for each command and hands the command to the first responder
 * that takes it. A chain runs from a widget up to its window, with attached controllers after each
 * view and the application delegate last. Menu-style commands start at the window's focus widget,
 * key commands at the widget given by the caller. Attachments and the delegate are static state
 * shared by all windows.
 */
#include "platform/appkit/ResponderChain.h"

#include "platform/appkit/KeyBindings.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <unordered_map>

namespace platform {

namespace {

std::unordered_map<const QWidget*, std::vector<Responder*>>& attachments()
{
    static std::unordered_map<const QWidget*, std::vector<Responder*>> map;
    return map;
}

Responder*& delegateSlot()
{
    static Responder* delegate = nullptr;
    return delegate;
}

void append(std::vector<Responder*>& chain, Responder* responder)
{
    for (Responder* r = responder; r; r = r->nextResponder()) {
        // Stopping here keeps each responder in the chain once and ends loops: A, whose next is B,
        // whose next is A again, adds just A and B.
        if (std::find(chain.begin(), chain.end(), r) != chain.end()) return;
        chain.push_back(r);
    }
}

bool takesTabFocus(const QWidget* widget, const QWidget* window)
{
    return widget->window() == window && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
}

} // namespace

std::vector<Responder*> ResponderChain::chainFrom(QWidget* first)
{
    std::vector<Responder*> chain;
    // The walk ends at the first window, so a dialog's chain does not continue into its parent
    // window.
    for (QWidget* widget = first; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        // The cast gives null for a plain widget, which append ignores; its attached controllers
        // are still added.
        append(chain, dynamic_cast<Responder*>(widget));
        const auto found = attachments().find(widget);
        if (found == attachments().end()) continue;
        for (Responder* controller : found->second) append(chain, controller);
    }
    append(chain, delegateSlot());
    return chain;
}

QWidget* ResponderChain::firstResponderWidget(QWidget* window)
{
    if (!window) return nullptr;
    QWidget* focus = window->focusWidget();
    // With no focus widget, the window itself starts the chain, so its own controllers stay
    // reachable.
    return focus && focus->window() == window ? focus : window;
}

std::vector<Responder*> ResponderChain::chainOfWindow(QWidget* window)
{
    // With no active window either, the chain holds only the delegate and what follows it.
    if (!window) window = QApplication::activeWindow();
    return chainFrom(firstResponderWidget(window));
}

Responder* ResponderChain::targetForCommand(const QString& name, QWidget* window)
{
    for (Responder* responder : chainOfWindow(window))
        if (responder->respondsToCommand(name)) return responder;
    return nullptr;
}

bool ResponderChain::sendCommand(const Command& command, QWidget* window)
{
    Responder* target = targetForCommand(command.name, window);
    // The first taker is final: if its performCommand returns false, no later responder is tried.
    return target && target->performCommand(command);
}

bool ResponderChain::validate(CommandValidation& validation, QWidget* window)
{
    Responder* target = targetForCommand(validation.command, window);
    // No target means false, so an item whose command nobody takes shows disabled.
    return target && target->validateCommand(validation);
}

bool ResponderChain::performKeyCommand(const InputEvent& keyDown, QWidget* first)
{
    const std::optional<Command> command = commandForKeyEvent(keyDown);
    if (!command) return false;
    for (Responder* responder : chainFrom(first))
        if (responder->respondsToCommand(command->name)) return responder->performCommand(*command);
    // Tab moves the focus only when no responder claimed it, which lets a text view keep Tab for
    // itself.
    if (first && (command->name == Commands::insertTab || command->name == Commands::insertBacktab))
        return selectKeyView(first, command->name == Commands::insertTab);
    return false;
}

bool ResponderChain::selectKeyView(QWidget* from, bool forward)
{
    if (!from) return false;
    const QWidget* window = from->window();
    // Qt's focus chain is a ring, so coming back to the starting widget means no other widget can
    // take the focus.
    for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!takesTabFocus(w, window)) continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void ResponderChain::attachController(QWidget* view, Responder* controller)
{
    if (!view || !controller) return;
    auto [entry, added] = attachments().try_emplace(view);
    // Connected only when the entry is new, giving one cleanup per view. The pointer serves just
    // as a map key there, as the view is already being destroyed.
    if (added) QObject::connect(view, &QObject::destroyed, [view] { attachments().erase(view); });
    if (std::find(entry->second.begin(), entry->second.end(), controller) == entry->second.end())
        entry->second.push_back(controller);
}

void ResponderChain::detachController(QWidget* view, Responder* controller)
{
    const auto found = attachments().find(view);
    if (found == attachments().end()) return;
    // An emptied list stays in the map until the view dies, so attaching again does not connect a
    // second cleanup.
    std::erase(found->second, controller);
}

void ResponderChain::setApplicationDelegate(Responder* delegate) { delegateSlot() = delegate; }

Responder* ResponderChain::applicationDelegate() { return delegateSlot(); }

} // namespace platform
