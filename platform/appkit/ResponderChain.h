#pragma once

#include "platform/appkit/Responder.h"
#include "platform/input/InputEvent.h"

#include <vector>

class QWidget;

namespace platform {

// The responder chain of a window, and the untargeted commands sent along it.
//
// The chain from a widget: each widget from that one up to its window, in turn, contributes
// itself when it is a Responder, then the controllers attached to it (attachController: a view
// controller on its view, the window controller on the window) in the order attached; every
// responder so found is followed by its own nextResponder links (the window controller's
// document); the application delegate comes last. A responder appears once, where first met.
// A window's chain starts at its first responder: the widget that has (or last had) the window's
// focus, else the window itself. Without a window, the chain is the application delegate alone.
//
// An untargeted command goes to the first responder of the chain that takes it; a command that no
// responder takes is not performed, and every item showing it is disabled.
//
// Lifetimes: nothing here is owned. A controller detaches itself (detachController) before it
// dies; an attachment ends by itself when its widget is destroyed. The application delegate
// clears itself (setApplicationDelegate(nullptr)) before it dies.
//
// Main thread only.
class ResponderChain {
public:
    static std::vector<Responder*> chainFrom(QWidget* first);
    // The chain of window, the active window when null.
    static std::vector<Responder*> chainOfWindow(QWidget* window = nullptr);
    static QWidget* firstResponderWidget(QWidget* window);

    // The first responder of window's chain that takes the command, or null.
    static Responder* targetForCommand(const QString& name, QWidget* window = nullptr);
    // Performs the command at its target; false when no responder takes it.
    static bool sendCommand(const Command& command, QWidget* window = nullptr);
    // Whether an item showing the command is enabled: false when no responder takes it, else the
    // target's answer (which may also set validation.checked).
    static bool validate(CommandValidation& validation, QWidget* window = nullptr);

    // A key press as a command (KeyBindings), sent along the chain from first: true when a
    // responder performed it. Tab and Shift-Tab that no responder takes as insertTab and
    // insertBacktab move the focus to the next or previous key view (then true as well).
    static bool performKeyCommand(const InputEvent& keyDown, QWidget* first);
    // The key-view loop: gives the focus to the next (or previous) widget of from's window that
    // takes focus by Tab, with the Tab or Shift-Tab reason; false when there is none but from.
    static bool selectKeyView(QWidget* from, bool forward);

    static void attachController(QWidget* view, Responder* controller);
    static void detachController(QWidget* view, Responder* controller);
    static void setApplicationDelegate(Responder* delegate);
    static Responder* applicationDelegate();
};

} // namespace platform
