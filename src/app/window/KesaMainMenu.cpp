/*
 * Builds a window's menu bar by turning the lines of the command table into menus and actions.
 * installKesaMainMenu calls fillMenu for each top menu, fillMenu hands each line to addLine, and
 * addLine calls fillMenu again for a nested menu, so each level is set up for validation on its
 * own.
 */
#include "src/app/window/KesaMainMenu.h"

#include "platform/appkit/CommandActions.h"
#include "src/presentation/commands/KesaCommandTable.h"

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace T = KesaCommandTable;

namespace {

QString translated(const char* text) { return QApplication::translate("KesaMainMenu", text); }

// Titles are compared as they stand in the table, before translation. An unknown title gives
// nullptr, and addLine then adds no submenu.
const T::Menu* submenuNamed(const QString& title)
{
    for (const T::Menu& menu : T::submenus())
        if (QString::fromUtf8(menu.title) == title) return &menu;
    return nullptr;
}

// Declared ahead because addLine and fillMenu call each other.
void fillMenu(QMenu* menu, const T::Menu& rows, QMainWindow& window, const std::function<void(QMenu&)>& equipmentMenu);

void addLine(QMenu* menu, const QString& line, QMainWindow& window, const std::function<void(QMenu&)>& equipmentMenu)
{
    if (line == T::kSeparator) {
        menu->addSeparator();
    } else if (line == T::kEquipmentSubmenu) {
        // Without a callback the submenu is left out altogether rather than shown empty.
        if (!equipmentMenu) return;
        QMenu* equipment = menu->addMenu(translated("Assign Equipment"));
        // The lambda keeps its own copy of the callback, since the menu opens long after this call
        // has returned.
        QObject::connect(equipment, &QMenu::aboutToShow, equipment, [equipment, equipmentMenu] { equipmentMenu(*equipment); });
    } else if (line.startsWith(T::kSubmenuPrefix)) {
        if (const T::Menu* submenu = submenuNamed(line.mid(T::kSubmenuPrefix.size())))
            fillMenu(menu->addMenu(translated(submenu->title)), *submenu, window, equipmentMenu);
    } else if (const T::Row* row = T::find(line)) {
        QAction* action = menu->addAction(translated(row->title));
        action->setShortcuts(T::keySequences(*row));
        // Shown only once its validation says so (while its keys are held as the menu opens).
        action->setVisible(row->name != KesaCommandNames::integrateDataFromDocument);
        platform::CommandActions::bind(action, row->name, {}, &window);
    }
}

// A menu whose items are validated each time before it shows.
void fillMenu(QMenu* menu, const T::Menu& rows, QMainWindow& window, const std::function<void(QMenu&)>& equipmentMenu)
{
    for (const QString& line : rows.lines) addLine(menu, line, window, equipmentMenu);
    platform::CommandActions::validateBeforeShowing(menu, &window);
}

} // namespace

void installKesaMainMenu(QMainWindow& window, std::function<void(QMenu&)> equipmentMenu)
{
    QMenuBar* bar = window.menuBar();
    for (const T::Menu& rows : T::menuBar())
        fillMenu(bar->addMenu(translated(rows.title)), rows, window, equipmentMenu);
}
