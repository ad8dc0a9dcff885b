/*
 * Evaluates filter conditions against dynamic values, prints them as predicate text, and stores
 * them in keyed archives under NSPredicate-style class names. A comparison resolves its two
 * expressions against the tested object and hands both results to evaluateValues; a compound
 * passes the same object down to its subpredicates and combines their answers. The create
 * functions check what they are given and return null for a combination they refuse, while
 * decoding fills default-made objects and repeats those checks in the initWithCoder methods.
 * Archive support depends on registerPredicateArchiveClasses, which ties each archived class name
 * to a factory and to its encode and decode functions, and which runs during static
 * initialisation.
 */
#include "platform/foundation/text/Predicate.h"

#include "platform/foundation/values/Error.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

#include <QStringList>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <optional>

namespace platform {

// ---- key-value access ----------------------------------------------------------------------

namespace {

// Looks up one key and fans out over collections: asking an array of people for "name" gives an
// array of names. Nested collections recurse, so the result keeps the nesting of the input. Kinds
// with no keys, such as strings and numbers, give nil through the default case.
Value valueForKey(const Value& object, QStringView key)
{
    switch (object.type()) {
    case Value::Type::Dictionary: return object.toDictionary().value(key.toString());
    case Value::Type::Object: {
        // The local pointer keeps the object alive while its own lookup runs, and a null one is
        // answered with nil.
        const ObjectPtr o = object.toObject();
        return o ? o->valueForKey(key.toString()) : Value();
    }
    case Value::Type::Array: {
        ValueArray values;
        values.reserve(object.toArray().size());
        // Nil results stay in place, so the result has one entry per member in the same order.
        for (const Value& member : object.toArray()) values.push_back(valueForKey(member, key));
        return Value(std::move(values));
    }
    case Value::Type::Set: {
        ValueArray values;
        for (const Value& member : object.toArray()) {
            Value v = valueForKey(member, key);
            // Unlike the array case, members without a value are dropped. With members whose n is
            // 1 and nil, an array gives {1, nil} and ALL n == 1 is false; the same members in a
            // set give {1}, and the test is true.
            if (!v.isNull()) values.push_back(std::move(v));
        }
        return Value::set(std::move(values));
    }
    default: return Value();
    }
}

} // namespace

// Walks the path one key at a time, feeding each result into the next lookup: "owner.name" first
// fetches owner, then name from that. Where a step yields a collection, the later keys apply to
// each of its members.
Value predicateValueForKeyPath(const Value& object, const QString& keyPath)
{
    Value current = object;
    // The parts are views into keyPath and own no text, which is sound because the caller's string
    // outlives the loop.
    for (QStringView key : QStringView(keyPath).split(u'.')) {
        // Once a step gives nil the rest of the path cannot yield anything, so nil becomes the
        // result rather than an error.
        if (current.isNull()) break;
        current = valueForKey(current, key);
    }
    return current;
}

// ---- expressions ---------------------------------------------------------------------------

namespace {

// Writes a constant as a predicate literal. Collections recurse, and an array and a set look the
// same in the text, both as a braced list such as {1, 2}.
QString constantDescription(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("nil");
    case Value::Type::String: {
        QString text = value.toString();
        // Backslashes must be doubled before quotes are escaped. In the other order, the backslash
        // added in front of a quote would itself be doubled and the quote would end the literal
        // early.
        text.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("\""), QStringLiteral("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    case Value::Type::Date:
        return formatC("CAST(%f, \"NSDate\")", value.toDate().timeIntervalSinceReferenceDate);
    case Value::Type::Array:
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

// Key paths print bare while string constants print in quotes, which keeps the path name apart
// from the constant "name" in the text.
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
    // The kinds are compared first, so constants of different kinds are unequal whatever the value
    // comparison would say about them.
    case Type::ConstantValue: return m_constant.type() == other.m_constant.type() && m_constant == other.m_constant;
    case Type::KeyPath: return m_keyPath == other.m_keyPath;
    case Type::EvaluatedObject: return true;
    }
    return false;
}

// The name is derived from m_type and matches the names registered for expressions at the end of
// the file, so the two lists have to change together.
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

// One class serves both constants. Its kind and class name follow from m_value, so it has no state
// to archive beyond the class name itself.
class ConstantPredicate final : public Predicate {
public:
    explicit ConstantPredicate(bool value) : m_value(value) {}
    Kind kind() const override { return m_value ? Kind::True : Kind::False; }
    bool evaluateWithObject(const Value&) const override { return m_value; }
    QString predicateFormat() const override
    {
        return m_value ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
    }
    // The kind already carries the value, so no cast to the other predicate is needed.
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
    // Both sides of a comparison must go through this with the same options, or equal texts would
    // end up in different forms.
    QString out = text;
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // ASCII text has no accents to strip, so only the case matters. Lowercasing and case folding
    // agree on ASCII letters, so the result can still be compared with a non-ASCII text folded
    // further down.
    if (ascii) return (options & ComparisonPredicate::CaseInsensitive) ? out.toLower() : out;
    if (options & ComparisonPredicate::DiacriticInsensitive) {
        // Decomposing splits an accented letter into its base letter and combining marks, and the
        // loop below then drops the marks. With both options "Éa" becomes E, U+0301, a, then "Ea",
        // and finally "ea". The text is not composed again, which does no harm as the other side
        // is treated the same way.
        const QString decomposed = out.normalized(QString::NormalizationForm_D);
        out.clear();
        out.reserve(decomposed.size());
        for (QChar c : decomposed) {
            const auto category = c.category();
            if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing) out += c;
        }
    }
    // Folding comes after the marks are removed, so it works on the bare base letters.
    if (options & ComparisonPredicate::CaseInsensitive) out = out.toCaseFolded();
    return out;
}

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// A substring test of two ASCII texts: folding changes nothing there but the case, which Qt's
// case-insensitive search handles without making folded copies (the search field's free text runs
// this over every activity's texts at each typed character). Nullopt for other texts.
std::optional<bool> asciiSubstringTest(Operator type, const QString& text, const QString& part, unsigned options)
{
    // Both texts have to qualify, because a single non-ASCII character on either side may need
    // folding that Qt's plain search does not do.
    if (!isAscii(part) || !isAscii(text)) return std::nullopt;
    const Qt::CaseSensitivity cs = (options & ComparisonPredicate::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    switch (type) {
    case Operator::Contains: return text.contains(part, cs);
    case Operator::BeginsWith: return text.startsWith(part, cs);
    case Operator::EndsWith: return text.endsWith(part, cs);
    // IN, LIKE, equality and the orderings get no answer here and go on to the switch in
    // evaluateValues.
    default: return std::nullopt;
    }
}

bool isNumber(const Value& v)
{
    return v.isNumber();
}

// Order of two values of comparable kinds; nothing for kinds that do not compare.
std::optional<int> compareValues(const Value& a, const Value& b, unsigned options)
{
    if (isNumber(a) && isNumber(b)) {
        // Two integers are compared as int64, since a double cannot tell large neighbours apart:
        // 9007199254740993 and 9007199254740992 would both become the same double and compare as
        // equal. As soon as one side is a double, both are compared as doubles.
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
        // This orders by the numeric values of the characters, not by the rules of a language. The
        // sign is then reduced to -1, 0 or 1 like the other branches.
        const int c = QString::compare(folded(a.toString(), options), folded(b.toString(), options));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Mixed kinds, such as a number and a string, have no order. Callers must treat the empty
    // result as "no match" and not as equal.
    return std::nullopt;
}

// Equality used by ==, != and the membership tests of CONTAINS and IN. The options reach only a
// direct pair of strings; strings nested inside two collections are compared by Value's own
// equality.
bool valuesEqual(const Value& a, const Value& b, unsigned options)
{
    if (a.isString() && b.isString()) return folded(a.toString(), options) == folded(b.toString(), options);
    // A number never equals a value of another kind, and this settles it before Value's own
    // comparison is asked.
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
    // Greedy matching with one point of return. starP is the position of the latest '*' in the
    // pattern and starT the text position where its run currently ends; starP stays -1 until a '*'
    // has been seen. Returning to the latest '*' is enough, because an earlier one taking more
    // characters could not make a match possible that the latest cannot reach.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        // A '*' in the pattern is kept out of the literal comparison. Otherwise the text "*a"
        // against the pattern "*" would use up the star as an ordinary character and then fail on
        // "a".
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first matches nothing: p moves on and t stays where it is.
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            // On a mismatch the star takes one more character and matching resumes just behind it.
            // For "abcbd" against "a*bd", the first b matches but c is not d, so the star grows
            // over b and then c, after which "bd" matches to the end.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // The text is used up here, and trailing stars were skipped as empty runs. Anything left in
    // the pattern still needed a character, so "ab" does not match "ab?".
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

// Takes a plain int so that raw numbers from an archive can be tested before they become an
// Operator. Both create and the archive decoding ask here, which keeps the two ways of building a
// comparison to the same set of operators.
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

// Builds a checked comparison, or reports through error and returns null. The checks come first
// because evaluation has no way to report a problem and would simply match nothing.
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
    // Any is taken as the highest modifier, here and in the decoding of the operator object. A
    // modifier added after it would be refused until both bounds are moved.
    if (int(modifier) < 0 || int(modifier) > int(Modifier::Any)) {
        setError(error, QString::fromLatin1(kArchiveErrorDomain), kCoderReadCorruptError,
                 QStringLiteral("The comparison modifier %1 is not supported.").arg(int(modifier)));
        return nullptr;
    }
    // Bits outside the three known options are dropped. Kept, they would make otherwise equal
    // comparisons differ in isEqual and could print an empty pair of brackets in predicateFormat.
    return std::make_shared<ComparisonPredicate>(std::move(left), std::move(right), modifier, type,
                                                 options & (CaseInsensitive | DiacriticInsensitive | Normalized));
}

// Shorthand for the common form with a key path on the left and a constant on the right. It goes
// through create and so also returns null for an unsupported operator, without passing back a
// reason.
std::shared_ptr<ComparisonPredicate> ComparisonPredicate::keyPathComparison(const QString& keyPath, Operator type,
                                                                            Value constant, unsigned options,
                                                                            Modifier modifier)
{
    return create(Expression::keyPath(keyPath), Expression::constantValue(std::move(constant)), modifier, type, options);
}

// Compares two resolved values without regard to the modifier; for ANY and ALL it is called once
// per member of the left side. Kinds that do not fit the operator give false, not an error.
bool ComparisonPredicate::evaluateValues(const Value& left, const Value& right) const
{
    // nil equals only nil and orders with nothing.
    if (left.isNull() || right.isNull()) {
        // This runs before any operator looks inside its operands. As a result nil IN a list is
        // false even if the list holds nil, and != is true when just one side is nil.
        if (m_type == Operator::EqualTo) return left.isNull() && right.isNull();
        if (m_type == Operator::NotEqualTo) return !(left.isNull() && right.isNull());
        return false;
    }
    if (left.isString() && right.isString())
        if (const std::optional<bool> found = asciiSubstringTest(m_type, left.toString(), right.toString(), m_options)) return *found;
    switch (m_type) {
    case Operator::LessThan: case Operator::LessThanOrEqualTo: case Operator::GreaterThan:
    case Operator::GreaterThanOrEqualTo: {
        const auto order = compareValues(left, right, m_options);
        // Without an order all four operators are false, so neither x < y nor x >= y holds when
        // one side is NaN or the kinds differ.
        if (!order) return false;
        if (m_type == Operator::LessThan) return *order < 0;
        if (m_type == Operator::LessThanOrEqualTo) return *order <= 0;
        if (m_type == Operator::GreaterThan) return *order > 0;
        return *order >= 0;
    }
    case Operator::EqualTo: return valuesEqual(left, right, m_options);
    case Operator::NotEqualTo: return !valuesEqual(left, right, m_options);
    // Two strings get as far as this only if at least one of them is not ASCII, as the shortcut
    // above has answered the others. The same goes for ENDSWITH and the string form of CONTAINS.
    case Operator::BeginsWith:
        return left.isString() && right.isString()
               && folded(left.toString(), m_options).startsWith(folded(right.toString(), m_options));
    case Operator::EndsWith:
        return left.isString() && right.isString()
               && folded(left.toString(), m_options).endsWith(folded(right.toString(), m_options));
    case Operator::Like:
        // The pattern is folded together with the text. The wildcards are ASCII characters without
        // case, so folding leaves them intact.
        return left.isString() && right.isString()
               && likeMatches(folded(left.toString(), m_options), folded(right.toString(), m_options));
    case Operator::Contains:
        if (left.isString() && right.isString())
            return folded(left.toString(), m_options).contains(folded(right.toString(), m_options));
        // For a collection on the left, CONTAINS means membership: one member must equal the whole
        // right side, and a partial string match does not count.
        if (isCollection(left)) {
            for (const Value& member : left.toArray())
                if (valuesEqual(member, right, m_options)) return true;
        }
        return false;
    case Operator::In:
        // IN is CONTAINS with the sides swapped, so "ab" IN "cabin" searches the right text for
        // the left one.
        if (left.isString() && right.isString())
            return folded(right.toString(), m_options).contains(folded(left.toString(), m_options));
        if (isCollection(right)) {
            for (const Value& member : right.toArray())
                if (valuesEqual(left, member, m_options)) return true;
        } else if (right.isDictionary()) {
            // A dictionary is searched by its values; its keys play no part.
            for (const auto& entry : right.toDictionary())
                if (valuesEqual(left, entry.second, m_options)) return true;
        }
        return false;
    case Operator::Between: {
        // The bounds must be an array, as their order carries meaning: the first is the low end
        // and the second the high end. The size is checked before the two elements are read.
        if (!right.isArray() || right.toArray().size() != 2) return false;
        const auto low = compareValues(left, right.toArray()[0], m_options);
        const auto high = compareValues(left, right.toArray()[1], m_options);
        // Both ends are included. With bounds {2, 5}, the value 5 gives low = 1 and high = 0 and
        // passes, while 6 gives high = 1 and fails. A bound of a kind that does not compare fails
        // the whole test.
        return low && high && *low >= 0 && *high <= 0;
    }
    default: return false;
    }
}

bool ComparisonPredicate::evaluateWithObject(const Value& object) const
{
    // An object made for decoding has no expressions until initWithCoder fills them. In that state
    // it matches nothing, prints as empty text and equals no predicate.
    if (!m_left || !m_right) return false;
    // Each side is resolved once per call, so under ANY and ALL the right value is reused for
    // every member on the left.
    const Value left = m_left->expressionValueWithObject(object);
    const Value right = m_right->expressionValueWithObject(object);
    if (m_modifier == Modifier::Direct) return evaluateValues(left, right);
    // ANY / ALL: the left side must be a to-many value; anything else matches nothing.
    if (!isCollection(left)) return false;
    const bool any = m_modifier == Modifier::Any;
    for (const Value& member : left.toArray()) {
        // One test serves both modifiers: ANY stops at the first member that matches and returns
        // true, ALL stops at the first that does not and returns false.
        if (evaluateValues(member, right) == any) return any;
    }
    // The loop found nothing decisive. An empty collection also ends here, which makes ANY false
    // and ALL true for it.
    return !any;
}

// Puts the parts in the order modifier, left side, operator, option letters, right side, as in ANY
// tags.name CONTAINS[cd] "x".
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
    // The kind has to be checked before the cast, since static_cast does not verify the type of
    // the other predicate.
    if (other.kind() != Kind::Comparison) return false;
    const auto& o = static_cast<const ComparisonPredicate&>(other);
    if (!m_left || !m_right || !o.m_left || !o.m_right) return false;
    return m_type == o.m_type && m_modifier == o.m_modifier && m_options == o.m_options && m_left->isEqual(*o.m_left)
           && m_right->isEqual(*o.m_right);
}

// ---- compounds -----------------------------------------------------------------------------

std::shared_ptr<CompoundPredicate> CompoundPredicate::create(Type type, std::vector<PredicatePtr> subpredicates)
{
    // Or is taken as the highest type. The checks here let the other methods use the subpredicates
    // without testing for null; a null entry in the list makes the whole result null.
    if (int(type) < 0 || int(type) > int(Type::Or)) return nullptr;
    if (type == Type::Not && subpredicates.size() != 1) return nullptr;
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
    // A null argument becomes a list with one null entry, which create refuses.
    return create(Type::Not, {std::move(subpredicate)});
}

// Subpredicates are tried in list order and the rest are skipped once the answer is known, so
// cheap tests are best placed first. An empty AND is true and an empty OR is false.
bool CompoundPredicate::evaluateWithObject(const Value& object) const
{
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
        // AND and OR groups are put in parentheses wherever they are nested, which keeps the
        // structure readable without precedence rules: (a OR b) AND c, or NOT (a AND b).
        // Comparisons, constants and a nested NOT stand bare.
        const bool group = sub->kind() == Kind::Compound
                           && static_cast<const CompoundPredicate&>(*sub).compoundPredicateType() != Type::Not;
        return group ? QLatin1Char('(') + sub->predicateFormat() + QLatin1Char(')') : sub->predicateFormat();
    };
    if (m_type == Type::Not)
        return m_subpredicates.empty() ? QStringLiteral("NOT") : QStringLiteral("NOT ") + part(m_subpredicates.front());
    // An empty group prints as the constant it evaluates to.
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
    // The order counts: a AND b is not equal to b AND a, although both give the same answers.
    for (size_t i = 0; i < m_subpredicates.size(); ++i)
        if (!m_subpredicates[i]->isEqual(*o.m_subpredicates[i])) return false;
    return true;
}


// ---- archived forms ------------------------------------------------------------------------

namespace {

using Operator = ComparisonPredicate::Operator;

// The operator object of an archived comparison. Its class names the family of operators, and
// the family decides under which key the options are stored.
class PredicateOperatorObject final : public Object {
public:
    Operator type = Operator::EqualTo;
    ComparisonPredicate::Modifier modifier = ComparisonPredicate::Modifier::Direct;
    unsigned options = 0;

    // The name follows from the current operator. A freshly made object reports the equality class
    // until its type has been decoded, so decoding cannot use this and relies on m_archivedClass
    // instead.
    const char* className() const override
    {
        switch (type) {
        case Operator::EqualTo: case Operator::NotEqualTo: return "NSEqualityPredicateOperator";
        case Operator::Like: return "NSLikePredicateOperator";
        case Operator::BeginsWith: case Operator::EndsWith: case Operator::Contains: return "NSSubstringPredicateOperator";
        case Operator::In: return "NSInPredicateOperator";
        case Operator::Between: return "NSBetweenPredicateOperator";
        case Operator::Matches: return "NSMatchingPredicateOperator";
        case Operator::CustomSelector: return "NSCustomPredicateOperator";
        default: return "NSComparisonPredicateOperator";
        }
    }

    // Writes the operator, the modifier and the extra keys of its family. Keys added or renamed
    // here have to be followed in initWithCoder below.
    void encodeWithCoder(KeyedArchiver& coder) const
    {
        coder.encodeInt64(int64_t(type), u"NSOperatorType");
        coder.encodeInt64(int64_t(modifier), u"NSModifier");
        switch (type) {
        case Operator::EqualTo: case Operator::NotEqualTo:
            coder.encodeBool(type == Operator::NotEqualTo, u"NSNegate");
            coder.encodeInt64(options, u"NSOptions");
            break;
        case Operator::Like: case Operator::In:
            coder.encodeInt64(options, u"NSFlags");
            break;
        case Operator::BeginsWith: case Operator::EndsWith: case Operator::Contains:
            coder.encodeInt64(options, u"NSFlags");
            // The position repeats the operator as 0 for BEGINSWITH, 1 for ENDSWITH and 2 for
            // CONTAINS. Decoding turns it back with the same numbers.
            coder.encodeInt64(type == Operator::BeginsWith ? 0 : (type == Operator::EndsWith ? 1 : 2), u"NSPosition");
            break;
        case Operator::Between:
            break;
        default:
            coder.encodeInt64(options, u"NSOptions");
            break;
        }
    }

    // Settles the operator from several keys, checks it and the modifier, and only then changes
    // the fields, so a refused archive leaves the object with its defaults.
    bool initWithCoder(KeyedUnarchiver& coder)
    {
        int64_t rawType = coder.decodeInt64ForKey(u"NSOperatorType");
        const QString family = QString::fromLatin1(m_archivedClass);
        // A substring operator whose type number is not one of the three substring operators takes
        // its meaning from the position key. If the number is already one of them, it wins and the
        // position is not read.
        if (family == QLatin1String("NSSubstringPredicateOperator") && rawType != int64_t(Operator::BeginsWith)
            && rawType != int64_t(Operator::EndsWith) && rawType != int64_t(Operator::Contains)) {
            const int64_t position = coder.decodeInt64ForKey(u"NSPosition");
            rawType = position == 0 ? int64_t(Operator::BeginsWith)
                                    : (position == 1 ? int64_t(Operator::EndsWith) : int64_t(Operator::Contains));
        }
        // Inequality may be stored as equality with a negate flag. This must come before the
        // support check so that the final operator is the one tested and kept.
        if (rawType == int64_t(Operator::EqualTo) && coder.decodeBoolForKey(u"NSNegate")) rawType = int64_t(Operator::NotEqualTo);
        if (!ComparisonPredicate::isSupportedOperator(int(rawType))) {
            coder.failWithText(QStringLiteral("The comparison operator %1 is not supported.").arg(rawType));
            return false;
        }
        const int64_t rawModifier = coder.decodeInt64ForKey(u"NSModifier");
        if (rawModifier < 0 || rawModifier > int64_t(ComparisonPredicate::Modifier::Any)) {
            coder.failWithText(QStringLiteral("The comparison modifier %1 is not supported.").arg(rawModifier));
            return false;
        }
        type = Operator(rawType);
        modifier = ComparisonPredicate::Modifier(rawModifier);
        // The options lie under one of two keys depending on the family, and NSOptions is
        // preferred when present. Unknown bits are masked off, just as create does.
        options = unsigned(coder.containsValueForKey(u"NSOptions") ? coder.decodeInt64ForKey(u"NSOptions")
                                                                    : coder.decodeInt64ForKey(u"NSFlags"))
                  & (ComparisonPredicate::CaseInsensitive | ComparisonPredicate::DiacriticInsensitive
                     | ComparisonPredicate::Normalized);
        return true;
    }

    // The pointer is not owned. The registered factory sets it to an entry of kOperatorClasses, a
    // string literal that lives as long as the program.
    const char* m_archivedClass = "NSComparisonPredicateOperator"; // the class read, for decoding
};

// The argument of an archived key-path function: the key path itself.
class KeyPathSpecifierObject final : public Object {
public:
    QString keyPath;
    const char* className() const override { return "NSKeyPathSpecifierExpression"; }
    void encodeWithCoder(KeyedArchiver& coder) const
    {
        coder.encodeInt64(10, u"NSExpressionType");
        coder.encodeObject(keyPath, u"NSKeyPath");
    }
    bool initWithCoder(KeyedUnarchiver& coder)
    {
        // An empty path is not refused here; the key-path expression that holds this argument
        // checks for it.
        keyPath = coder.decodeObjectOfClass("NSString", u"NSKeyPath").toString();
        return true;
    }
};

// These lists name the classes a decode call may accept at each place in the archive.
const char* const kExpressionClasses[] = {"NSConstantValueExpression", "NSKeyPathExpression", "NSFunctionExpression",
                                          "NSSelfExpression"};
const char* const kConstantClasses[] = {"NSString", "NSNumber", "NSDate", "NSData", "NSArray", "NSDictionary",
                                        "NSSet", "NSNull"};
const char* const kOperatorClasses[] = {"NSEqualityPredicateOperator", "NSComparisonPredicateOperator",
                                        "NSLikePredicateOperator",     "NSSubstringPredicateOperator",
                                        "NSInPredicateOperator",       "NSBetweenPredicateOperator",
                                        "NSMatchingPredicateOperator", "NSCustomPredicateOperator"};
// The list covers both the array and its members. NSPredicate is the base name under which
// comparisons, compounds and the two constant predicates are registered below.
const char* const kSubpredicateClasses[] = {"NSArray", "NSPredicate"};

ArchiveClassList classList(const char* const* names, size_t count)
{
    return ArchiveClassList(names, count);
}

// Constants come back as plain values; NSNull members of collections stay as they are.
Value constantFromArchive(const Value& value)
{
    // Only a constant that is itself NSNull turns into nil, so that a comparison with it follows
    // the nil rules of evaluateValues.
    if (value.isObject() && std::strcmp(value.toObject()->className(), "NSNull") == 0) return Value();
    return value;
}

} // namespace

// A key path is written as a function call on the evaluated object: SELF as the operand, a
// selector name and a one-element argument list holding the path.
void Expression::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeInt64(int64_t(m_type), u"NSExpressionType");
    switch (m_type) {
    case Type::ConstantValue: coder.encodeObject(m_constant, u"NSConstantValue"); break;
    case Type::EvaluatedObject: break;
    case Type::KeyPath: {
        auto specifier = std::make_shared<KeyPathSpecifierObject>();
        specifier->keyPath = m_keyPath;
        coder.encodeObject(Value(evaluatedObject()), u"NSOperand");
        // The selector depends on the dot: "name" is stored with valueForKey: and "owner.name"
        // with valueForKeyPath:. Decoding accepts both and treats them alike.
        coder.encodeObject(m_keyPath.contains(u'.') ? QStringLiteral("valueForKeyPath:") : QStringLiteral("valueForKey:"),
                           u"NSSelectorName");
        coder.encodeObject(Value(ValueArray{Value(specifier)}), u"NSArguments", KeyedArchiver::Mutability::Mutable);
        break;
    }
    }
}

// Relies on m_type having been set by the factory for the archived class name; the
// NSExpressionType number in the archive is not read. NSFunctionExpression is also created with
// the KeyPath type and so passes through the selector check below.
bool Expression::initWithCoder(KeyedUnarchiver& coder)
{
    switch (m_type) {
    case Type::ConstantValue:
        m_constant = constantFromArchive(coder.decodeObjectOfClasses(classList(kConstantClasses, std::size(kConstantClasses)),
                                                                     u"NSConstantValue"));
        return !coder.hasFailed();
    case Type::EvaluatedObject: return true;
    case Type::KeyPath: break;
    }
    // A function of the evaluated object: only valueForKey: / valueForKeyPath: with one argument
    // that names the key path is read; any other function is refused.
    const QString selector = coder.decodeObjectOfClass("NSString", u"NSSelectorName").toString();
    if (selector != QLatin1String("valueForKeyPath:") && selector != QLatin1String("valueForKey:")) {
        coder.failWithText(QStringLiteral("Function expressions are not supported (\"%1\").").arg(selector));
        return false;
    }
    const auto operand = coder.decodeObjectOfClass<Expression>("NSSelfExpression", u"NSOperand");
    const char* const argumentClasses[] = {"NSArray", "NSKeyPathSpecifierExpression", "NSConstantValueExpression"};
    const Value arguments = coder.decodeObjectOfClasses(classList(argumentClasses, std::size(argumentClasses)), u"NSArguments");
    // A failure that the coder has already recorded ends the decoding before the argument is
    // examined.
    if (coder.hasFailed()) return false;
    if (!operand || !arguments.isArray() || arguments.toArray().size() != 1) {
        coder.failWithText(QStringLiteral("A key-path expression needs the evaluated object and one argument."));
        return false;
    }
    const Value& argument = arguments.toArray().front();
    // The path may be held by a specifier object or by a constant expression with a string value.
    if (auto specifier = argument.toObject<KeyPathSpecifierObject>()) {
        m_keyPath = specifier->keyPath;
    } else if (auto constant = argument.toObject<Expression>(); constant && constant->constantValue().isString()) {
        m_keyPath = constant->constantValue().toString();
    }
    // m_keyPath starts out empty, so this one test catches both an argument of an unsuitable kind
    // and a path that is stored as empty text.
    if (m_keyPath.isEmpty()) {
        coder.failWithText(QStringLiteral("A key-path expression without a key path."));
        return false;
    }
    return true;
}

void ComparisonPredicate::encodeWithCoder(KeyedArchiver& coder) const
{
    // The operator, modifier and options go into a helper object made just for the archive; in
    // memory the comparison holds them directly.
    auto op = std::make_shared<PredicateOperatorObject>();
    op->type = m_type;
    op->modifier = m_modifier;
    op->options = m_options;
    coder.encodeObject(Value(m_left), u"NSLeftExpression");
    coder.encodeObject(Value(m_right), u"NSRightExpression");
    coder.encodeObject(Value(op), u"NSPredicateOperator");
}

bool ComparisonPredicate::initWithCoder(KeyedUnarchiver& coder)
{
    const auto expressions = classList(kExpressionClasses, std::size(kExpressionClasses));
    m_left = coder.decodeObjectOfClasses(expressions, u"NSLeftExpression").toObject<Expression>();
    m_right = coder.decodeObjectOfClasses(expressions, u"NSRightExpression").toObject<Expression>();
    const auto op = coder.decodeObjectOfClasses(classList(kOperatorClasses, std::size(kOperatorClasses)),
                                                u"NSPredicateOperator")
                        .toObject<PredicateOperatorObject>();
    if (coder.hasFailed()) return false;
    // An expression or operator that is absent or of another type comes back null, and is refused
    // here.
    if (!m_left || !m_right || !op) {
        coder.failWithText(QStringLiteral("A comparison predicate lacks an expression or its operator."));
        return false;
    }
    // The operator object has already checked its operator and modifier and masked its options, so
    // they are copied without another test.
    m_type = op->type;
    m_modifier = op->modifier;
    m_options = op->options;
    return true;
}

void CompoundPredicate::encodeWithCoder(KeyedArchiver& coder) const
{
    ValueArray subpredicates;
    subpredicates.reserve(m_subpredicates.size());
    for (const auto& sub : m_subpredicates) subpredicates.push_back(Value(sub));
    coder.encodeInt64(int64_t(m_type), u"NSCompoundPredicateType");
    coder.encodeObject(Value(std::move(subpredicates)), u"NSSubpredicates");
}

// Decoding does not pass through create, so the type range, the null test and the single operand
// of NOT are checked again here. An AND or OR with no subpredicates is accepted, as it is in
// create.
bool CompoundPredicate::initWithCoder(KeyedUnarchiver& coder)
{
    const int64_t type = coder.decodeInt64ForKey(u"NSCompoundPredicateType");
    const Value subpredicates =
        coder.decodeObjectOfClasses(classList(kSubpredicateClasses, std::size(kSubpredicateClasses)), u"NSSubpredicates");
    if (coder.hasFailed()) return false;
    if (type < 0 || type > int64_t(Type::Or)) {
        coder.failWithText(QStringLiteral("The compound predicate type %1 is not supported.").arg(type));
        return false;
    }
    // The range was checked on the 64-bit number before this cast, so a large value cannot turn
    // into a valid type by being cut short.
    m_type = Type(type);
    m_subpredicates.clear();
    for (const Value& member : subpredicates.toArray()) {
        auto sub = member.toObject<Predicate>();
        if (!sub) {
            coder.failWithText(QStringLiteral("A compound predicate holds something that is not a predicate."));
            return false;
        }
        m_subpredicates.push_back(std::move(sub));
    }
    if (m_type == Type::Not && m_subpredicates.size() != 1) {
        coder.failWithText(QStringLiteral("A NOT predicate needs exactly one subpredicate."));
        return false;
    }
    return true;
}

// May be called repeatedly and from several threads: the once flag lets the registrations run a
// single time, and other callers wait until they are finished.
void registerPredicateArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ArchiveClassRegistry::registerClass<ComparisonPredicate>("NSComparisonPredicate", {"NSPredicate"});
        ArchiveClassRegistry::registerClass<CompoundPredicate>("NSCompoundPredicate", {"NSPredicate"});
        for (bool value : {true, false}) {
            ArchiveClass cls;
            cls.name = value ? "NSTruePredicate" : "NSFalsePredicate";
            cls.classes = {cls.name, "NSPredicate", "NSObject"};
            // The value is captured in the factory, so the class name alone decides between true
            // and false. Decoding and encoding therefore have nothing to do.
            cls.create = [value] { return ObjectPtr(std::make_shared<ConstantPredicate>(value)); };
            cls.decode = [](Object&, KeyedUnarchiver&) { return true; };
            cls.encode = [](const Object&, KeyedArchiver&) {};
            ArchiveClassRegistry::registerClass(std::move(cls));
        }

        struct ExpressionClass {
            const char* name;
            Expression::Type type;
            std::vector<QByteArray> classes;
        };
        // Four archived names share the one Expression class and differ in the type given to the
        // factory. Key-path and function expressions both map to KeyPath, and className() then
        // reports NSKeyPathExpression for either.
        const ExpressionClass expressionClasses[] = {
            {"NSConstantValueExpression", Expression::Type::ConstantValue, {"NSConstantValueExpression", "NSExpression", "NSObject"}},
            {"NSSelfExpression", Expression::Type::EvaluatedObject, {"NSSelfExpression", "NSExpression", "NSObject"}},
            {"NSKeyPathExpression", Expression::Type::KeyPath,
             {"NSKeyPathExpression", "NSFunctionExpression", "NSExpression", "NSObject"}},
            {"NSFunctionExpression", Expression::Type::KeyPath, {"NSFunctionExpression", "NSExpression", "NSObject"}},
        };
        for (const auto& e : expressionClasses) {
            ArchiveClass cls;
            cls.name = e.name;
            cls.classes = e.classes;
            // The type is copied out of the table because the factory outlives it; the table is
            // local to this lambda.
            const Expression::Type type = e.type;
            cls.create = [type] { return ObjectPtr(std::make_shared<Expression>(type, Value(), QString())); };
            cls.decode = [](Object& o, KeyedUnarchiver& c) { return static_cast<Expression&>(o).initWithCoder(c); };
            cls.encode = [](const Object& o, KeyedArchiver& c) { static_cast<const Expression&>(o).encodeWithCoder(c); };
            ArchiveClassRegistry::registerClass(std::move(cls));
        }
        ArchiveClassRegistry::registerClass<KeyPathSpecifierObject>("NSKeyPathSpecifierExpression", {"NSExpression"});

        // The matching and custom operators are registered too, although their operators are not
        // supported. Their archives then reach initWithCoder, which fails with a message that
        // gives the operator number.
        for (const char* name : kOperatorClasses) {
            ArchiveClass cls;
            cls.name = name;
            cls.classes = {name, "NSPredicateOperator", "NSObject"};
            cls.create = [name] {
                auto op = std::make_shared<PredicateOperatorObject>();
                // Records which class name was read, which initWithCoder needs to recognise the
                // substring family.
                op->m_archivedClass = name;
                return ObjectPtr(op);
            };
            cls.decode = [](Object& o, KeyedUnarchiver& c) { return static_cast<PredicateOperatorObject&>(o).initWithCoder(c); };
            cls.encode = [](const Object& o, KeyedArchiver& c) {
                static_cast<const PredicateOperatorObject&>(o).encodeWithCoder(c);
            };
            ArchiveClassRegistry::registerClass(std::move(cls));
        }
    });
}

namespace {
// The comma expression runs the registration while this file's static objects are initialised and
// stores true; the constant exists only for that effect.
[[maybe_unused]] const bool kPredicateArchiveClassesRegistered = (registerPredicateArchiveClasses(), true);
} // namespace

} // namespace platform
