/*
 * Decides how a menu item shows by looking its command name up in a table of small rule functions
 * and calling the one found with the window state and the item's facts. The rules are put together
 * from shared predicates such as idle and chartCommand, and from builders that fill in only the
 * parts of an Appearance they decide. Titles travel as text keys with an optional argument and are
 * localized only when Appearance::title is called. The table is the one list of known commands, so
 * validate, decides and validatedCommands agree.
 */
#include "src/presentation/commands/KesaWindowCommands.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

#include <QHash>

namespace KesaWindowCommands {

namespace {

using Rule = Appearance (*)(const State&, const ItemFacts&);

// Leaves the title key and the check state unset, so the item keeps both as they are.
Appearance enabledWhen(bool enabled)
{
    Appearance a;
    a.enabled = enabled;
    return a;
}

Appearance titled(bool enabled, const char* key)
{
    Appearance a = enabledWhen(enabled);
    a.titleKey = QString::fromUtf8(key);
    return a;
}

// Writes 0 when off instead of leaving the state unset, so that an earlier tick is cleared.
Appearance ticked(bool enabled, bool on)
{
    Appearance a = enabledWhen(enabled);
    a.checkState = on ? 1 : 0;
    return a;
}

// Covers neither the overlay nor a running import; rules that depend on those test them as well.
bool idle(const State& s) { return !s.editing && !s.dashboard; }
bool activityCommand(const State& s) { return s.hasCurrentActivity && idle(s); }
// Does not look at editing, so chart commands stay available while the track editor is open.
bool chartCommand(const State& s) { return s.showChart && !s.dashboard; }
// Does not look at the dashboard: the dashboard item must stay enabled while it shows, or it could
// not be switched off again.
bool displayCommand(const State& s) { return !s.editing && !s.overlay; }
bool syncCommand(const State& s) { return !s.importing && !s.editing; }
// paneAllows is true by default, so without an answer from the map pane the window state alone
// decides.
bool mapCommand(const State& s, const ItemFacts& item) { return s.showTrack && idle(s) && item.paneAllows; }
bool oneSegmentActivity(const State& s)
{
    // Asks for a current activity and for a count of one, because a current activity can exist
    // while none is selected.
    return s.hasCurrentActivity && s.selectionCount == 1 && idle(s) && !s.importing && s.showTrack;
}

// The three activity-based setup items: without a primary activity only the common one shows, as
// "No Selection"; with one each shows its kind, ticked when it is the primary activity's.
Appearance setupItem(const State& s, int kind)
{
    Appearance a;
    if (!s.hasPrimaryActivity) {
        a.enabled = false;
        // Only kind 0 goes on to carry the "No Selection" title, so the three items shrink to a
        // single disabled one.
        if (kind != 0) {
            a.hidden = true;
            return a;
        }
        a.titleKey = QStringLiteral("UI:No Selection");
        a.checkState = 0;
        return a;
    }
    // A selection spanning two activity types gives a count of 2 and disables all three items, but
    // the tick below still shows the setup of the primary activity.
    a.enabled = idle(s) && s.selectionTypeIdCount == 1;
    a.checkState = s.setupKind == kind ? 1 : 0;
    if (kind == 0) {
        a.titleKey = QStringLiteral("UI:Use Common Settings");
    } else if (kind == 1) {
        a.titleKey = QStringLiteral("UI:Use Custom Settings of Category \"%@\"");
        // Takes the place of "%@" in the key when title() builds the text.
        a.titleArgument = s.primaryCategoryName;
    } else {
        a.titleKey = QStringLiteral("UI:Use Custom Settings for \"%@\" Activities");
        a.titleArgument = s.primaryTypeName;
    }
    return a;
}

// The table is built on the first call and only read afterwards; the language makes that first
// initialization safe when several threads call at once. The lambdas capture nothing, which is
// what lets them convert to the plain function pointer Rule, so a rule can depend only on its two
// arguments.
const QHash<QString, Rule>& rules()
{
    static const QHash<QString, Rule> table = [] {
        QHash<QString, Rule> t;
        t[toggleWindowFeatureSidebar] = [](const State& s, const ItemFacts&) {
            // The title names what a click will do, so a visible sidebar gives "Hide".
            return titled(!s.dashboard && !s.overlay,
                          s.showSidebar ? "UI:OSX:Main Menu:Hide Sidebar" : "UI:OSX:Main Menu:Show Sidebar");
        };
        // The browser and the map can each be hidden only while the other shows.
        t[toggleWindowFeatureActivities] = [](const State& s, const ItemFacts&) {
            return titled(!s.overlay && s.showTrack && idle(s),
                          s.showActivities ? "UI:OSX:Main Menu:Hide Activities" : "UI:OSX:Main Menu:Show Activities");
        };
        t[toggleWindowFeatureTrack] = [](const State& s, const ItemFacts&) {
            return titled(!s.overlay && s.showActivities && idle(s), s.showTrack ? "Hide Track" : "Show Track");
        };
        t[toggleWindowFeatureChart] = [](const State& s, const ItemFacts&) {
            return titled(!s.dashboard && !s.overlay, s.showChart ? "Hide Chart" : "Show Chart");
        };
        t[toggleFocusMode] = [](const State& s, const ItemFacts&) {
            // canEnterFocusMode matters only on the way in; once in focus mode, the first operand
            // keeps the way out open.
            return titled((s.focus || s.canEnterFocusMode) && idle(s),
                          s.focus ? "UI:OSX:Main Menu:Exit Focus Mode" : "UI:OSX:Main Menu:Enter Focus Mode");
        };
        t[editAthlete] = [](const State& s, const ItemFacts&) { return enabledWhen(displayCommand(s)); };
        t[toggleDashboard] = [](const State& s, const ItemFacts&) { return ticked(displayCommand(s), s.dashboard); };
        // The four display items compare the same displayMode with 0 to 3, so at most one of them
        // is ticked.
        t[switchToCollectionDisplay] = [](const State& s, const ItemFacts&) { return ticked(displayCommand(s), s.displayMode == 0); };
        t[switchToListDisplay] = [](const State& s, const ItemFacts&) { return ticked(displayCommand(s), s.displayMode == 1); };
        t[switchToCalendarDisplay] = [](const State& s, const ItemFacts&) { return ticked(displayCommand(s), s.displayMode == 2); };
        t[switchToSegmentDisplay] = [](const State& s, const ItemFacts&) { return ticked(displayCommand(s), s.displayMode == 3); };
        t[showActivityTrackData] = [](const State& s, const ItemFacts&) {
            const bool canOpen = !s.overlay && s.hasCurrentActivity && s.showActivities && !s.dashboard && !s.focus;
            // While editing, the item closes the editor and is enabled whatever canOpen says; the
            // conditions for opening must not block closing.
            return titled(s.editing || canOpen,
                          s.editing ? "UI:OSX:MainMenu:Close Track Editor" : "UI:OSX:MainMenu:Edit Track Data");
        };
        // Naming the type Rule turns the lambda into a function pointer that can be stored under
        // several commands.
        const Rule customGroup = [](const State& s, const ItemFacts&) { return enabledWhen(s.hasSelectedCustomGroup && idle(s)); };
        t[editCustomActivityGroup] = customGroup;
        t[deleteCustomActivityGroup] = customGroup;
        t[addCustomActivityGroup] = [](const State& s, const ItemFacts&) { return enabledWhen(!s.overlay && idle(s)); };
        const Rule map = [](const State& s, const ItemFacts& item) { return enabledWhen(mapCommand(s, item)); };
        // The four map commands share one rule, but each call brings its own item facts, so the
        // pane can allow one and refuse another.
        for (const QString& name : {zoomIn, zoomOut, zoomExtents, clearMapProviderCache}) t[name] = map;
        // A retired item can be ticked (an activity uses it) but never given to more activities.
        t[assignEquipment] = [](const State& s, const ItemFacts& item) {
            // With nothing selected the fact passed in is ignored, so the item is unticked and a
            // retired one is not disabled for its usage. With a selection, a retired item with
            // usage 2 comes out disabled with check state 2.
            const int usage = s.selectionCount > 0 ? item.equipmentUsageState : 0;
            Appearance a = enabledWhen(idle(s) && !(usage != 0 && item.equipmentRetired));
            a.checkState = usage;
            return a;
        };
        t[switchActivityBasedSetupToCommon] = [](const State& s, const ItemFacts&) { return setupItem(s, 0); };
        t[switchActivityBasedSetupToCategory] = [](const State& s, const ItemFacts&) { return setupItem(s, 1); };
        t[switchActivityBasedSetupToActivityType] = [](const State& s, const ItemFacts&) { return setupItem(s, 2); };
        t[activityBasedSetupDescriptionItem] = [](const State& s, const ItemFacts&) {
            // Disabled in every state: the item serves as a caption, and only its text depends on
            // the primary activity.
            Appearance a = titled(false, "UI:Customized Chart, Track and Zones");
            if (s.hasPrimaryActivity) {
                a.titleKey = QStringLiteral("UI:Customized Chart, Track and Zones for \"%@\"");
                a.titleArgument = s.primaryTypeName;
            }
            return a;
        };
        t[clearSearchFilters] = [](const State& s, const ItemFacts&) { return enabledWhen(s.hasRecentSearchFilters && idle(s)); };
        t[makeGroupFromSearchFilter] = [](const State& s, const ItemFacts&) { return enabledWhen(s.hasFilterPredicate && idle(s)); };
        // This item and the next compare the same chartBasis, so they are never ticked together.
        t[makeChartDistanceBased] = [](const State& s, const ItemFacts&) { return ticked(chartCommand(s), s.chartBasis == 0); };
        t[makeChartTimeBased] = [](const State& s, const ItemFacts&) { return ticked(chartCommand(s), s.chartBasis == 1); };
        t[makeChartZoomIn] = [](const State& s, const ItemFacts&) { return enabledWhen(chartCommand(s) && s.chartCanZoomIn); };
        t[makeChartZoomOut] = [](const State& s, const ItemFacts&) { return enabledWhen(chartCommand(s) && s.chartCanZoomOut); };
        t[makeChartZoomAll] = [](const State& s, const ItemFacts&) { return enabledWhen(chartCommand(s) && s.chartCanZoomAll); };
        // The state holds the opposite of what the item says, hence the negation: metrics not
        // hidden means ticked.
        t[toggleChartShowMetrics] = [](const State& s, const ItemFacts&) { return ticked(chartCommand(s), !s.selectionMetricsHidden); };
        t[setChartSubdivisionNone] = [](const State& s, const ItemFacts&) { return ticked(chartCommand(s), s.chartSubdivision == 0); };
        t[setChartSubDivisionsSections] = [](const State& s, const ItemFacts&) { return ticked(chartCommand(s), s.chartSubdivision == 1); };
        t[setChartSubDivisionsSegments] = [](const State& s, const ItemFacts&) { return ticked(chartCommand(s), s.chartSubdivision == 2); };
        t[toggleChartShowGridLines] = [](const State& s, const ItemFacts&) { return ticked(chartCommand(s), s.showGridLines); };
        t[showCurrentActivityLaps] = [](const State& s, const ItemFacts&) {
            // A current activity without laps leaves the item disabled, since there would be
            // nothing to show.
            return enabledWhen(activityCommand(s) && s.currentActivityLapCount > 0);
        };
        const Rule activity = [](const State& s, const ItemFacts&) { return enabledWhen(activityCommand(s)); };
        for (const QString& name : {editCurrentActivity, exportActivity, showCurrentActivityEquipment,
                                    showCurrentActivityOptions, editCurrentActivityType, showCurrentActivityWeather})
            t[name] = activity;
        // Delete takes the selected activities away: a lap row alone gives the list a current
        // activity but selects none, and an item that does nothing must not be offered.
        t[deleteSelection] = [](const State& s, const ItemFacts&) {
            // Counts the selection instead of using activityCommand, which would accept a current
            // activity with nothing selected.
            return enabledWhen(s.selectionCount > 0 && idle(s));
        };
        const Rule share = [](const State& s, const ItemFacts&) { return enabledWhen(idle(s)); };
        for (const QString& name : {shareUsingEmail, shareUsingClipboard, shareSavingPictures}) t[name] = share;
        t[syncWithDevice] = [](const State& s, const ItemFacts&) { return titled(syncCommand(s), "Sync with GPS Device"); };
        t[syncAll] = [](const State& s, const ItemFacts&) { return titled(syncCommand(s), "UI:OSX:MainMenu:Sync All"); };
        // Same condition as the two titled sync commands above, but these items keep their own
        // titles.
        const Rule sync = [](const State& s, const ItemFacts&) { return enabledWhen(syncCommand(s)); };
        t[syncUsingManager] = sync;
        t[importDataFromFile] = sync;
        // A command for the initiated: shown only while its three keys are held.
        t[integrateDataFromDocument] = [](const State& s, const ItemFacts&) {
            Appearance a = enabledWhen(s.integrateModifiersHeld && syncCommand(s) && s.documentHasActivities);
            // Hidden follows the whole condition, not just the keys: with the keys held during an
            // import, or with no activities in the document, the item stays out of the menu.
            a.hidden = !a.enabled;
            return a;
        };
        t[makeNewSegmentFromSelection] = [](const State& s, const ItemFacts&) {
            return enabledWhen(oneSegmentActivity(s) && s.mapHasSelection);
        };
        t[downloadSegmentsForCurrentActivity] = [](const State& s, const ItemFacts&) {
            // The cheap window conditions are not enough here: a download already running, a
            // missing authorization or invalid extents each disable the item.
            return enabledWhen(oneSegmentActivity(s) && !s.segmentDownloadRunning && s.segmentServiceAuthorized &&
                               s.currentActivityExtentsValid);
        };
        // Does not use idle, so places can be shown while the track editor is open.
        t[showPlaces] = [](const State& s, const ItemFacts&) { return enabledWhen(s.selectionCount > 0 && !s.dashboard); };
        return t;
    }();
    return table;
}

} // namespace

QString Appearance::title() const
{
    // An empty result means "keep the present title", so a caller must not set it as the item's
    // text.
    if (titleKey.isEmpty()) return {};
    const QString text = platform::localized(titleKey);
    // Tests whether an argument is set, not whether it has text: an empty category name is still
    // filled in and leaves a pair of empty quotes, not a raw "%@".
    return titleArgument ? platform::format(text, *titleArgument) : text;
}

Appearance validate(const QString& command, const State& state, const ItemFacts& item)
{
    const auto& table = rules();
    const auto found = table.constFind(command);
    // The default Appearance is enabled and visible with no title key or check state, so a
    // misspelled command name raises no error and simply leaves its item enabled.
    return found == table.constEnd() ? Appearance{} : (*found)(state, item);
}

bool decides(const QString& command) { return rules().contains(command); }

const QStringList& validatedCommands()
{
    static const QStringList names = [] {
        // A hash returns its keys in no fixed order; sorting gives callers the same list on each
        // run.
        QStringList list = rules().keys();
        list.sort();
        return list;
    }();
    return names;
}

} // namespace KesaWindowCommands
