#include "platform/appkit/CommandActions.h"

#include "platform/appkit/ResponderChain.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

const char* const kCommandProperty = "brCommand";

} // namespace

void CommandActions::bind(QAction* action, const QString& command, const QVariant& argument, QWidget* window)
{
    action->setProperty(kCommandProperty, command);
    const QPointer<QWidget> target(window);
    const bool given = window != nullptr;
    QObject::connect(action, &QAction::triggered, action, [command, argument, target, given] {
        // A window given is the one commands go to; once it is gone, they go nowhere.
        if (given && !target) return;
        QWidget* w = target.data();
        CommandValidation validation{command, std::nullopt};
        if (!ResponderChain::validate(validation, w)) return;
        ResponderChain::sendCommand(Command{command, argument}, w);
    });
}

QString CommandActions::commandOf(const QAction* action) { return action->property(kCommandProperty).toString(); }

void CommandActions::validate(const QList<QAction*>& actions, QWidget* window)
{
    for (QAction* action : actions) {
        const QString command = commandOf(action);
        if (command.isEmpty()) continue;
        CommandValidation validation{command, std::nullopt};
        action->setEnabled(ResponderChain::validate(validation, window));
        if (validation.checked) {
            action->setCheckable(true);
            action->setChecked(*validation.checked);
        }
    }
}

void CommandActions::validateBeforeShowing(QMenu* menu, QWidget* window)
{
    const QPointer<QWidget> target(window);
    const bool given = window != nullptr;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target, given] {
        if (given && !target) return;
        validate(menu->actions(), target.data());
    });
}

} // namespace platform
