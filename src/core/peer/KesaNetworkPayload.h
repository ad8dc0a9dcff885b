#pragma once

#include "platform/foundation/values/Value.h"

#include <QString>
#include <optional>

// Reading the dictionaries a peer sends: a value is taken only in the form the protocol gives it.
namespace kesanetwork {

inline QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// The text under the key, or a null text when it is no text.
inline QString stringFor(const platform::ValueDictionary& dictionary, const QString& name)
{
    const platform::Value& value = dictionary.value(name);
    return value.isString() ? value.toString() : QString();
}

inline QString stringFor(const platform::ValueDictionary& dictionary, const char* name)
{
    return stringFor(dictionary, key(name));
}

// The date under the key, or none when it is no date.
inline std::optional<platform::Date> dateFor(const platform::ValueDictionary& dictionary, const char* name)
{
    const platform::Value& value = dictionary.value(key(name));
    return value.isDate() ? std::optional(value.toDate()) : std::nullopt;
}

} // namespace kesanetwork
