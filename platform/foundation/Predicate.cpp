/*
 * Evaluates trees of conditions against a Value and writes them out as predicate text. A
 * CompoundPredicate asks its subpredicates in turn; a ComparisonPredicate resolves its left and
 * right Expression against the object and hands both results to evaluateValues, which relies on
 * the folding, ordering and equality helpers. The create functions check their arguments and
 * return null for a bad combination, and evaluation relies on those checks. Values that cannot be
 * compared give a plain result instead of an error, so evaluation has no failure path of its own.
 */
#include "platform/foundation/Predicate.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/PropertyTable.h"

#include <QStringList>
#include <optional>

namespace platform {

// ---- key-value access ----------------------------------------------------------------------

namespace {

// Asking a collection for a key asks its members and collects the answers, so nested collections
// give nested results.
Value valueForKey(const Value& object, QStringView key)
{
    switch (object.type()) {
    case Value::Type::Dictionary: return object.toDictionary().value(key.toString());
    case Value::Type::Object: {
        const ObjectPtr o = object.toObject();
        return o ? o->valueForKey(key.toString()) : Value();
    }
    case Value::Type::Array: {
        ValueArray values;
        values.reserve(object.toArray().size());
        // A null answer keeps its place, so the result has as many entries as the array. The set
        // branch below drops nulls instead.
        for (const Value& member : object.toArray()) values.push_back(valueForKey(member, key));
        return Value(std::move(values));
    }
    case Value::Type::Set: {
        ValueArray values;
        for (const Value& member : object.toArray()) {
            Value v = valueForKey(member, key);
            if (!v.isNull()) values.push_back(std::move(v));
        }
        return Value::set(std::move(values));
    }
    // Numbers, strings and other plain values have no keys, so they read as null.
    default: return Value();
    }
}

} // namespace

// Walks the path one key at a time, each key applied to the previous result, and stops at the
// first null. For an object whose "a" is an array of two dictionaries with b = 1 and b = 2, "a.b"
// gives the array 1, 2, which ANY and ALL can then test. An empty path looks up the empty key; it
// does not return the object itself.
Value predicateValueForKeyPath(const Value& object, const QString& keyPath)
{
    Value current = object;
    for (QStringView key : QStringView(keyPath).split(u'.')) {
        if (current.isNull()) break;
        current = valueForKey(current, key);
    }
    return current;
}

// ---- expressions ---------------------------------------------------------------------------

namespace {

QString constantDescription(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("nil");
    case Value::Type::String: {
        QString text = value.toString();
        // Backslashes must be doubled before quotes are escaped; in the other order the
        // backslashes added for the quotes would be doubled too. The text a"b comes out as "a\"b".
        text.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("\""), QStringLiteral("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    case Value::Type::Date:
        return formatC("CAST(%f, \"NSDate\")", value.toDate().timeIntervalSinceReferenceDate);
    case Value::Type::Array:
    // Arrays and sets both print in braces, so the text alone does not tell them apart.
    case Value::Type::Set: {
        QStringList parts;
        for (const Value& member : value.toArray()) parts << constantDescription(member);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default: return valueDescription(value, FormatFlavour::C);
    }
}

} // namespace

std::shared_ptr<Expression> Expression::constantValue(Value value)
{
    return std::make_shared<Expression>(Type::ConstantValue, std::move(value), QString());
}

std::shared_ptr<Expression> Expression::keyPath(const QString& keyPath)
{
    return std::make_shared<Expression>(Type::KeyPath, Value(), keyPath);
}

std::shared_ptr<Expression> Expression::evaluatedObject()
{
    return std::make_shared<Expression>(Type::EvaluatedObject, Value(), QString());
}

Value Expression::expressionValueWithObject(const Value& object) const
{
    switch (m_type) {
    case Type::ConstantValue: return m_constant;
    case Type::KeyPath: return predicateValueForKeyPath(object, m_keyPath);
    case Type::EvaluatedObject: return object;
    }
    return Value();
}

QString Expression::description() const
{
    switch (m_type) {
    case Type::ConstantValue: return constantDescription(m_constant);
    case Type::KeyPath: return m_keyPath;
    case Type::EvaluatedObject: return QStringLiteral("SELF");
    }
    return QString();
}

bool Expression::isEqual(const Expression& other) const
{
    if (m_type != other.m_type) return false;
    switch (m_type) {
    // The types are compared first, so constants of different value types are unequal here
    // whatever == says about them. This is stricter than valuesEqual, which evaluation uses.
    case Type::ConstantValue: return m_constant.type() == other.m_constant.type() && m_constant == other.m_constant;
    case Type::KeyPath: return m_keyPath == other.m_keyPath;
    case Type::EvaluatedObject: return true;
    }
    return false;
}

const char* Expression::className() const
{
    switch (m_type) {
    case Type::ConstantValue: return "NSConstantValueExpression";
    case Type::KeyPath: return "NSKeyPathExpression";
    case Type::EvaluatedObject: return "NSSelfExpression";
    }
    return "NSExpression";
}

// ---- true and false ------------------------------------------------------------------------

namespace {

class ConstantPredicate final : public Predicate {
public:
    explicit ConstantPredicate(bool value) : m_value(value) {}
    Kind kind() const override { return m_value ? Kind::True : Kind::False; }
    bool evaluateWithObject(const Value&) const override { return m_value; }
    QString predicateFormat() const override
    {
        return m_value ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
    }
    // The kind already carries the truth value, so comparing kinds is enough and no cast is
    // needed.
    bool isEqual(const Predicate& other) const override { return other.kind() == kind(); }
    const char* className() const override { return m_value ? "NSTruePredicate" : "NSFalsePredicate"; }

private:
    bool m_value;
};

} // namespace

std::shared_ptr<Predicate> Predicate::truePredicate()
{
    return std::make_shared<ConstantPredicate>(true);
}

std::shared_ptr<Predicate> Predicate::falsePredicate()
{
    return std::make_shared<ConstantPredicate>(false);
}

// ---- comparisons ---------------------------------------------------------------------------

namespace {

using Operator = ComparisonPredicate::Operator;

// Texts as the options compare them: without case (full case folding) and/or without accents.
QString folded(const QString& text, unsigned options)
{
    QString out = text;
    if (options & ComparisonPredicate::DiacriticInsensitive) {
        // Canonical decomposition splits an accented letter into its base letter and combining
        // marks, and dropping the marks leaves the base: "é" becomes "e". Spacing marks stay. The
        // loop looks at single UTF-16 units, so surrogate halves pass through unchanged.
        const QString decomposed = out.normalized(QString::NormalizationForm_D);
        out.clear();
        out.reserve(decomposed.size());
        for (QChar c : decomposed) {
            const auto category = c.category();
            if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing) out += c;
        }
    }
    if (options & ComparisonPredicate::CaseInsensitive) out = out.toCaseFolded();
    return out;
}

bool isNumber(const Value& v)
{
    return v.isNumber();
}

// Order of two values of comparable kinds; nothing for kinds that do not compare.
std::optional<int> compareValues(const Value& a, const Value& b, unsigned options)
{
    if (isNumber(a) && isNumber(b)) {
        // Two integers are compared as int64, because doubles lose exactness above 2^53:
        // 9007199254740993 and 9007199254740992 would come out equal. As soon as one side is a
        // double, both are compared as doubles.
        if (!a.isDouble() && !b.isDouble()) {
            const int64_t x = a.toInt(), y = b.toInt();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        if (x < y) return -1;
        if (x > y) return 1;
        if (x == y) return 0;
        return std::nullopt; // NaN
    }
    if (a.isDate() && b.isDate()) {
        const Date x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isString() && b.isString()) {
        // Without options this is a plain comparison by character code, independent of locale, so
        // "Z" sorts before "a".
        const int c = QString::compare(folded(a.toString(), options), folded(b.toString(), options));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return std::nullopt;
}

// The options apply only when both sides are strings themselves. Strings inside arrays or
// dictionaries are compared by Value's own ==, without folding.
bool valuesEqual(const Value& a, const Value& b, unsigned options)
{
    if (a.isString() && b.isString()) return folded(a.toString(), options) == folded(b.toString(), options);
    // A number never equals a value of another kind, so this is settled before == is asked.
    if (isNumber(a) != isNumber(b)) return false;
    return a == b;
}

bool isCollection(const Value& v)
{
    return v.isArray() || v.isSet();
}

// LIKE: '*' matches any run of characters, '?' any one character; the whole text must match.
bool likeMatches(QStringView text, QStringView pattern)
{
    // starP remembers the latest '*' and starT the text position up to which it has matched. On a
    // mismatch the star takes one more character and matching resumes after it. For "abcb" and
    // "a*b", the star first matches nothing, fails at "c", grows to "b", then "bc", and the final
    // "b" fits. Going back to the latest star alone is enough, so no recursion is needed.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        // The test against '*' keeps a star in the text from using up the wildcard as an ordinary
        // character.
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Once the text is used up, only stars may be left in the pattern. Empty text therefore
    // matches "" and "*" but not "?".
    return p == pattern.size();
}

const char* operatorSymbol(Operator type)
{
    switch (type) {
    case Operator::LessThan: return "<";
    case Operator::LessThanOrEqualTo: return "<=";
    case Operator::GreaterThan: return ">";
    case Operator::GreaterThanOrEqualTo: return ">=";
    case Operator::EqualTo: return "==";
    case Operator::NotEqualTo: return "!=";
    case Operator::Matches: return "MATCHES";
    case Operator::Like: return "LIKE";
    case Operator::BeginsWith: return "BEGINSWITH";
    case Operator::EndsWith: return "ENDSWITH";
    case Operator::In: return "IN";
    case Operator::CustomSelector: return "CUSTOM";
    case Operator::Contains: return "CONTAINS";
    case Operator::Between: return "BETWEEN";
    }
    return "?";
}

} // namespace

// Takes an int so that raw numbers can be tested; one outside the enum falls to default and is
// refused.
bool ComparisonPredicate::isSupportedOperator(int type)
{
    switch (type) {
    case int(Operator::LessThan): case int(Operator::LessThanOrEqualTo): case int(Operator::GreaterThan):
    case int(Operator::GreaterThanOrEqualTo): case int(Operator::EqualTo): case int(Operator::NotEqualTo):
    case int(Operator::Like): case int(Operator::BeginsWith): case int(Operator::EndsWith): case int(Operator::In):
    case int(Operator::Contains): case int(Operator::Between):
        return true;
    default: // MATCHES (regular expressions from documents are not run) and custom selectors
        return false;
    }
}

// Checks everything evaluation later depends on and fills in the error before returning null. The
// public route through keyPathComparison ends here as well.
std::shared_ptr<ComparisonPredicate> ComparisonPredicate::create(ExpressionPtr left, ExpressionPtr right,
                                                                 Modifier modifier, Operator type, unsigned options,
                                                                 Error* error)
{
    if (!left || !right) {
        setError(error, QString::fromLatin1(kArchiveErrorDomain), kCoderReadCorruptError,
                 QStringLiteral("A comparison needs two expressions."));
        return nullptr;
    }
    if (!isSupportedOperator(int(type))) {
        setError(error, QString::fromLatin1(kArchiveErrorDomain), kCoderReadCorruptError,
                 QStringLiteral("The comparison operator %1 is not supported.").arg(int(type)));
        return nullptr;
    }
    // The range check relies on Any being the highest modifier. It matters because
    // evaluateWithObject treats whatever is neither Direct nor Any as ALL.
    if (int(modifier) < 0 || int(modifier) > int(Modifier::Any)) {
        setError(error, QString::fromLatin1(kArchiveErrorDomain), kCoderReadCorruptError,
                 QStringLiteral("The comparison modifier %1 is not supported.").arg(int(modifier)));
        return nullptr;
    }
    // Option bits other than these three are dropped, so they cannot make two otherwise equal
    // predicates differ or add empty brackets to the text.
    return std::make_shared<ComparisonPredicate>(std::move(left), std::move(right), modifier, type,
                                                 options & (CaseInsensitive | DiacriticInsensitive | Normalized));
}

std::shared_ptr<ComparisonPredicate> ComparisonPredicate::keyPathComparison(const QString& keyPath, Operator type,
                                                                            Value constant, unsigned options,
                                                                            Modifier modifier)
{
    // No error is passed on, so a refused operator or modifier shows only as a null result.
    return create(Expression::keyPath(keyPath), Expression::constantValue(std::move(constant)), modifier, type, options);
}

bool ComparisonPredicate::evaluateValues(const Value& left, const Value& right) const
{
    // nil equals only nil and orders with nothing.
    if (left.isNull() || right.isNull()) {
        if (m_type == Operator::EqualTo) return left.isNull() && right.isNull();
        if (m_type == Operator::NotEqualTo) return !(left.isNull() && right.isNull());
        // Both nil < 5 and nil >= 5 are false, so negating one ordering is not the same as using
        // the opposite one. CONTAINS and IN also find nothing when either side is nil.
        return false;
    }
    switch (m_type) {
    case Operator::LessThan: case Operator::LessThanOrEqualTo: case Operator::GreaterThan:
    case Operator::GreaterThanOrEqualTo: {
        const auto order = compareValues(left, right, m_options);
        // Values of different kinds, and NaN, have no order, so all four operators are false for
        // them: "5" < 7 does not match.
        if (!order) return false;
        if (m_type == Operator::LessThan) return *order < 0;
        if (m_type == Operator::LessThanOrEqualTo) return *order <= 0;
        if (m_type == Operator::GreaterThan) return *order > 0;
        return *order >= 0;
    }
    case Operator::EqualTo: return valuesEqual(left, right, m_options);
    // Values of different kinds count as not equal, so "5" != 5 is true.
    case Operator::NotEqualTo: return !valuesEqual(left, right, m_options);
    case Operator::BeginsWith:
        return left.isString() && right.isString()
               && folded(left.toString(), m_options).startsWith(folded(right.toString(), m_options));
    case Operator::EndsWith:
        return left.isString() && right.isString()
               && folded(left.toString(), m_options).endsWith(folded(right.toString(), m_options));
    case Operator::Like:
        // The pattern is folded with the same options as the text, which leaves '*' and '?' as
        // they are.
        return left.isString() && right.isString()
               && likeMatches(folded(left.toString(), m_options), folded(right.toString(), m_options));
    case Operator::Contains:
        // Two strings mean a substring search; a collection on the left is searched for an equal
        // member instead. IN does the same with the sides swapped.
        if (left.isString() && right.isString())
            return folded(left.toString(), m_options).contains(folded(right.toString(), m_options));
        if (isCollection(left)) {
            for (const Value& member : left.toArray())
                if (valuesEqual(member, right, m_options)) return true;
        }
        return false;
    case Operator::In:
        if (left.isString() && right.isString())
            return folded(right.toString(), m_options).contains(folded(left.toString(), m_options));
        if (isCollection(right)) {
            for (const Value& member : right.toArray())
                if (valuesEqual(left, member, m_options)) return true;
        } else if (right.isDictionary()) {
            // Only the dictionary's values are searched, not its keys.
            for (const auto& entry : right.toDictionary())
                if (valuesEqual(left, entry.second, m_options)) return true;
        }
        return false;
    case Operator::Between: {
        // The bounds must be an array, because a set would not say which one is the lower.
        if (!right.isArray() || right.toArray().size() != 2) return false;
        const auto low = compareValues(left, right.toArray()[0], m_options);
        const auto high = compareValues(left, right.toArray()[1], m_options);
        // Both bounds are included: 5 against {1, 5} gives low 1 and high 0, which matches. Bounds
        // in reverse order, such as {5, 1}, match nothing, and a bound of another kind makes the
        // result false.
        return low && high && *low >= 0 && *high <= 0;
    }
    default: return false;
    }
}

bool ComparisonPredicate::evaluateWithObject(const Value& object) const
{
    if (!m_left || !m_right) return false;
    const Value left = m_left->expressionValueWithObject(object);
    const Value right = m_right->expressionValueWithObject(object);
    if (m_modifier == Modifier::Direct) return evaluateValues(left, right);
    // ANY / ALL: the left side must be a to-many value; anything else matches nothing.
    if (!isCollection(left)) return false;
    const bool any = m_modifier == Modifier::Any;
    // The loop stops at the first member that decides the result: a true one for ANY, a false one
    // for ALL. For ALL {3, 8} > 5, any is false and 3 > 5 is false, so false is returned at once.
    // If no member decides, the opposite holds, so on an empty collection ANY is false and ALL is
    // true.
    for (const Value& member : left.toArray()) {
        if (evaluateValues(member, right) == any) return any;
    }
    return !any;
}

// Builds text such as ANY tags.name BEGINSWITH[cd] "ab". The option letters come in a fixed order,
// so equal options give equal text.
QString ComparisonPredicate::predicateFormat() const
{
    if (!m_left || !m_right) return QString();
    QString text;
    if (m_modifier == Modifier::Any) text = QStringLiteral("ANY ");
    else if (m_modifier == Modifier::All) text = QStringLiteral("ALL ");
    text += m_left->description() + QLatin1Char(' ') + QLatin1String(operatorSymbol(m_type));
    if (m_options) {
        text += QLatin1Char('[');
        if (m_options & CaseInsensitive) text += QLatin1Char('c');
        if (m_options & DiacriticInsensitive) text += QLatin1Char('d');
        if (m_options & Normalized) text += QLatin1Char('n');
        text += QLatin1Char(']');
    }
    return text + QLatin1Char(' ') + m_right->description();
}

bool ComparisonPredicate::isEqual(const Predicate& other) const
{
    // The cast below is valid only after this check, so a class that reports Kind::Comparison must
    // derive from ComparisonPredicate.
    if (other.kind() != Kind::Comparison) return false;
    const auto& o = static_cast<const ComparisonPredicate&>(other);
    if (!m_left || !m_right || !o.m_left || !o.m_right) return false;
    return m_type == o.m_type && m_modifier == o.m_modifier && m_options == o.m_options && m_left->isEqual(*o.m_left)
           && m_right->isEqual(*o.m_right);
}

// ---- compounds -----------------------------------------------------------------------------

std::shared_ptr<CompoundPredicate> CompoundPredicate::create(Type type, std::vector<PredicatePtr> subpredicates)
{
    if (int(type) < 0 || int(type) > int(Type::Or)) return nullptr;
    // NOT needs exactly one operand, while AND and OR accept any number, including none.
    if (type == Type::Not && subpredicates.size() != 1) return nullptr;
    // Refusing null entries here lets evaluation, formatting and comparison dereference the
    // subpredicates without checking.
    for (const auto& sub : subpredicates)
        if (!sub) return nullptr;
    return std::make_shared<CompoundPredicate>(type, std::move(subpredicates));
}

std::shared_ptr<CompoundPredicate> CompoundPredicate::andPredicate(std::vector<PredicatePtr> subpredicates)
{
    return create(Type::And, std::move(subpredicates));
}

std::shared_ptr<CompoundPredicate> CompoundPredicate::orPredicate(std::vector<PredicatePtr> subpredicates)
{
    return create(Type::Or, std::move(subpredicates));
}

std::shared_ptr<CompoundPredicate> CompoundPredicate::notPredicate(PredicatePtr subpredicate)
{
    // A null argument makes a list with one null entry, which create() refuses, so the result is
    // null.
    return create(Type::Not, {std::move(subpredicate)});
}

bool CompoundPredicate::evaluateWithObject(const Value& object) const
{
    // AND stops at the first false and OR at the first true, so later subpredicates may not be
    // evaluated. With no subpredicates AND is true and OR is false.
    switch (m_type) {
    case Type::Not: return m_subpredicates.size() == 1 && !m_subpredicates.front()->evaluateWithObject(object);
    case Type::And:
        for (const auto& sub : m_subpredicates)
            if (!sub->evaluateWithObject(object)) return false;
        return true;
    case Type::Or:
        for (const auto& sub : m_subpredicates)
            if (sub->evaluateWithObject(object)) return true;
        return false;
    }
    return false;
}

QString CompoundPredicate::predicateFormat() const
{
    auto part = [](const PredicatePtr& sub) {
        // Nested AND and OR groups get parentheses, so the grouping does not depend on operator
        // precedence. NOT binds to a single operand and needs none: an AND over an OR and a NOT
        // prints as (a OR b) AND NOT c.
        const bool group = sub->kind() == Kind::Compound
                           && static_cast<const CompoundPredicate&>(*sub).compoundPredicateType() != Type::Not;
        return group ? QLatin1Char('(') + sub->predicateFormat() + QLatin1Char(')') : sub->predicateFormat();
    };
    if (m_type == Type::Not)
        return m_subpredicates.empty() ? QStringLiteral("NOT") : QStringLiteral("NOT ") + part(m_subpredicates.front());
    // An empty group has no operands to print, so it is written as the constant it evaluates to.
    if (m_subpredicates.empty())
        return m_type == Type::And ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
    QStringList parts;
    for (const auto& sub : m_subpredicates) parts << part(sub);
    return parts.join(m_type == Type::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
}

bool CompoundPredicate::isEqual(const Predicate& other) const
{
    if (other.kind() != Kind::Compound) return false;
    const auto& o = static_cast<const CompoundPredicate&>(other);
    if (m_type != o.m_type || m_subpredicates.size() != o.m_subpredicates.size()) return false;
    // Subpredicates are compared position by position, so a AND b is not equal to b AND a although
    // both evaluate alike. The sizes were checked above, which keeps the index valid for both
    // lists.
    for (size_t i = 0; i < m_subpredicates.size(); ++i)
        if (!m_subpredicates[i]->isEqual(*o.m_subpredicates[i])) return false;
    return true;
}

} // namespace platform
