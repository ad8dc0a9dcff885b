#pragma once

#include "src/presentation/commands/KesaCommandNames.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// Every command of the program as one row: its name, the title of the menu item that sends it, the
// keys that send it, who takes it and what decides whether it can be sent now. The menu bar is laid
// out from rows by name (menuBar), so a title or a key is written only here; the toolbar and the
// context menus send rows by name too.
//
// Plain data built once; any thread.
namespace KesaCommandTable {

// Who takes a command in the responder chain of a document window.
enum class Handler {
    Window,             // the document window's frame itself (KesaWindowController: close)
    Import,             // the window's import and sync (KesaWindowImport)
    Browsing,           // the window's display modes, selection and filter (KesaWindowBrowsing)
    Search,             // the window's search field, custom groups and editor sheets (KesaWindowSearch)
    Panes,              // the window's panes, focus mode, dashboard, chart and map (KesaWindowPanes)
    Popovers,           // the window's popovers, events and segments (KesaWindowPopovers)
    Toolbar,            // the window's toolbar binding (KesaToolbarBinding)
    Sharing,            // the window's sharing (KesaWindowSharing)
    Document,           // the window's document (KesaDocument, or the platform document for undo and redo)
    DocumentController, // the application's document controller (new, open)
    Application,        // the application delegate, whatever window is in front
    FocusedView,        // the focused text field, list, tiles or calendar (the edit commands)
};

// What decides whether an item sending the command is enabled.
enum class Rule {
    Window,  // the window's pure rule, KesaWindowCommands::validate, from the window's state
    Handler, // the handler's own answer (a document's undo stack, a text field's selection…)
};

struct Row {
    QString name;
    // The menu item's English title, translated in the context "KesaMainMenu"; empty for commands no
    // menu bar item sends (toolbar controls, context menus, the equipment submenu's items).
    const char* title;
    // The keys in portable text ("Ctrl+Shift+Z"), alternatives separated by "; "; empty for none.
    const char* keys;
    Handler handler;
    Rule rule;
    // Whether the keys work from every window of the program (Quit, Close, Undo, Redo), not only
    // from the document window whose menu bar shows them.
    bool everyWindow = false;
};

const std::vector<Row>& rows();
// The row of name, or null.
const Row* find(const QString& name);
// The row's keys as sequences; none for a row without keys.
QList<QKeySequence> keySequences(const Row& row);

// One menu of the bar: its title and its lines in order. A line is a row's name, kSeparator, or a
// submenu: kEquipmentSubmenu (the equipment items, rebuilt each time it opens) or the title of one of
// submenus() prefixed by kSubmenuPrefix.
struct Menu {
    const char* title;
    QStringList lines;
};
inline const QString kSeparator = QStringLiteral("-");
inline const QString kSubmenuPrefix = QStringLiteral(">");
inline const QString kEquipmentSubmenu = QStringLiteral(">Assign Equipment");

const std::vector<Menu>& menuBar();
const std::vector<Menu>& submenus();
// Every row name the menu bar and its submenus send (the equipment submenu's assignEquipment items
// included).
QStringList menuBarCommands();

} // namespace KesaCommandTable
