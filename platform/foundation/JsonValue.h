#pragma once

#include "platform/foundation/Value.h"

#include <QByteArray>
#include <optional>

namespace platform {

// Plain JSON, as services and peers send it, read into a Value:
//  - an object becomes a dictionary with its members in document order (a repeated name keeps
//    its last value, in the place of its first);
//  - an array an array, a string a string, true/false a bool, null a null Value;
//  - an integer an int64; one above the int64 range a double (never a wrapped negative number);
//  - a number with a fraction or an exponent a double.
// nullopt for text that is not one complete JSON document, or that nests arrays and objects more
// than maximumDepth levels inside the top value (the conversion recurses once per level, so the
// limit also bounds the stack).
// Thread-safe: no shared state.
std::optional<Value> valueFromJson(const QByteArray& text, int maximumDepth = 64);

} // namespace platform
