#include "platform/appkit/CommandActions.h"

#include "platform/appkit/ResponderChain.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

const char* const kCommandProperty = "brCommand";
const char* const kArgumentProperty = "brArgument";
const char* const kMixedProperty = "brMixed";

// The mark of a partly checked item: a short dash where the check mark would be.
QIcon mixedStateIcon()
{
    static const QIcon icon = [] {
        QPixmap pixmap(QSize(32, 32));
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(60, 60, 60), 4.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9, 16), QPointF(23, 16));
        return QIcon(pixmap);
    }();
    return icon;
}

void applyValidation(QAction* action, const CommandValidation& validation, bool enabled)
{
    action->setEnabled(enabled);
    if (validation.checked) {
        action->setCheckable(true);
        action->setChecked(*validation.checked && !validation.mixed);
    }
    const bool wasMixed = action->property(kMixedProperty).toBool();
    if (validation.mixed != wasMixed) {
        action->setProperty(kMixedProperty, validation.mixed);
        action->setIcon(validation.mixed ? mixedStateIcon() : QIcon());
    }
    if (validation.title) action->setText(*validation.title);
    if (validation.hidden) action->setVisible(!*validation.hidden);
}

} // namespace

void CommandActions::bind(QAction* action, const QString& command, const QVariant& argument, QWidget* window)
{
    action->setProperty(kCommandProperty, command);
    action->setProperty(kArgumentProperty, argument);
    const QPointer<QWidget> target(window);
    const bool given = window != nullptr;
    QObject::connect(action, &QAction::triggered, action, [command, argument, target, given] {
        // A window given is the one commands go to; once it is gone, they go nowhere.
        if (given && !target) return;
        QWidget* w = target.data();
        CommandValidation validation{command, std::nullopt, argument};
        if (!ResponderChain::validate(validation, w)) return;
        ResponderChain::sendCommand(Command{command, argument}, w);
    });
}

QString CommandActions::commandOf(const QAction* action) { return action->property(kCommandProperty).toString(); }

QVariant CommandActions::argumentOf(const QAction* action) { return action->property(kArgumentProperty); }

void CommandActions::validate(const QList<QAction*>& actions, QWidget* window)
{
    const uint64_t pass = nextCommandValidationPass();
    for (QAction* action : actions) {
        const QString command = commandOf(action);
        if (command.isEmpty()) continue;
        CommandValidation validation{command, std::nullopt, argumentOf(action)};
        validation.pass = pass;
        const bool enabled = ResponderChain::validate(validation, window);
        applyValidation(action, validation, enabled);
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
    // A disabled action's keys do nothing, and the state an opening left may be stale by the time
    // they are pressed (Redo after an Undo by key): once the menu is closed, items with keys are
    // enabled again, and a key validates its command as it fires.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction* action : menu->actions())
            if (!commandOf(action).isEmpty() && !action->shortcuts().isEmpty()) action->setEnabled(true);
    });
}

} // namespace platform
