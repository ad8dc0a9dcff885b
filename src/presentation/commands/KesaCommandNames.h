/*
 * Gives the command strings shared by the table rows and the menu layout one spelling each, so
 * that a mistyped constant fails to compile where a mistyped literal would only fail a lookup at
 * run time. The string, not the constant's name, is the identity: rows are indexed by it and menu
 * lines repeat it, and the comparison is exact, including case. Being inline, each constant is one
 * object for the whole program however many sources include the header. Changing a string is
 * therefore felt wherever the same command is still written as a literal.
 */
#pragma once

#include <QString>

// The name of every command the program's windows send along the responder chain, each written
// once. The command table (KesaCommandTable) says who takes each one, how its menu item is titled
// and which keys send it; other headers refer to these names instead of spelling them again.
namespace KesaCommandNames {

// The document and the application.
inline const QString newDocument = QStringLiteral("newDocument");
inline const QString openDocument = QStringLiteral("openDocument");
inline const QString performClose = QStringLiteral("performClose");
inline const QString terminate = QStringLiteral("terminate");

// Editing: the document's undo stack, the focused text field or view.
inline const QString undo = QStringLiteral("undo");
inline const QString redo = QStringLiteral("redo");
// From here to selectAll the rows name the focused view as receiver, whereas undo and redo go to
// the document, so the same key can reach a different object as the keyboard focus moves.
inline const QString cut = QStringLiteral("cut");
inline const QString copy = QStringLiteral("copy");
inline const QString paste = QStringLiteral("paste");
inline const QString selectAll = QStringLiteral("selectAll");
// The constant cannot share its string's name because delete is a C++ keyword; lookups must use
// the string "delete".
inline const QString deleteSelection = QStringLiteral("delete");

// Panes and display modes of the main window.
inline const QString toggleDashboard = QStringLiteral("toggleDashboard");
inline const QString toggleWindowFeatureSidebar = QStringLiteral("toggleWindowFeatureSidebar");
inline const QString toggleWindowFeatureActivities = QStringLiteral("toggleWindowFeatureActivities");
inline const QString toggleWindowFeatureTrack = QStringLiteral("toggleWindowFeatureTrack");
inline const QString toggleWindowFeatureChart = QStringLiteral("toggleWindowFeatureChart");
inline const QString toggleFocusMode = QStringLiteral("toggleFocusMode");
// The four switchTo names go to the browsing handler, while the toggles above them go to the panes
// handler.
inline const QString switchToCollectionDisplay = QStringLiteral("switchToCollectionDisplay");
inline const QString switchToListDisplay = QStringLiteral("switchToListDisplay");
inline const QString switchToCalendarDisplay = QStringLiteral("switchToCalendarDisplay");
inline const QString switchToSegmentDisplay = QStringLiteral("switchToSegmentDisplay");
inline const QString showActivityTrackData = QStringLiteral("showActivityTrackData");
inline const QString showPlaces = QStringLiteral("showPlaces");

// The athlete, groups, search and editor sheets.
inline const QString editAthlete = QStringLiteral("editAthlete");
inline const QString editCustomActivityGroup = QStringLiteral("editCustomActivityGroup");
inline const QString deleteCustomActivityGroup = QStringLiteral("deleteCustomActivityGroup");
inline const QString addCustomActivityGroup = QStringLiteral("addCustomActivityGroup");
inline const QString clearSearchFilters = QStringLiteral("clearSearchFilters");
inline const QString makeGroupFromSearchFilter = QStringLiteral("makeGroupFromSearchFilter");
// Unlike the group and filter names above, which go to the same search handler, this one has its
// enabled state decided by the handler and not by the window's rule.
inline const QString editZones = QStringLiteral("editZones");

// The map pane.
inline const QString zoomIn = QStringLiteral("zoomIn");
// The map's zoom names and the chart's makeChartZoom names lead to rows with the same handler and,
// for in and out, the same titles, so only the name tells the receiver which pane is meant.
inline const QString zoomOut = QStringLiteral("zoomOut");
inline const QString zoomExtents = QStringLiteral("zoomExtents");
inline const QString clearMapProviderCache = QStringLiteral("clearMapProviderCache");
inline const QString makeNewSegmentFromSelection = QStringLiteral("makeNewSegmentFromSelection");
// The constant is shorter than its string, so searching for the text of one does not find the
// other; both the row and the menu line use the constant.
inline const QString downloadSegmentsForCurrentActivity = QStringLiteral("downloadSegmentsFromStravaForCurrentActivity");

// The chart pane and its activity-based setups.
inline const QString makeChartDistanceBased = QStringLiteral("makeChartDistanceBased");
inline const QString makeChartTimeBased = QStringLiteral("makeChartTimeBased");
inline const QString makeChartZoomIn = QStringLiteral("makeChartZoomIn");
inline const QString makeChartZoomOut = QStringLiteral("makeChartZoomOut");
inline const QString makeChartZoomAll = QStringLiteral("makeChartZoomAll");
inline const QString toggleChartShowMetrics = QStringLiteral("toggleChartShowMetrics");
inline const QString setChartSubdivisionNone = QStringLiteral("setChartSubdivisionNone");
// The capital D here and in the next name, against the small d in setChartSubdivisionNone, is part
// of the string; evening out the spelling in one place would break the match with any literal that
// still has the old one.
inline const QString setChartSubDivisionsSections = QStringLiteral("setChartSubDivisionsSections");
inline const QString setChartSubDivisionsSegments = QStringLiteral("setChartSubDivisionsSegments");
inline const QString toggleChartShowGridLines = QStringLiteral("toggleChartShowGridLines");
inline const QString switchActivityBasedSetupToCommon = QStringLiteral("switchActivityBasedSetupToCommon");
inline const QString switchActivityBasedSetupToCategory = QStringLiteral("switchActivityBasedSetupToCategory");
inline const QString switchActivityBasedSetupToActivityType = QStringLiteral("switchActivityBasedSetupToActivityType");
inline const QString activityBasedSetupDescriptionItem = QStringLiteral("activityBasedSetupDescriptionItem");

// The current activity and the selection.
inline const QString editCurrentActivity = QStringLiteral("editCurrentActivity");
inline const QString showCurrentActivityLaps = QStringLiteral("showCurrentActivityLaps");
inline const QString showCurrentActivityEquipment = QStringLiteral("showCurrentActivityEquipment");
inline const QString showCurrentActivityOptions = QStringLiteral("showCurrentActivityOptions");
inline const QString editCurrentActivityType = QStringLiteral("editCurrentActivityType");
inline const QString showCurrentActivityWeather = QStringLiteral("showCurrentActivityWeather");
inline const QString exportActivity = QStringLiteral("exportActivity");
// No menu lists this name directly: the Activity menu holds kEquipmentSubmenu in its place, and
// menuBarCommands turns that line back into this name.
inline const QString assignEquipment = QStringLiteral("assignEquipment");
inline const QString joinSelectedActivities = QStringLiteral("joinSelectedActivities");
inline const QString mergeSelectedActivities = QStringLiteral("mergeSelectedActivities");
inline const QString shareUsingEmail = QStringLiteral("shareUsingEmail");
// Its menu title is "Copy", like that of the edit command copy, but it goes to the sharing handler
// and has no keys, so the two never compete for Ctrl+C.
inline const QString shareUsingClipboard = QStringLiteral("shareUsingClipboard");
inline const QString shareSavingPictures = QStringLiteral("shareSavingPictures");

// The browsing views' sort orders and the calendar's events.
inline const QString changeCurrentSortDescriptor = QStringLiteral("changeCurrentSortDescriptor");
inline const QString makeSortOrderAscending = QStringLiteral("makeSortOrderAscending");
inline const QString makeSortOrderDescending = QStringLiteral("makeSortOrderDescending");
// The three event names have rows with an empty title and no keys, and they stand in no menu of
// the bar.
inline const QString editCurrentEvent = QStringLiteral("editCurrentEvent");
inline const QString deleteCurrentEvents = QStringLiteral("deleteCurrentEvents");
inline const QString editNewEvent = QStringLiteral("editNewEvent");

// Sync and import.
inline const QString syncWithDevice = QStringLiteral("syncWithDevice");
inline const QString syncAll = QStringLiteral("syncAll");
inline const QString syncUsingManager = QStringLiteral("syncUsingManager");
inline const QString importDataFromFile = QStringLiteral("importDataFromFile");
inline const QString integrateDataFromDocument = QStringLiteral("integrateDataFromDocument");

} // namespace KesaCommandNames
