/*
 * Describes the athlete log table without widgets: which columns exist, how their cells turn into
 * text, and how rows are sorted, styled and anchored. One column table drives the rest: titles,
 * default visibility and the choice of cell transformer are all read from it. Mass cells share a
 * UnitChoice with whoever made them, while the other cells do not depend on units. Two functions
 * at the end compute a body mass index and prepare a new log entry.
 */
#include "src/presentation/panes/AthleteLogPresentation.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/units/WeightValueTransformer.h"

#include <cmath>

namespace athletelog {

namespace {

// Order matters: the first ten rows, "date" to "bodyFatPercent", are the columns visible by
// default, so a row inserted among them pushes another out of that set. Rows of kind Mass need a
// "%@" in their title key for the unit's name.
const std::vector<Column> kColumns = {
    {"date", "dateOnly", "AthleteLog:Column:Date", CellKind::Date},
    {"time", "time", "AthleteLog:Column:Time", CellKind::Time},
    {"weight", "weight", "Weight (%@)", CellKind::Mass},
    {"restingHeartrate", "restingHeartrate", "AthleteLog:Column:Resting HR", CellKind::Number},
    {"maximumHeartrate", "maximumHeartrate", "AthleteLog:Column:Max HR", CellKind::Number},
    {"basalMetabolicRate", "basalMetabolicRate", "AthleteLog:Column:BMR", CellKind::Number},
    {"activeMetabolicRate", "activeMetabolicRate", "AthleteLog:Column:AMR", CellKind::Number},
    {"calorieIntake", "calorieIntake", "AthleteLog:Column:Calorie Intake", CellKind::Number},
    {"bodyFatMass", "bodyFatMass", "UI:Fat (%@)", CellKind::Mass},
    {"bodyFatPercent", "bodyFatPercent", "AthleteLog:Column:Fat %", CellKind::Number, 1},
    {"VO2max", "VO2max", "AthleteLog:Column:VO2max", CellKind::Number, 1},
    {"recoveryHeartrate", "recoveryHeartrate", "AthleteLog:Column:Recovery HR", CellKind::Number},
    {"muscleMass", "muscleMass", "UI:Muscle (%@)", CellKind::Mass},
    {"boneMass", "boneMass", "UI:Bone (%@)", CellKind::Mass},
    {"visceralFatMass", "visceralFatMass", "UI:V. Fat (%@)", CellKind::Mass},
    {"totalBodyWater", "totalBodyWater", "AthleteLog:Column:Water %", CellKind::Number, 1},
    {"metabolicAge", "metabolicAge", "AthleteLog:Column:Metabolic Age", CellKind::Number},
    {"physiqueRating", "physiqueRating", "AthleteLog:Column:Physique", CellKind::Number},
    {"visceralFatRating", "visceralFatRating", "AthleteLog:Column:V. Fat Rating", CellKind::Number},
    {"skinfold", "skinfold", "AthleteLog:Column:Skinfold", CellKind::Number, 1},
    {"bloodPressureSystolic", "bloodPressureSystolic", "AthleteLog:Column:Systolic", CellKind::Number},
    {"bloodPressureDiastolic", "bloodPressureDiastolic", "AthleteLog:Column:Diastolic", CellKind::Number},
    {"sleepHours", "sleepHours", "AthleteLog:Column:Sleep", CellKind::Number, 1},
    {"sleepQuality", "sleepQuality", "AthleteLog:Column:Sleep Quality", CellKind::Number},
    {"mood", "mood", "AthleteLog:Column:Mood", CellKind::Number},
};

// The five mass columns, in the order their titles are announced after a unit switch.
const QStringList kMassColumns = {QStringLiteral("weight"), QStringLiteral("muscleMass"), QStringLiteral("boneMass"),
                                  QStringLiteral("visceralFatMass"), QStringLiteral("bodyFatMass")};

QString fixedText(double value, int decimals)
{
    // Works in two steps: arg() replaces "%1" with the number of decimals, giving "%.1f" for 1,
    // and format then applies that pattern to the value, so 72.46 becomes "72.5".
    return platform::format(QStringLiteral("%.%1f").arg(decimals), value);
}

class DateCellTransformer final : public platform::ValueTransformer {
public:
    explicit DateCellTransformer(CellKind kind)
    {
        // The same medium date and the locale's clock as the activity list shows.
        using Style = platform::DateFormatter::Style;
        // One of the two styles is None for either kind, so a date cell shows no time and a time
        // cell no date.
        m_formatter.setDateStyle(kind == CellKind::Date ? Style::Medium : Style::None);
        m_formatter.setTimeStyle(kind == CellKind::Time ? Style::Short : Style::None);
    }
    const char* className() const override { return "AthleteLogDateCellTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override
    {
        // Anything but a date gives an empty Value instead of a text.
        return value.isDate() ? platform::Value(m_formatter.stringFromDate(value.toDate())) : platform::Value();
    }

private:
    platform::DateFormatter m_formatter;
};

class NumberCellTransformer final : public platform::ValueTransformer {
public:
    // units may be null only for kinds other than Mass, because only the mass path reads it.
    NumberCellTransformer(CellKind kind, int decimals, std::shared_ptr<const UnitChoice> units)
        : m_kind(kind), m_decimals(decimals), m_units(std::move(units))
    {
    }
    const char* className() const override { return "AthleteLogNumberCellTransformer"; }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override
    {
        if (!value.isNumber()) return {};
        // Plain numbers use the column's own decimals; the mass path below ignores them and shows
        // one decimal.
        if (m_kind != CellKind::Mass) return platform::Value(fixedText(value.toDouble(), m_decimals));
        WeightValueTransformer weight;
        // The options are read from the shared UnitChoice on each call, so a unit changed there
        // applies to the next cell formatted, without a new transformer.
        weight.setUnitOptions(m_units->unitOptions);
        const platform::Value shown = weight.transformedValue(value);
        // The converted value is checked again, so that a conversion without a numeric result
        // gives an empty cell value and not a formatted zero.
        return shown.isNumber() ? platform::Value(fixedText(shown.toDouble(), 1)) : platform::Value();
    }

private:
    CellKind m_kind;
    int m_decimals;
    std::shared_ptr<const UnitChoice> m_units;
};

} // namespace

const std::vector<Column>& columns() { return kColumns; }

const Column* columnWithIdentifier(const QString& identifier)
{
    // The pointer returned refers into the constant table, so it stays valid while the program
    // runs and must not be deleted. An unknown identifier gives null, which callers have to check.
    for (const Column& column : kColumns)
        if (identifier == QLatin1String(column.identifier)) return &column;
    return nullptr;
}

const QStringList& defaultVisibleColumns()
{
    static const QStringList visible = [] {
        QStringList list;
        // The index is not checked, so the table must keep at least ten rows.
        for (int i = 0; i < 10; ++i) list << QString::fromLatin1(kColumns[i].identifier);
        return list;
    }();
    return visible;
}

const QStringList& massColumns() { return kMassColumns; }

platform::SortKey initialSortKey(const QString& storedKey, bool storedAscending)
{
    // Without a stored key the stored direction is ignored too: the default key sorts descending
    // even if storedAscending is true.
    if (storedKey.isEmpty()) return {QString::fromLatin1(kDefaultSortKey), false};
    return {storedKey, storedAscending};
}

QString columnTitle(const Column& column, const QString& weightUnitName)
{
    const QString title = platform::localized(QString::fromLatin1(column.titleKey));
    // The unit's name is used for mass columns only; for the others any name may be passed.
    return column.kind == CellKind::Mass ? platform::format(title, weightUnitName) : title;
}

std::shared_ptr<const platform::ValueTransformer> cellTransformer(const Column& column, std::shared_ptr<const UnitChoice> units)
{
    // Date and time cells take no units, so the pointer is dropped here.
    if (column.kind == CellKind::Date || column.kind == CellKind::Time) return std::make_shared<DateCellTransformer>(column.kind);
    return std::make_shared<NumberCellTransformer>(column.kind, column.decimals, std::move(units));
}

CellStyle cellStyle(bool isCurrentEntry, bool isSelected)
{
    // Tested first, so the current entry looks the same whether selected or not; on other rows the
    // selection decides the last flag.
    if (isCurrentEntry) return {kSmallFontPointSize * 1.1, true, true};
    return {kSmallFontPointSize, false, isSelected};
}

platform::Rect anchorSquare(const platform::Rect& rowRect, const platform::Rect& visibleRect)
{
    // Uses only the part of the row that is scrolled into view, so the anchor never lies on a
    // hidden part. A row entirely out of view gives the empty rectangle.
    const platform::Rect visible = rowRect.intersection(visibleRect);
    if (visible == platform::Rect()) return {};
    // Trims both sides equally to leave a centred square: a visible part of 200 by 20 gives an
    // inset of 90 and a width of 20. Truncating keeps the inset whole, so 201 by 20 also gives 90
    // and a width of 21. A part narrower than it is high gives a negative inset, which widens it.
    const double inset = std::trunc((visible.width() - visible.height()) * 0.5);
    return visible.insetBy(inset, 0.0);
}

std::optional<double> bodyMassIndex(std::optional<double> weightKilograms, std::optional<double> sizeMetres)
{
    const double weight = weightKilograms.value_or(0.0);
    const double size = sizeMetres.value_or(0.0);
    // Missing values have become 0 and are refused here, which also prevents a division by zero.
    // The negated comparisons catch NaN as well, which "<= 0.0" would let through. For 72 kg and
    // 1.8 m the result is about 22.2.
    if (!(weight > 0.0) || !(size > 0.0)) return std::nullopt;
    return weight / (size * size);
}

LogEntry newEntry(const LogEntry& currentEntry, platform::Date now)
{
    // Starts from the current entry, so its values serve as the starting point; without one, the
    // new entry has only a date.
    LogEntry entry = currentEntry ? currentEntry->copy()
                                  : std::make_shared<KesaAthleteWeightHistoryItem>(now, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // Needed for the copied case, where the entry must be dated now and not at the time of its
    // source.
    entry->setDate(now);
    return entry;
}

} // namespace athletelog
