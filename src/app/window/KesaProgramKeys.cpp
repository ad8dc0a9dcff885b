/*
 * Turns key presses that reach a window unhandled into commands, through one event filter on the
 * application object. The filter narrows step by step: a first key press, not a repeat, on a
 * top-level widget, then the keys of an everyWindow row, then a target on that window's responder
 * chain. Answering true ends the key's delivery; false leaves it to Qt.
 */
#include "src/app/window/KesaProgramKeys.h"

#include "platform/appkit/ResponderChain.h"
#include "src/presentation/commands/KesaCommandTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace {

// The command of the everyWindow row whose keys are sequence, or none.
QString commandForKeys(const QKeySequence& sequence)
{
    for (const KesaCommandTable::Row& row : KesaCommandTable::rows()) {
        if (!row.everyWindow) continue;
        for (const QKeySequence& keys : KesaCommandTable::keySequences(row))
            if (keys == sequence) return row.name;
    }
    return {};
}

} // namespace

KesaProgramKeys* KesaProgramKeys::install()
{
    // The initialiser runs once, on the first call, and needs the application object, which
    // becomes the filter's owner.
    static KesaProgramKeys* keys = [] {
        auto* made = new KesaProgramKeys;
        made->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(made);
        return made;
    }();
    return keys;
}

bool KesaProgramKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the window itself only when every widget on the way let it pass.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) return false;
    const QString command = commandForKeys(QKeySequence(key->keyCombination()));
    if (command.isEmpty()) return false;
    if (!platform::ResponderChain::targetForCommand(command, window)) {
        // Without a target only Close has a fallback; other commands leave the key alone.
        if (command != KesaCommandNames::performClose) return false;
        window->close();
        return true;
    }
    platform::CommandValidation validation;
    validation.command = command;
    // A command that has a target but does not validate is not sent, yet its key still counts as
    // handled.
    if (platform::ResponderChain::validate(validation, window))
        platform::ResponderChain::sendCommand(platform::Command{command, {}}, window);
    return true;
}
