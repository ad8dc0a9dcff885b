#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Object.h"
#include "platform/foundation/text/Predicate.h"

#include <QString>
#include <memory>

class BRNamedPredicateFilter;
using BRNamedPredicateFilterPtr = std::shared_ptr<BRNamedPredicateFilter>;

// A filter with a display name, e.g. the periods of the training summary ("Last 7 days": date on
// or after a day). A filter without predicate lets everything through.
class BRNamedPredicateFilter : public platform::Object {
public:
    BRNamedPredicateFilter() = default;
    BRNamedPredicateFilter(QString name, platform::PredicatePtr predicate)
        : m_name(std::move(name)), m_predicate(std::move(predicate)) {}

    static BRNamedPredicateFilterPtr namedPredicateFilterWithName(const QString& name);
    // keyPath == true.
    static BRNamedPredicateFilterPtr namedPredicateFilterWithNameBoolConditionForKey(const QString& name,
                                                                                     const QString& keyPath);
    // keyPath OPERATOR date, for the comparison operators (less than … not equal).
    static BRNamedPredicateFilterPtr namedPredicateFilterWithNameDateConditionForKey(
        const QString& name, const QString& keyPath, platform::Date date,
        platform::ComparisonPredicate::Operator operatorType);
    // Range filters between two dates are not offered: always nullptr.
    static BRNamedPredicateFilterPtr namedPredicateFilterWithNameDateConditionForKeyFromDate(
        const QString& name, const QString& keyPath, platform::Date fromDate,
        platform::ComparisonPredicate::Operator fromOperator, platform::Date toDate,
        platform::ComparisonPredicate::Operator toOperator);

    const char* className() const override { return "BRNamedPredicateFilter"; }

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    platform::PredicatePtr predicate() const { return m_predicate; }
    void setPredicate(platform::PredicatePtr predicate) { m_predicate = std::move(predicate); }

private:
    QString m_name;
    platform::PredicatePtr m_predicate;
};
