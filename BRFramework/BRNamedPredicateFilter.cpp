/*
 * Builds shared filter objects that pair a display name with a comparison of one key path against
 * a constant, or with no predicate at all. The variant for a range of two dates builds nothing, so
 * its callers must check the pointer.
 */
#include "BRFramework/BRNamedPredicateFilter.h"

#include "platform/foundation/values/Value.h"

using platform::ComparisonPredicate;

BRNamedPredicateFilterPtr BRNamedPredicateFilter::namedPredicateFilterWithName(const QString& name)
{
    // Code that applies such a filter has to test predicate() for null before evaluating it.
    return std::make_shared<BRNamedPredicateFilter>(name, nullptr);
}

BRNamedPredicateFilterPtr BRNamedPredicateFilter::namedPredicateFilterWithNameBoolConditionForKey(
    const QString& name, const QString& keyPath)
{
    return std::make_shared<BRNamedPredicateFilter>(
        name, ComparisonPredicate::keyPathComparison(keyPath, ComparisonPredicate::Operator::EqualTo, platform::Value(true)));
}

BRNamedPredicateFilterPtr BRNamedPredicateFilter::namedPredicateFilterWithNameDateConditionForKey(
    const QString& name, const QString& keyPath, platform::Date date, ComparisonPredicate::Operator operatorType)
{
    // The operator is passed on unchanged, so it alone decides whether the date itself matches.
    return std::make_shared<BRNamedPredicateFilter>(
        name, ComparisonPredicate::keyPathComparison(keyPath, operatorType, platform::Value(date)));
}

BRNamedPredicateFilterPtr BRNamedPredicateFilter::namedPredicateFilterWithNameDateConditionForKeyFromDate(
    const QString&, const QString&, platform::Date, ComparisonPredicate::Operator, platform::Date,
    ComparisonPredicate::Operator)
{
    return nullptr;
}
