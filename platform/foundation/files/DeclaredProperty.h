#pragma once

// A property written down once. One row names the key (the key-value name and the key its changes
// are announced under), the member that holds the value, whether and under which key it is
// archived, and whether its changes are announced; the row then gives the setter, the key-value
// table entry, both archive directions and the copy. The default is the member's initialiser.
//
//     // In the header, inside the class:  private: struct Declared;
//     struct KesaDocumentTrackPreferences::Declared {
//         using C = KesaDocumentTrackPreferences;
//         static constexpr platform::DeclaredProperty<C, bool> showPeaks{"showPeaks", &C::m_showPeaks};
//         static constexpr platform::DeclaredProperty<C, int64_t> mapProviderIndex{
//             "mapProviderIndex", &C::m_mapProviderIndex, platform::Archived::As, "mapProviderIndex_3_3"};
//         static constexpr platform::DeclaredProperties all{showPeaks, mapProviderIndex};
//     };
//     void C::setShowPeaks(bool v) { Declared::showPeaks.set(*this, v); }
//     void C::encodeWithCoder(KeyedArchiver& coder) const { Declared::all.encode(*this, coder); }
//
// The rows of `all` are archived in their order: keep it when converting a class so that its
// archives stay byte-identical. Legacy keys and value fixes stay in the class's initWithCoder,
// after Declared::all.decode; a value stored in a form no row describes is written by hand under
// the row's key (`Declared::row.key`), so that the key is still written once. A nested struct
// reaches the class's private members, so the rows need no accessors.
//
// Rows name their less common fields by designation:
//     static constexpr Row<KesaChartValueType> valueType{.key = "valueType", .member = &C::m_valueType,
//                                                        .setter = &C::setValueType};
// `setter` is the class's own setter when it does more than store (the key-value table calls it);
// `mutability` writes a collection as its mutable class; `objectClass` names the archive class of
// an object row (a std::shared_ptr of an archived class, or a std::vector or QMap of them);
// `classes` limits the classes a row of any object (a Value) accepts:
//     static constexpr Row<std::shared_ptr<KesaDocumentChartPreferences>> chartPreferences{
//         .key = "chartPreferences", .member = &C::m_chartPreferences, .archived = Archived::YesOrDefault,
//         .objectClass = "KesaDocumentChartPreferences"};
// A value stored in a form of its own keeps its place in the order as a DeclaredCustomProperty.
// `access = Access::ReadOnly` leaves the key-value table without a setter.
//
// Classes derived from Observable announce changes; for plain Objects the setter only stores.
//
// Archive forms by type: bool as a boolean; int32_t read with decodeInt32, other integers and
// enums with decodeInt64, all written as 64-bit integers; double and float as doubles. Optional
// numbers, booleans and dates, texts, data and optional lists of texts as objects (below). A row
// may name another form as its fourth template argument (DeclaredStyledTextForm for notes); the
// colour forms are in platform/graphics/DeclaredColorForm.h.
//
// Settings kept in the user defaults have rows of their own, DeclaredDefault (below): one row names
// the key, the member and the registered default, and gives the setter, the key-value table entry,
// the load from the defaults, the registered default and the write-back of a change.

#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/files/UserDefaults.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

namespace platform {

// How a row is stored. The key is the row's archive key when it has one, else its key.
enum class Archived {
    Yes,            // under the key; an absent key reads as false / 0
    YesIfPresent,   // under the key; an absent key keeps the value the object had (its default)
    As,             // under the archive key given in the row (an absent key reads as false / 0)
    IfSet,          // written only when set (declaredValueIsSet); an absent key reads as none
    Negated,        // a boolean stored negated under the archive key; an absent key reads as true
    YesOrDefault,   // an object under the key; absent or unreadable keeps the object the class's
                    // constructor made (a sub-settings object that is never none)
    No,             // not stored
};

enum class Announced { Yes, No };

// Whether the key-value table can set the row's value (a read-only row is set by the class alone).
enum class Access { ReadWrite, ReadOnly };

template <class T, class = void>
struct DeclaredArchiveForm;

template <>
struct DeclaredArchiveForm<bool> {
    static void encode(KeyedArchiver& coder, bool value, const char* key) { coder.encodeBool(value, QLatin1StringView(key)); }
    static bool decode(KeyedUnarchiver& coder, const char* key) { return coder.decodeBoolForKey(QLatin1StringView(key)); }
};
template <class T>
struct DeclaredArchiveForm<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static void encode(KeyedArchiver& coder, T value, const char* key)
    {
        coder.encodeInt64(int64_t(value), QLatin1StringView(key));
    }
    static T decode(KeyedUnarchiver& coder, const char* key)
    {
        // 32-bit integers and enums are read clamped to their range.
        if constexpr (std::is_same_v<T, int32_t> || (std::is_enum_v<T> && sizeof(T) <= sizeof(int32_t)))
            return T(coder.decodeInt32ForKey(QLatin1StringView(key)));
        else return T(coder.decodeInt64ForKey(QLatin1StringView(key)));
    }
};
template <class T>
struct DeclaredArchiveForm<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void encode(KeyedArchiver& coder, T value, const char* key) { coder.encodeDouble(double(value), QLatin1StringView(key)); }
    static T decode(KeyedUnarchiver& coder, const char* key) { return T(coder.decodeDoubleForKey(QLatin1StringView(key))); }
};

// Objects are written with encodeObject, also when absent (an empty optional, a null text); they are
// read from the classes that can hold them, and a value of another kind reads as absent.
template <class T>
struct DeclaredObjectForm {
    static void encode(KeyedArchiver& coder, const T& value, const char* key,
                       KeyedArchiver::Mutability mutability = KeyedArchiver::Mutability::Immutable)
    {
        coder.encodeObject(ValueConvert<T>::to(value), QLatin1StringView(key), mutability);
    }
};
// An optional number or boolean (an NSNumber). An integer stored as a double that is not finite
// or lies outside the 64-bit range reads as none (decodeIntNumber), not as 0 or a clamped bound.
template <class T>
struct DeclaredArchiveForm<std::optional<T>, std::enable_if_t<std::is_arithmetic_v<T>>> : DeclaredObjectForm<std::optional<T>> {
    static std::optional<T> decode(KeyedUnarchiver& coder, const char* key)
    {
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            const std::optional<int64_t> n = decodeIntNumber(coder, QLatin1StringView(key));
            return n ? std::optional<T>(ValueConvert<T>::from(Value(static_cast<long long>(*n)))) : std::nullopt;
        } else {
            const Value v = coder.decodeObjectOfClass("NSNumber", QLatin1StringView(key));
            return v.isNumber() ? std::optional<T>(ValueConvert<T>::from(v)) : std::nullopt;
        }
    }
};
template <>
struct DeclaredArchiveForm<std::optional<Date>> : DeclaredObjectForm<std::optional<Date>> {
    static std::optional<Date> decode(KeyedUnarchiver& coder, const char* key)
    {
        return decodeDate(coder, QLatin1StringView(key));
    }
};
template <>
struct DeclaredArchiveForm<QString> : DeclaredObjectForm<QString> {
    static QString decode(KeyedUnarchiver& coder, const char* key)
    {
        return decodeText(coder, QLatin1StringView(key));
    }
};
template <>
struct DeclaredArchiveForm<QByteArray> : DeclaredObjectForm<QByteArray> {
    static QByteArray decode(KeyedUnarchiver& coder, const char* key)
    {
        return decodeData(coder, QLatin1StringView(key));
    }
};
// A list of texts; the elements that are not texts are dropped.
template <>
struct DeclaredArchiveForm<std::optional<QStringList>> : DeclaredObjectForm<std::optional<QStringList>> {
    static std::optional<QStringList> decode(KeyedUnarchiver& coder, const char* key)
    {
        return decodeTextList(coder, QLatin1StringView(key));
    }
};

// A set of texts (an NSSet of strings).
template <>
struct DeclaredArchiveForm<std::optional<QSet<QString>>> : DeclaredObjectForm<std::optional<QSet<QString>>> {
    static std::optional<QSet<QString>> decode(KeyedUnarchiver& coder, const char* key)
    {
        return decodeTextSet(coder, QLatin1StringView(key));
    }
};

// Any object, as stored (its classes are those registered for archives), or only of the classes a
// row lists (`classes`): another class fails the decode, as decodeObjectOfClasses does.
template <>
struct DeclaredArchiveForm<Value> : DeclaredObjectForm<Value> {
    static Value decode(KeyedUnarchiver& coder, const char* key) { return coder.decodeAnyObject(QLatin1StringView(key)); }
    static Value decode(KeyedUnarchiver& coder, const char* key, const ArchiveClassList* classes)
    {
        return classes ? coder.decodeObjectOfClasses(*classes, QLatin1StringView(key)) : decode(coder, key);
    }
};
// A dictionary or list of any objects; another object reads as an empty one.
template <>
struct DeclaredArchiveForm<ValueDictionary> : DeclaredObjectForm<ValueDictionary> {
    static ValueDictionary decode(KeyedUnarchiver& coder, const char* key)
    {
        return coder.decodeAnyObject(QLatin1StringView(key)).toDictionary();
    }
};
template <>
struct DeclaredArchiveForm<ValueArray> : DeclaredObjectForm<ValueArray> {
    static ValueArray decode(KeyedUnarchiver& coder, const char* key)
    {
        return coder.decodeAnyObject(QLatin1StringView(key)).toArray();
    }
};
// A URL; absent or of another class reads as none.
template <>
struct DeclaredArchiveForm<std::shared_ptr<URL>> : DeclaredObjectForm<std::shared_ptr<URL>> {
    static std::shared_ptr<URL> decode(KeyedUnarchiver& coder, const char* key)
    {
        return coder.decodeObjectOfClass("NSURL", QLatin1StringView(key)).toObject<URL>();
    }
};

// An object of one archived class (the row's `objectClass`); none when absent. The class's own
// codec writes it; reading another class fails the decode.
template <class T>
struct DeclaredArchiveForm<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, URL>>>
    : DeclaredObjectForm<std::shared_ptr<T>> {
    static std::shared_ptr<T> decode(KeyedUnarchiver& coder, const char* key, const char* objectClass)
    {
        return coder.decodeObjectOfClass<T>(objectClass, QLatin1StringView(key));
    }
};
// A list of objects of one archived class (the row's `objectClass`), in order; members of other
// classes are dropped, an absent list reads as empty.
template <class T>
struct DeclaredArchiveForm<std::vector<std::shared_ptr<T>>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static void encode(KeyedArchiver& coder, const std::vector<std::shared_ptr<T>>& objects, const char* key,
                       KeyedArchiver::Mutability mutability)
    {
        ValueArray values;
        values.reserve(objects.size());
        for (const auto& object : objects) values.emplace_back(ObjectPtr(object));
        coder.encodeObject(Value(std::move(values)), QLatin1StringView(key), mutability);
    }
    static std::vector<std::shared_ptr<T>> decode(KeyedUnarchiver& coder, const char* key, const char* objectClass)
    {
        return decodeArrayOfObjects<T>(coder, objectClass, QLatin1StringView(key));
    }
};
// A dictionary by text key of objects of one archived class (the row's `objectClass`); members of
// other classes are dropped, an absent dictionary reads as empty.
template <class T>
struct DeclaredArchiveForm<QMap<QString, std::shared_ptr<T>>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static void encode(KeyedArchiver& coder, const QMap<QString, std::shared_ptr<T>>& objects, const char* key,
                       KeyedArchiver::Mutability mutability)
    {
        ValueDictionary values;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) values.insert(it.key(), Value(ObjectPtr(it.value())));
        coder.encodeObject(Value(std::move(values)), QLatin1StringView(key), mutability);
    }
    static QMap<QString, std::shared_ptr<T>> decode(KeyedUnarchiver& coder, const char* key, const char* objectClass)
    {
        QMap<QString, std::shared_ptr<T>> objects;
        const Value v = coder.decodeObjectOfClasses({"NSDictionary", "NSString", objectClass}, QLatin1StringView(key));
        for (const ValueDictionary::Entry& entry : v.toDictionary())
            if (auto object = entry.second.template toObject<T>()) objects.insert(entry.first, std::move(object));
        return objects;
    }
};
// A dictionary of texts by text key; members that are not texts are dropped.
template <>
struct DeclaredArchiveForm<QMap<QString, QString>> {
    static void encode(KeyedArchiver& coder, const QMap<QString, QString>& texts, const char* key,
                       KeyedArchiver::Mutability mutability)
    {
        ValueDictionary values;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) values.insert(it.key(), Value(it.value()));
        coder.encodeObject(Value(std::move(values)), QLatin1StringView(key), mutability);
    }
    static QMap<QString, QString> decode(KeyedUnarchiver& coder, const char* key)
    {
        QMap<QString, QString> texts;
        const Value v = coder.decodeObjectOfClasses({"NSDictionary", "NSString"}, QLatin1StringView(key));
        for (const auto& entry : v.toDictionary())
            if (entry.second.isString()) texts.insert(entry.first, entry.second.toString());
        return texts;
    }
};

// Styled text kept as read: an attributed string, or a plain text as older files stored notes.
// The row names it as its form (the member is a Value); a stored object of another class fails the
// decode.
struct DeclaredStyledTextForm : DeclaredObjectForm<Value> {
    static Value decode(KeyedUnarchiver& coder, const char* key)
    {
        return coder.decodeObjectOfClasses({"NSAttributedString", "NSString"}, QLatin1StringView(key));
    }
};

// Whether Archived::IfSet writes a value: an optional that holds one, a text that is not null, data
// that is not empty, an object that is not null; other values are always written.
template <class T>
bool declaredValueIsSet(const T&) { return true; }
template <class T>
bool declaredValueIsSet(const std::optional<T>& value) { return value.has_value(); }
// A row's key as the key-value table and its dependency lists name it; declaredKeys lists the
// keys of several rows (a dependency list).
template <class Row>
QString declaredKey(const Row& row)
{
    return QString::fromLatin1(row.key);
}
template <class... Rows>
QStringList declaredKeys(const Rows&... rows)
{
    return QStringList{declaredKey(rows)...};
}

inline bool declaredValueIsSet(const QString& value) { return !value.isNull(); }
inline bool declaredValueIsSet(const QByteArray& value) { return !value.isEmpty(); }
inline bool declaredValueIsSet(const Value& value) { return !value.isNull(); }

// C is the class; the value is the member of C, or with a holder H the member of C's struct of
// type H (one struct holding several values, such as a set of summary values). Form is how the
// value is archived: the form of its type unless the row names another (DeclaredStyledTextForm).
template <class C, class T, class H = C, class Form = DeclaredArchiveForm<T>>
struct DeclaredProperty {
    using Class = C;
    const char* key;
    T H::*member;
    Archived archived = Archived::Yes;
    const char* archiveKey = nullptr; // with Archived::As and Archived::Negated
    Announced announced = Announced::Yes;
    void (C::*setter)(T) = nullptr;   // the class's own setter, for the key-value table
    KeyedArchiver::Mutability mutability = KeyedArchiver::Mutability::Immutable;
    H C::*holder = nullptr; // the struct holding the value, when H is not C
    // The archive class of an object row (of a list's or dictionary's members). Object rows name it.
    const char* objectClass = nullptr;
    // The classes a row of any object accepts; any registered class when none.
    const ArchiveClassList* classes = nullptr;
    Access access = Access::ReadWrite;

    static_assert(std::is_base_of_v<Object, C>);

    T& ref(C& object) const
    {
        if constexpr (std::is_same_v<H, C>) return object.*member;
        else return (object.*holder).*member;
    }
    const T& ref(const C& object) const
    {
        if constexpr (std::is_same_v<H, C>) return object.*member;
        else return (object.*holder).*member;
    }

    const char* storedKey() const { return archiveKey ? archiveKey : key; }

    // Stores the value, announced under key unless the row says otherwise (or C is no Observable).
    void set(C& object, T value) const
    {
        if constexpr (std::is_base_of_v<Observable, C>) {
            if (announced == Announced::Yes) {
                const QString name = QString::fromLatin1(key);
                object.willChange(name);
                ref(object) = std::move(value);
                object.didChange(name);
                return;
            }
        }
        ref(object) = std::move(value);
    }
    void encode(const C& object, KeyedArchiver& coder) const
    {
        const T& value = ref(object);
        switch (archived) {
        case Archived::No: return;
        case Archived::Negated:
            if constexpr (std::is_same_v<T, bool>) DeclaredArchiveForm<bool>::encode(coder, !value, storedKey());
            return;
        case Archived::IfSet:
            if (!declaredValueIsSet(value)) return;
            break;
        default: break;
        }
        if constexpr (requires { Form::encode(coder, value, storedKey(), mutability); })
            Form::encode(coder, value, storedKey(), mutability);
        else
            Form::encode(coder, value, storedKey());
    }
    // The stored value, read in the row's form.
    T read(KeyedUnarchiver& coder) const
    {
        if constexpr (requires { Form::decode(coder, storedKey(), objectClass); })
            return Form::decode(coder, storedKey(), objectClass);
        else if constexpr (requires { Form::decode(coder, storedKey(), classes); })
            return Form::decode(coder, storedKey(), classes);
        else
            return Form::decode(coder, storedKey());
    }
    void decode(C& object, KeyedUnarchiver& coder) const
    {
        switch (archived) {
        case Archived::No: return;
        case Archived::YesIfPresent:
            if (!coder.containsValueForKey(QLatin1StringView(storedKey()))) return;
            break;
        case Archived::Negated:
            if constexpr (std::is_same_v<T, bool>)
                ref(object) = !DeclaredArchiveForm<bool>::decode(coder, storedKey());
            return;
        case Archived::YesOrDefault:
            if constexpr (std::is_constructible_v<bool, T>) {
                if (T value = read(coder)) ref(object) = std::move(value);
            }
            return;
        default: break;
        }
        ref(object) = read(coder);
    }
    void copy(const C& from, C& to) const { ref(to) = ref(from); }
    void addTo(PropertyTable& table) const
    {
        PropertyTable::Property p;
        p.get = [row = *this](const Object& o) { return ValueConvert<T>::to(row.ref(static_cast<const C&>(o))); };
        if (access == Access::ReadOnly) {
            // no setter: setting the key goes to setValueForUndefinedKey
        } else if (setter) {
            p.set = [s = setter](Object& o, const Value& v) { (static_cast<C&>(o).*s)(ValueConvert<T>::from(v)); };
        } else {
            p.set = [row = *this](Object& o, const Value& v) { row.set(static_cast<C&>(o), ValueConvert<T>::from(v)); };
        }
        p.scalar = ValueConvert<T>::scalar;
        table.add(QString::fromLatin1(key), std::move(p));
    }
};

// A row of a value held in a struct member of the class (holder), stored under the archive key
// when one is given.
template <class C, class H, class T>
constexpr DeclaredProperty<C, T, H> heldProperty(const char* key, T H::*member, H C::*holder,
                                                 const char* archiveKey = nullptr)
{
    return {.key = key, .member = member, .archived = archiveKey ? Archived::As : Archived::Yes,
            .archiveKey = archiveKey, .holder = holder};
}

// A value stored in a form of its own (several keys, a legacy layout), written in its place among
// the rows by the class's functions. It has no setter, key-value entry or copy of its own.
template <class C>
struct DeclaredCustomProperty {
    using Class = C;
    const char* key;
    void (*encodeTo)(const C& object, KeyedArchiver& coder);
    void (*decodeFrom)(C& object, KeyedUnarchiver& coder);

    void encode(const C& object, KeyedArchiver& coder) const { encodeTo(object, coder); }
    void decode(C& object, KeyedUnarchiver& coder) const { decodeFrom(object, coder); }
};

template <class C, class... Rows>
class DeclaredProperties;
template <class T>
struct IsDeclaredProperties : std::false_type {};
template <class C, class... Rows>
struct IsDeclaredProperties<DeclaredProperties<C, Rows...>> : std::true_type {};

// The rows of one class, in archive order. A list can stand as one row of another list of the
// same class, its rows taking its place in the archive order: rows that several classes share
// (say through a class template over the holder) are written once and placed by each class. A
// subclass's list may hold rows of its base classes (a base class's private `Declared` is then
// protected).
template <class C, class... Rows>
class DeclaredProperties {
public:
    using Class = C;

    constexpr DeclaredProperties(Rows... rows) : m_rows(rows...) {}

    template <class D>
    void encode(const D& object, KeyedArchiver& coder) const
    {
        static_assert(std::is_base_of_v<C, D>);
        std::apply([&](const auto&... row) { (row.encode(object, coder), ...); }, m_rows);
    }
    template <class D>
    void decode(D& object, KeyedUnarchiver& coder) const
    {
        static_assert(std::is_base_of_v<C, D>);
        std::apply([&](const auto&... row) { (row.decode(object, coder), ...); }, m_rows);
    }
    template <class D>
    void copy(const D& from, D& to) const
    {
        static_assert(std::is_base_of_v<C, D>);
        std::apply([&](const auto&... row) { (row.copy(from, to), ...); }, m_rows);
    }
    // The rows' keys, in order (the keys a collection observes for undo, say).
    QStringList keys() const
    {
        QStringList keys;
        forEach([&keys](const auto& row) { keys.append(QString::fromLatin1(row.key)); });
        return keys;
    }
    // Adds a key-value entry per row (getter and setter) to a table being built.
    PropertyTable& addTo(PropertyTable& table) const
    {
        std::apply([&](const auto&... row) { (row.addTo(table), ...); }, m_rows);
        return table;
    }
    // User-defaults rows (DeclaredDefault): adds each row's registered default to a table, in row
    // order; loads every row from the defaults; writes the row of one key back to the defaults.
    void registerDefaults(ValueDictionary& table) const
    {
        forEach([&table](const auto& row) { row.registerIn(table); });
    }
    template <class D>
    void load(D& object, const UserDefaults& defaults) const
    {
        static_assert(std::is_base_of_v<C, D>);
        forEach([&](const auto& row) { row.load(object, defaults); });
    }
    template <class D>
    void store(const D& object, const QString& key, UserDefaults& defaults) const
    {
        static_assert(std::is_base_of_v<C, D>);
        forEach([&](const auto& row) {
            if (key == QLatin1StringView(row.key)) row.store(object, defaults);
        });
    }
    // Calls f with each row in order, the rows of a nested list included (for a class's own
    // decoding steps that apply to a kind of row, such as a legacy key per row).
    template <class F>
    void forEach(F&& f) const
    {
        std::apply([&](const auto&... row) { (forOne(row, f), ...); }, m_rows);
    }

private:
    template <class Row, class F>
    static void forOne(const Row& row, F& f)
    {
        if constexpr (IsDeclaredProperties<Row>::value) row.forEach(f);
        else f(row);
    }

    std::tuple<Rows...> m_rows;
};

template <class Row, class... Rows>
DeclaredProperties(Row, Rows...) -> DeclaredProperties<typename Row::Class, Row, Rows...>;

// User-defaults rows ----------------------------------------------------------------------------
//
// A setting kept in the user defaults, written down once. The row names the key (the key-value
// name, the user-defaults key and the key its changes are announced under), the member and the
// registered default; it gives the setter (set), the key-value table entry (addTo), the load from
// the defaults (load), the registered default (registerIn) and the write-back of the value (store):
//
//     // In the header, inside the class:  private: struct Declared;
//     struct AppPreferences::Declared {
//         using C = AppPreferences;
//         template <class T> using Row = platform::DeclaredDefault<C, T>;
//         static constexpr Row<bool> largeSidebar{"largeSidebar", &C::m_largeSidebar, false};
//         static constexpr Row<int64_t> firstWeekDay{"firstWeekDay", &C::m_firstWeekDay}; // none registered
//         static constexpr platform::DeclaredProperties all{largeSidebar, firstWeekDay};
//     };
//     void C::setLargeSidebar(bool v) { Declared::largeSidebar.set(*this, v); }
//     ValueDictionary C::registeredDefaults() { ValueDictionary t; Declared::all.registerDefaults(t); return t; }
//
// The registered defaults follow the row order. A row without a registered default reads an
// absent key as false, 0, a null text or none. `writeBack = WriteBack::No` marks a value that is
// read but never written back by the class's observation of its own keys (it is written some
// other way, or never); `access = Access::ReadOnly` leaves the key-value table without a setter;
// `setter` is the class's own setter when it does more than store.
//
// Forms by type: bool read with boolForKey and written as a boolean; integers and enums read with
// integerForKey and written as integers; floating point with doubleForKey, written as a double; a
// text is a stored string (anything else reads as a null text); data, lists of texts, lists and
// dictionaries read as the defaults' typed getters do, and are written as objects (null removes the
// key). A row may name another form as its third template argument: a struct with
// `static T read(const UserDefaults&, const QString& key)` and
// `static void write(UserDefaults&, const T&, const QString& key)`, and optionally
// `static Value toValue(const T&)` and `static T fromValue(const Value&)` for the key-value table.

enum class WriteBack { Yes, No };

// A registered default written in a row: false/true, a whole number, a double, a text, or a
// function giving the value (one that depends on the locale, say). None registers nothing.
class DeclaredDefaultValue {
public:
    constexpr DeclaredDefaultValue() = default;
    constexpr DeclaredDefaultValue(bool value) : m_kind(Kind::Bool), m_integer(value) {}
    constexpr DeclaredDefaultValue(int value) : m_kind(Kind::Integer), m_integer(value) {}
    constexpr DeclaredDefaultValue(long long value) : m_kind(Kind::Integer), m_integer(value) {}
    constexpr DeclaredDefaultValue(double value) : m_kind(Kind::Double), m_double(value) {}
    constexpr DeclaredDefaultValue(const char* text) : m_kind(Kind::Text), m_text(text) {}
    constexpr DeclaredDefaultValue(Value (*compute)()) : m_kind(Kind::Computed), m_compute(compute) {}

    constexpr bool isNone() const { return m_kind == Kind::None; }
    Value value() const
    {
        switch (m_kind) {
        case Kind::None: break;
        case Kind::Bool: return Value(m_integer != 0);
        case Kind::Integer: return Value(m_integer);
        case Kind::Double: return Value(m_double);
        case Kind::Text: return Value(QString::fromUtf8(m_text));
        case Kind::Computed: return m_compute();
        }
        return Value();
    }

private:
    enum class Kind { None, Bool, Integer, Double, Text, Computed };
    Kind m_kind = Kind::None;
    long long m_integer = 0;
    double m_double = 0;
    const char* m_text = nullptr;
    Value (*m_compute)() = nullptr;
};

template <class T, class = void>
struct DeclaredDefaultsForm;

template <>
struct DeclaredDefaultsForm<bool> {
    static bool read(const UserDefaults& defaults, const QString& key) { return defaults.boolForKey(key); }
    static void write(UserDefaults& defaults, bool value, const QString& key) { defaults.setBool(value, key); }
};
template <class T>
struct DeclaredDefaultsForm<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static T read(const UserDefaults& defaults, const QString& key) { return T(defaults.integerForKey(key)); }
    static void write(UserDefaults& defaults, T value, const QString& key) { defaults.setInteger(int64_t(value), key); }
};
template <class T>
struct DeclaredDefaultsForm<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T read(const UserDefaults& defaults, const QString& key) { return T(defaults.doubleForKey(key)); }
    static void write(UserDefaults& defaults, T value, const QString& key) { defaults.setDouble(double(value), key); }
};
// Objects are written as their key-value form; null removes the key.
template <class T>
struct DeclaredDefaultsObjectForm {
    static void write(UserDefaults& defaults, const T& value, const QString& key)
    {
        defaults.setObject(ValueConvert<T>::to(value), key);
    }
};
template <>
struct DeclaredDefaultsForm<QString> : DeclaredDefaultsObjectForm<QString> {
    static QString read(const UserDefaults& defaults, const QString& key)
    {
        const Value value = defaults.objectForKey(key);
        return value.type() == Value::Type::String ? value.toString() : QString();
    }
};
template <>
struct DeclaredDefaultsForm<QByteArray> : DeclaredDefaultsObjectForm<QByteArray> {
    static QByteArray read(const UserDefaults& defaults, const QString& key) { return defaults.dataForKey(key); }
};
template <>
struct DeclaredDefaultsForm<std::optional<QStringList>> : DeclaredDefaultsObjectForm<std::optional<QStringList>> {
    static std::optional<QStringList> read(const UserDefaults& defaults, const QString& key)
    {
        return defaults.stringArrayForKey(key);
    }
};
template <>
struct DeclaredDefaultsForm<std::optional<ValueArray>> : DeclaredDefaultsObjectForm<std::optional<ValueArray>> {
    static std::optional<ValueArray> read(const UserDefaults& defaults, const QString& key)
    {
        return defaults.arrayForKey(key);
    }
};
template <>
struct DeclaredDefaultsForm<std::optional<ValueDictionary>>
    : DeclaredDefaultsObjectForm<std::optional<ValueDictionary>> {
    static std::optional<ValueDictionary> read(const UserDefaults& defaults, const QString& key)
    {
        return defaults.dictionaryForKey(key);
    }
};

template <class C, class T, class Form = DeclaredDefaultsForm<T>>
struct DeclaredDefault {
    using Class = C;
    const char* key;
    T C::*member;
    DeclaredDefaultValue registered = {};
    WriteBack writeBack = WriteBack::Yes;
    Access access = Access::ReadWrite;
    void (C::*setter)(T) = nullptr; // the class's own setter, for the key-value table

    static_assert(std::is_base_of_v<Observable, C>);

    QString name() const { return QString::fromLatin1(key); }

    // Stores the value and announces the change under key.
    void set(C& object, T value) const
    {
        const QString changed = name();
        object.willChange(changed);
        object.*member = std::move(value);
        object.didChange(changed);
    }
    void load(C& object, const UserDefaults& defaults) const { object.*member = Form::read(defaults, name()); }
    void store(const C& object, UserDefaults& defaults) const { Form::write(defaults, object.*member, name()); }
    void registerIn(ValueDictionary& table) const
    {
        if (!registered.isNone()) table.insert(name(), registered.value());
    }
    static Value toValue(const T& value)
    {
        if constexpr (requires { Form::toValue(value); }) return Form::toValue(value);
        else return ValueConvert<T>::to(value);
    }
    static T fromValue(const Value& value)
    {
        if constexpr (requires { Form::fromValue(value); }) return Form::fromValue(value);
        else return ValueConvert<T>::from(value);
    }
    void addTo(PropertyTable& table) const
    {
        PropertyTable::Property p;
        p.get = [m = member](const Object& o) { return toValue(static_cast<const C&>(o).*m); };
        if (access == Access::ReadOnly) {
            // no setter: setting the key goes to setValueForUndefinedKey
        } else if (setter) {
            p.set = [s = setter](Object& o, const Value& v) { (static_cast<C&>(o).*s)(fromValue(v)); };
        } else {
            p.set = [row = *this](Object& o, const Value& v) { row.set(static_cast<C&>(o), fromValue(v)); };
        }
        if constexpr (requires { Form::scalar; }) p.scalar = Form::scalar;
        else p.scalar = ValueConvert<T>::scalar;
        table.add(name(), std::move(p));
    }
};

} // namespace platform
