#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The commands of a document's main window, and the one rule that decides, from a plain value of
// the window's state, how each of their menu items shows: enabled, title, check state and whether
// it is hidden. The menu bar, the toolbar's menus and the browsing views' context menus all ask it
// through the window controller, which fills the state once per opening menu.
//
// Pure functions over values: no document, no widget, any thread.
namespace KesaWindowCommands {

// The command names (untargeted, sent along the responder chain).
inline const QString toggleDashboard = QStringLiteral("toggleDashboard");
inline const QString toggleWindowFeatureSidebar = QStringLiteral("toggleWindowFeatureSidebar");
inline const QString toggleWindowFeatureActivities = QStringLiteral("toggleWindowFeatureActivities");
inline const QString toggleWindowFeatureTrack = QStringLiteral("toggleWindowFeatureTrack");
inline const QString toggleWindowFeatureChart = QStringLiteral("toggleWindowFeatureChart");
inline const QString toggleFocusMode = QStringLiteral("toggleFocusMode");
inline const QString editAthlete = QStringLiteral("editAthlete");
inline const QString switchToCollectionDisplay = QStringLiteral("switchToCollectionDisplay");
inline const QString switchToListDisplay = QStringLiteral("switchToListDisplay");
inline const QString switchToCalendarDisplay = QStringLiteral("switchToCalendarDisplay");
inline const QString switchToSegmentDisplay = QStringLiteral("switchToSegmentDisplay");
inline const QString showActivityTrackData = QStringLiteral("showActivityTrackData");
inline const QString editCustomActivityGroup = QStringLiteral("editCustomActivityGroup");
inline const QString deleteCustomActivityGroup = QStringLiteral("deleteCustomActivityGroup");
inline const QString addCustomActivityGroup = QStringLiteral("addCustomActivityGroup");
inline const QString zoomIn = QStringLiteral("zoomIn");
inline const QString zoomOut = QStringLiteral("zoomOut");
inline const QString zoomExtents = QStringLiteral("zoomExtents");
inline const QString clearMapProviderCache = QStringLiteral("clearMapProviderCache");
inline const QString assignEquipment = QStringLiteral("assignEquipment");
inline const QString switchActivityBasedSetupToCommon = QStringLiteral("switchActivityBasedSetupToCommon");
inline const QString switchActivityBasedSetupToCategory = QStringLiteral("switchActivityBasedSetupToCategory");
inline const QString switchActivityBasedSetupToActivityType = QStringLiteral("switchActivityBasedSetupToActivityType");
inline const QString activityBasedSetupDescriptionItem = QStringLiteral("activityBasedSetupDescriptionItem");
inline const QString clearSearchFilters = QStringLiteral("clearSearchFilters");
inline const QString makeGroupFromSearchFilter = QStringLiteral("makeGroupFromSearchFilter");
inline const QString makeChartDistanceBased = QStringLiteral("makeChartDistanceBased");
inline const QString makeChartTimeBased = QStringLiteral("makeChartTimeBased");
inline const QString makeChartZoomIn = QStringLiteral("makeChartZoomIn");
inline const QString makeChartZoomOut = QStringLiteral("makeChartZoomOut");
inline const QString makeChartZoomAll = QStringLiteral("makeChartZoomAll");
inline const QString toggleChartShowMetrics = QStringLiteral("toggleChartShowMetrics");
inline const QString setChartSubdivisionNone = QStringLiteral("setChartSubdivisionNone");
inline const QString setChartSubDivisionsSections = QStringLiteral("setChartSubDivisionsSections");
inline const QString setChartSubDivisionsSegments = QStringLiteral("setChartSubDivisionsSegments");
inline const QString toggleChartShowGridLines = QStringLiteral("toggleChartShowGridLines");
inline const QString showCurrentActivityLaps = QStringLiteral("showCurrentActivityLaps");
inline const QString editCurrentActivity = QStringLiteral("editCurrentActivity");
inline const QString deleteSelection = QStringLiteral("delete");
inline const QString exportActivity = QStringLiteral("exportActivity");
inline const QString showCurrentActivityEquipment = QStringLiteral("showCurrentActivityEquipment");
inline const QString showCurrentActivityOptions = QStringLiteral("showCurrentActivityOptions");
inline const QString editCurrentActivityType = QStringLiteral("editCurrentActivityType");
inline const QString showCurrentActivityWeather = QStringLiteral("showCurrentActivityWeather");
inline const QString shareUsingEmail = QStringLiteral("shareUsingEmail");
inline const QString shareUsingClipboard = QStringLiteral("shareUsingClipboard");
inline const QString shareSavingPictures = QStringLiteral("shareSavingPictures");
inline const QString syncWithDevice = QStringLiteral("syncWithDevice");
inline const QString syncAll = QStringLiteral("syncAll");
inline const QString syncUsingManager = QStringLiteral("syncUsingManager");
inline const QString importDataFromFile = QStringLiteral("importDataFromFile");
inline const QString integrateDataFromDocument = QStringLiteral("integrateDataFromDocument");
inline const QString makeNewSegmentFromSelection = QStringLiteral("makeNewSegmentFromSelection");
inline const QString downloadSegmentsForCurrentActivity = QStringLiteral("downloadSegmentsFromStravaForCurrentActivity");
inline const QString showPlaces = QStringLiteral("showPlaces");

// What the rule reads of a window. The window controller fills it once for a menu as it opens.
struct State {
    bool editing = false;   // the track-point editor is open (editingTrackData)
    bool dashboard = false; // dashboardVisible
    bool overlay = false;   // the empty-document panel is present
    bool focus = false;     // focus mode
    bool importing = false; // the sync manager imports
    bool canEnterFocusMode = false;
    bool documentHasActivities = false;

    bool hasCurrentActivity = false;
    int currentActivityLapCount = 0;
    bool currentActivityExtentsValid = false;
    int selectionCount = 0;
    // The number of distinct activity type ids among the selected activities.
    int selectionTypeIdCount = 0;

    bool showSidebar = false;
    bool showActivities = false;
    bool showTrack = false;
    bool showChart = false;
    int displayMode = 0;

    bool hasSelectedCustomGroup = false;
    bool hasRecentSearchFilters = false;
    bool hasFilterPredicate = false;

    int chartBasis = 0;       // 0 distance, 1 time
    int chartSubdivision = 0; // 0 none, 1 sections, 2 segments
    bool selectionMetricsHidden = false;
    bool showGridLines = false;
    bool chartCanZoomIn = false;
    bool chartCanZoomOut = false;
    bool chartCanZoomAll = false;

    bool mapHasSelection = false;
    bool segmentDownloadRunning = false;
    bool segmentServiceAuthorized = false;

    // Shift, Alt and Control all held as the menu opens.
    bool integrateModifiersHeld = false;

    // The primary activity's activity-based setup: its kind (0 common, 1 category, 2 type) and the
    // texts of its type.
    bool hasPrimaryActivity = false;
    int setupKind = 0;
    QString primaryTypeName;
    QString primaryCategoryName;
};

// What the rule reads of one item beyond the window's state.
struct ItemFacts {
    // An equipment item: how the selection uses it (0 none, 1 all, 2 some) and whether it is retired.
    int equipmentUsageState = 0;
    bool equipmentRetired = false;
    // A map item: the map pane's own answer for it.
    bool paneAllows = true;
};

// How an item shows. titleKey empty: the item keeps its title; titleArgument, when set, fills the
// key's "%@". checkState: unset leaves the check mark alone, else 0 off, 1 on, 2 partly.
struct Appearance {
    bool enabled = true;
    bool hidden = false;
    std::optional<int> checkState;
    QString titleKey;
    std::optional<QString> titleArgument;

    // The localized title (empty when titleKey is).
    QString title() const;
};

// The one rule. Commands it does not know are enabled and left as they are.
Appearance validate(const QString& command, const State& state, const ItemFacts& item = {});

// Every command the rule decides (for menus that validate all their items, and for tests).
const QStringList& validatedCommands();
// Whether the rule decides command (a hash look-up: asked once for every item as a menu opens).
bool decides(const QString& command);

} // namespace KesaWindowCommands
