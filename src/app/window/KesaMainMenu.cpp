#include "src/app/window/KesaMainMenu.h"

#include "platform/appkit/CommandActions.h"

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <initializer_list>

namespace {

// One line of a menu: an item sending its command, or, without a title, a separator. An item made
// hidden shows once its validation says so.
struct Line {
    const char* title = nullptr;
    const char* command = nullptr;
    QKeySequence shortcut = {};
    bool hidden = false;
};

const Line separator{};

QString translated(const char* text) { return QApplication::translate("KesaMainMenu", text); }

void addLines(QMenu* menu, QMainWindow& window, std::initializer_list<Line> lines)
{
    for (const Line& line : lines) {
        if (!line.title) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(translated(line.title));
        action->setShortcut(line.shortcut);
        action->setVisible(!line.hidden);
        platform::CommandActions::bind(action, QString::fromLatin1(line.command), {}, &window);
    }
}

// A menu of the bar (or a submenu) whose items are validated each time before it shows.
QMenu* addMenu(QMenu* menu, QMainWindow& window, std::initializer_list<Line> lines)
{
    addLines(menu, window, lines);
    platform::CommandActions::validateBeforeShowing(menu, &window);
    return menu;
}

QMenu* addMenu(QMenuBar* bar, QMainWindow& window, const char* title, std::initializer_list<Line> lines)
{
    return addMenu(bar->addMenu(translated(title)), window, lines);
}

} // namespace

void installKesaMainMenu(QMainWindow& window, std::function<void(QMenu&)> equipmentMenu)
{
    QMenuBar* bar = window.menuBar();
    // Integrate… shows only while Shift, Alt and Control are held as the menu opens (its validation).
    addMenu(bar, window, "&File",
                          {{"New", "newDocument", QKeySequence::New},
                           {"Open…", "openDocument", QKeySequence::Open},
                           separator,
                           {"Close", "performClose", QKeySequence::Close},
                           {"Save", "saveDocument", QKeySequence::Save},
                           {"Save As…", "saveDocumentAs", QKeySequence::SaveAs},
                           {"Save To…", "saveDocumentTo"},
                           {"Show in File Manager", "showInFinder"},
                           separator,
                           {"Import…", "importDataFromFile", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
                           {"Integrate…", "integrateDataFromDocument", {}, true},
                           {"Export…", "exportActivity"},
                           {"Publish…", "showPublishingDataSheet"},
                           separator,
                           {"Sync with Device", "syncWithDevice", QKeySequence(Qt::CTRL | Qt::Key_Y)},
                           {"Sync All", "syncAll", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y)},
                           {"Sync…", "syncUsingManager"},
                           separator,
                           {"Print Preview…", "printPreview"},
                           {"Print…", "printDocument", QKeySequence::Print},
                           separator,
                           {"Preferences…", "orderFrontPreferences", QKeySequence::Preferences},
                           {"Quit", "terminate", QKeySequence::Quit}});

    addMenu(bar, window, "&Edit", {{"Delete", "delete"}});

    addMenu(bar, window, "&View",
            {{"as Tiles", "switchToCollectionDisplay"},
             {"as List", "switchToListDisplay"},
             {"as Calendar", "switchToCalendarDisplay"},
             {"by Segment", "switchToSegmentDisplay"},
             separator,
             {"Sidebar", "toggleWindowFeatureSidebar"},
             {"Activities", "toggleWindowFeatureActivities"},
             {"Map", "toggleWindowFeatureTrack"},
             {"Chart", "toggleWindowFeatureChart"},
             {"Focus Mode", "toggleFocusMode"},
             separator,
             {"Dashboard", "toggleDashboard"},
             {"Edit Track Data", "showActivityTrackData"},
             {"Show Places", "showPlaces"}});

    QMenu* activity = addMenu(bar, window, "&Activity",
                              {{"New Activity…", "showNewActivityWindow"},
                               {"Duplicate…", "duplicateActivity"},
                               {"Join", "joinSelectedActivities"},
                               {"Merge", "mergeSelectedActivities"},
                               separator,
                               {"Edit…", "editCurrentActivity"},
                               {"Laps…", "showCurrentActivityLaps"},
                               {"Activity Type…", "editCurrentActivityType"},
                               {"Weather…", "showCurrentActivityWeather"},
                               {"Options…", "showCurrentActivityOptions"},
                               {"Equipment…", "showCurrentActivityEquipment"}});
    if (equipmentMenu) {
        QMenu* equipment = activity->addMenu(translated("Assign Equipment"));
        QObject::connect(equipment, &QMenu::aboutToShow, equipment, [equipment, equipmentMenu] { equipmentMenu(*equipment); });
    }
    activity->addSeparator();
    addMenu(activity->addMenu(translated("Share")), window,
            {{"E-mail…", "shareUsingEmail"}, {"Copy", "shareUsingClipboard"}, {"Save Pictures…", "shareSavingPictures"}});

    addMenu(bar, window, "&Chart",
            {{"Distance Based", "makeChartDistanceBased"},
             {"Time Based", "makeChartTimeBased"},
             separator,
             {"Zoom In", "makeChartZoomIn"},
             {"Zoom Out", "makeChartZoomOut"},
             {"Zoom All", "makeChartZoomAll"},
             separator,
             {"Show Metrics", "toggleChartShowMetrics"},
             {"Grid Lines", "toggleChartShowGridLines"},
             {"No Subdivision", "setChartSubdivisionNone"},
             {"Sections", "setChartSubDivisionsSections"},
             {"Segments", "setChartSubDivisionsSegments"},
             separator,
             {"Customized Chart, Map and Zones", "activityBasedSetupDescriptionItem"},
             {"Use Common Settings", "switchActivityBasedSetupToCommon"},
             {"Category", "switchActivityBasedSetupToCategory"},
             {"Activity Type", "switchActivityBasedSetupToActivityType"}});

    addMenu(bar, window, "&Map",
            {{"Zoom In", "zoomIn"},
             {"Zoom Out", "zoomOut"},
             {"Zoom to Fit", "zoomExtents"},
             {"Clear Map Cache", "clearMapProviderCache"},
             separator,
             {"New Segment from Selection", "makeNewSegmentFromSelection"},
             {"Download Segments", "downloadSegmentsFromStravaForCurrentActivity"}});

    addMenu(bar, window, "&Window",
            {{"Training Summary", "showTrainingSummary"},
             {"Athlete Log", "showKesaAthleteLog"},
             {"Equipment", "toggleKesaEquipment"},
             {"New Equipment…", "showKesaEquipmentAndOpenNewEquipmentSheet"},
             separator,
             {"Athlete…", "editAthlete"},
             {"Athlete Picture from File…", "selectAthletePictureFile"},
             {"Use My Account Picture", "setAthletePictureToUserPicture"}});

    // The two notices of the maker's notice server (enabled only when one is set), then the web pages
    // (each enabled only when its address is set).
    addMenu(bar, window, "&Help",
            {{"About", "orderFrontAboutWindow"},
             separator,
             {"New Major Version…", "showUpgradeWindow"},
             {"Phone Application…", "showIOSVersionWindow"},
             separator,
             {"Training Log Home Page", "openKesalogHomePage"},
             {"Frequently Asked Questions", "openKesalogFAQPage"},
             {"Forum", "openKesalogForum"},
             {"Facebook Page", "openKesalogFacebookPage"},
             {"Twitter Page", "openKesalogTwitterPage"}});
}
