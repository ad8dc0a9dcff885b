#include "src/app/KesaMainMenu.h"

#include "platform/appkit/CommandActions.h"

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

void addItem(QMenu* menu, QMainWindow& window, const char* title, const char* command, QKeySequence shortcut = {})
{
    QAction* action = menu->addAction(QApplication::translate("KesaMainMenu", title));
    action->setShortcut(shortcut);
    platform::CommandActions::bind(action, QString::fromLatin1(command), {}, &window);
}

} // namespace

void installKesaMainMenu(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QApplication::translate("KesaMainMenu", "&File"));
    addItem(file, window, "New", "newDocument", QKeySequence::New);
    addItem(file, window, "Open…", "openDocument", QKeySequence::Open);
    file->addSeparator();
    addItem(file, window, "Close", "performClose", QKeySequence::Close);
    addItem(file, window, "Save", "saveDocument", QKeySequence::Save);
    addItem(file, window, "Save As…", "saveDocumentAs", QKeySequence::SaveAs);
    addItem(file, window, "Save To…", "saveDocumentTo");
    file->addSeparator();
    addItem(file, window, "Import…", "importDataFromFile", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    addItem(file, window, "Sync…", "syncUsingManager");
    file->addSeparator();
    addItem(file, window, "Print Preview…", "printPreview");
    addItem(file, window, "Print…", "printDocument", QKeySequence::Print);
    file->addSeparator();
    addItem(file, window, "Preferences…", "orderFrontPreferences", QKeySequence::Preferences);
    addItem(file, window, "Quit", "terminate", QKeySequence::Quit);
    platform::CommandActions::validateBeforeShowing(file, &window);
    QMenu* help = bar->addMenu(QApplication::translate("KesaMainMenu", "&Help"));
    addItem(help, window, "About", "orderFrontAboutWindow");
    help->addSeparator();
    // The two notices of the maker's notice server (enabled only when one is set).
    addItem(help, window, "New Major Version…", "showUpgradeWindow");
    addItem(help, window, "Phone Application…", "showIOSVersionWindow");
    platform::CommandActions::validateBeforeShowing(help, &window);
}
