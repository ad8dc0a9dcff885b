#pragma once

#include "BRFramework/BRNamedPredicateFilter.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Date.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/presentation/commands/KesaCommandNames.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class AppPreferences;
class KesaDocumentSummaryPreferences;

// The training summary window's rules that need no widget: its period filters and predicates, the
// log entries it shows, its status line, its commands with their enabling, the bookkeeping of its
// named setups and the options of the metabolic fill-in. Plain functions over values and the
// document's settings; main thread for the functions that change settings, any thread for the rest.
namespace KesaSummaryWindowRules {

// --- Period filters ---

// Twenty periods, from "all" down to one week; a stored index outside them means no period.
inline constexpr int64_t kPeriodFilterCount = 20;
inline constexpr int64_t kDefaultPeriodFilterIndex = 9; // two years
inline constexpr int32_t kDefaultInterval = 2;          // monthly

// The period filters in menu order (ordered by length, so 18 months stand between 2 years and 1
// year). Each has its localised name and, but for the first, the predicate "date" >= cut-off, where
// the cut-off is the start of now's day in the calendar moved back by the period in calendar units.
// The cut-offs are fixed by the call: the window builds the list once.
std::vector<BRNamedPredicateFilterPtr> periodFilters(const platform::Calendar& calendar, platform::Date now);
// The text-table keys of the filter names, in the same order.
const std::vector<QString>& periodFilterNameKeys();

// The period predicate of a stored filter index: none outside 0…count−1 and none for "all".
platform::PredicatePtr periodPredicate(const std::vector<BRNamedPredicateFilterPtr>& filters, int64_t index);
// The activity list's filter: the groups' predicate AND the period (groups first) when both exist,
// else whichever exists, else none.
platform::PredicatePtr activityListPredicate(const platform::PredicatePtr& groups, const platform::PredicatePtr& period);

// --- Lists ---

using LogEntries = std::vector<KesaAthlete::ItemPtr>;
// The log entries the period lets through, in log order (all without a period).
LogEntries logEntriesInPeriod(const LogEntries& log, const platform::PredicatePtr& period);
// The same entries sorted by date ascending (stable; undated entries first), as the chart takes them.
LogEntries sortedByDate(LogEntries entries);

// --- Status line ---

// The log's part: "UI-AL:no entries", or the count with "UI-AL:entry" / "UI-AL:entries".
QString logStatusText(int64_t entryCount);
// "UI-Summary:status:%@,%@" filled with the activities' message and the log's part.
QString statusLine(const QString& activityMessage, int64_t entryCount);

// --- Commands ---

namespace commands {
inline const QString& zoomIn = KesaCommandNames::makeChartZoomIn;
inline const QString& zoomOut = KesaCommandNames::makeChartZoomOut;
inline const QString& zoomAll = KesaCommandNames::makeChartZoomAll;
inline const QString& toggleGridLines = KesaCommandNames::toggleChartShowGridLines;
inline const QString toggleHidesEmptyGroups = QStringLiteral("toggleChartHidesEmptyGroups");
inline const QString changeSelectedInterval = QStringLiteral("changeSelectedInterval");
inline const QString changeSelectedFilterIndex = QStringLiteral("changeSelectedFilterIndex");
inline const QString toggleLogTable = QStringLiteral("toggleLogTable");
inline const QString showAthleteLog = QStringLiteral("showAthleteLog");
inline const QString addLogEntry = QStringLiteral("addLogEntry");
inline const QString addNewLogEntry = QStringLiteral("addNewLogEntry");
inline const QString removeLogEntry = QStringLiteral("removeLogEntry");
inline const QString heartrateForCurrentItem = QStringLiteral("calculateMissingHeartrateValueForCurrentItem");
inline const QString heartratesForAllItems = QStringLiteral("calculateMissingHeartrateValuesForAllItems");
inline const QString metabolicForCurrentItem = QStringLiteral("calculateMissingMetabolicValuesForCurrentItem");
inline const QString metabolicForAllItems = QStringLiteral("calculateMissingMetabolicValuesForAllItems");
} // namespace commands

// What a command's enabling depends on, read by the window at validation time.
struct CommandState {
    bool canZoomIn = false, canZoomOut = false, canZoomAll = false; // the chart pane's answers
    bool entrySelected = false; // a log entry is selected and the log table is shown
    bool hasBirthday = false;
    bool logHasEntries = false; // the athlete's whole log, not the period's
    bool showGridLines = false;
    bool hidesEmptyGroups = false;
};
struct CommandValidation {
    bool enabled = true;
    bool checked = false; // the item's check mark
    bool operator==(const CommandValidation&) const = default;
};
// Enabled state and check mark of a menu item by its command; unknown commands are enabled.
CommandValidation validateCommand(const QString& command, const CommandState& state);

// --- Setups ---

// The name a new setup is offered: "New Config" or, while names are in use, "New Config (n)"
// with n = 2, 3, … (exact comparison with the stored names).
QString proposedSetupName(const KesaDocumentVariableConfiguration& configuration);

// Whether the name sheet changed the name: confirmed (return code 1) with a non-empty name that
// differs from the original (or without an original).
bool setupNameChanged(int returnCode, const QString& originalName, const QString& newName);

// What the window does after the name sheet ended.
enum class SetupSheetOutcome { Nothing, RebuildMenu, ActivateNewSetup };
// Applies the end of the name sheet to the store: nothing for a cancel, nor for an unchanged
// rename; a new setup is first made as a copy of the active one under `key` (chart items,
// interval and period included), then named; a rename only stores the name. An empty or
// unchanged name of a new setup stores the proposal (`originalName`): the store needs a name.
SetupSheetOutcome applySetupSheetEnd(KesaDocumentVariableConfiguration& configuration, const QString& key,
                                     int returnCode, bool isNewItem, const QString& originalName,
                                     const QString& newName);
// Removes the active setup (the store refuses the default under the empty key) and makes the
// default active.
void removeActiveSetup(KesaDocumentVariableConfiguration& configuration);

// --- Fill-ins ---

// KesaAthlete's metabolic options: 2 Cunningham, plus 4 Mifflin-St Jeor, plus 8 Harris-Benedict.
unsigned metabolicRateCalculationOptions(bool cunningham, bool mifflinStJeor, bool harrisBenedict);
unsigned metabolicRateCalculationOptions(const AppPreferences& preferences);
// Whether the active setup charts the chart type (39 heart rates, 45 metabolism): a fill-in
// redraws only then.
bool activeSetupChartsType(const KesaDocumentSummaryPreferences& preferences, int chartType);

} // namespace KesaSummaryWindowRules
