/*
 * Holds the table of editable properties with the operators and options of each kind, and rebuilds
 * a predicate tree with its constants moved between stored and display units. convert() makes one
 * Converter per call: any() walks the tree, comparison() picks out the leaves that compare a key
 * path with a constant, and convertedConstant() finds the unit from the key path and runs the
 * matching transformer. A null constant from there means that the leaf stays as it is. The count
 * of unreadable values gathers in the Converter during the walk.
 */
#include "src/presentation/browsing/CustomGroupPredicateConversion.h"

#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/TemperatureValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/Units.h"

#include <QLocale>
#include <QRegularExpression>

#include <memory>

namespace CustomGroupPredicate {

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::Predicate;
using platform::PredicatePtr;
using platform::Value;
using Op = ComparisonPredicate::Operator;

// Built on the first call and kept for the life of the program, so the reference, and the pointers
// from rowTemplateForKeyPath(), stay valid.
const std::vector<RowTemplate>& rowTemplates()
{
    static const std::vector<RowTemplate> rows = [] {
        const auto text = [](const char* key, const char* title) { return RowTemplate{key, title, RowKind::Text, {}, false}; };
        // The last argument is a setting's name, hence the true flag; `fixed` passes the label's
        // own text key instead, or an empty text for a row without a unit.
        const auto bound = [](const char* key, const char* title, RowKind kind, const char* setting) {
            return RowTemplate{key, title, kind, setting, true};
        };
        const auto fixed = [](const char* key, const char* title, RowKind kind, const char* unit) {
            return RowTemplate{key, title, kind, unit, false};
        };
        return std::vector<RowTemplate>{
            text("regionInfoCountryCode", "Country Code"),
            text("regionInfoDivision", "Division"),
            text("regionInfoCity", "City"),
            text("location", "Location"),
            text("route", "Route"),
            text("localizedActivityType", "Activity Type"),
            fixed("date", "Date", RowKind::Date, ""),
            bound("distance", "Active Distance", RowKind::Real, "distanceUnitName"),
            bound("rawDistance", "Total Distance", RowKind::Real, "distanceUnitName"),
            fixed("duration", "Active Duration", RowKind::Duration, "UNIT:h:m:s"),
            fixed("rawDuration", "Total Duration", RowKind::Duration, "UNIT:h:m:s"),
            bound("averageSpeed", "Average Speed", RowKind::Real, "speedUnitName"),
            bound("minSpeed", "Minimum Speed", RowKind::Real, "speedUnitName"),
            bound("maxSpeed", "Maximum Speed", RowKind::Real, "speedUnitName"),
            fixed("averagePace", "Average Pace", RowKind::Duration, "UNIT:h:m:s"),
            fixed("minPace", "Minimum Pace", RowKind::Duration, "UNIT:h:m:s"),
            fixed("maxPace", "Maximum Pace", RowKind::Duration, "UNIT:h:m:s"),
            bound("ascent", "Ascent", RowKind::Real, "smallDistanceUnitName"),
            bound("descent", "Descent", RowKind::Real, "smallDistanceUnitName"),
            fixed("averageHeartrate", "Average Heart Rate", RowKind::Integer, "UNIT:bpm"),
            fixed("minHeartrate", "Minimum Heart Rate", RowKind::Integer, "UNIT:bpm"),
            fixed("maxHeartrate", "Maximum Heart Rate", RowKind::Integer, "UNIT:bpm"),
            fixed("calories", "Calories", RowKind::Integer, "UNIT:kcal"),
            fixed("averageCadence", "Average Cadence", RowKind::Integer, "UNIT:rpm"),
            fixed("minCadence", "Minimum Cadence", RowKind::Integer, "UNIT:rpm"),
            fixed("maxCadence", "Maximum Cadence", RowKind::Integer, "UNIT:rpm"),
            fixed("averagePower", "Average Power", RowKind::Integer, "UNIT:watt"),
            fixed("minPower", "Minimum Power", RowKind::Integer, "UNIT:watt"),
            fixed("maxPower", "Maximum Power", RowKind::Integer, "UNIT:watt"),
            text("weatherData.condition", "Weather"),
            bound("weatherData.temperature", "Temperature", RowKind::Real, "temperatureUnitName"),
            bound("weatherData.windSpeed", "Wind Speed", RowKind::Real, "speedUnitName"),
            text("constitution", "Constitution"),
            text("mood", "Mood"),
            text("intensity", "Intensity"),
            text("equipment", "Equipment"),
            text("notes.string", "Note"),
            text("tagList", "Tag List"),
            fixed("rating", "Rating", RowKind::Integer, ""),
        };
    }();
    return rows;
}

// Linear search for the exact, case-sensitive key path; callers must handle null for a key without
// a row.
const RowTemplate* rowTemplateForKeyPath(const QString& keyPath)
{
    for (const RowTemplate& row : rowTemplates())
        if (row.keyPath == keyPath) return &row;
    return nullptr;
}

// Text gets substring tests and no order comparisons, the other kinds the reverse; only the two
// equality operators are common to both.
std::vector<Op> operatorsForKind(RowKind kind)
{
    if (kind == RowKind::Text) return {Op::EqualTo, Op::NotEqualTo, Op::Contains, Op::BeginsWith, Op::EndsWith};
    return {Op::EqualTo, Op::NotEqualTo, Op::LessThan, Op::GreaterThan, Op::LessThanOrEqualTo, Op::GreaterThanOrEqualTo};
}

unsigned optionsForKind(RowKind kind)
{
    const bool caseInsensitive = kind == RowKind::Text || kind == RowKind::Duration || kind == RowKind::Date;
    return caseInsensitive ? ComparisonPredicate::CaseInsensitive : 0u;
}

namespace {

// Finer than RowKind: Pace is apart from TimeInterval because it needs the per-mile scaling, and
// SmallDistance from Distance because it has its own transformer.
enum class Unit { None, TimeInterval, Pace, Distance, SmallDistance, Speed, Temperature };

Unit unitForKeyPath(const QString& keyPath)
{
    // Every Real and Duration row of rowTemplates() has its key here. A new row of these kinds
    // needs an entry too, or its constants pass through unconverted. Integer, Text and Date keys
    // are absent and give None.
    static const std::vector<std::pair<QString, Unit>> table{
        {"duration", Unit::TimeInterval},   {"rawDuration", Unit::TimeInterval},
        {"averageSpeed", Unit::Speed},      {"minSpeed", Unit::Speed},
        {"maxSpeed", Unit::Speed},          {"weatherData.windSpeed", Unit::Speed},
        {"distance", Unit::Distance},       {"rawDistance", Unit::Distance},
        {"ascent", Unit::SmallDistance},    {"descent", Unit::SmallDistance},
        {"weatherData.temperature", Unit::Temperature},
        {"averagePace", Unit::Pace},        {"minPace", Unit::Pace},
        {"maxPace", Unit::Pace},
    };
    for (const auto& [key, unit] : table)
        if (key == keyPath) return unit;
    return Unit::None;
}

std::unique_ptr<platform::ValueTransformer> transformerFor(Unit unit, int64_t unitOptions)
{
    std::unique_ptr<UnitValueTransformer> transformer;
    switch (unit) {
    // Pace is handled as a time here; the per-mile factor is applied by convertedConstant().
    case Unit::TimeInterval:
    case Unit::Pace: transformer = std::make_unique<TimeIntervalValueTransformer>(); break;
    case Unit::Distance: transformer = std::make_unique<DistanceValueTransformer>(); break;
    case Unit::SmallDistance: transformer = std::make_unique<SmallDistanceValueTransformer>(); break;
    case Unit::Speed: transformer = std::make_unique<SpeedValueTransformer>(); break;
    case Unit::Temperature: transformer = std::make_unique<TemperatureValueTransformer>(); break;
    case Unit::None: return nullptr;
    }
    // None has returned by now, so the pointer is set. The options must be given before the first
    // conversion, as they decide the display unit.
    transformer->setUnitOptions(unitOptions);
    return transformer;
}

// Whether a display value is something its transformer reads as meant: the transformers read any
// text, giving 0 for what they do not understand, which would store a wrong bound.
bool readable(Unit unit, const Value& constant)
{
    // Only text can be misread; a number goes to the transformer as it is.
    if (!constant.isString()) return true;
    const QString text = constant.toString().trimmed();
    if (unit == Unit::TimeInterval || unit == Unit::Pace) {
        // One to four numbers separated by colons, each with an optional fraction: "90", "5:30"
        // and "1:02:03.5" match, while an empty text, "-5", "5:" and "5 min" do not.
        static const QRegularExpression clock(QStringLiteral("^\\d+(\\.\\d+)?(:\\d+(\\.\\d+)?){0,3}$"));
        return clock.match(text).hasMatch();
    }
    bool ok = false;
    text.toDouble(&ok);
    // The C form was tried first, so "12.5" passes in every locale; "12,5" passes only here, where
    // the default locale has a decimal comma.
    if (!ok) QLocale().toDouble(text, &ok);
    return ok;
}

// The state of one conversion. It holds the calendar by reference, so it must not outlive the one
// given to convert().
struct Converter {
    Direction direction;
    int64_t unitOptions;
    const platform::Calendar& calendar;
    int unreadable = 0;

    // A pace shown per mile when distances are not metric.
    bool pacePerMile() const { return !units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricDistance); }

    // The converted constant, or null when there is nothing to convert (or it cannot be read).
    Value convertedConstant(const QString& keyPath, const Value& constant)
    {
        const Unit unit = unitForKeyPath(keyPath);
        if (unit == Unit::None) {
            // Dates have no unit but lose their time of day when stored: 15:40 becomes the start
            // of that day. On the way to display they stay as they are.
            if (direction == Direction::ToStored && keyPath == QLatin1String("date") && constant.isDate())
                return Value(calendar.startOfDay(constant.toDate()));
            return Value();
        }
        // A null constant is not counted as unreadable; its comparison simply stays.
        if (constant.isNull()) return Value();
        const auto transformer = transformerFor(unit, unitOptions);
        if (direction == Direction::ToDisplay) {
            Value stored = constant;
            // Stored paces are per kilometre, so the scaling comes before the transformer: 300 s
            // becomes 300 * 1.609 = about 483 s, which is 8:03 per mile.
            if (unit == Unit::Pace && pacePerMile()) stored = Value(constant.toDouble() * units::kKilometresPerMile);
            return transformer->transformedValue(stored);
        }
        const Value read = readable(unit, constant) ? transformer->reverseTransformedValue(constant) : Value();
        // A null from the transformer counts as unreadable, just like text that fails the check.
        if (read.isNull()) {
            ++unreadable;
            return Value();
        }
        // The display steps in reverse, first read, then scale: 483 s per mile goes back to about
        // 300 s per kilometre.
        if (unit == Unit::Pace && pacePerMile()) return Value(read.toDouble() * units::kMilesPerKilometre);
        return read;
    }

    // Returns the same object when nothing is converted and a new comparison otherwise, so a
    // predicate shared with the caller is not altered.
    PredicatePtr comparison(const std::shared_ptr<ComparisonPredicate>& predicate)
    {
        const auto& left = predicate->leftExpression();
        const auto& right = predicate->rightExpression();
        // Both types are checked before keyPath() and constantValue() are read. A constant on the
        // left with the key path on the right is therefore kept too, even for a key that has a
        // unit.
        if (left->expressionType() != platform::Expression::Type::KeyPath ||
            right->expressionType() != platform::Expression::Type::ConstantValue)
            return predicate;
        const Value converted = convertedConstant(left->keyPath(), right->constantValue());
        // Null also stands for an unreadable value: the display text then stays in the predicate
        // and only the count tells, so callers must look at unreadableValues before they store the
        // result.
        if (converted.isNull()) return predicate;
        return ComparisonPredicate::keyPathComparison(left->keyPath(), predicate->predicateOperatorType(), converted,
                                                      predicate->options());
    }

    // Recursive walk. The kind is tested before each static cast, because a cast to the wrong
    // class would be undefined behaviour.
    PredicatePtr any(const PredicatePtr& predicate)
    {
        if (!predicate) return nullptr;
        if (predicate->kind() == Predicate::Kind::Comparison)
            return comparison(std::static_pointer_cast<ComparisonPredicate>(predicate));
        if (predicate->kind() != Predicate::Kind::Compound) return nullptr;
        const auto compound = std::static_pointer_cast<CompoundPredicate>(predicate);
        std::vector<PredicatePtr> converted;
        // A child that gives null is left out, so the new compound can have fewer children than
        // the old one, or none.
        for (const PredicatePtr& sub : compound->subpredicates())
            if (PredicatePtr c = any(sub)) converted.push_back(std::move(c));
        return CompoundPredicate::create(compound->compoundPredicateType(), std::move(converted));
    }
};

} // namespace

Result convert(const PredicatePtr& predicate, Direction direction, int64_t unitOptions, const platform::Calendar& calendar)
{
    Converter converter{direction, unitOptions, calendar};
    Result result;
    result.predicate = converter.any(predicate);
    // Read after the walk, which is what fills the count.
    result.unreadableValues = converter.unreadable;
    return result;
}

} // namespace CustomGroupPredicate
