/*
 * Implements the dynamic value and its insertion-ordered dictionary. A dictionary keeps its
 * entries in a vector and, once large enough, a hash from key to position that has to stay in step
 * with that vector; lookup, insertion, removal and equality go through indexOf. A Value holds one
 * alternative of a variant, and type() turns the variant's position into the kind that
 * conversions, comparison and debug text switch on. Arrays, sets and dictionaries sit behind
 * shared pointers, so copying a Value shares them, and arrayRef or dictionaryRef makes a private
 * copy before giving mutable access.
 */
#include "platform/foundation/values/Value.h"

#include <QHash>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>

namespace platform {

namespace {
// The 12th distinct key builds the hash index; a removal that leaves 11 entries drops it again.
constexpr int kIndexThreshold = 12;
// The three static empties give accessors that return a const reference something lasting to refer
// to when a key is missing or the kind does not match.
const Value& nullValue()
{
    static const Value v;
    return v;
}
const ValueArray& emptyArray()
{
    static const ValueArray a;
    return a;
}
const ValueDictionary& emptyDictionary()
{
    static const ValueDictionary d;
    return d;
}
} // namespace

// ---- ValueDictionary -------------------------------------------------------------------------

ValueDictionary::ValueDictionary(std::initializer_list<Entry> entries)
{
    for (const auto& e : entries) insert(e.first, e.second);
}

// The index holds positions rather than pointers, so a plain copy of it fits the copied entries.
// It has to be cloned by hand because a unique_ptr cannot be copied.
ValueDictionary::ValueDictionary(const ValueDictionary& other) : m_entries(other.m_entries)
{
    if (other.m_index) m_index = std::make_unique<QHash<QString, int>>(*other.m_index);
}

ValueDictionary& ValueDictionary::operator=(const ValueDictionary& other)
{
    if (this != &other) {
        m_entries = other.m_entries;
        m_index = other.m_index ? std::make_unique<QHash<QString, int>>(*other.m_index) : nullptr;
    }
    return *this;
}

ValueDictionary::~ValueDictionary() = default;

// Answers the position in m_entries, or -1. When an index exists it is trusted without looking at
// the entries, so a stale one would give wrong positions.
int ValueDictionary::indexOf(const QString& key) const
{
    if (m_index) return m_index->value(key, -1);
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == key) return int(i);
    return -1;
}

// Brings the index in line with the entries from scratch, or drops it below the threshold, where a
// linear scan serves.
void ValueDictionary::rebuildIndex()
{
    if (m_entries.size() < size_t(kIndexThreshold)) {
        m_index.reset();
        return;
    }
    if (!m_index) m_index = std::make_unique<QHash<QString, int>>();
    m_index->clear();
    m_index->reserve(int(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i) m_index->insert(m_entries[i].first, int(i));
}

const Value& ValueDictionary::value(const QString& key) const
{
    int i = indexOf(key);
    return i < 0 ? nullValue() : m_entries[size_t(i)].second;
}

void ValueDictionary::insert(const QString& key, Value value)
{
    int i = indexOf(key);
    if (i >= 0) {
        m_entries[size_t(i)].second = std::move(value);
        return;
    }
    // The entry is appended before the index is touched, so its position is size - 1 and a first
    // rebuild already includes it.
    m_entries.emplace_back(key, std::move(value));
    if (m_index)
        m_index->insert(key, int(m_entries.size() - 1));
    else if (m_entries.size() >= size_t(kIndexThreshold))
        rebuildIndex();
}

bool ValueDictionary::remove(const QString& key)
{
    int i = indexOf(key);
    if (i < 0) return false;
    m_entries.erase(m_entries.begin() + i);
    // Erasing moves each later entry down by one, so their stored positions are stale and the
    // whole index is rebuilt. This makes a removal linear in the number of entries.
    if (m_index) rebuildIndex();
    return true;
}

void ValueDictionary::clear()
{
    m_entries.clear();
    m_index.reset();
}

QList<QString> ValueDictionary::keys() const
{
    QList<QString> k;
    k.reserve(int(m_entries.size()));
    for (const auto& e : m_entries) k.append(e.first);
    return k;
}

// Looking up in one direction is enough: keys are unique within a dictionary, so with equal sizes
// a match for each key here leaves no extra key in the other.
bool ValueDictionary::operator==(const ValueDictionary& other) const
{
    if (size() != other.size()) return false;
    for (const auto& e : m_entries) {
        int j = other.indexOf(e.first);
        if (j < 0 || !(other.m_entries[size_t(j)].second == e.second)) return false;
    }
    return true;
}

// ---- Value -----------------------------------------------------------------------------------

Value Value::set(ValueArray members)
{
    // Keeps the first of equal members, in their given order. Since numbers compare across kinds,
    // the members 1, 1.0 and 2 become the ints 1 and 2. Each member is compared with those already
    // kept, which is quadratic at worst.
    ValueArray unique;
    unique.reserve(members.size());
    for (auto& m : members) {
        bool seen = false;
        for (const auto& u : unique)
            if (u == m) {
                seen = true;
                break;
            }
        if (!seen) unique.push_back(std::move(m));
    }
    Value v;
    v.m_data = ArrayBox{std::make_shared<ValueArray>(std::move(unique)), true};
    return v;
}

// Nothing is checked here: a duplicate passed in would stay, and set equality relies on members
// being distinct.
Value Value::setOfDistinct(ValueArray members)
{
    Value v;
    v.m_data = ArrayBox{std::make_shared<ValueArray>(std::move(members)), true};
    return v;
}

Value Value::uid(uint64_t ref)
{
    Value v;
    v.m_data = UidBox{ref};
    return v;
}

Value::Type Value::type() const
{
    // The case numbers are the positions of the alternatives in m_data's variant. Reordering or
    // inserting an alternative means changing them here and in the index tests for 7, 8 and 10
    // below.
    switch (m_data.index()) {
    case 0: return Type::Null;
    case 1: return Type::Bool;
    case 2: return Type::Int;
    case 3: return Type::Double;
    case 4: return Type::String;
    case 5: return Type::Date;
    case 6: return Type::Data;
    // Arrays and sets share one alternative and differ only in the isSet flag.
    case 7: return std::get<ArrayBox>(m_data).isSet ? Type::Set : Type::Array;
    case 8: return Type::Dictionary;
    case 9: return Type::Uid;
    default: return Type::Object;
    }
}

bool Value::toBool() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_data);
    case Type::Int: return std::get<int64_t>(m_data) != 0;
    case Type::Double: return std::get<double>(m_data) != 0.0;
    case Type::String: {
        // Like NSString's boolValue: leading Y/y/T/t or a non-zero number.
        const QString s = std::get<QString>(m_data).trimmed();
        if (s.isEmpty()) return false;
        // Only the first character decides for words, so "Yes" and "true" give true, while "no"
        // fails to parse as a number, reads as 0 and gives false.
        QChar c = s.at(0).toLower();
        if (c == u'y' || c == u't') return true;
        return s.toInt() != 0;
    }
    default: return false;
    }
}

int64_t Value::toInt() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_data) ? 1 : 0;
    case Type::Int: return std::get<int64_t>(m_data);
    case Type::Double: {
        double d = std::get<double>(m_data);
        // Casting NaN or a double outside the 64-bit range to an integer is undefined, so these
        // cases are settled before the cast. The limit is 2^63, which a double holds exactly
        // although INT64_MAX itself does not fit. In range, the cast drops the fraction: -3.7
        // gives -3.
        if (std::isnan(d)) return 0;
        if (d >= 9.2233720368547758e18) return INT64_MAX;
        if (d <= -9.2233720368547758e18) return INT64_MIN;
        return int64_t(d);
    }
    // The whole text has to be an integer: " 12 " gives 12, but "12abc" gives 0.
    case Type::String: return std::get<QString>(m_data).trimmed().toLongLong();
    case Type::Uid: return int64_t(std::get<UidBox>(m_data).ref);
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_data) ? 1.0 : 0.0;
    case Type::Int: return double(std::get<int64_t>(m_data));
    case Type::Double: return std::get<double>(m_data);
    case Type::String: return std::get<QString>(m_data).trimmed().toDouble();
    // A date converts too, to its seconds from the reference date.
    case Type::Date: return std::get<Date>(m_data).timeIntervalSinceReferenceDate;
    default: return 0.0;
    }
}

QString Value::toString() const
{
    switch (type()) {
    case Type::String: return std::get<QString>(m_data);
    case Type::Bool: return std::get<bool>(m_data) ? QStringLiteral("1") : QStringLiteral("0");
    case Type::Int: return QString::number(std::get<int64_t>(m_data));
    // 17 significant digits let any finite double be read back unchanged, at the price of long
    // texts: 0.1 becomes "0.10000000000000001".
    case Type::Double: return QString::number(std::get<double>(m_data), 'g', 17);
    default: return QString();
    }
}

Date Value::toDate() const
{
    if (type() == Type::Date) return std::get<Date>(m_data);
    return Date();
}

QByteArray Value::toData() const
{
    if (type() == Type::Data) return std::get<QByteArray>(m_data);
    return QByteArray();
}

uint64_t Value::toUid() const
{
    if (type() == Type::Uid) return std::get<UidBox>(m_data).ref;
    return 0;
}

// Index 7 covers both arrays and sets. The reference points into the shared storage, so it must
// not outlive the values holding it.
const ValueArray& Value::toArray() const
{
    if (m_data.index() == 7) return *std::get<ArrayBox>(m_data).items;
    return emptyArray();
}

const ValueDictionary& Value::toDictionary() const
{
    if (m_data.index() == 8) return *std::get<std::shared_ptr<ValueDictionary>>(m_data);
    return emptyDictionary();
}

ObjectPtr Value::toObject() const
{
    if (m_data.index() == 10) return std::get<ObjectPtr>(m_data);
    return nullptr;
}

// A value of another kind is replaced by an empty array, losing its content; a set stays a set.
// Ask for the reference again after copying this value, because a copy made later shares the
// storage and would see writes through the old reference.
ValueArray& Value::arrayRef()
{
    if (m_data.index() != 7) m_data = ArrayBox{std::make_shared<ValueArray>(), false};
    auto& box = std::get<ArrayBox>(m_data);
    if (box.items.use_count() > 1) box.items = std::make_shared<ValueArray>(*box.items);
    return *box.items;
}

ValueDictionary& Value::dictionaryRef()
{
    if (m_data.index() != 8) m_data = std::make_shared<ValueDictionary>();
    auto& d = std::get<std::shared_ptr<ValueDictionary>>(m_data);
    // The copy is one level deep: nested containers stay shared until they are themselves changed
    // through their own mutable access.
    if (d.use_count() > 1) d = std::make_shared<ValueDictionary>(*d);
    return *d;
}

bool Value::operator==(const Value& other) const
{
    const Type a = type(), b = other.type();
    // Numbers are compared before the kinds are, which lets true equal 1 and 1.0. Without a double
    // on either side the comparison stays in 64-bit integers, so large values keep their
    // precision.
    if (isNumber() && other.isNumber()) {
        if (a == Type::Double || b == Type::Double) return toDouble() == other.toDouble();
        return toInt() == other.toInt();
    }
    if (a != b) return false;
    switch (a) {
    case Type::Null: return true;
    case Type::String: return std::get<QString>(m_data) == std::get<QString>(other.m_data);
    case Type::Date: return std::get<Date>(m_data) == std::get<Date>(other.m_data);
    case Type::Data: return std::get<QByteArray>(m_data) == std::get<QByteArray>(other.m_data);
    case Type::Array: return toArray() == other.toArray();
    case Type::Set: {
        const auto& x = toArray();
        const auto& y = other.toArray();
        // Order does not matter in a set. Equal sizes and distinct members make the one-way search
        // sufficient.
        if (x.size() != y.size()) return false;
        for (const auto& m : x) {
            bool found = false;
            for (const auto& n : y)
                if (m == n) {
                    found = true;
                    break;
                }
            if (!found) return false;
        }
        return true;
    }
    case Type::Dictionary: return toDictionary() == other.toDictionary();
    case Type::Uid: return toUid() == other.toUid();
    case Type::Object: return toObject() == other.toObject();
    default: return false;
    }
}

const char* Value::typeName(Type t)
{
    switch (t) {
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Int: return "int";
    case Type::Double: return "double";
    case Type::String: return "string";
    case Type::Date: return "date";
    case Type::Data: return "data";
    case Type::Array: return "array";
    case Type::Dictionary: return "dictionary";
    case Type::Set: return "set";
    case Type::Uid: return "uid";
    case Type::Object: return "object";
    }
    return "?";
}

// Containers recurse through their members, giving texts such as {a: 1, b: [true, "x"]}. Keys are
// not quoted and quotes inside strings are not escaped, so the text is not meant for parsing.
QString Value::debugDescription() const
{
    switch (type()) {
    case Type::Null: return QStringLiteral("null");
    case Type::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int:
    case Type::Double: return toString();
    case Type::String: return QLatin1Char('"') + toString() + QLatin1Char('"');
    case Type::Date: return QStringLiteral("date(%1)").arg(toDate().timeIntervalSinceReferenceDate, 0, 'g', 17);
    case Type::Data: return QStringLiteral("<%1>").arg(QString::fromLatin1(toData().toHex()));
    case Type::Uid: return QStringLiteral("uid(%1)").arg(toUid());
    case Type::Object: {
        auto o = toObject();
        return QStringLiteral("<%1>").arg(QString::fromLatin1(o ? o->className() : "nil"));
    }
    case Type::Array:
    case Type::Set: {
        QStringList parts;
        for (const auto& v : toArray()) parts << v.debugDescription();
        return (isSet() ? QStringLiteral("set{") : QStringLiteral("[")) + parts.join(QStringLiteral(", "))
               + (isSet() ? QStringLiteral("}") : QStringLiteral("]"));
    }
    case Type::Dictionary: {
        QStringList parts;
        for (const auto& [k, v] : toDictionary()) parts << k + QStringLiteral(": ") + v.debugDescription();
        return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    }
    return QString();
}

// Copies the numeric prefix into a plain buffer and lets from_chars convert it, which ignores the
// locale. For " -12.5e3kg" the buffer holds "-12.5e3" and the result is -12500.
double leadingDoubleValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace()) ++i;
    std::string number;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        // A plus sign is skipped but not copied, because from_chars does not accept a leading one.
        if (text[i] == u'-') number += '-';
        ++i;
    }
    // Only ASCII digits count, which keeps the narrowing to char lossless.
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    bool hasDigits = false;
    while (isDigit(i)) number += char(text[i++].unicode()), hasDigits = true;
    if (i < n && text[i] == u'.') {
        number += '.';
        ++i;
        while (isDigit(i)) number += char(text[i++].unicode()), hasDigits = true;
    }
    // A sign or a point alone is no number, so "-." gives 0, while ".5" and "5." both pass.
    if (!hasDigits) return 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype k = i + 1;
        std::string exponent = "e";
        if (k < n && (text[k] == u'+' || text[k] == u'-')) exponent += char(text[k++].unicode());
        // The exponent is collected apart and joined only once it has a digit, so "5em" and "2e+"
        // read as 5 and 2.
        if (isDigit(k)) {
            while (isDigit(k)) exponent += char(text[k++].unicode());
            number += exponent;
        }
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) return number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return result.ec == std::errc() ? value : 0;
}


} // namespace platform
