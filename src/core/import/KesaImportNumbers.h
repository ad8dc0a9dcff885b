#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>
#include <string_view>

// Numbers as activity files write them. Files are read in the C locale whatever the user's locale
// is, and a text that is not a number is a missing value, never 0: a reader leaves the value out
// instead of recording a zero the device never measured.

// The whole text (ASCII white space at both ends ignored) as a finite number in decimal or
// exponent form with an optional sign; nothing otherwise ("1,5", "0x10", "nan", "inf", "12abc",
// out-of-range values and any other character give nothing).
std::optional<double> KesaImportDouble(std::string_view text);
// The same for UTF-16 text (any character outside ASCII makes it not a number).
std::optional<double> KesaImportDouble(QStringView text);
// A whole number: the number of KesaImportDouble truncated towards zero ("150.7" gives 150);
// nothing when the text is not a number or lies outside the signed 64-bit range.
std::optional<int64_t> KesaImportInteger(std::string_view text);
std::optional<int64_t> KesaImportInteger(QStringView text);
// A computed value as a whole number: truncated towards zero; nothing when it is not finite or
// lies outside the signed 64-bit range.
std::optional<int64_t> KesaImportWholeNumber(double value);
// Durations written "h:m:s" or "m:s" (the last part may have a fraction, each part a number):
// seconds. Every other form, a part that is not a number included, gives -1.
double timeIntervalFromTimestampString(QStringView text);
