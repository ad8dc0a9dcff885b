#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QAction;
class QMenu;
class QWidget;

namespace platform {

// QActions (menu items, toolbar buttons, shortcuts) that send untargeted commands along the
// responder chain (ResponderChain) of a window, the active window unless one is given.
//
// A bound action, when triggered, validates its command first and sends it only when enabled (a
// shortcut may fire an action whose last validation is stale). Validation hands the validator the
// action's argument and sets the enabled state of each bound action; when the target answers
// checked, it makes the action checkable and sets it (mixed: unchecked, with a dash as its icon);
// a title answered becomes the action's text and a hidden answer its visibility. A command that no
// responder takes disables the action. Menus validate their actions each time
// before they show (validateBeforeShowing); other places call validate when their state may have
// changed; once a menu closes, its items with keys are enabled again, so that their keys work whatever
// the last opening found (a key validates as it fires). Actions without a command are left alone.
//
// Lifetimes: the connections live as long as the action or the menu. Main thread only.
class CommandActions {
public:
    static void bind(QAction* action, const QString& command, const QVariant& argument = {}, QWidget* window = nullptr);
    // The command bound to action; empty for none.
    static QString commandOf(const QAction* action);
    static QVariant argumentOf(const QAction* action);
    static void validate(const QList<QAction*>& actions, QWidget* window = nullptr);
    static void validateBeforeShowing(QMenu* menu, QWidget* window = nullptr);
};

} // namespace platform
