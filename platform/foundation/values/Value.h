#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Object.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Value;
using ValueArray = std::vector<Value>;

// String-keyed dictionary that keeps insertion order. Lookups are linear for small dictionaries
// (the common case in archives and settings) and hashed once they grow.
class ValueDictionary {
public:
    using Entry = std::pair<QString, Value>;

    ValueDictionary() = default;
    ValueDictionary(std::initializer_list<Entry> entries);

    // Members that touch the entries are defined after Value, which they need complete.
    int size() const;
    bool isEmpty() const;
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    // The value for key, or a null value.
    const Value& value(const QString& key) const;
    const Value& operator[](const QString& key) const { return value(key); }
    // Inserts or replaces; a replaced key keeps its position.
    void insert(const QString& key, Value value);
    bool remove(const QString& key);
    void clear();
    void reserve(int count);

    QList<QString> keys() const;
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    // Equal when both hold the same keys with equal values, in any order.
    bool operator==(const ValueDictionary& other) const;

private:
    int indexOf(const QString& key) const;
    void rebuildIndex();

    std::vector<Entry> m_entries;
    std::unique_ptr<QHash<QString, int>> m_index; // only for larger dictionaries
public:
    ValueDictionary(const ValueDictionary& other);
    ValueDictionary& operator=(const ValueDictionary& other);
    ValueDictionary(ValueDictionary&&) noexcept = default;
    ValueDictionary& operator=(ValueDictionary&&) noexcept = default;
    ~ValueDictionary();
};

// A dynamically typed value: what property lists, archives, key-value access and predicates carry.
// Integer, double and bool stay distinct kinds. Containers are shared and copied on write.
class Value {
public:
    enum class Type : uint8_t { Null, Bool, Int, Double, String, Date, Data, Array, Dictionary, Set, Uid, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(int64_t(i)) {}
    Value(unsigned int i) : m_data(int64_t(i)) {}
    Value(long i) : m_data(int64_t(i)) {}
    Value(long long i) : m_data(int64_t(i)) {}
    Value(unsigned long i) : m_data(int64_t(i)) {}
    Value(unsigned long long i) : m_data(int64_t(i)) {}
    Value(double d) : m_data(d) {}
    Value(float f) : m_data(double(f)) {}
    Value(const QString& s) : m_data(s) {}
    Value(QString&& s) : m_data(std::move(s)) {}
    Value(const char* utf8) : m_data(QString::fromUtf8(utf8)) {}
    Value(Date d) : m_data(d) {}
    Value(const QByteArray& bytes) : m_data(bytes) {}
    Value(ValueArray array) : m_data(ArrayBox{std::make_shared<ValueArray>(std::move(array)), false}) {}
    Value(ValueDictionary dict) : m_data(std::make_shared<ValueDictionary>(std::move(dict))) {}
    Value(ObjectPtr object) : m_data(std::move(object)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>>>
    Value(std::shared_ptr<T> object) : m_data(ObjectPtr(std::move(object))) {}

    static Value set(ValueArray members); // duplicates (by ==) are dropped
    // A set of members the caller knows to be distinct (no quadratic duplicate check: for readers
    // of untrusted files).
    static Value setOfDistinct(ValueArray members);
    static Value uid(uint64_t ref);

    Type type() const;
    bool isNull() const { return m_data.index() == 0; }
    bool isNumber() const { return type() == Type::Bool || type() == Type::Int || type() == Type::Double; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isSet() const { return type() == Type::Set; }
    bool isUid() const { return type() == Type::Uid; }
    bool isObject() const { return type() == Type::Object; }

    // Number conversions work across bool, int and double like a number object; anything else gives 0.
    bool toBool() const;
    int64_t toInt() const;
    double toDouble() const;
    // Strings as they are; numbers in their C-locale text form; anything else gives the empty text.
    QString toString() const;
    Date toDate() const;
    QByteArray toData() const;
    uint64_t toUid() const;
    // Array and set members (empty for other kinds).
    const ValueArray& toArray() const;
    const ValueDictionary& toDictionary() const;
    ObjectPtr toObject() const;
    template <class T> std::shared_ptr<T> toObject() const { return std::dynamic_pointer_cast<T>(toObject()); }

    // Mutable access; detaches a shared container. The value must already be of that kind.
    ValueArray& arrayRef();
    ValueDictionary& dictionaryRef();

    // Deep equality. Numbers of different kinds compare by value (1 == 1.0 == true), objects by identity.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Readable text for debugging and test failures.
    QString debugDescription() const;

    static const char* typeName(Type t);

private:
    struct ArrayBox {
        std::shared_ptr<ValueArray> items;
        bool isSet = false;
    };
    struct UidBox {
        uint64_t ref;
    };
    std::variant<std::monostate, bool, int64_t, double, QString, Date, QByteArray, ArrayBox,
                 std::shared_ptr<ValueDictionary>, UidBox, ObjectPtr>
        m_data;
};

inline int ValueDictionary::size() const { return int(m_entries.size()); }
inline bool ValueDictionary::isEmpty() const { return m_entries.empty(); }
inline void ValueDictionary::reserve(int count) { m_entries.reserve(size_t(count)); }
inline std::vector<ValueDictionary::Entry>::const_iterator ValueDictionary::begin() const { return m_entries.begin(); }
inline std::vector<ValueDictionary::Entry>::const_iterator ValueDictionary::end() const { return m_entries.end(); }

// The number a text starts with, as `doubleValue` of a text reads it: leading white space skipped,
// an optional sign, digits with an optional '.' part and exponent (C locale), the rest ignored;
// 0 when the text does not start with a number.
double leadingDoubleValue(QStringView text);

} // namespace platform
