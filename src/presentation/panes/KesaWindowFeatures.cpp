/*
 * Derives the toolbar's control states from the pane settings and the window's temporary modes.
 * The functions keep no state: they write into the KesaToolbarControlStates passed in and leave
 * fields they do not decide at their earlier values, so the caller must keep using the same
 * object. Applying the settings also refreshes availability.
 */
#include "src/presentation/panes/KesaWindowFeatures.h"

namespace KesaWindowFeatures {

bool canEnterFocusMode(const PaneState& state)
{
    return (state.showSidebar || state.showActivities) && !state.selectionEmpty;
}

std::vector<Feature> focusModeFeatures(const PaneState& state)
{
    std::vector<Feature> features;
    if (state.showSidebar) features.push_back(Sidebar);
    if (state.showActivities) features.push_back(Activities);
    return features;
}

void reflectWindowFeaturesAvailability(KesaToolbarControlStates& states, const PaneState& pane)
{
    const bool editing = pane.editingTrackData;
    const bool focus = pane.focusMode;
    auto& enabled = states.windowFeatureSegmentEnabled;
    enabled[Sidebar] = !focus;
    enabled[Activities] = pane.showTrack && !editing && !focus;
    enabled[Track] = pane.showActivities && !editing && !focus;
    // Being in focus mode is enough by itself, so the segment can still be used to leave it when
    // the conditions for entering no longer hold.
    enabled[FocusMode] = focus || (canEnterFocusMode(pane) && !editing && (pane.showSidebar || (pane.showActivities && !editing)));
    states.placesSegmentEnabled = !pane.selectionEmpty;
}

void applyWindowFeaturesSettings(KesaToolbarControlStates& states, const PaneState& pane)
{
    // The values must follow the Feature numbers, which index this array.
    states.windowFeatureSegmentSelected = {pane.showSidebar, pane.showActivities, pane.showTrack, pane.showChart, pane.focusMode};
    reflectWindowFeaturesAvailability(states, pane);
}

bool setToolbarItemsEnabled(KesaToolbarControlStates& states, bool enabled, bool forTrackEditing, bool forDashboard)
{
    if (!forDashboard) {
        states.displayModeEnabled = enabled;
        states.dashboardEnabled = enabled;
        states.documentFeaturesEnabled = enabled;
        states.athleteEnabled = enabled;
    }
    states.searchEnabled = enabled;
    states.placesEnabled = enabled;
    if (forTrackEditing) {
        if (!forDashboard) states.syncEnabled = enabled;
        // True asks the caller to recompute the individual segments; the switch as a whole is left
        // alone.
        return true;
    }
    states.windowFeaturesEnabled = enabled;
    return false;
}

int64_t nextStatusVerbosity(int64_t verbosity)
{
    switch (verbosity) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 0;
    default: return verbosity;
    }
}

} // namespace KesaWindowFeatures
