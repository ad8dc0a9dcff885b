/*
 * Computes the filters, lists, texts and command states of the summary window from the values
 * passed in, keeping nothing between calls but constant data. One table of periods drives both the
 * filter list and its name keys, so a row's position is the index that periodPredicate later
 * resolves. The predicate found there is combined with the groups' predicate or applied to the
 * log, whose entries can then be sorted. Only applySetupSheetEnd and removeActiveSetup change
 * anything, and what they change is the configuration handed to them.
 */
#include "src/presentation/panes/KesaSummaryWindowRules.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"

#include <algorithm>
#include <array>

namespace KesaSummaryWindowRules {

namespace {

struct PeriodRow {
    const char* nameKey;
    BRDateUnits unit; // 0 for "all"
    // An amount of 0 marks the "all" row: periodFilters tests this field, not the unit.
    int amount;
};

// The position of a row is its filter index, so reordering or inserting rows changes what a stored
// index selects; the default index 9, for example, lands on "2 Years". Too many rows fail to
// compile, but too few leave value-initialised rows at the end, with a null name key and an amount
// of 0.
constexpr std::array<PeriodRow, kPeriodFilterCount> kPeriods{{
    {"ALF:All", BRDateUnits(0), 0},
    {"ALF:10 Years", BRDateUnitYear, 10},
    {"ALF:9 Years", BRDateUnitYear, 9},
    {"ALF:8 Years", BRDateUnitYear, 8},
    {"ALF:7 Years", BRDateUnitYear, 7},
    {"ALF:6 Years", BRDateUnitYear, 6},
    {"ALF:5 Years", BRDateUnitYear, 5},
    {"ALF:4 Years", BRDateUnitYear, 4},
    {"ALF:3 Years", BRDateUnitYear, 3},
    {"ALF:2 Years", BRDateUnitYear, 2},
    {"ALF:18 Months", BRDateUnitMonth, 18},
    {"ALF:1 Year", BRDateUnitYear, 1},
    {"ALF:9 Months", BRDateUnitMonth, 9},
    {"ALF:6 Months", BRDateUnitMonth, 6},
    {"ALF:3 Months", BRDateUnitMonth, 3},
    {"ALF:2 Months", BRDateUnitMonth, 2},
    {"ALF:1 Month", BRDateUnitMonth, 1},
    {"ALF:3 Weeks", BRDateUnitWeek, 3},
    {"ALF:2 Weeks", BRDateUnitWeek, 2},
    {"ALF:1 Week", BRDateUnitWeek, 1},
}};

// Looks the key up on each call, so a returned text, including the name inside a filter, is fixed
// at the moment it is built.
QString text(const char* key) { return platform::localized(QString::fromLatin1(key)); }

} // namespace

const std::vector<QString>& periodFilterNameKeys()
{
    // Built on the first call and shared afterwards. Initialisation of a local static is
    // thread-safe, and the returned reference stays valid until static objects are destroyed at
    // exit.
    static const std::vector<QString> keys = [] {
        std::vector<QString> list;
        for (const PeriodRow& row : kPeriods) list.push_back(QString::fromLatin1(row.nameKey));
        return list;
    }();
    return keys;
}

std::vector<BRNamedPredicateFilterPtr> periodFilters(const platform::Calendar& calendar, platform::Date now)
{
    // Starting from the beginning of the day keeps whole days in a period: on 15 March at 14:30,
    // "1 Week" reaches back to the start of 8 March, not to 14:30 on that day.
    const platform::Date today = startOfDay(now, calendar);
    std::vector<BRNamedPredicateFilterPtr> filters;
    filters.reserve(kPeriods.size());
    for (const PeriodRow& row : kPeriods) {
        // The "all" row still gets a filter, only without a condition, so that list positions keep
        // matching the table.
        if (row.amount == 0) {
            filters.push_back(BRNamedPredicateFilter::namedPredicateFilterWithName(text(row.nameKey)));
            continue;
        }
        const platform::Date cutOff = dateBySubtractingUnits(today, row.unit, -row.amount, calendar);
        // The comparison includes the cut-off itself and sets no upper bound, so dates later than
        // now pass as well.
        filters.push_back(BRNamedPredicateFilter::namedPredicateFilterWithNameDateConditionForKey(
            text(row.nameKey), QStringLiteral("date"), cutOff, platform::ComparisonPredicate::Operator::GreaterThanOrEqualTo));
    }
    return filters;
}

platform::PredicatePtr periodPredicate(const std::vector<BRNamedPredicateFilterPtr>& filters, int64_t index)
{
    // Both limits are needed: the constant rejects indices past the table even for a longer list,
    // and the size protects the access when the list is shorter or empty.
    if (index < 0 || index >= kPeriodFilterCount || index >= int64_t(filters.size())) return nullptr;
    const auto& filter = filters[size_t(index)];
    return filter ? filter->predicate() : nullptr;
}

platform::PredicatePtr activityListPredicate(const platform::PredicatePtr& groups, const platform::PredicatePtr& period)
{
    if (groups && period) return platform::CompoundPredicate::andPredicate({groups, period});
    // With neither predicate present this returns the null period, which means no filtering.
    return groups ? groups : period;
}

LogEntries logEntriesInPeriod(const LogEntries& log, const platform::PredicatePtr& period)
{
    // Without a period the log is copied as it is, null entries included; the loop below drops
    // them.
    if (!period) return log;
    LogEntries kept;
    for (const auto& entry : log)
        if (entry && period->evaluateWithObject(platform::Value(entry))) kept.push_back(entry);
    return kept;
}

LogEntries sortedByDate(LogEntries entries)
{
    // Entries must not be null, since the comparator dereferences both. Testing b first makes two
    // undated entries equal, as a strict weak ordering requires; an undated a then precedes a
    // dated b. Days 3, none, 1 become none, 1, 3, and equal dates keep their log order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const auto& da = a->date();
        const auto& db = b->date();
        if (!db) return false;
        if (!da) return true;
        return *da < *db;
    });
    return entries;
}

QString logStatusText(int64_t entryCount)
{
    // Negative counts are treated like zero. Above that, 1 takes the singular text and 2 or more
    // the plural.
    if (entryCount <= 0) return text("UI-AL:no entries");
    return platform::format(text("UI-STATUS:%ld %@"), entryCount, text(entryCount == 1 ? "UI-AL:entry" : "UI-AL:entries"));
}

QString statusLine(const QString& activityMessage, int64_t entryCount)
{
    return platform::format(text("UI-Summary:status:%@,%@"), activityMessage, logStatusText(entryCount));
}

CommandValidation validateCommand(const QString& command, const CommandState& state)
{
    using namespace commands;
    if (command == zoomIn) return {state.canZoomIn};
    if (command == zoomOut) return {state.canZoomOut};
    if (command == zoomAll) return {state.canZoomAll};
    // Switches stay enabled whatever the state; only their check mark varies.
    if (command == toggleGridLines) return {true, state.showGridLines};
    // Reads as a "show empty groups" switch.
    if (command == toggleHidesEmptyGroups) return {true, !state.hidesEmptyGroups};
    if (command == removeLogEntry || command == metabolicForCurrentItem) return {state.entrySelected};
    // Both heart rate commands also need a birthday, unlike the metabolic ones.
    if (command == heartrateForCurrentItem) return {state.hasBirthday && state.entrySelected};
    if (command == heartratesForAllItems) return {state.hasBirthday && state.logHasEntries};
    if (command == metabolicForAllItems) return {state.logHasEntries};
    // The default value is enabled and unchecked, so commands without a rule here, such as
    // addLogEntry or toggleLogTable, stay usable.
    return {};
}

QString proposedSetupName(const KesaDocumentVariableConfiguration& configuration)
{
    QString name = text("TrainingSummary:Configuration:New Config");
    const QString numbered = text("TrainingSummary:Configuration:New Config (%ld)");
    // The plain name counts as the first, so numbering starts at 2. With "New Config" and "New
    // Config (2)" taken, the first pass yields (2), the second (3), which is free and ends the
    // loop. The numbered text must keep its placeholder in each translation, or the name would
    // stop changing and a taken one would loop forever.
    for (int64_t n = 2; configuration.isConfigurationNameInUse(name); ++n) name = platform::format(numbered, n);
    return name;
}

bool setupNameChanged(int returnCode, const QString& originalName, const QString& newName)
{
    return returnCode == 1 && !newName.isEmpty() && (originalName.isNull() || originalName != newName);
}

SetupSheetOutcome applySetupSheetEnd(KesaDocumentVariableConfiguration& configuration, const QString& key,
                                     int returnCode, bool isNewItem, const QString& originalName, const QString& newName)
{
    if (returnCode != 1) return SetupSheetOutcome::Nothing;
    const bool changed = setupNameChanged(returnCode, originalName, newName);
    // Past this point an unchanged name can only belong to a new setup, so the fallback to
    // originalName below never applies to a rename.
    if (!changed && !isNewItem) return SetupSheetOutcome::Nothing;
    if (isNewItem && !configuration.makeConfigurationForKey(key, configuration.activeConfiguration()))
        return SetupSheetOutcome::Nothing; // the key is taken: nothing is overwritten
    // For a new setup the entry under this key exists only since the call above, so creation has
    // to come first. The new setup is not made active here; the outcome tells the caller to do
    // that.
    configuration.renameConfigurationWithKey(key, changed ? newName : originalName);
    return isNewItem ? SetupSheetOutcome::ActivateNewSetup : SetupSheetOutcome::RebuildMenu;
}

void removeActiveSetup(KesaDocumentVariableConfiguration& configuration)
{
    // Removal must come first, because it reads the active key that the next call replaces.
    configuration.removeConfigurationForKey(configuration.activeConfigurationKey());
    configuration.setActiveConfigurationKey(QString());
}

unsigned metabolicRateCalculationOptions(bool cunningham, bool mifflinStJeor, bool harrisBenedict)
{
    // Each method has its own bit, so choices combine freely: with the values given in the header,
    // Cunningham and Harris-Benedict make 2 | 8 = 10, and no choice makes 0.
    return (cunningham ? KesaAthlete::Cunningham : 0u) | (mifflinStJeor ? KesaAthlete::MifflinStJeor : 0u) |
           (harrisBenedict ? KesaAthlete::HarrisBenedict : 0u);
}

unsigned metabolicRateCalculationOptions(const AppPreferences& preferences)
{
    return metabolicRateCalculationOptions(preferences.metabolicCalculationUseCunningham(),
                                           preferences.metabolicCalculationUseMifflinStJeor(),
                                           preferences.metabolicCalculationUseHarrisBenedict());
}

bool activeSetupChartsType(const KesaDocumentSummaryPreferences& preferences, int chartType)
{
    const auto& configuration = preferences.variableConfiguration();
    const auto active = configuration ? configuration->activeConfiguration() : nullptr;
    const auto chart = active ? active->chartConfiguration() : nullptr;
    // A missing configuration, active setup or chart configuration each leads to false rather than
    // a null access.
    return chart && chart->chartConfigurationItemForType(KLChartType(chartType));
}

} // namespace KesaSummaryWindowRules
