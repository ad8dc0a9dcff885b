#pragma once

#include "src/presentation/commands/KesaCommandNames.h"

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

// The command names (KesaCommandNames), reachable as KesaWindowCommands::name.
using namespace KesaCommandNames;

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
