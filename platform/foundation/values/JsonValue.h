#pragma once

#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <optional>

namespace platform {

// Plain JSON, as services and peers send it, read into a Value:
//  - an object becomes a dictionary with its members in document order (a repeated name keeps
//    its last value, in the place of its first);
//  - an array an array, a string a string, true/false a bool, null a null Value;
//  - an integer an int64; one above the int64 range a double (never a wrapped negative number);
//  - a number with a fraction or an exponent a double;
//  - a number beyond the double range makes the text invalid, so every double is finite.
// nullopt for text that is not one complete JSON document (invalid UTF-8 inside a string
// included), for text longer than maximumSize bytes, and for a document with a value more than
// maximumDepth levels inside the top value (the top value is level 0; reading stops at the first
// value too deep). Neither parsing nor building recurses, so no input can exhaust the stack; the
// size limit bounds the memory the values take (a bounded multiple of the text's size).
// Thread-safe: no shared state.
inline constexpr qsizetype kDefaultMaximumJsonSize = 64 * 1024 * 1024;
std::optional<Value> valueFromJson(const QByteArray& text, int maximumDepth = 64,
                                   qsizetype maximumSize = kDefaultMaximumJsonSize);

} // namespace platform
