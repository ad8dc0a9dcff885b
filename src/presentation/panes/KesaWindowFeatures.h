#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The rules of the main window's panes and of the toolbar controls that go with them, without a
// widget: which switches may be used, which controls are enabled while the dashboard, the track
// editor or the welcome panel is up, which areas focus mode hides, and how a click cycles the
// status strip's verbosity. The window keeps one KesaToolbarControlStates and hands it to the
// toolbar, which shows it on whichever item views are in the toolbar (an item that is not there
// simply has no view to show it on).
namespace KesaWindowFeatures {

// Window features and their numbers: the segment indices of the window-features switch and the
// argument of the window's updateVisibiltyForWindowFeature.
enum Feature : int { Sidebar = 0, Activities = 1, Track = 2, Chart = 3, FocusMode = 4 };
constexpr int kFeatureCount = 5;

// How long the animated pane changes take (seconds).
constexpr double kFocusModeDuration = 1.0;
constexpr double kAutomaticChartDuration = 0.25;
constexpr double kPaneUpdateDelay = 0.1;           // a shown map or chart is brought up to date first
constexpr double kRevealAfterWelcomeDuration = 0.55;
constexpr double kSelectAfterWelcomeDelay = 0.05;
constexpr double kStatusTextFadeDuration = 0.25;

// The four pane settings of the document and the window's temporary states.
struct PaneState {
    bool showSidebar = true;
    bool showActivities = true;
    bool showTrack = true;
    bool showChart = true;
    bool editingTrackData = false;
    bool focusMode = false;
    bool selectionEmpty = true;
};

// Focus mode may start when the sidebar or the browser is shown and something is selected.
bool canEnterFocusMode(const PaneState& state);

// The panes focus mode hides and brings back: the sidebar when shown, then the browser when shown.
std::vector<Feature> focusModeFeatures(const PaneState& state);

// The enabled and selected state of every toolbar control the window decides. A whole control's
// `enabled` and a segment's enabled are separate, as the platform's segmented controls keep them:
// a segment is usable when both are on.
struct KesaToolbarControlStates {
    bool displayModeEnabled = true;
    bool dashboardEnabled = true;
    bool dashboardSelected = false;       // the dashboard switch's segment 0
    bool documentFeaturesEnabled = true;
    bool athleteEnabled = true;
    bool searchEnabled = true;
    bool placesEnabled = true;
    bool placesSegmentEnabled = true;     // the places switch's segment 0
    bool syncEnabled = true;
    bool windowFeaturesEnabled = true;
    std::array<bool, kFeatureCount> windowFeatureSegmentEnabled{true, true, true, true, true};
    std::array<bool, kFeatureCount> windowFeatureSegmentSelected{true, true, true, true, false};

    bool operator==(const KesaToolbarControlStates&) const = default;
};

// Which switches may be used: the sidebar's while not in focus mode; the browser's only while the
// map is shown and the map's only while the browser is (so the top of the window never loses
// both), neither while editing or in focus mode; the chart's is left as it is; focus mode's while
// in it, or when it may start (not while editing); the places segment with a selection.
void reflectWindowFeaturesAvailability(KesaToolbarControlStates& states, const PaneState& pane);

// The segments of the window-features switch show the four settings and focus mode.
void applyWindowFeaturesSettings(KesaToolbarControlStates& states, const PaneState& pane);

// Enabling around the dashboard, the track editor and the welcome panel:
// - unless forDashboard, the display-mode, dashboard and document-features switches and the
//   athlete button follow `enabled`;
// - the search field and the places switch always follow it;
// - forTrackEditing: unless forDashboard, the sync switch follows it, and the caller then runs
//   reflectWindowFeaturesAvailability (the answer is true);
// - otherwise the whole window-features switch follows it.
// The callers: the dashboard shown/hidden (!visible, false, true); the track editor opened (false,
// true, false) and closed (true, true, false); the welcome panel created (false, false, false) and
// removed (true, false, false).
bool setToolbarItemsEnabled(KesaToolbarControlStates& states, bool enabled, bool forTrackEditing, bool forDashboard);

// A click on the status strip: 0 → 1 → 2 → 0; any other stored value stays as it is.
int64_t nextStatusVerbosity(int64_t verbosity);

} // namespace KesaWindowFeatures

using KesaToolbarControlStates = KesaWindowFeatures::KesaToolbarControlStates;
