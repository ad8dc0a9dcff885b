#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Value.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Decoding helpers for class codecs (initWithCoder): the shapes stored values take again and again.
// Each names the classes its key may hold, so a stored value of another class fails the whole
// decode (coder.hasFailed()); an absent key (or "$null") gives none, an empty text or no data.
// Subclasses of the named classes (NSMutableString, NSMutableArray...) are accepted with them.
namespace platform {

// An NSNumber as a double.
inline std::optional<double> decodeDoubleNumber(KeyedUnarchiver& coder, QAnyStringView key)
{
    const Value v = coder.decodeObjectOfClass("NSNumber", key);
    if (!v.isNumber()) return std::nullopt;
    return v.toDouble();
}

// An NSNumber as an integer. A stored double is truncated; one that is not finite or lies outside
// the 64-bit range means nothing and gives none (converting it would be undefined).
inline std::optional<int64_t> decodeIntNumber(KeyedUnarchiver& coder, QAnyStringView key)
{
    const Value v = coder.decodeObjectOfClass("NSNumber", key);
    if (!v.isNumber()) return std::nullopt;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return int64_t(d);
    }
    return v.toInt();
}

// An NSString; a null text when absent.
inline QString decodeText(KeyedUnarchiver& coder, QAnyStringView key)
{
    const Value v = coder.decodeObjectOfClass("NSString", key);
    return v.isString() ? v.toString() : QString();
}

// An NSDate.
inline std::optional<Date> decodeDate(KeyedUnarchiver& coder, QAnyStringView key)
{
    const Value v = coder.decodeObjectOfClass("NSDate", key);
    if (!v.isDate()) return std::nullopt;
    return v.toDate();
}

// NSData; empty when absent.
inline QByteArray decodeData(KeyedUnarchiver& coder, QAnyStringView key)
{
    const Value v = coder.decodeObjectOfClass("NSData", key);
    return v.isData() ? v.toData() : QByteArray();
}

// An NSArray of texts; none when absent.
inline std::optional<QStringList> decodeTextList(KeyedUnarchiver& coder, QAnyStringView key)
{
    const Value v = coder.decodeObjectOfClasses({"NSArray", "NSString"}, key);
    if (!v.isArray()) return std::nullopt;
    QStringList list;
    for (const Value& item : v.toArray())
        if (item.isString()) list.append(item.toString());
    return list;
}

// An NSSet of texts; none when absent.
inline std::optional<QSet<QString>> decodeTextSet(KeyedUnarchiver& coder, QAnyStringView key)
{
    const Value v = coder.decodeObjectOfClasses({"NSSet", "NSString"}, key);
    if (!v.isSet()) return std::nullopt;
    QSet<QString> set;
    for (const Value& member : v.toArray())
        if (member.isString()) set.insert(member.toString());
    return set;
}

// An NSArray of objects of one registered class (className names T's archive class), in stored
// order; empty when absent.
template <class T>
std::vector<std::shared_ptr<T>> decodeArrayOfObjects(KeyedUnarchiver& coder, const char* className, QAnyStringView key)
{
    std::vector<std::shared_ptr<T>> objects;
    const Value v = coder.decodeObjectOfClasses({"NSArray", className}, key);
    if (!v.isArray()) return objects;
    objects.reserve(v.toArray().size());
    for (const Value& item : v.toArray())
        if (auto object = item.toObject<T>()) objects.push_back(std::move(object));
    return objects;
}

} // namespace platform
