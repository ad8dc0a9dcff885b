/*
 * Reads a JSON value only after checking its kind and answers with an optional or a pointer that
 * is empty on a mismatch. The number, flag and dictionary reads by key fetch the member and hand
 * it to the overload that takes a value, so each rule on accepted kinds stands once.
 */
#include "src/core/import/json/KesaJSONValues.h"

#include "platform/foundation/values/ValueTransformer.h"

namespace kesajson {

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

std::optional<double> number(const Value& value)
{
    if (value.isInt() || value.isDouble()) return value.toDouble();
    return std::nullopt;
}

std::optional<double> number(const ValueDictionary& object, const QString& key)
{
    return number(object.value(key));
}

std::optional<bool> flag(const Value& value)
{
    if (value.isBool() || value.isInt() || value.isDouble()) return value.toBool();
    return std::nullopt;
}

std::optional<bool> flag(const ValueDictionary& object, const QString& key)
{
    return flag(object.value(key));
}

std::optional<QString> string(const ValueDictionary& object, const QString& key)
{
    const Value& value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

const ValueDictionary* dictionary(const Value& value)
{
    return value.isDictionary() ? &value.toDictionary() : nullptr;
}

const ValueDictionary* dictionary(const ValueDictionary& object, const QString& key)
{
    return dictionary(object.value(key));
}

const ValueArray* array(const ValueDictionary& object, const QString& key)
{
    // A reference, not a copy: the returned pointer leads into this value and would dangle if a
    // local copy held the array.
    const Value& value = object.value(key);
    return value.isArray() ? &value.toArray() : nullptr;
}

int64_t integerPart(double value)
{
    // For example, 152.9 gives 152 and -3.7 gives -3.
    return platform::ValueTransformer::truncatedInteger(value);
}

} // namespace kesajson
