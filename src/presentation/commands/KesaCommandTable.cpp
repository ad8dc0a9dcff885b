/*
 * Builds the command table, an index over it by name, and the menu layout that refers to its rows
 * by name. Each of these is a function-local static made on first call and constant afterwards, so
 * the references and row pointers handed out stay valid until the program's statics are destroyed.
 * A menu line carries only a name: whoever lays out the bar takes the title, keys and handler from
 * find. Nothing here checks that a line has a row, so a new command needs its row and its menu
 * line to use the same string.
 */
#include "src/presentation/commands/KesaCommandTable.h"

#include <QHash>

namespace KesaCommandTable {

namespace N = KesaCommandNames;

namespace {

using H = Handler;
// Handler and Rule both have an enumerator called Window; as scoped enums they do not convert into
// each other, so exchanging the last two columns of a row does not compile.
constexpr Rule kWindowRule = Rule::Window;
// The handler does not settle the rule: exportActivity and showPublishingDataSheet both go to the
// document, yet the first follows the window's rule and the second the document's own answer.
constexpr Rule kOwnRule = Rule::Handler;

// Fills the fields of Row by position: name, title, keys, handler, rule and, where given,
// everyWindow, which otherwise stays false. A field added to Row before the last one shifts every
// line below. Titles and keys are pointers to string literals, which live as long as the program,
// so copying a row never leaves them dangling.
std::vector<Row> makeRows()
{
    // Row order carries no meaning for lookup or for the menus, which have their own order. Titles
    // may hold characters outside ASCII, such as the ellipsis, whereas keys must stay within
    // Latin-1 because keySequences decodes them that way. In "Ctrl+," the final comma is the key
    // itself; a comma followed by more text would instead separate the strokes of one sequence.
    return {
        // File
        {N::newDocument, "New", "Ctrl+N", H::DocumentController, kOwnRule},
        {N::openDocument, "Open…", "Ctrl+O", H::DocumentController, kOwnRule},
        {N::performClose, "Close", "Ctrl+W", H::Window, kOwnRule, true},
        {QStringLiteral("saveDocument"), "Save", "Ctrl+S", H::Document, kOwnRule},
        {QStringLiteral("saveDocumentAs"), "Save As…", "Ctrl+Shift+S", H::Document, kOwnRule},
        {QStringLiteral("saveDocumentTo"), "Save To…", "", H::Document, kOwnRule},
        {QStringLiteral("showInFinder"), "Show in File Manager", "", H::Document, kOwnRule},
        {N::importDataFromFile, "Import…", "Ctrl+Shift+I", H::Import, kWindowRule},
        {N::integrateDataFromDocument, "Integrate…", "", H::Import, kWindowRule},
        {N::exportActivity, "Export…", "", H::Document, kWindowRule},
        {QStringLiteral("showPublishingDataSheet"), "Publish…", "", H::Document, kOwnRule},
        {N::syncWithDevice, "Sync with Device", "Ctrl+Alt+Y", H::Import, kWindowRule},
        {N::syncAll, "Sync All", "Ctrl+Shift+Y", H::Import, kWindowRule},
        {N::syncUsingManager, "Sync…", "", H::Import, kWindowRule},
        {QStringLiteral("printPreview"), "Print Preview…", "", H::Document, kOwnRule},
        {QStringLiteral("printDocument"), "Print…", "Ctrl+P", H::Document, kOwnRule},
        {QStringLiteral("orderFrontPreferences"), "Preferences…", "Ctrl+,", H::Application, kOwnRule},
        {N::terminate, "Quit", "Ctrl+Q", H::Application, kOwnRule, true},
        // Edit
        {N::undo, "Undo", "Ctrl+Z", H::Document, kOwnRule, true},
        {N::redo, "Redo", "Ctrl+Shift+Z; Ctrl+Y", H::Document, kOwnRule, true},
        {N::cut, "Cut", "Ctrl+X", H::FocusedView, kOwnRule},
        {N::copy, "Copy", "Ctrl+C", H::FocusedView, kOwnRule},
        {N::paste, "Paste", "Ctrl+V", H::FocusedView, kOwnRule},
        {N::selectAll, "Select All", "Ctrl+A", H::FocusedView, kOwnRule},
        // The Delete and Backspace keys delete only in the browsing views, which send this command
        // themselves; everywhere else they edit text.
        {N::deleteSelection, "Delete", "", H::Browsing, kWindowRule},
        // View
        {N::switchToCollectionDisplay, "as Tiles", "", H::Browsing, kWindowRule},
        {N::switchToListDisplay, "as List", "", H::Browsing, kWindowRule},
        {N::switchToCalendarDisplay, "as Calendar", "", H::Browsing, kWindowRule},
        {N::switchToSegmentDisplay, "by Segment", "", H::Browsing, kWindowRule},
        {N::toggleWindowFeatureSidebar, "Sidebar", "", H::Panes, kWindowRule},
        {N::toggleWindowFeatureActivities, "Activities", "", H::Panes, kWindowRule},
        {N::toggleWindowFeatureTrack, "Map", "", H::Panes, kWindowRule},
        {N::toggleWindowFeatureChart, "Chart", "", H::Panes, kWindowRule},
        {N::toggleFocusMode, "Focus Mode", "", H::Panes, kWindowRule},
        {N::toggleDashboard, "Dashboard", "", H::Panes, kWindowRule},
        {N::showActivityTrackData, "Edit Track Data", "", H::Browsing, kWindowRule},
        {N::showPlaces, "Show Places", "", H::Panes, kWindowRule},
        // Activity
        {QStringLiteral("showNewActivityWindow"), "New Activity…", "", H::Document, kOwnRule},
        {QStringLiteral("duplicateActivity"), "Duplicate…", "", H::Document, kOwnRule},
        {N::joinSelectedActivities, "Join", "", H::Document, kOwnRule},
        {N::mergeSelectedActivities, "Merge", "", H::Document, kOwnRule},
        {N::editCurrentActivity, "Edit…", "", H::Popovers, kWindowRule},
        {N::showCurrentActivityLaps, "Laps…", "", H::Popovers, kWindowRule},
        {N::editCurrentActivityType, "Activity Type…", "", H::Popovers, kWindowRule},
        {N::showCurrentActivityWeather, "Weather…", "", H::Popovers, kWindowRule},
        {N::showCurrentActivityOptions, "Options…", "", H::Popovers, kWindowRule},
        {N::showCurrentActivityEquipment, "Equipment…", "", H::Popovers, kWindowRule},
        {N::assignEquipment, "", "", H::Browsing, kWindowRule},
        {N::editZones, "Edit Zones…", "", H::Search, kOwnRule},
        {N::shareUsingEmail, "E-mail…", "", H::Sharing, kWindowRule},
        {N::shareUsingClipboard, "Copy", "", H::Sharing, kWindowRule},
        {N::shareSavingPictures, "Save Pictures…", "", H::Sharing, kWindowRule},
        // Chart
        {N::makeChartDistanceBased, "Distance Based", "", H::Panes, kWindowRule},
        {N::makeChartTimeBased, "Time Based", "", H::Panes, kWindowRule},
        {N::makeChartZoomIn, "Zoom In", "", H::Panes, kWindowRule},
        {N::makeChartZoomOut, "Zoom Out", "", H::Panes, kWindowRule},
        {N::makeChartZoomAll, "Zoom All", "", H::Panes, kWindowRule},
        {N::toggleChartShowMetrics, "Show Metrics", "", H::Panes, kWindowRule},
        {N::toggleChartShowGridLines, "Grid Lines", "", H::Panes, kWindowRule},
        {N::setChartSubdivisionNone, "No Subdivision", "", H::Panes, kWindowRule},
        {N::setChartSubDivisionsSections, "Sections", "", H::Panes, kWindowRule},
        {N::setChartSubDivisionsSegments, "Segments", "", H::Panes, kWindowRule},
        {N::activityBasedSetupDescriptionItem, "Customized Chart, Map and Zones", "", H::Panes, kWindowRule},
        {N::switchActivityBasedSetupToCommon, "Use Common Settings", "", H::Panes, kWindowRule},
        {N::switchActivityBasedSetupToCategory, "Category", "", H::Panes, kWindowRule},
        {N::switchActivityBasedSetupToActivityType, "Activity Type", "", H::Panes, kWindowRule},
        // Map
        {N::zoomIn, "Zoom In", "", H::Panes, kWindowRule},
        {N::zoomOut, "Zoom Out", "", H::Panes, kWindowRule},
        {N::zoomExtents, "Zoom to Fit", "", H::Panes, kWindowRule},
        {N::clearMapProviderCache, "Clear Map Cache", "", H::Panes, kWindowRule},
        {N::makeNewSegmentFromSelection, "New Segment from Selection", "", H::Popovers, kWindowRule},
        {N::downloadSegmentsForCurrentActivity, "Download Segments", "", H::Popovers, kWindowRule},
        // Window
        {QStringLiteral("showTrainingSummary"), "Training Summary", "", H::Document, kOwnRule},
        {QStringLiteral("showKesaAthleteLog"), "Athlete Log", "", H::Document, kOwnRule},
        {QStringLiteral("toggleKesaEquipment"), "Equipment", "", H::Document, kOwnRule},
        {QStringLiteral("showKesaEquipmentAndOpenNewEquipmentSheet"), "New Equipment…", "", H::Document, kOwnRule},
        {N::editAthlete, "Athlete…", "", H::Popovers, kWindowRule},
        {QStringLiteral("selectAthletePictureFile"), "Athlete Picture from File…", "", H::Document, kOwnRule},
        {QStringLiteral("setAthletePictureToUserPicture"), "Use My Account Picture", "", H::Document, kOwnRule},
        // Help: the notices of the maker's notice server and the web pages are enabled only when their
        // address is set (the application delegate's answer).
        {QStringLiteral("orderFrontAboutWindow"), "About", "", H::Application, kOwnRule},
        {QStringLiteral("showUpgradeWindow"), "New Major Version…", "", H::Application, kOwnRule},
        {QStringLiteral("showIOSVersionWindow"), "Phone Application…", "", H::Application, kOwnRule},
        {QStringLiteral("openKesalogHomePage"), "Training Log Home Page", "", H::Application, kOwnRule},
        {QStringLiteral("openKesalogFAQPage"), "Frequently Asked Questions", "", H::Application, kOwnRule},
        {QStringLiteral("openKesalogForum"), "Forum", "", H::Application, kOwnRule},
        {QStringLiteral("openKesalogFacebookPage"), "Facebook Page", "", H::Application, kOwnRule},
        {QStringLiteral("openKesalogTwitterPage"), "Twitter Page", "", H::Application, kOwnRule},
        // Sent by the toolbar, the sidebar, the search field's menu and the browsing views' context menus.
        {QStringLiteral("toggleWindowFeatures"), "", "", H::Panes, kOwnRule},
        {QStringLiteral("showPlacesClicked"), "", "", H::Panes, kOwnRule},
        {QStringLiteral("showAthleteDetails"), "", "", H::Popovers, kOwnRule},
        {QStringLiteral("showDocumentFeatures"), "", "", H::Toolbar, kOwnRule},
        {N::editCustomActivityGroup, "", "", H::Search, kWindowRule},
        {N::addCustomActivityGroup, "", "", H::Search, kWindowRule},
        {N::deleteCustomActivityGroup, "", "", H::Search, kWindowRule},
        {N::clearSearchFilters, "", "", H::Search, kWindowRule},
        {N::makeGroupFromSearchFilter, "", "", H::Search, kWindowRule},
        {N::editCurrentEvent, "", "", H::Popovers, kOwnRule},
        {N::deleteCurrentEvents, "", "", H::Popovers, kOwnRule},
        {N::editNewEvent, "", "", H::Popovers, kOwnRule},
    };
}

} // namespace

// The vector is const and never grows after it is built, which is what allows find to hand out
// pointers to its elements.
const std::vector<Row>& rows()
{
    // Initialization of a local static runs once even when several threads arrive together; the
    // later ones wait for it to finish.
    static const std::vector<Row> table = makeRows();
    return table;
}

// Looks the name up in a hash instead of scanning the rows. The pointer refers into the table and
// must not be deleted by the caller.
const Row* find(const QString& name)
{
    // Calling rows() inside the initializer completes the table before the index, so at exit the
    // index is destroyed first and never holds pointers to rows already gone.
    static const QHash<QString, const Row*> index = [] {
        QHash<QString, const Row*> byName;
        // The loop variable must be a reference: the address of a copy would dangle after each
        // pass. insert replaces an earlier entry, so if two rows shared a name, the later one
        // would be found.
        for (const Row& row : rows()) byName.insert(row.name, &row);
        return byName;
    }();
    // Separators and submenu lines have no row either, so find("-") gives null; code walking a
    // menu has to sort those lines out before it uses the result.
    return index.value(name, nullptr);
}

// Turns "Ctrl+Shift+Z; Ctrl+Y" into two sequences, either of which sends redo, in the order
// written.
QList<QKeySequence> keySequences(const Row& row)
{
    // Tests the first character, so keys must be an empty string and not a null pointer when a
    // command has none. Without this return, the split of an empty text would yield one empty
    // sequence instead of an empty list.
    if (!*row.keys) return {};
    // Portable text reads the same under every interface language, unlike native text, which
    // follows the platform's and the translation's key names.
    return QKeySequence::listFromString(QString::fromLatin1(row.keys), QKeySequence::PortableText);
}

// Menus and lines appear in the order written here. An ampersand in a title marks the next letter
// as the menu's keyboard mnemonic, as in "&File" for F.
const std::vector<Menu>& menuBar()
{
    const QString& sep = kSeparator;
    // The line for the Share submenu is the prefix joined to its title, giving ">Share"; the part
    // after the prefix has to equal a title in submenus() exactly, or the submenu cannot be
    // matched.
    static const std::vector<Menu> menus = {
        {"&File",
         {N::newDocument, N::openDocument, sep, N::performClose, QStringLiteral("saveDocument"), QStringLiteral("saveDocumentAs"),
          QStringLiteral("saveDocumentTo"), QStringLiteral("showInFinder"), sep, N::importDataFromFile,
          N::integrateDataFromDocument, N::exportActivity, QStringLiteral("showPublishingDataSheet"), sep, N::syncWithDevice,
          N::syncAll, N::syncUsingManager, sep, QStringLiteral("printPreview"), QStringLiteral("printDocument"), sep,
          QStringLiteral("orderFrontPreferences"), N::terminate}},
        {"&Edit", {N::undo, N::redo, sep, N::cut, N::copy, N::paste, N::deleteSelection, sep, N::selectAll}},
        {"&View",
         {N::switchToCollectionDisplay, N::switchToListDisplay, N::switchToCalendarDisplay, N::switchToSegmentDisplay, sep,
          N::toggleWindowFeatureSidebar, N::toggleWindowFeatureActivities, N::toggleWindowFeatureTrack,
          N::toggleWindowFeatureChart, N::toggleFocusMode, sep, N::toggleDashboard, N::showActivityTrackData, N::showPlaces}},
        {"&Activity",
         {QStringLiteral("showNewActivityWindow"), QStringLiteral("duplicateActivity"), N::joinSelectedActivities,
          N::mergeSelectedActivities, sep, N::editCurrentActivity, N::showCurrentActivityLaps, N::editCurrentActivityType,
          N::showCurrentActivityWeather, N::showCurrentActivityOptions, N::showCurrentActivityEquipment, kEquipmentSubmenu,
          sep, N::editZones, sep, kSubmenuPrefix + QStringLiteral("Share")}},
        {"&Chart",
         {N::makeChartDistanceBased, N::makeChartTimeBased, sep, N::makeChartZoomIn, N::makeChartZoomOut, N::makeChartZoomAll,
          sep, N::toggleChartShowMetrics, N::toggleChartShowGridLines, N::setChartSubdivisionNone,
          N::setChartSubDivisionsSections, N::setChartSubDivisionsSegments, sep, N::activityBasedSetupDescriptionItem,
          N::switchActivityBasedSetupToCommon, N::switchActivityBasedSetupToCategory, N::switchActivityBasedSetupToActivityType}},
        {"&Map",
         {N::zoomIn, N::zoomOut, N::zoomExtents, N::clearMapProviderCache, sep, N::makeNewSegmentFromSelection,
          N::downloadSegmentsForCurrentActivity}},
        {"&Window",
         {QStringLiteral("showTrainingSummary"), QStringLiteral("showKesaAthleteLog"), QStringLiteral("toggleKesaEquipment"),
          QStringLiteral("showKesaEquipmentAndOpenNewEquipmentSheet"), sep, N::editAthlete,
          QStringLiteral("selectAthletePictureFile"), QStringLiteral("setAthletePictureToUserPicture")}},
        {"&Help",
         {QStringLiteral("orderFrontAboutWindow"), sep, QStringLiteral("showUpgradeWindow"), QStringLiteral("showIOSVersionWindow"),
          sep, QStringLiteral("openKesalogHomePage"), QStringLiteral("openKesalogFAQPage"), QStringLiteral("openKesalogForum"),
          QStringLiteral("openKesalogFacebookPage"), QStringLiteral("openKesalogTwitterPage")}},
    };
    return menus;
}

// Holds the submenus with fixed lines. The equipment submenu is absent because its items are made
// when it opens.
const std::vector<Menu>& submenus()
{
    // The title has no ampersand, since it is compared with the text after the prefix in the menu
    // line; adding one here means adding it there too.
    static const std::vector<Menu> menus = {
        {"Share", {N::shareUsingEmail, N::shareUsingClipboard, N::shareSavingPictures}},
    };
    return menus;
}

// Collects names in menu order, without removing duplicates: a command placed in two menus would
// be listed twice.
QStringList menuBarCommands()
{
    QStringList names;
    // The equipment line is tested first because it also begins with the submenu prefix and would
    // otherwise be dropped with the rest. The Activity menu shows each case: of its 16 lines,
    // three separators and ">Share" are skipped, the equipment line becomes assignEquipment, and
    // 12 names result.
    const auto add = [&names](const Menu& menu) {
        for (const QString& line : menu.lines) {
            if (line == kEquipmentSubmenu) names.append(N::assignEquipment);
            else if (line != kSeparator && !line.startsWith(kSubmenuPrefix)) names.append(line);
        }
    };
    for (const Menu& menu : menuBar()) add(menu);
    // Supplies the commands behind the skipped prefix lines, so the three sharing names come at
    // the end of the list and not at their place in the Activity menu.
    for (const Menu& menu : submenus()) add(menu);
    return names;
}

} // namespace KesaCommandTable
