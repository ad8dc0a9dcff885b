#pragma once

#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/ValueTransformer.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KesaAthleteWeightHistoryItem;

// What the athlete log's table and its entry editor show, without widgets: the table's columns
// and their cell texts, its default columns and sort order, the style of a row, the anchor of a
// row, the body mass index and the entry a new-entry sheet starts from.
namespace athletelog {

using LogEntry = std::shared_ptr<KesaAthleteWeightHistoryItem>;

// How a column turns an entry's value into a cell's text.
enum class CellKind {
    Date,   // the calendar date (short style)
    Time,   // the time of day (short style)
    Mass,   // kilograms shown in the user's weight unit, with one decimal
    Number, // the value with the column's decimals
};

// One column of the table. The identifier is the key of the entry property it shows; the sort
// key is what a click on its header sorts by (the date column sorts by "dateOnly").
struct Column {
    const char* identifier;
    const char* sortKey;
    const char* titleKey; // text table key; "Short/Long" shows Short in the header and Long in its menu
    CellKind kind;
    int decimals = 0;
};

// Every column the table offers, in their default order.
const std::vector<Column>& columns();
// The column with the identifier, or null.
const Column* columnWithIdentifier(const QString& identifier);
// The ten columns shown in a new document, in order.
const QStringList& defaultVisibleColumns();
// The column that cannot be hidden.
inline constexpr const char* kForbiddenColumn = "date";
// The order of a document that stored none: the calendar date, newest first.
inline constexpr const char* kDefaultSortKey = "dateOnly";

// The table's order: the stored key and direction, or kDefaultSortKey descending when no key is
// stored (an empty key).
platform::SortKey initialSortKey(const QString& storedKey, bool storedAscending);

// The title of a column for the weight unit's name: the five mass columns carry the unit
// ("Weight (kg)", "Muscle (kg)", ...); others their localised title.
QString columnTitle(const Column& column, const QString& weightUnitName);
// The five columns whose titles carry the weight unit, in the order their titles are announced.
const QStringList& massColumns();

// The unit choices the cells of a table are shown in. Shared by the table and its cells'
// transformers, so that a unit switch reaches every cell without rebuilding the columns.
struct UnitChoice {
    int64_t unitOptions = 0;
};

// The cells' text of a column: dates and times through the short styles, masses in the units of
// the shared choice, numbers with the column's decimals; null stays null (an empty cell).
std::shared_ptr<const platform::ValueTransformer> cellTransformer(const Column& column, std::shared_ptr<const UnitChoice> units);

// How a row's text is drawn: the athlete's current entry bold at 1.1 × the small size in white;
// any other row at the small size, white when selected, else in the label colour.
struct CellStyle {
    double pointSize;
    bool bold;
    bool white;
};
inline constexpr double kSmallFontPointSize = 11.0;
CellStyle cellStyle(bool isCurrentEntry, bool isSelected);

// The anchor of a row for a popover: the part of the row's rectangle inside the visible
// rectangle, narrowed on both sides by trunc((width − height) × 0.5) to a square of the row's
// height in the middle of its visible part; the zero rectangle when none of the row is visible.
// Both rectangles in one coordinate system (any orientation of y).
platform::Rect anchorSquare(const platform::Rect& rowRect, const platform::Rect& visibleRect);

// Weight (kg) over the square of the size (m); none unless both are positive.
std::optional<double> bodyMassIndex(std::optional<double> weightKilograms, std::optional<double> sizeMetres);

// The entry a new-entry sheet starts from: a copy of the current entry (or, for an empty log, an
// entry without values), dated `now`.
LogEntry newEntry(const LogEntry& currentEntry, platform::Date now);

} // namespace athletelog
