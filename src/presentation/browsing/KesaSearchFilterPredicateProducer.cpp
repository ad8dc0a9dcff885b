/*
 * Turns the text of a search filter into a predicate, and composes such text from a chosen field,
 * operator and value. predicateForSearchFilter cuts the text into components, splits each into
 * key, operator and value, and looks the key up in the field table; a component without a known
 * key becomes a free text search. The field's conversion then decides whether the value is
 * compared as text, as a calendar day or as a number. The unit options given to the constructor
 * select both the unit names in the field table and the units typed numbers are read in, so the
 * two agree.
 */
#include "src/presentation/browsing/KesaSearchFilterPredicateProducer.h"

#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/TemperatureValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/Units.h"

#include <algorithm>
#include <cmath>

using platform::ComparisonPredicate;
using platform::CompoundPredicate;
using platform::PredicatePtr;
using platform::Value;
using Op = platform::ComparisonPredicate::Operator;

namespace {

// The key paths free text is searched in, in this order.
const QStringList& freeTextKeyPaths()
{
    static const QStringList paths{"regionInfoCountryCode", "regionInfoDivision", "regionInfoCity", "location",
                                   "route", "notes.string", "tagList"};
    return paths;
}

struct OperatorEntry {
    const char* text;
    Op op;
};
// Two-character operators first, so "t>=1:00:00" is not read as "t>" "=1:00:00".
constexpr OperatorEntry kOperators[] = {{"<=", Op::LessThanOrEqualTo}, {">=", Op::GreaterThanOrEqualTo},
                                        {"<>", Op::NotEqualTo},       {"<", Op::LessThan},
                                        {"=", Op::EqualTo},           {">", Op::GreaterThan}};

QString trimmed(const QString& text) { return text.trimmed(); }

// The text's leading integer as a number (0 when it does not start with one).
Value integerValue(const QString& text)
{
    const double number = platform::leadingDoubleValue(text);
    // Drops the fraction, so "150.9" gives 150. The limits lie just inside the int64_t range of
    // about 9.22e18, because converting a double beyond that range is undefined; infinities and
    // NaN become 0 for the same reason.
    return Value(int64_t(std::isfinite(number) ? std::clamp(std::trunc(number), -9.0e18, 9.0e18) : 0.0));
}

Value reversed(const platform::ValueTransformer& transformer, const QString& text)
{
    return transformer.reverseTransformedValue(Value(text));
}

} // namespace

QString SearchQueryField::description() const { return units::localizedOrKey(descriptionKey); }

std::vector<SearchQueryField> KesaSearchFilterPredicateProducer::availableSearchQueryFields(int64_t options)
{
    // These are the two cases fieldPredicate distinguishes for text: equality and everything else.
    const QStringList text{"=", "<>"};
    const QStringList numeric{">", ">=", "=", "<=", "<", "<>"};
    auto unit = [options](UnitName name) { return units::unitName(name, options); };
    using C = SearchValueConversion;
    // The entries are positional: typed key, key path on the activity, description key, operators
    // offered, unit text, conversion. Unit text and conversion must stand for the same quantity,
    // since the conversion alone decides how a typed number is read.
    return {
        {"cc", "regionInfoCountryCode", "ACT:NAME:RegionCountry", text, {}, C::Text},
        {"div", "regionInfoDivision", "ACT:NAME:RegionDivision", text, {}, C::Text},
        {"city", "regionInfoCity", "ACT:NAME:RegionCity", text, {}, C::Text},
        {"loc", "location", "ACT:NAME:Location", text, {}, C::Text},
        {"rt", "route", "ACT:NAME:Route", text, {}, C::Text},
        {"nt", "notes.string", "ACT:NAME:Notes", text, {}, C::Text},
        {"tag", "tagList", "ACT:NAME:Tags", text, {}, C::Text},
        {"dt", "date", "ACT:NAME:Date", numeric, {}, C::Day},
        {"t", "duration", "Active Duration", numeric, unit(UnitName::TimeInterval), C::TimeInterval},
        {"d", "distance", "Active Distance", numeric, unit(UnitName::Distance), C::Distance},
        {"sp", "averageSpeed", "Average Speed", numeric, unit(UnitName::Speed), C::Speed},
        {"pc", "averagePace", "Average Pace", numeric, unit(UnitName::Pace), C::Pace},
        {"asc", "ascent", "Ascent", numeric, unit(UnitName::SmallDistance), C::SmallDistance},
        {"dsc", "descent", "Descent", numeric, unit(UnitName::SmallDistance), C::SmallDistance},
        {"cal", "calories", "Calories", numeric, units::localizedOrKey("UNIT:kcal"), C::Integer},
        {"pw", "averagePower", "Average Power", numeric, units::localizedOrKey("UNIT:watt"), C::Integer},
        {"hr", "averageHeartrate", "Average Heart Rate", numeric, units::localizedOrKey("UNIT:bpm"), C::Integer},
        {"cd", "averageCadence", "Average Cadence", numeric, units::localizedOrKey("UNIT:rpm"), C::Integer},
        {"temp", "weatherData.temperature", "Temperature", numeric, unit(UnitName::Temperature), C::Temperature},
        {"wind", "weatherData.windSpeed", "Wind Speed", numeric, unit(UnitName::Speed), C::Speed},
    };
}

// The first key that matches regardless of case wins, so "T" finds "t". The result points into
// fields and is valid only while that vector lives unchanged.
const SearchQueryField* KesaSearchFilterPredicateProducer::fieldForKey(const std::vector<SearchQueryField>& fields,
                                                                       const QString& key)
{
    for (const SearchQueryField& field : fields) {
        if (field.key.compare(key, Qt::CaseInsensitive) == 0) return &field;
    }
    return nullptr;
}

const QStringList& KesaSearchFilterPredicateProducer::operatorStrings()
{
    // Derived from the parsing table, so an operator added there appears here too, in the same
    // order.
    static const QStringList strings = [] {
        QStringList list;
        for (const OperatorEntry& entry : kOperators) list << QString::fromLatin1(entry.text);
        return list;
    }();
    return strings;
}

KesaSearchFilterPredicateProducer::KesaSearchFilterPredicateProducer(int64_t unitOptions,
                                                                     const platform::Locale& locale,
                                                                     const platform::TimeZone& zone)
    : m_unitOptions(unitOptions), m_fields(availableSearchQueryFields(unitOptions)), m_dateFormatter(locale, zone),
      m_calendar(zone, locale)
{
    // Typed days are read in the locale's short date form, without a time. Formatter and calendar
    // are given the same zone, so the start of day taken later belongs to the day that was typed.
    m_dateFormatter.setDateStyle(platform::DateFormatter::Style::Short);
    m_dateFormatter.setTimeStyle(platform::DateFormatter::Style::None);
}

// The first comma or semicolon in the text becomes the separator for all of it, and the other
// character is then ordinary text: "a;b,c" separates into "a" and "b,c". A null character means
// there is a single component.
QChar KesaSearchFilterPredicateProducer::separatorUsedInFilter(const QString& text)
{
    for (const QChar c : text) {
        if (c == u',' || c == u';') return c;
    }
    return QChar();
}

QStringList KesaSearchFilterPredicateProducer::makeSearchFilterStringComponents(const QString& text)
{
    const QChar separator = separatorUsedInFilter(text);
    const QStringList parts = separator.isNull() ? QStringList{text} : text.split(separator);
    QStringList components;
    for (const QString& part : parts) {
        // Blank parts are dropped but the others keep their spaces, which later steps trim:
        // "t>1:00:00;; d>10" gives "t>1:00:00" and " d>10".
        if (!trimmed(part).isEmpty()) components << part;
    }
    return components;
}

std::optional<SearchFilterComponentSplit> KesaSearchFilterPredicateProducer::splitSearchFilterComponent(
    const QString& component)
{
    // The order of the table decides, not the position in the text: "a<b>=c" splits at ">=" into
    // "a<b" and "c", although "<" comes earlier.
    for (const OperatorEntry& entry : kOperators) {
        const QString text = QString::fromLatin1(entry.text);
        const qsizetype at = component.indexOf(text);
        if (at < 0) continue;
        // The first operator that occurs decides, even when it fails the split.
        if (at == 0 || at + text.size() >= component.size()) return std::nullopt;
        SearchFilterComponentSplit split{trimmed(component.left(at)), trimmed(component.mid(at + text.size())),
                                         entry.op, text};
        // The length test above lets blanks through: in "t > " a space follows the operator, and
        // only trimming shows that the value is empty.
        if (split.key.isEmpty() || split.value.isEmpty()) return std::nullopt;
        return split;
    }
    return std::nullopt;
}

// One term per key path, joined with or, so an activity matches as soon as a single path contains
// the text in any case.
PredicatePtr KesaSearchFilterPredicateProducer::freeTextPredicate(const QString& text)
{
    std::vector<PredicatePtr> terms;
    for (const QString& path : freeTextKeyPaths()) {
        terms.push_back(ComparisonPredicate::keyPathComparison(path, Op::Contains, Value(text),
                                                               ComparisonPredicate::CaseInsensitive));
    }
    return CompoundPredicate::orPredicate(std::move(terms));
}

PredicatePtr KesaSearchFilterPredicateProducer::makeSearchFilterPredicateFromComponent(const QString& component) const
{
    const std::optional<SearchFilterComponentSplit> split = splitSearchFilterComponent(component);
    const SearchQueryField* field = split ? fieldForKey(m_fields, split->key) : nullptr;
    // Reached both when the component does not split and when its key is unknown. The whole
    // component is then searched, operator included: "a=b" looks for the text "a=b". Past this
    // block split is known to hold a value.
    if (!field) {
        const QString text = trimmed(component);
        return text.isEmpty() ? nullptr : freeTextPredicate(text);
    }
    return fieldPredicate(*field, *split);
}

PredicatePtr KesaSearchFilterPredicateProducer::fieldPredicate(const SearchQueryField& field,
                                                               const SearchFilterComponentSplit& split) const
{
    switch (field.conversion) {
    case SearchValueConversion::Text:
        // Equality on text means contains, so "city=york" also finds "New York". Any other
        // operator becomes not equal, which compares with the entire value.
        return ComparisonPredicate::keyPathComparison(field.activityKeyPath,
                                                      split.op == Op::EqualTo ? Op::Contains : Op::NotEqualTo,
                                                      Value(split.value), ComparisonPredicate::CaseInsensitive);
    case SearchValueConversion::Day:
        return dayPredicate(field.activityKeyPath, split.value, split.op);
    default:
        // Here the operator is used as typed, because numericValue has already brought the number
        // to the unit being compared.
        return ComparisonPredicate::keyPathComparison(field.activityKeyPath, split.op,
                                                      numericValue(field.conversion, split.value));
    }
}

// A date is a moment but the typed text names a whole day, so each operator is rewritten against
// the half-open range from start to next. For 5 March, "<=" means before 6 March 0:00, ">" means
// from 6 March 0:00 on, and "<" means before 5 March 0:00.
PredicatePtr KesaSearchFilterPredicateProducer::dayPredicate(const QString& keyPath, const QString& text, Op op) const
{
    const std::optional<platform::Date> date = m_dateFormatter.dateFromString(text);
    // An unreadable date still gives a comparison, with a null value, so the component neither
    // disappears from the filter nor turns into free text.
    if (!date) return ComparisonPredicate::keyPathComparison(keyPath, op, Value());
    const platform::Date start = m_calendar.startOfDay(*date);
    // Adds a calendar day rather than 24 hours, since a day on which the clocks change is shorter
    // or longer.
    const platform::Date next = m_calendar.dateByAddingUnit(platform::Calendar::Day, 1, start);
    auto compare = [&keyPath](Op o, platform::Date d) { return ComparisonPredicate::keyPathComparison(keyPath, o, Value(d)); };
    switch (op) {
    case Op::EqualTo:
        return CompoundPredicate::andPredicate({compare(Op::GreaterThanOrEqualTo, start), compare(Op::LessThan, next)});
    case Op::NotEqualTo:
        // The complement of the range above needs or: no date is both before start and at or after
        // next.
        return CompoundPredicate::orPredicate({compare(Op::LessThan, start), compare(Op::GreaterThanOrEqualTo, next)});
    case Op::LessThan:
        return compare(Op::LessThan, start);
    case Op::LessThanOrEqualTo:
        return compare(Op::LessThan, next);
    case Op::GreaterThan:
        return compare(Op::GreaterThanOrEqualTo, next);
    // Of the operators a split can yield, only ">=" is left for this case.
    default:
        return compare(Op::GreaterThanOrEqualTo, start);
    }
}

Value KesaSearchFilterPredicateProducer::numericValue(SearchValueConversion conversion, const QString& text) const
{
    switch (conversion) {
    case SearchValueConversion::TimeInterval: {
        TimeIntervalValueTransformer transformer;
        transformer.setUnitOptions(m_unitOptions);
        return reversed(transformer, text);
    }
    case SearchValueConversion::Pace: {
        TimeIntervalValueTransformer transformer;
        const Value perUnit = reversed(transformer, text);
        // With the metric speed flag the typed pace is already per kilometre. Null is returned
        // before the multiplication, which would make a number of it.
        if (perUnit.isNull() || units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricSpeed)) return perUnit;
        // Time per mile times miles per kilometre gives time per kilometre: 480 per mile becomes
        // about 298.
        return Value(perUnit.toDouble() * units::kMilesPerKilometre);
    }
    case SearchValueConversion::Distance: {
        DistanceValueTransformer transformer;
        transformer.setUnitOptions(m_unitOptions);
        return reversed(transformer, text);
    }
    case SearchValueConversion::SmallDistance: {
        SmallDistanceValueTransformer transformer;
        transformer.setUnitOptions(m_unitOptions);
        return reversed(transformer, text);
    }
    case SearchValueConversion::Speed: {
        SpeedValueTransformer transformer;
        transformer.setUnitOptions(m_unitOptions);
        return reversed(transformer, text);
    }
    case SearchValueConversion::Temperature: {
        TemperatureValueTransformer transformer;
        transformer.setUnitOptions(m_unitOptions);
        return reversed(transformer, text);
    }
    // Serves the integer fields; fieldPredicate handles text and days itself and does not send
    // them here.
    default:
        return integerValue(text);
    }
}

// Components are joined with and, so "loc=Paris; t>1:00:00" demands both. Text that is empty,
// blank or made of separators alone gives null, and a single component's predicate is returned
// without a compound around it.
PredicatePtr KesaSearchFilterPredicateProducer::predicateForSearchFilter(const QString& text) const
{
    if (text.isEmpty()) return nullptr;
    std::vector<PredicatePtr> predicates;
    for (const QString& component : makeSearchFilterStringComponents(text)) {
        if (PredicatePtr predicate = makeSearchFilterPredicateFromComponent(component)) {
            predicates.push_back(std::move(predicate));
        }
    }
    if (predicates.empty()) return nullptr;
    if (predicates.size() == 1) return predicates.front();
    return CompoundPredicate::andPredicate(std::move(predicates));
}

std::optional<QString> SearchQueryBuilder::searchTerm(const SearchQueryField* field, const QString& operatorString,
                                                      const QString& value)
{
    const QString text = value.trimmed();
    // Only operators the field offers are accepted, so a text field refuses ">".
    if (!field || !field->operators.contains(operatorString) || text.isEmpty()) return std::nullopt;
    // The spaces are trimmed away again when the term is parsed. All three arguments go into one
    // arg call, so a "%1" inside the value is not replaced in turn.
    return QStringLiteral("%1 %2 %3").arg(field->key, operatorString, text);
}

std::optional<QString> SearchQueryBuilder::searchTextAddingTerm(const QString& currentText,
                                                                const std::optional<QString>& term)
{
    if (!term) return std::nullopt;
    const QString old = currentText.trimmed();
    // A term equal to the whole current text is not added again; one that is merely part of a
    // longer text is. "loc = Paris" with "t > 1:00:00" becomes "loc = Paris; t > 1:00:00".
    if (!old.isEmpty() && old != *term) return QStringLiteral("%1; %2").arg(old, *term);
    return *term;
}
