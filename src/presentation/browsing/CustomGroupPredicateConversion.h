#pragma once

#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/text/Predicate.h"

#include <QString>
#include <cstdint>
#include <vector>

// The rows of the custom-group editor and the conversion of a group's predicate between stored
// units (metres, seconds, metres per second, degrees Celsius) and the user's display units.
namespace CustomGroupPredicate {

enum class RowKind { Text, Duration, Date, Real, Integer };

// One editable property: its key path, the text key of its title, its kind, and its unit: a text
// key shown as a fixed label, or (unitIsSettingKey) the application setting whose value names the
// current unit ("distanceUnitName"); empty for none.
struct RowTemplate {
    QString keyPath;
    QString titleKey;
    RowKind kind;
    QString unit;
    bool unitIsSettingKey = false;
};

// The 39 property rows, in the editor's order (after the AND, OR and NOT rows).
const std::vector<RowTemplate>& rowTemplates();
const RowTemplate* rowTemplateForKeyPath(const QString& keyPath);
// The operators a row kind offers, in order.
std::vector<platform::ComparisonPredicate::Operator> operatorsForKind(RowKind kind);
// The options of a row kind's comparisons (case-insensitive for text, duration and date).
unsigned optionsForKind(RowKind kind);

enum class Direction { ToDisplay = 0, ToStored = 1 };

struct Result {
    platform::PredicatePtr predicate; // nullptr for a predicate that is neither compound nor comparison
    // Comparisons whose display value could not be read back (ToStored only): the stored predicate
    // would filter wrongly, so the editor refuses it.
    int unreadableValues = 0;
};

// Converts every key-path-to-constant comparison below compounds. Values of the converted keys
// go through their unit transformer (pace per mile for the pace keys with miles); a "date"
// constant becomes the start of its day in `calendar` when stored. Comparisons of other shapes
// and keys are kept as they are.
Result convert(const platform::PredicatePtr& predicate, Direction direction, int64_t unitOptions,
               const platform::Calendar& calendar = platform::Calendar::current());

} // namespace CustomGroupPredicate
