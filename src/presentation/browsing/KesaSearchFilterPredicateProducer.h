#pragma once

#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Predicate.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// How the value text of a search field becomes the stored value it is compared with.
enum class SearchValueConversion {
    Text,          // stays text; "=" means contains, any other operator not equal (case-insensitive)
    Day,           // a date in the short date style; compared as the whole day
    TimeInterval,  // "1:02:03" -> seconds
    Pace,          // "8:00" per km or per mile (speed choice) -> seconds per km
    Distance,      // km or miles -> metres
    SmallDistance, // m or ft -> metres
    Speed,         // km/h or mph -> metres per second
    Temperature,   // °C or °F -> °C
    Integer,       // the text's leading integer
};

// One entry of the field table: the search key typed by the user, the activity key path compared,
// the text key of its description, the operators offered and the display unit's name (empty for
// text and date fields).
struct SearchQueryField {
    QString key;
    QString activityKeyPath;
    QString descriptionKey;
    QStringList operators;
    QString unitName;
    SearchValueConversion conversion = SearchValueConversion::Text;

    // The localized description.
    QString description() const;
};

// One component split at its operator.
struct SearchFilterComponentSplit {
    QString key;   // trimmed, as typed
    QString value; // trimmed
    platform::ComparisonPredicate::Operator op = platform::ComparisonPredicate::Operator::EqualTo;
    QString operatorString;
};

// Turns the search field's text into a predicate over activities. The text is a list of
// components separated by the first "," or ";" it holds (only that character separates); each
// component is "key operator value" with a key of the field table, or free text searched in the
// region, location, route, notes and tags. Components are AND-ed in order.
//
// Only predicate objects are built: no text is ever read as a predicate format, so whatever the
// user types only chooses among the fixed fields and operators and fills constants.
//
// Decisions beyond the plain grammar:
// - a key outside the field table makes the component free text;
// - free text is trimmed (a leading space would miss matches at a field's start);
// - a date compared with a day means the whole day: = D is [D, D+1), <= D before D+1, > D from D+1,
//   <> D outside [D, D+1); a text that is no date compares with nil;
// - with pace per mile, a "pc" value is read per mile and stored per kilometre.
//
// Unit choices are passed in (taken on the main thread) so the producer never reads settings.
// Main thread only (one date formatter being configured).
class KesaSearchFilterPredicateProducer {
public:
    explicit KesaSearchFilterPredicateProducer(int64_t unitOptions,
                                               const platform::Locale& locale = platform::Locale::current(),
                                               const platform::TimeZone& zone = platform::TimeZone::defaultZone());

    // The predicate of a search text, or nullptr (nothing to filter).
    platform::PredicatePtr predicateForSearchFilter(const QString& text) const;

    // The field table with the unit names of these choices, in the table's order.
    static std::vector<SearchQueryField> availableSearchQueryFields(int64_t unitOptions);
    static const SearchQueryField* fieldForKey(const std::vector<SearchQueryField>& fields, const QString& key);
    // The operator strings in the order they are tried.
    static const QStringList& operatorStrings();

    // Steps, exposed for tests.
    static QChar separatorUsedInFilter(const QString& text); // null when none
    // Non-blank components, as typed.
    static QStringList makeSearchFilterStringComponents(const QString& text);
    // Fails when no operator occurs, it stands at the start or nothing follows it.
    static std::optional<SearchFilterComponentSplit> splitSearchFilterComponent(const QString& component);
    platform::PredicatePtr makeSearchFilterPredicateFromComponent(const QString& component) const;
    // OR of case-insensitive "contains" over the free-text key paths.
    static platform::PredicatePtr freeTextPredicate(const QString& text);

private:
    platform::PredicatePtr fieldPredicate(const SearchQueryField& field, const SearchFilterComponentSplit& split) const;
    platform::PredicatePtr dayPredicate(const QString& keyPath, const QString& text,
                                        platform::ComparisonPredicate::Operator op) const;
    platform::Value numericValue(SearchValueConversion conversion, const QString& text) const;

    int64_t m_unitOptions;
    std::vector<SearchQueryField> m_fields;
    platform::DateFormatter m_dateFormatter;
    platform::Calendar m_calendar;
};

// The query builder's term and how it joins the search text.
namespace SearchQueryBuilder {
// "key op value", or nullopt when the field or operator is missing or the trimmed value empty.
std::optional<QString> searchTerm(const SearchQueryField* field, const QString& operatorString, const QString& value);
// The new search text after adding a term: "old; term" when the field holds another non-blank
// text, the term alone otherwise; nullopt when there is no term (the caller beeps).
std::optional<QString> searchTextAddingTerm(const QString& currentText, const std::optional<QString>& term);
} // namespace SearchQueryBuilder
