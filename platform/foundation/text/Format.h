#pragma once

#include <string>

#include "platform/foundation/values/Value.h"

#include <QString>

namespace platform {

// Format strings in the style of the original platform, filled from Values:
//   %@ (a value's description), %d %i, %u, %x %X, %f %F, %e %E, %g %G, %s %S, %c %C, %%,
//   flags - + space 0 # and ' (thousands parted by the locale's group separator, in the localized flavour
//   only, for whole numbers and %f), width, .precision, length modifiers hh h l ll q z t j L (an integer
//   without l/ll/q/z/t/j is 32 bits wide, as in the original), and positional arguments (%2$@).
// A specifier without an argument gives no output; a malformed one (unknown conversion, "*"
// widths, %n) is copied literally and consumes no argument. Widths and precisions are capped so
// that a bad format cannot ask for huge texts.
enum class FormatFlavour {
    Localized, // decimal separator of the current locale (Locale::current())
    C,         // always "." — for hashes, URLs, file names and machine-read texts
};

QString formatWithArguments(const QString& format, const ValueArray& arguments,
                            FormatFlavour flavour = FormatFlavour::Localized);

// Localized flavour: number texts use the decimal separator of the user's locale.
template <class... Args>
QString format(const QString& fmt, const Args&... args)
{
    return formatWithArguments(fmt, ValueArray{Value(args)...}, FormatFlavour::Localized);
}

// C-locale flavour: the output never depends on the locale or LC_NUMERIC.
template <class... Args>
QString formatC(const QString& fmt, const Args&... args)
{
    return formatWithArguments(fmt, ValueArray{Value(args)...}, FormatFlavour::C);
}

// Appends v as formatC("%.<precision>f") writes it (sign only when negative, "nan" and "inf" for
// values that are no numbers), as ASCII bytes: for loops that build machine-read texts in bulk.
void appendFixedC(std::string& out, double v, int precision);

// The text %@ gives for a value: strings as they are, numbers in their shortest exact form,
// dates as "2001-01-01 00:00:00 +0000", nil as "(null)".
QString valueDescription(const Value& value, FormatFlavour flavour = FormatFlavour::C);

} // namespace platform
