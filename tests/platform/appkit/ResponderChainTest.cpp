/*
 * Sends commands, menu actions and key events into a small window and checks which responder takes
 * them. The responders write what they perform to one shared log, so a test reads the route from
 * the order and names of its entries. Commands start at the focused widget and pass through the
 * controllers and the document to the application delegate; the first that takes one ends the
 * search. Focus changes with the main loop, so tests wait for it before sending where the start of
 * the chain matters.
 */
#include "platform/appkit/CommandActions.h"
#include "platform/appkit/KeyBindings.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/WindowKeyCommands.h"

#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A responder that records the commands it performs under its name.
struct NamedResponder : Responder {
    NamedResponder(QString name, std::vector<QString>* log) : name(std::move(name)), log(log) {}
    // Makes this responder take the command. A log entry is name, colon, command and argument, so
    // save with the argument "!" at the window controller reads "windowController:save!". Without
    // a validator the command is always allowed.
    void take(const QString& command, Validator validator = {})
    {
        addCommand(command, [this](const Command& c) { log->push_back(name + ":" + c.name + c.argument.toString()); },
                   std::move(validator));
    }
    QString name;
    std::vector<QString>* log;
};

// A widget that is a responder.
struct ResponderEdit : QLineEdit, NamedResponder {
    // Being a responder itself puts this field on the chain when it has the focus; a plain
    // QLineEdit there is passed over.
    ResponderEdit(QString name, std::vector<QString>* log) : NamedResponder(std::move(name), log) {}
};

// window > panel > (edit, other); the panel has a view controller, the window a window controller
// whose next responder is the document; the application delegate ends every chain.
struct ChainWindow {
    ChainWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        panel = new QWidget;
        auto* inner = new QVBoxLayout(panel);
        edit = new ResponderEdit(QStringLiteral("edit"), &log);
        other = new QLineEdit;
        inner->addWidget(edit);
        inner->addWidget(other);
        layout->addWidget(panel);
        ResponderChain::attachController(panel, &viewController);
        ResponderChain::attachController(&window, &windowController);
        // The document is attached to no widget. This link is its only way onto the chain.
        windowController.setNextResponder(&document);
        // Shared by the whole application, not by this window, so the destructor has to clear it
        // or later tests would reach a destroyed object.
        ResponderChain::setApplicationDelegate(&appDelegate);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
    ~ChainWindow()
    {
        ResponderChain::setApplicationDelegate(nullptr);
        ResponderChain::detachController(panel, &viewController);
        ResponderChain::detachController(&window, &windowController);
    }
    // Declared before the responders that store its address, so it outlives them.
    std::vector<QString> log;
    NamedResponder viewController{QStringLiteral("viewController"), &log};
    NamedResponder windowController{QStringLiteral("windowController"), &log};
    NamedResponder document{QStringLiteral("document"), &log};
    NamedResponder appDelegate{QStringLiteral("appDelegate"), &log};
    // Declared after the controllers and therefore destroyed before them. The panel and both
    // fields are its descendants and are deleted with it.
    QWidget window;
    QWidget* panel;
    ResponderEdit* edit;
    QLineEdit* other;
};

bool sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

} // namespace

TEST(ResponderChain, CommandsReachTheFirstResponderThatTakesThem)
{
    ChainWindow w;
    ASSERT_TRUE(testsupport::runUntil([&] { return w.edit->hasFocus(); }));
    // The chain begins at the focused field. The panel and the window are plain widgets, so their
    // controllers appear in it and they do not.
    EXPECT_EQ(ResponderChain::chainOfWindow(&w.window),
              (std::vector<Responder*>{w.edit, &w.viewController, &w.windowController, &w.document, &w.appDelegate}));

    // The copy and save commands are each taken at two places, so the log shows that the one
    // nearer the focus wins; only the delegate, at the far end, takes newDocument.
    w.appDelegate.take(QStringLiteral("newDocument"));
    w.document.take(QStringLiteral("save"));
    w.windowController.take(QStringLiteral("save"));
    w.edit->take(QStringLiteral("copy"));
    w.viewController.take(QStringLiteral("copy"));
    EXPECT_TRUE(ResponderChain::sendCommand({QStringLiteral("copy"), {}}, &w.window));
    EXPECT_TRUE(ResponderChain::sendCommand({QStringLiteral("save"), QStringLiteral("!")}, &w.window));
    EXPECT_TRUE(ResponderChain::sendCommand({QStringLiteral("newDocument"), {}}, &w.window));
    EXPECT_FALSE(ResponderChain::sendCommand({QStringLiteral("print"), {}}, &w.window));
    // The print command found no taker: it returned false and left no entry.
    EXPECT_EQ(w.log, (std::vector<QString>{"edit:copy", "windowController:save!", "appDelegate:newDocument"}));

    // With the focus in the other field, the edit is off the chain: the view controller copies.
    w.other->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return w.other->hasFocus(); }));
    EXPECT_EQ(ResponderChain::targetForCommand(QStringLiteral("copy"), &w.window), &w.viewController);
    // A detached controller is skipped; without a window only the application delegate is left.
    ResponderChain::detachController(w.panel, &w.viewController);
    // The edit field still takes copy, but without the focus it is off the chain, and the view
    // controller was the only other taker.
    EXPECT_EQ(ResponderChain::targetForCommand(QStringLiteral("copy"), &w.window), nullptr);
    EXPECT_EQ(ResponderChain::chainFrom(nullptr), (std::vector<Responder*>{&w.appDelegate}));
}

TEST(ResponderChain, ValidationEnablesAndChecksActionsBeforeTheMenuShows)
{
    ChainWindow w;
    bool saveAllowed = false;
    // The flag is captured by reference, so changing it later alters what the next validation
    // answers.
    w.document.take(QStringLiteral("save"), [&](CommandValidation&) { return saveAllowed; });
    w.windowController.take(QStringLiteral("toggleRuler"), [](CommandValidation& v) {
        v.checked = true;
        return true;
    });
    QMenu menu;
    QAction* save = menu.addAction(QStringLiteral("Save"));
    QAction* ruler = menu.addAction(QStringLiteral("Ruler"));
    QAction* print = menu.addAction(QStringLiteral("Print"));
    QAction* plain = menu.addAction(QStringLiteral("Plain"));
    CommandActions::bind(save, QStringLiteral("save"), {}, &w.window);
    CommandActions::bind(ruler, QStringLiteral("toggleRuler"), {}, &w.window);
    CommandActions::bind(print, QStringLiteral("print"), {}, &w.window);
    // Only connects the validation to the menu's aboutToShow signal; the states change when that
    // signal is emitted.
    CommandActions::validateBeforeShowing(&menu, &w.window);
    // Disabled in advance, so that a validation touching items without a command would show up as
    // an enabled one.
    plain->setEnabled(false);

    // Emitted by hand, which runs the validation without opening a menu on the screen.
    emit menu.aboutToShow();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(ruler->isEnabled());
    EXPECT_TRUE(ruler->isChecked());
    // A command no responder takes is disabled; an action without a command is left alone.
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(plain->isEnabled());

    // A stale enabled state does not send a command its target now refuses.
    save->setEnabled(true);
    // The action is enabled, so it does fire. The log stays empty because the target is asked
    // again when the command is sent and still refuses.
    save->trigger();
    EXPECT_TRUE(w.log.empty());
    saveAllowed = true;
    emit menu.aboutToShow();
    EXPECT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_EQ(w.log, (std::vector<QString>{"document:save"}));
}

TEST(ResponderChain, ValidationSeesTheItemsArgumentAndSetsTitleVisibilityAndMixedState)
{
    ChainWindow w;
    // One command, three items told apart by their argument: none, all and some of a selection.
    w.windowController.take(QStringLiteral("assign"), [](CommandValidation& v) {
        // Each number shows one state: 0 is plain, 1 checked and disabled, 2 mixed, 3 hidden. The
        // return value decides only whether the item is enabled, so 3 is enabled yet not visible.
        const int usage = v.argument.toInt();
        v.checked = usage == 1;
        v.mixed = usage == 2;
        v.title = QStringLiteral("Item %1").arg(usage);
        v.hidden = usage == 3;
        return usage != 1;
    });
    QMenu menu;
    std::vector<QAction*> items;
    for (int usage = 0; usage < 4; ++usage) {
        items.push_back(menu.addAction(QStringLiteral("?")));
        // The loop's number becomes the item's argument, which is all that tells the four items
        // apart for the validator.
        CommandActions::bind(items.back(), QStringLiteral("assign"), usage, &w.window);
    }
    CommandActions::validateBeforeShowing(&menu, &w.window);
    emit menu.aboutToShow();
    EXPECT_EQ(items[0]->text(), QStringLiteral("Item 0"));
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[0]->icon().isNull());
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_FALSE(items[2]->isChecked()) << "mixed is not checked";
    EXPECT_FALSE(items[2]->icon().isNull()) << "mixed shows its dash";
    EXPECT_FALSE(items[3]->isVisible());
    EXPECT_TRUE(items[2]->isVisible());
    // The triggered item sends its own argument.
    items[2]->trigger();
    // All four items share one command; the 2 at the end shows that the argument came from the
    // item triggered.
    EXPECT_EQ(w.log, (std::vector<QString>{"windowController:assign2"}));
}

TEST(ResponderChain, KeysBecomeCommandsAndEscapeReachesCancelOperation)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString command;
    };
    // An empty command in the last row means that the key gives no command at all: Ctrl+C is not
    // turned into one here.
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), Commands::cancelOperation},
        {Qt::Key_Period, Qt::ControlModifier, QStringLiteral("."), Commands::cancelOperation},
        {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), Commands::insertTab},
        {Qt::Key_Backtab, Qt::ShiftModifier, {}, Commands::insertBacktab},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), Commands::insertNewline},
        {Qt::Key_Down, Qt::NoModifier, {}, Commands::moveDown},
        {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), Commands::insertText},
        {Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"), QString()},
    };
    QtEventConverter converter;
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const std::optional<Command> command = commandForKeyEvent(*converter.convert(event));
        // A missing command is compared as an empty string, so both outcomes fit one column of the
        // table.
        EXPECT_EQ(command ? command->name : QString(), c.command) << c.key;
    }

    // Escape typed in a field that lets it pass reaches the window controller's cancelOperation.
    ChainWindow w;
    WindowKeyCommands::install(&w.window);
    // Installing again gives back the same object, so a window does not handle its keys twice.
    EXPECT_EQ(WindowKeyCommands::install(&w.window), WindowKeyCommands::install(&w.window));
    w.windowController.take(Commands::cancelOperation);
    // The plain field is no responder, so Escape has to travel past it and the view controller to
    // the window controller.
    w.other->setFocus();
    ASSERT_TRUE(testsupport::runUntil([&] { return w.other->hasFocus(); }));
    EXPECT_TRUE(sendKey(w.other, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")));
    EXPECT_EQ(w.log, (std::vector<QString>{"windowController:cancelOperation"}));
    // A key no responder takes stays untaken.
    EXPECT_FALSE(sendKey(w.other, Qt::Key_F5));
}

TEST(ResponderChain, TabReachesInsertTabOfTheFirstResponderElseMovesToTheNextKeyView)
{
    ChainWindow w;
    ASSERT_TRUE(testsupport::runUntil([&] { return w.edit->hasFocus(); }));
    QtEventConverter converter;
    // Builds the converted key event directly. Only Tab carries a text, as in the table of the key
    // test.
    const auto key = [&](int k, Qt::KeyboardModifiers m) {
        return *converter.convert(QKeyEvent(QEvent::KeyPress, k, m, k == Qt::Key_Tab ? QStringLiteral("\t") : QString()));
    };
    // Not taken: the key-view loop moves on, and back.
    EXPECT_TRUE(ResponderChain::performKeyCommand(key(Qt::Key_Tab, Qt::NoModifier), w.edit));
    // The other field comes next because it was created after the edit field. Shift+Tab then goes
    // back the same way.
    EXPECT_TRUE(w.other->hasFocus());
    EXPECT_TRUE(ResponderChain::performKeyCommand(key(Qt::Key_Backtab, Qt::ShiftModifier), w.other));
    EXPECT_TRUE(w.edit->hasFocus());
    // Taken by the first responder: the focus stays.
    w.edit->take(Commands::insertTab);
    // The call returns true whether the key was taken as a command or moved the focus, so the
    // focus and the log are what tell the two apart.
    EXPECT_TRUE(ResponderChain::performKeyCommand(key(Qt::Key_Tab, Qt::NoModifier), w.edit));
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.log, (std::vector<QString>{"edit:insertTab"}));
}
