#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <memory>
#include <vector>

namespace platform {

struct Error;
class KeyedArchiver;
class KeyedUnarchiver;

// Registers the archived forms (NSComparisonPredicate, NSCompoundPredicate, NSTruePredicate,
// NSFalsePredicate, their operator objects and the constant-value, self and key-path expressions)
// with the archive class registry; repeated calls are free. The classes also register themselves
// when the program starts (wherever predicates are linked in), so a decode finds them without a call.
void registerPredicateArchiveClasses();

// One side of a comparison: a constant, a key path into the evaluated object, or the object
// itself. Immutable once made.
class Expression : public Object {
public:
    // The design's expression type numbers (only these kinds exist here).
    enum class Type : int { ConstantValue = 0, EvaluatedObject = 1, KeyPath = 3 };

    static std::shared_ptr<Expression> constantValue(Value value);
    static std::shared_ptr<Expression> keyPath(const QString& keyPath);
    static std::shared_ptr<Expression> evaluatedObject();

    Type expressionType() const { return m_type; }
    const Value& constantValue() const { return m_constant; }
    const QString& keyPath() const { return m_keyPath; }

    // The constant, the value at the key path of object, or object itself.
    Value expressionValueWithObject(const Value& object) const;
    // Display form: key paths as written, strings quoted, dates as CAST(seconds, "NSDate").
    QString description() const;
    bool isEqual(const Expression& other) const;

    const char* className() const override;

    // Archived form. Key paths are written as the function "valueForKey:" / "valueForKeyPath:" of
    // the evaluated object with one key-path argument, as the platform writes them; reading accepts
    // that form only, and refuses other functions, variables, blocks and aggregates.
    void encodeWithCoder(KeyedArchiver& coder) const;
    bool initWithCoder(KeyedUnarchiver& coder);

    Expression() = default;
    Expression(Type type, Value constant, QString keyPath)
        : m_type(type), m_constant(std::move(constant)), m_keyPath(std::move(keyPath)) {}

private:
    Type m_type = Type::ConstantValue;
    Value m_constant;
    QString m_keyPath;
};
using ExpressionPtr = std::shared_ptr<Expression>;

// A condition on an object. Immutable once made; a changed predicate is a new object, so callers
// can tell by identity whether something changed.
class Predicate : public Object {
public:
    enum class Kind { True, False, Comparison, Compound };

    // TRUEPREDICATE and FALSEPREDICATE.
    static std::shared_ptr<Predicate> truePredicate();
    static std::shared_ptr<Predicate> falsePredicate();

    virtual Kind kind() const = 0;
    virtual bool evaluateWithObject(const Value& object) const = 0;
    // Text form for display and debugging, e.g. name CONTAINS[cd] "run" AND distance > 5000.
    virtual QString predicateFormat() const = 0;
    // Same structure and constants.
    virtual bool isEqual(const Predicate& other) const = 0;
};
using PredicatePtr = std::shared_ptr<Predicate>;

// left OPERATOR right, optionally for any or all members of a to-many left side.
class ComparisonPredicate : public Predicate {
public:
    // The design's operator numbers.
    enum class Operator : int {
        LessThan = 0,
        LessThanOrEqualTo = 1,
        GreaterThan = 2,
        GreaterThanOrEqualTo = 3,
        EqualTo = 4,
        NotEqualTo = 5,
        Matches = 6,
        Like = 7,
        BeginsWith = 8,
        EndsWith = 9,
        In = 10,
        CustomSelector = 11,
        Contains = 99,
        Between = 100,
    };
    enum class Modifier : int { Direct = 0, All = 1, Any = 2 };
    enum Option : unsigned { CaseInsensitive = 1, DiacriticInsensitive = 2, Normalized = 4 };

    // nullptr with *error filled for an operator that is not offered (MATCHES, custom selectors,
    // unknown numbers), a modifier out of range or a missing expression.
    static std::shared_ptr<ComparisonPredicate> create(ExpressionPtr left, ExpressionPtr right, Modifier modifier,
                                                       Operator type, unsigned options, Error* error = nullptr);
    // keyPath OPERATOR constant.
    static std::shared_ptr<ComparisonPredicate> keyPathComparison(const QString& keyPath, Operator type,
                                                                  Value constant, unsigned options = 0,
                                                                  Modifier modifier = Modifier::Direct);
    static bool isSupportedOperator(int type);

    const ExpressionPtr& leftExpression() const { return m_left; }
    const ExpressionPtr& rightExpression() const { return m_right; }
    Modifier comparisonPredicateModifier() const { return m_modifier; }
    Operator predicateOperatorType() const { return m_type; }
    unsigned options() const { return m_options; }

    Kind kind() const override { return Kind::Comparison; }
    bool evaluateWithObject(const Value& object) const override;
    QString predicateFormat() const override;
    bool isEqual(const Predicate& other) const override;
    const char* className() const override { return "NSComparisonPredicate"; }

    // Archived form: "NSLeftExpression", "NSRightExpression" and "NSPredicateOperator" (an operator
    // object with "NSOperatorType", "NSModifier" and the options). MATCHES and custom selectors are
    // refused when reading.
    void encodeWithCoder(KeyedArchiver& coder) const;
    bool initWithCoder(KeyedUnarchiver& coder);

    ComparisonPredicate() = default;
    ComparisonPredicate(ExpressionPtr left, ExpressionPtr right, Modifier modifier, Operator type, unsigned options)
        : m_left(std::move(left)), m_right(std::move(right)), m_modifier(modifier), m_type(type), m_options(options) {}

private:
    bool evaluateValues(const Value& left, const Value& right) const;

    ExpressionPtr m_left;
    ExpressionPtr m_right;
    Modifier m_modifier = Modifier::Direct;
    Operator m_type = Operator::EqualTo;
    unsigned m_options = 0;
};

// AND / OR of any number of predicates, or NOT of one. An AND of none holds, an OR of none not.
class CompoundPredicate : public Predicate {
public:
    // The design's compound type numbers.
    enum class Type : int { Not = 0, And = 1, Or = 2 };

    static std::shared_ptr<CompoundPredicate> create(Type type, std::vector<PredicatePtr> subpredicates);
    static std::shared_ptr<CompoundPredicate> andPredicate(std::vector<PredicatePtr> subpredicates);
    static std::shared_ptr<CompoundPredicate> orPredicate(std::vector<PredicatePtr> subpredicates);
    static std::shared_ptr<CompoundPredicate> notPredicate(PredicatePtr subpredicate);

    Type compoundPredicateType() const { return m_type; }
    const std::vector<PredicatePtr>& subpredicates() const { return m_subpredicates; }

    Kind kind() const override { return Kind::Compound; }
    bool evaluateWithObject(const Value& object) const override;
    QString predicateFormat() const override;
    bool isEqual(const Predicate& other) const override;
    const char* className() const override { return "NSCompoundPredicate"; }

    // Archived form: "NSCompoundPredicateType" and "NSSubpredicates" (an array of predicates).
    void encodeWithCoder(KeyedArchiver& coder) const;
    bool initWithCoder(KeyedUnarchiver& coder);

    CompoundPredicate() = default;
    CompoundPredicate(Type type, std::vector<PredicatePtr> subpredicates)
        : m_type(type), m_subpredicates(std::move(subpredicates)) {}

private:
    Type m_type = Type::And;
    std::vector<PredicatePtr> m_subpredicates; // no null entries
};

// The value at a key path ("weatherData.temperature") of an object, the one place predicates read
// objects through: objects by their key-value tables, dictionaries by key; arrays and sets give the
// values of their members (to-many key paths); anything else gives nil.
Value predicateValueForKeyPath(const Value& object, const QString& keyPath);

} // namespace platform
