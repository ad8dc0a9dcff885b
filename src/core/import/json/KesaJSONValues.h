#pragma once

#include "platform/foundation/values/Value.h"

#include <QString>
#include <cstdint>
#include <optional>

// Typed reads of JSON members for the JSON readers. Downloads and saved files are outside data: a
// member of another kind than the one asked for counts as missing, never as a zero or a crash.
// JSON numbers are integers or doubles (true and false are not numbers; the parser keeps them
// apart), and every double the JSON helper gives is finite.
namespace kesajson {

// The value when it is a JSON number.
std::optional<double> number(const platform::Value& value);
std::optional<double> number(const platform::ValueDictionary& object, const QString& key);
// The value when it is true, false or a number (non-zero is true): services write their yes/no
// members either way.
std::optional<bool> flag(const platform::Value& value);
std::optional<bool> flag(const platform::ValueDictionary& object, const QString& key);
// The value when it is a string.
std::optional<QString> string(const platform::ValueDictionary& object, const QString& key);
// The member when it is an object or an array; null when missing or of another kind. The pointer
// lives as long as the object it was read from.
const platform::ValueDictionary* dictionary(const platform::Value& value);
const platform::ValueDictionary* dictionary(const platform::ValueDictionary& object, const QString& key);
const platform::ValueArray* array(const platform::ValueDictionary& object, const QString& key);

// A number's integer part, as the model stores counts (heart rate, cadence, calories): truncated
// towards zero and held inside the 64-bit range, so that no outside number converts undefined.
int64_t integerPart(double value);

} // namespace kesajson
