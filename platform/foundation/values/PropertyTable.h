#pragma once

#include "platform/foundation/values/Value.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace platform {

// Conversion between property types and Value, used by the typed registrations of PropertyTable.
// `scalar` marks types that cannot hold "no value": setting null on them calls setNilValueForKey.
template <class T, class = void>
struct ValueConvert;

template <>
struct ValueConvert<Value> {
    static constexpr bool scalar = false;
    static Value to(const Value& v) { return v; }
    static Value from(const Value& v) { return v; }
};
template <>
struct ValueConvert<bool> {
    static constexpr bool scalar = true;
    static Value to(bool b) { return Value(b); }
    static bool from(const Value& v) { return v.toBool(); }
};
template <class T>
struct ValueConvert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool scalar = true;
    static Value to(T i) { return Value(static_cast<long long>(i)); }
    static T from(const Value& v) { return static_cast<T>(v.toInt()); }
};
template <class T>
struct ValueConvert<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr bool scalar = true;
    static Value to(T e) { return Value(static_cast<long long>(e)); }
    static T from(const Value& v) { return static_cast<T>(v.toInt()); }
};
template <class T>
struct ValueConvert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr bool scalar = true;
    static Value to(T d) { return Value(double(d)); }
    static T from(const Value& v) { return static_cast<T>(v.toDouble()); }
};
// A null QString or QByteArray stands for "no value" and maps to null.
template <>
struct ValueConvert<QString> {
    static constexpr bool scalar = false;
    static Value to(const QString& s) { return s.isNull() ? Value() : Value(s); }
    static QString from(const Value& v) { return v.isNull() ? QString() : v.toString(); }
};
template <>
struct ValueConvert<QByteArray> {
    static constexpr bool scalar = false;
    static Value to(const QByteArray& b) { return b.isNull() ? Value() : Value(b); }
    static QByteArray from(const Value& v) { return v.isNull() ? QByteArray() : v.toData(); }
};
template <>
struct ValueConvert<Date> {
    static constexpr bool scalar = true;
    static Value to(Date d) { return Value(d); }
    static Date from(const Value& v) { return v.toDate(); }
};
template <>
struct ValueConvert<ValueArray> {
    static constexpr bool scalar = false;
    static Value to(const ValueArray& a) { return Value(a); }
    static ValueArray from(const Value& v) { return v.toArray(); }
};
template <>
struct ValueConvert<ValueDictionary> {
    static constexpr bool scalar = false;
    static Value to(const ValueDictionary& d) { return Value(d); }
    static ValueDictionary from(const Value& v) { return v.toDictionary(); }
};
template <>
struct ValueConvert<QStringList> {
    static constexpr bool scalar = false;
    static Value to(const QStringList& list)
    {
        ValueArray a;
        a.reserve(list.size());
        for (const QString& s : list) a.emplace_back(s);
        return Value(std::move(a));
    }
    static QStringList from(const Value& v)
    {
        QStringList list;
        for (const Value& item : v.toArray()) list.append(item.toString());
        return list;
    }
};
// A set of texts as a set value; members that are not texts are dropped when reading.
template <>
struct ValueConvert<QSet<QString>> {
    static constexpr bool scalar = false;
    static Value to(const QSet<QString>& set)
    {
        ValueArray members;
        members.reserve(size_t(set.size()));
        for (const QString& s : set) members.emplace_back(s);
        return Value::setOfDistinct(std::move(members));
    }
    static QSet<QString> from(const Value& v)
    {
        QSet<QString> set;
        for (const Value& member : v.toArray())
            if (member.isString()) set.insert(member.toString());
        return set;
    }
};
template <class T>
struct ValueConvert<std::optional<T>> {
    static constexpr bool scalar = false;
    static Value to(const std::optional<T>& o) { return o ? ValueConvert<T>::to(*o) : Value(); }
    static std::optional<T> from(const Value& v)
    {
        if (v.isNull()) return std::nullopt;
        return ValueConvert<T>::from(v);
    }
};
template <class T>
struct ValueConvert<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static constexpr bool scalar = false;
    static Value to(const std::shared_ptr<T>& p) { return p ? Value(ObjectPtr(p)) : Value(); }
    static std::shared_ptr<T> from(const Value& v) { return v.toObject<T>(); }
};
// A list of objects of one class as an array; members of another kind are dropped when reading.
template <class T>
struct ValueConvert<std::vector<std::shared_ptr<T>>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static constexpr bool scalar = false;
    static Value to(const std::vector<std::shared_ptr<T>>& list)
    {
        ValueArray a;
        a.reserve(list.size());
        for (const auto& p : list) a.emplace_back(ObjectPtr(p));
        return Value(std::move(a));
    }
    static std::vector<std::shared_ptr<T>> from(const Value& v)
    {
        std::vector<std::shared_ptr<T>> list;
        for (const Value& item : v.toArray())
            if (auto p = item.toObject<T>()) list.push_back(std::move(p));
        return list;
    }
};

// The key-value table of one class: property name -> getter and setter on Value, optional to-many
// accessors, and the declared dependencies between keys. Each class builds its table once, as a
// function-local static that starts from a copy of its base class's table:
//
//     const PropertyTable& Activity::staticPropertyTable()
//     {
//         static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
//             .property("distance", &Activity::distance, &Activity::setDistance)
//             .property("timeOfDayString", &Activity::timeOfDayString)
//             .dependsOn("timeOfDayString", {"date"});
//         return table;
//     }
//     const PropertyTable& Activity::propertyTable() const { return staticPropertyTable(); }
class PropertyTable {
public:
    struct Property {
        std::function<Value(const Object&)> get;
        std::function<void(Object&, const Value&)> set; // empty: read-only
        bool scalar = false;                              // null is routed to setNilValueForKey
        // To-many accessors (all empty for plain properties).
        std::function<int(const Object&)> count;
        std::function<Value(const Object&, int)> at;
        std::function<void(Object&, const Value&, int)> insert;
        std::function<void(Object&, int)> remove;
        std::function<void(Object&, int, const Value&)> replace; // optional: else remove + insert

        bool isToMany() const { return bool(count); }
    };

    PropertyTable() = default;
    // A subclass table: starts with every property and dependency of the base table.
    PropertyTable(const PropertyTable& base) = default;
    PropertyTable(PropertyTable&&) noexcept = default;
    PropertyTable& operator=(const PropertyTable&) = default;
    PropertyTable& operator=(PropertyTable&&) noexcept = default;

    // Untyped registration; replaces a property of the same name (a subclass override).
    PropertyTable& add(const QString& name, Property property);

    // Typed registration from member functions: `T name() const` and `void setName(T)`.
    template <class C, class R>
    PropertyTable& property(const QString& name, R (C::*getter)() const)
    {
        return property<C, R, R>(name, getter, nullptr);
    }
    template <class C, class R, class A>
    PropertyTable& property(const QString& name, R (C::*getter)() const, void (C::*setter)(A))
    {
        using Get = std::decay_t<R>;
        using Set = std::decay_t<A>;
        Property p;
        p.get = [getter](const Object& o) { return ValueConvert<Get>::to((static_cast<const C&>(o).*getter)()); };
        if (setter) {
            p.set = [setter](Object& o, const Value& v) { (static_cast<C&>(o).*setter)(ValueConvert<Set>::from(v)); };
        }
        p.scalar = ValueConvert<Set>::scalar;
        return add(name, std::move(p));
    }
    // Typed registration from functions on Value (computed or specially stored properties).
    template <class C>
    PropertyTable& computed(const QString& name, std::function<Value(const C&)> get,
                            std::function<void(C&, const Value&)> set = {}, bool scalar = false)
    {
        Property p;
        p.get = [get = std::move(get)](const Object& o) { return get(static_cast<const C&>(o)); };
        if (set) p.set = [set = std::move(set)](Object& o, const Value& v) { set(static_cast<C&>(o), v); };
        p.scalar = scalar;
        return add(name, std::move(p));
    }
    // A to-many property with count / object-at-index / insert / remove accessors. valueForKey gives
    // the whole list as an array.
    template <class C>
    PropertyTable& toMany(const QString& name, std::function<int(const C&)> count,
                          std::function<Value(const C&, int)> at,
                          std::function<void(C&, const Value&, int)> insert = {},
                          std::function<void(C&, int)> remove = {},
                          std::function<void(C&, int, const Value&)> replace = {})
    {
        Property p;
        p.count = [count](const Object& o) { return count(static_cast<const C&>(o)); };
        p.at = [at](const Object& o, int i) { return at(static_cast<const C&>(o), i); };
        p.get = [count, at](const Object& o) {
            const C& c = static_cast<const C&>(o);
            ValueArray items;
            const int n = count(c);
            items.reserve(size_t(n));
            for (int i = 0; i < n; ++i) items.push_back(at(c, i));
            return Value(std::move(items));
        };
        if (insert) p.insert = [insert](Object& o, const Value& v, int i) { insert(static_cast<C&>(o), v, i); };
        if (remove) p.remove = [remove](Object& o, int i) { remove(static_cast<C&>(o), i); };
        if (replace) p.replace = [replace](Object& o, int i, const Value& v) { replace(static_cast<C&>(o), i, v); };
        return add(name, std::move(p));
    }

    // Declares that the value of `key` is derived from `affectingKeys` (keys of the same object):
    // a change of any of them is announced as a change of `key` too (transitively).
    PropertyTable& dependsOn(const QString& key, const QStringList& affectingKeys);

    const Property* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    QStringList keys() const { return m_properties.keys(); }
    // Every key whose value depends, directly or through other keys, on `key`; nullptr when none.
    const QStringList* keysAffectedBy(const QString& key) const;
    bool hasDependencies() const { return !m_affected.isEmpty(); }

private:
    void rebuildAffected();

    QHash<QString, Property> m_properties;
    QHash<QString, QStringList> m_dependsOn; // derived key -> keys it is computed from
    QHash<QString, QStringList> m_affected;  // key -> derived keys to announce with it
};

} // namespace platform
