#include "src/app/KesaMainMenu.h"

#include "platform/appkit/CommandActions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* addItem(QMenu* menu, QMainWindow& window, const char* title, const char* command, QKeySequence shortcut = {})
{
    QAction* action = menu->addAction(QApplication::translate("KesaMainMenu", title));
    action->setShortcut(shortcut);
    platform::CommandActions::bind(action, QString::fromLatin1(command), {}, &window);
    return action;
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
    addItem(file, window, "Integrate…", "integrateDataFromDocument")->setVisible(false);
    file->addSeparator();
    addItem(file, window, "Sync with Device", "syncWithDevice", QKeySequence(Qt::CTRL | Qt::Key_Y));
    addItem(file, window, "Sync All", "syncAll", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    addItem(file, window, "Sync…", "syncUsingManager");
    file->addSeparator();
    addItem(file, window, "Print Preview…", "printPreview");
    addItem(file, window, "Print…", "printDocument", QKeySequence::Print);
    file->addSeparator();
    addItem(file, window, "Preferences…", "orderFrontPreferences", QKeySequence::Preferences);
    addItem(file, window, "Quit", "terminate", QKeySequence::Quit);
    platform::CommandActions::validateBeforeShowing(file, &window);
    // Integrate… shows only while Shift, Alt and Control are held as the menu opens.
    QObject::connect(file, &QMenu::aboutToShow, file, [file] {
        const auto all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
        const bool shown = (QGuiApplication::queryKeyboardModifiers() & all) == all;
        for (QAction* action : file->actions())
            if (platform::CommandActions::commandOf(action) == QLatin1String("integrateDataFromDocument")) action->setVisible(shown);
    });
    QMenu* help = bar->addMenu(QApplication::translate("KesaMainMenu", "&Help"));
    addItem(help, window, "About", "orderFrontAboutWindow");
    help->addSeparator();
    // The two notices of the maker's notice server (enabled only when one is set).
    addItem(help, window, "New Major Version…", "showUpgradeWindow");
    addItem(help, window, "Phone Application…", "showIOSVersionWindow");
    help->addSeparator();
    // The web pages (each enabled only when its address is set).
    addItem(help, window, "Training Log Home Page", "openKesalogHomePage");
    addItem(help, window, "Frequently Asked Questions", "openKesalogFAQPage");
    addItem(help, window, "Forum", "openKesalogForum");
    addItem(help, window, "Facebook Page", "openKesalogFacebookPage");
    addItem(help, window, "Twitter Page", "openKesalogTwitterPage");
    platform::CommandActions::validateBeforeShowing(help, &window);
}
