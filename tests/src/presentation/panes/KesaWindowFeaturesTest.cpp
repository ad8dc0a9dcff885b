/*
 * Checks the rules that decide which toolbar controls are enabled and which segments are pressed,
 * on plain state structs without a window. The state of the panes goes in, and the functions write
 * their answer into a set of control states that they partly leave alone. Because of that, some
 * results depend on what an earlier call left behind, which the sequence of toolbar callers tests
 * on purpose. Focus mode and the cycle of the status verbosity are covered as well.
 */
#include "src/presentation/panes/KesaWindowFeatures.h"

#include <gtest/gtest.h>

using namespace KesaWindowFeatures;

namespace {

// Builds a state from flags in a fixed order; the chart pane isn't among them and keeps its
// default.
PaneState panes(bool sidebar, bool activities, bool track, bool editing, bool focus, bool selection)
{
    PaneState state;
    state.showSidebar = sidebar;
    state.showActivities = activities;
    state.showTrack = track;
    state.editingTrackData = editing;
    state.focusMode = focus;
    // The parameter says that there is a selection while the field says that there is none, hence
    // the negation.
    state.selectionEmpty = !selection;
    return state;
}

// The segments' enabled flags as a string "sidebar activities map chart focus", 1 = enabled.
std::string segments(const KesaToolbarControlStates& states)
{
    // One character for each segment in index order, so a failed comparison shows at once which
    // one differs.
    std::string text;
    for (bool enabled : states.windowFeatureSegmentEnabled) text += enabled ? '1' : '0';
    return text;
}

} // namespace

TEST(KesaWindowFeaturesTest, SwitchesFollowTheCrossedRulesEditingAndFocusMode)
{
    // Map and browser guard each other: when one is hidden, the switch of the other is disabled so
    // that one of them stays. Editing track data disables both. Entering focus mode needs a
    // selection and a shown sidebar or browser, but once it is on, its own segment stays enabled
    // so that it can be left again.
    const struct {
        const char* name;
        PaneState pane;
        std::string expected; // sidebar, activities, map, chart (never changed here), focus
        bool places;
    } cases[] = {
        {"all shown, a selection", panes(true, true, true, false, false, true), "11111", true},
        {"focus on: only chart and focus", panes(true, true, true, false, true, true), "00011", true},
        {"map hidden: the browser must stay", panes(true, true, false, false, false, true), "10111", true},
        {"browser hidden: the map must stay", panes(true, false, true, false, false, true), "11011", true},
        {"editing: neither, and no focus", panes(true, true, true, true, false, true), "10010", true},
        {"empty selection: no focus, no places", panes(true, true, true, false, false, false), "11110", false},
        {"sidebar and browser hidden: no focus", panes(false, false, true, false, false, true), "11010", true},
        {"only the browser shown: focus", panes(false, true, true, false, false, true), "11111", true},
        {"focus on while editing stays enabled", panes(true, true, true, true, true, true), "00011", true},
    };
    for (const auto& c : cases) {
        KesaToolbarControlStates states;
        // Set beforehand, because the function doesn't write this segment; the 1 expected in
        // fourth place comes from here.
        states.windowFeatureSegmentEnabled[Chart] = true;
        reflectWindowFeaturesAvailability(states, c.pane);
        EXPECT_EQ(segments(states), c.expected) << c.name;
        EXPECT_EQ(states.placesSegmentEnabled, c.places) << c.name;
        // The chart's segment is left as it was.
        states.windowFeatureSegmentEnabled[Chart] = false;
        // The same call with the segment off: together the two runs show that the value is kept
        // and not merely set to true.
        reflectWindowFeaturesAvailability(states, c.pane);
        EXPECT_FALSE(states.windowFeatureSegmentEnabled[Chart]) << c.name;
    }
}

// There must be something to hide, the sidebar or the browser, and something selected. The map
// alone, in the third case, isn't enough.
TEST(KesaWindowFeaturesTest, FocusModeNeedsASelectionAndHidesOnlyShownPanes)
{
    EXPECT_TRUE(canEnterFocusMode(panes(true, false, true, false, false, true)));
    EXPECT_TRUE(canEnterFocusMode(panes(false, true, true, false, false, true)));
    EXPECT_FALSE(canEnterFocusMode(panes(false, false, true, false, false, true)));
    EXPECT_FALSE(canEnterFocusMode(panes(true, true, true, false, false, false)));
    // The list names just the panes that are shown now, with the sidebar first. A pane that is
    // already hidden isn't in it.
    EXPECT_EQ(focusModeFeatures(panes(true, true, true, false, false, true)), (std::vector<Feature>{Sidebar, Activities}));
    EXPECT_EQ(focusModeFeatures(panes(false, true, true, false, false, true)), (std::vector<Feature>{Activities}));
    EXPECT_EQ(focusModeFeatures(panes(true, false, true, false, false, true)), (std::vector<Feature>{Sidebar}));

    KesaToolbarControlStates states;
    // Browser and chart are off and the rest on, so a flag written to the wrong segment would
    // change the expected pattern.
    PaneState pane = panes(true, false, true, false, true, true);
    pane.showChart = false;
    applyWindowFeaturesSettings(states, pane);
    EXPECT_EQ(states.windowFeatureSegmentSelected, (std::array<bool, kFeatureCount>{true, false, true, false, true}));
}

// The callers of the toolbar enabling, one after another from a fresh window, against each control.
TEST(KesaWindowFeaturesTest, ToolbarEnablingOfTheDashboardTheEditorAndTheWelcomePanel)
{
    // display mode, dashboard, document features, athlete, search, places, sync, window features
    const auto row = [](const KesaToolbarControlStates& s) {
        std::string text;
        for (bool on : {s.displayModeEnabled, s.dashboardEnabled, s.documentFeaturesEnabled, s.athleteEnabled, s.searchEnabled,
                        s.placesEnabled, s.syncEnabled, s.windowFeaturesEnabled})
            text += on ? '1' : '0';
        return text;
    };
    // Each row is one caller with its three arguments, the expected flags and the expected return
    // value. The dashboard switches only part of the controls, so closing it over the open editor
    // gives search, places and window features back and leaves the others off until the editor
    // closes.
    const struct {
        const char* caller;
        bool enabled, forTrackEditing, forDashboard;
        std::string expected;
        bool reflect;
    } steps[] = {
        {"welcome panel made", false, false, false, "00000010", false},
        {"welcome panel removed", true, false, false, "11111111", false},
        {"dashboard shown", false, false, true, "11110010", false},
        {"dashboard closed", true, false, true, "11111111", false},
        {"track editor opened", false, true, false, "00000001", true},
        {"dashboard shown over the editor", false, false, true, "00000000", false},
        {"dashboard closed over the editor", true, false, true, "00001101", false},
        {"track editor closed", true, true, false, "11111111", true},
    };
    // Declared outside the loop on purpose: each step works on the state left by the one before,
    // so the rows can't be reordered.
    KesaToolbarControlStates states;
    for (const auto& step : steps) {
        // The result is true for the two track editor steps alone, where the window features have
        // to be worked out again.
        EXPECT_EQ(setToolbarItemsEnabled(states, step.enabled, step.forTrackEditing, step.forDashboard), step.reflect) << step.caller;
        EXPECT_EQ(row(states), step.expected) << step.caller;
    }
}

TEST(KesaWindowFeaturesTest, AClickCyclesTheVerbosityAndLeavesStrangeValues)
{
    int64_t verbosity = 1;
    // The values go round as 1, 2, 0 and 1 again.
    for (int64_t expected : {2, 0, 1}) {
        verbosity = nextStatusVerbosity(verbosity);
        EXPECT_EQ(verbosity, expected);
    }
    // -1 and 3 lie just outside the cycle; such a value is returned as it is and not pulled into
    // the range.
    for (int64_t strange : {-1, 3, 42}) EXPECT_EQ(nextStatusVerbosity(strange), strange);
}
