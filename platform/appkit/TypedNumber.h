#pragma once

#include "platform/foundation/text/Locale.h"

#include <QStringView>
#include <optional>

namespace platform {

// A number a user typed into a field, read as the locale writes numbers: an optional sign, digits
// whose thousands may be parted by the locale's group separator ("16,396.44"; "16.396,44" in
// German; a space or a no-break space where the locale parts them with one), and the locale's
// decimal separator with the fraction. What follows the number ("mi", "kg") is left to the caller.
//
// A text the locale would not write is not guessed at: a group separator that does not part
// whole thousands ("1,5" where the comma parts thousands), or a number followed straight by
// another separator or digit group ("1.2.3"), gives no number, and neither does a text that does
// not start with one. The caller then keeps what was stored rather than store a truncated value.
std::optional<double> typedNumber(QStringView text, const Locale& locale = Locale::current());

} // namespace platform
