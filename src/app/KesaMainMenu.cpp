/*
 * Builds a window's menu bar, menu by menu, and ties each item to a named command instead of to a
 * function. Each block adds a top-level menu, fills it through addItem and ends by handing that
 * menu to CommandActions::validateBeforeShowing with the same window its items were bound to. The
 * order of the calls is the order on screen. The equipment submenu is the exception: a callback
 * from the caller fills it whenever it is about to open.
 */
#include "src/app/KesaMainMenu.h"

#include "platform/appkit/CommandActions.h"

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The action belongs to the menu and goes away with it; it is returned only so that a caller can
// adjust it further. The command is read as Latin-1, so it has to stay plain ASCII to arrive
// unchanged, while the title is read as UTF-8 and may hold characters such as the ellipsis.
QAction* addItem(QMenu* menu, QMainWindow& window, const char* title, const char* command, QKeySequence shortcut = {})
{
    // The title is looked up once, while the menu is built, so a translator installed later does
    // not change it.
    QAction* action = menu->addAction(QApplication::translate("KesaMainMenu", title));
    // An empty sequence, which is the default, leaves the item without a shortcut.
    action->setShortcut(shortcut);
    platform::CommandActions::bind(action, QString::fromLatin1(command), {}, &window);
    return action;
}

} // namespace

// The callback may be empty. Otherwise a copy of it lives in a connection of the equipment
// submenu, so whatever it captures has to stay valid for as long as that menu can open.
void installKesaMainMenu(QMainWindow& window, std::function<void(QMenu&)> equipmentMenu)
{
    // menuBar() creates the bar on first use and the menus are appended to it, so a second call
    // for the same window would add a second set.
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QApplication::translate("KesaMainMenu", "&File"));
    // The standard keys take the platform's own binding, and give an empty sequence where the
    // platform defines none.
    addItem(file, window, "New", "newDocument", QKeySequence::New);
    addItem(file, window, "Open…", "openDocument", QKeySequence::Open);
    file->addSeparator();
    // KesaWindowController's constructor registers performClose, importDataFromFile and
    // syncUsingManager under these same strings. The compiler does not compare them, so a renamed
    // command has to change in both places.
    addItem(file, window, "Close", "performClose", QKeySequence::Close);
    addItem(file, window, "Save", "saveDocument", QKeySequence::Save);
    addItem(file, window, "Save As…", "saveDocumentAs", QKeySequence::SaveAs);
    addItem(file, window, "Save To…", "saveDocumentTo");
    addItem(file, window, "Show in File Manager", "showInFinder");
    file->addSeparator();
    // Integrate… shows only while Shift, Alt and Control are held as the menu opens (its validation).
    addItem(file, window, "Import…", "importDataFromFile", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    addItem(file, window, "Integrate…", "integrateDataFromDocument")->setVisible(false);
    addItem(file, window, "Export…", "exportActivity");
    addItem(file, window, "Publish…", "showPublishingDataSheet");
    file->addSeparator();
    // Qt::CTRL means the Command key on macOS. On Windows the standard Redo key is Ctrl+Y as well,
    // so a Redo item with that key in this window would make the shortcut ambiguous.
    addItem(file, window, "Sync with Device", "syncWithDevice", QKeySequence(Qt::CTRL | Qt::Key_Y));
    addItem(file, window, "Sync All", "syncAll", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    addItem(file, window, "Sync…", "syncUsingManager");
    file->addSeparator();
    addItem(file, window, "Print Preview…", "printPreview");
    addItem(file, window, "Print…", "printDocument", QKeySequence::Print);
    file->addSeparator();
    // On macOS, Qt recognises titles such as Preferences, Quit and About by their text and moves
    // those items to the application menu, so they may not appear where they are added here.
    addItem(file, window, "Preferences…", "orderFrontPreferences", QKeySequence::Preferences);
    addItem(file, window, "Quit", "terminate", QKeySequence::Quit);
    platform::CommandActions::validateBeforeShowing(file, &window);

    QMenu* edit = bar->addMenu(QApplication::translate("KesaMainMenu", "&Edit"));
    addItem(edit, window, "Delete", "delete");
    platform::CommandActions::validateBeforeShowing(edit, &window);

    QMenu* view = bar->addMenu(QApplication::translate("KesaMainMenu", "&View"));
    // These displays are alternatives, but the items are not put in an action group, so the menu
    // itself does not make one choice exclude the others.
    addItem(view, window, "as Tiles", "switchToCollectionDisplay");
    addItem(view, window, "as List", "switchToListDisplay");
    addItem(view, window, "as Calendar", "switchToCalendarDisplay");
    addItem(view, window, "by Segment", "switchToSegmentDisplay");
    view->addSeparator();
    // addItem makes no action checkable, so a tick on one of these toggles has to be set from
    // outside this function.
    addItem(view, window, "Sidebar", "toggleWindowFeatureSidebar");
    addItem(view, window, "Activities", "toggleWindowFeatureActivities");
    addItem(view, window, "Map", "toggleWindowFeatureTrack");
    addItem(view, window, "Chart", "toggleWindowFeatureChart");
    addItem(view, window, "Focus Mode", "toggleFocusMode");
    view->addSeparator();
    addItem(view, window, "Dashboard", "toggleDashboard");
    addItem(view, window, "Edit Track Data", "showActivityTrackData");
    addItem(view, window, "Show Places", "showPlaces");
    platform::CommandActions::validateBeforeShowing(view, &window);

    QMenu* activity = bar->addMenu(QApplication::translate("KesaMainMenu", "&Activity"));
    addItem(activity, window, "New Activity…", "showNewActivityWindow");
    addItem(activity, window, "Duplicate…", "duplicateActivity");
    addItem(activity, window, "Join", "joinSelectedActivities");
    addItem(activity, window, "Merge", "mergeSelectedActivities");
    activity->addSeparator();
    addItem(activity, window, "Edit…", "editCurrentActivity");
    addItem(activity, window, "Laps…", "showCurrentActivityLaps");
    addItem(activity, window, "Activity Type…", "editCurrentActivityType");
    addItem(activity, window, "Weather…", "showCurrentActivityWeather");
    addItem(activity, window, "Options…", "showCurrentActivityOptions");
    addItem(activity, window, "Equipment…", "showCurrentActivityEquipment");
    // Calling an empty std::function throws, so without a callback the submenu is left out
    // altogether.
    if (equipmentMenu) {
        QMenu* equipment = activity->addMenu(QApplication::translate("KesaMainMenu", "Assign Equipment"));
        // The submenu is also the connection's context, so the connection ends with it. The
        // callback receives the same QMenu at each opening: entries it added earlier are still
        // there unless it clears them first.
        QObject::connect(equipment, &QMenu::aboutToShow, equipment, [equipment, equipmentMenu] { equipmentMenu(*equipment); });
    }
    activity->addSeparator();
    QMenu* share = activity->addMenu(QApplication::translate("KesaMainMenu", "Share"));
    addItem(share, window, "E-mail…", "shareUsingEmail");
    addItem(share, window, "Copy", "shareUsingClipboard");
    addItem(share, window, "Save Pictures…", "shareSavingPictures");
    // The submenu is a QMenu of its own and is handed over separately from the Activity menu that
    // contains it.
    platform::CommandActions::validateBeforeShowing(share, &window);
    platform::CommandActions::validateBeforeShowing(activity, &window);

    QMenu* chart = bar->addMenu(QApplication::translate("KesaMainMenu", "&Chart"));
    addItem(chart, window, "Distance Based", "makeChartDistanceBased");
    addItem(chart, window, "Time Based", "makeChartTimeBased");
    chart->addSeparator();
    // The Map menu has items with the same titles, Zoom In and Zoom Out. Only the command tells
    // them apart, and since the translation context is the same too, both places share one
    // translated text.
    addItem(chart, window, "Zoom In", "makeChartZoomIn");
    addItem(chart, window, "Zoom Out", "makeChartZoomOut");
    addItem(chart, window, "Zoom All", "makeChartZoomAll");
    chart->addSeparator();
    addItem(chart, window, "Show Metrics", "toggleChartShowMetrics");
    addItem(chart, window, "Grid Lines", "toggleChartShowGridLines");
    addItem(chart, window, "No Subdivision", "setChartSubdivisionNone");
    // The spelling differs from setChartSubdivisionNone above, in the capital D and the plural.
    // Commands are plain strings, so copy them exactly when adding or searching for a handler.
    addItem(chart, window, "Sections", "setChartSubDivisionsSections");
    addItem(chart, window, "Segments", "setChartSubDivisionsSegments");
    chart->addSeparator();
    addItem(chart, window, "Customized Chart, Map and Zones", "activityBasedSetupDescriptionItem");
    addItem(chart, window, "Use Common Settings", "switchActivityBasedSetupToCommon");
    addItem(chart, window, "Category", "switchActivityBasedSetupToCategory");
    addItem(chart, window, "Activity Type", "switchActivityBasedSetupToActivityType");
    platform::CommandActions::validateBeforeShowing(chart, &window);

    QMenu* map = bar->addMenu(QApplication::translate("KesaMainMenu", "&Map"));
    addItem(map, window, "Zoom In", "zoomIn");
    addItem(map, window, "Zoom Out", "zoomOut");
    addItem(map, window, "Zoom to Fit", "zoomExtents");
    addItem(map, window, "Clear Map Cache", "clearMapProviderCache");
    map->addSeparator();
    addItem(map, window, "New Segment from Selection", "makeNewSegmentFromSelection");
    addItem(map, window, "Download Segments", "downloadSegmentsFromStravaForCurrentActivity");
    platform::CommandActions::validateBeforeShowing(map, &window);

    QMenu* windows = bar->addMenu(QApplication::translate("KesaMainMenu", "&Window"));
    addItem(windows, window, "Training Summary", "showTrainingSummary");
    addItem(windows, window, "Athlete Log", "showKesaAthleteLog");
    addItem(windows, window, "Equipment", "toggleKesaEquipment");
    addItem(windows, window, "New Equipment…", "showKesaEquipmentAndOpenNewEquipmentSheet");
    windows->addSeparator();
    addItem(windows, window, "Athlete…", "editAthlete");
    addItem(windows, window, "Athlete Picture from File…", "selectAthletePictureFile");
    addItem(windows, window, "Use My Account Picture", "setAthletePictureToUserPicture");
    platform::CommandActions::validateBeforeShowing(windows, &window);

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
