/*
 * Routes a window's edit commands to whichever widget has the focus at that moment. Each command
 * pairs an action with a validation, and both look the focus up afresh through focused(), so
 * nothing is remembered between the two. The object is in the window's responder chain from its
 * constructor to its destructor, and attach hands back an existing one rather than adding a
 * second. The delete keys go the other way: they send a command along the chain and leave the
 * deleting to another responder.
 */
#include "src/app/window/KesaEditCommands.h"

#include "platform/appkit/CommandActions.h"
#include "platform/appkit/ResponderChain.h"
#include "src/presentation/commands/KesaCommandNames.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace N = KesaCommandNames;

namespace {

// What the focused widget can do, whatever kind of text field it is.
struct TextField {
    QLineEdit* line = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;

    // At most one of the three pointers is set, as none of these classes derives from another. A
    // null widget or one of another kind leaves them all null.
    explicit TextField(QWidget* widget)
        : line(qobject_cast<QLineEdit*>(widget)), rich(qobject_cast<QTextEdit*>(widget)), plain(qobject_cast<QPlainTextEdit*>(widget))
    {
    }
    bool exists() const { return line || rich || plain; }
    bool readOnly() const { return line ? line->isReadOnly() : rich ? rich->isReadOnly() : plain && plain->isReadOnly(); }
    bool hasSelection() const
    {
        return line ? line->hasSelectedText() : rich ? rich->textCursor().hasSelection() : plain && plain->textCursor().hasSelection();
    }
    bool isEmpty() const
    {
        return line ? line->text().isEmpty() : rich ? rich->document()->isEmpty() : !plain || plain->document()->isEmpty();
    }
    void perform(const QString& command)
    {
        // The temporary from toLatin1() lives to the end of the statement, which covers the call
        // that reads its characters.
        if (line) QMetaObject::invokeMethod(line, command.toLatin1().constData());
        else if (rich) QMetaObject::invokeMethod(rich, command.toLatin1().constData());
        else if (plain) QMetaObject::invokeMethod(plain, command.toLatin1().constData());
    }
};

} // namespace

KesaEditCommands* KesaEditCommands::attach(QWidget& window)
{
    // Only direct children are searched, so that an instance belonging to a window nested in this
    // one is not taken for this window's own.
    if (auto* existing = window.findChild<KesaEditCommands*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new KesaEditCommands(window);
}

KesaEditCommands::KesaEditCommands(QWidget& window) : QObject(&window), m_window(window)
{
    // The four commands are the text fields' own slots of the same names.
    for (const QString& name : {N::cut, N::copy, N::paste}) {
        addCommand(name, [this, name](const platform::Command&) { TextField(focused()).perform(name); },
                   [this, name](platform::CommandValidation&) {
                       const TextField field(focused());
                       if (!field.exists()) return false;
                       // Copy is decided before the read-only test, because selected text in a
                       // read-only field can still be copied.
                       if (name == N::copy) return field.hasSelection();
                       if (field.readOnly()) return false;
                       return name == N::cut ? field.hasSelection() : !QApplication::clipboard()->text().isEmpty();
                   });
    }
    addCommand(N::selectAll, [this](const platform::Command&) {
        QWidget* widget = focused();
        if (auto* list = qobject_cast<QAbstractItemView*>(widget)) list->selectAll();
        else TextField(widget).perform(N::selectAll);
    }, [this](platform::CommandValidation&) {
        QWidget* widget = focused();
        if (auto* list = qobject_cast<QAbstractItemView*>(widget))
            return list->selectionMode() != QAbstractItemView::NoSelection && list->model() && list->model()->rowCount() > 0;
        const TextField field(widget);
        return field.exists() && !field.isEmpty();
    });
    platform::ResponderChain::attachController(&window, this);
}

void KesaEditCommands::addDeleteKeys(QWidget& browsingView, QWidget* window)
{
    auto* keys = new QAction(&browsingView);
    keys->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
    keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    platform::CommandActions::bind(keys, N::deleteSelection, {}, window);
    // Being the action's parent is not enough: its shortcuts work only once the action is added to
    // a widget.
    browsingView.addAction(keys);
}

KesaEditCommands::~KesaEditCommands() { platform::ResponderChain::detachController(&m_window, this); }

QWidget* KesaEditCommands::focused() const { return platform::ResponderChain::firstResponderWidget(&m_window); }
