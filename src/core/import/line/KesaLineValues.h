#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Reading the numbers and parameters of the line formats (CSV, NMEA, SDF, HRM). Every number is
// read in the C locale, whatever the user's locale, and a text that is not a number is a missing
// value (never 0): a reader then treats the value as absent.

// The whole text, white space around it ignored, as a finite decimal number ("12", "-0.5",
// "1e3"); nothing for an empty text, trailing characters, "nan", "inf" or a number out of range.
std::optional<double> KesaLineDouble(QStringView text);
// The number's integer part (towards zero); nothing when the integer does not fit 64 bits.
std::optional<int64_t> KesaLineTruncatedInteger(std::optional<double> value);
// The number rounded half away from zero; nothing when it does not fit 64 bits.
std::optional<int64_t> KesaLineRoundedInteger(std::optional<double> value);
// KesaLineTruncatedInteger of the text: "120" and "120.7" give 120.
inline std::optional<int64_t> KesaLineInteger(QStringView text)
{
    return KesaLineTruncatedInteger(KesaLineDouble(text));
}
// An integer as a number, nothing staying nothing.
inline std::optional<double> KesaLineNumber(std::optional<int64_t> integer)
{
    return integer ? std::optional<double>(double(*integer)) : std::nullopt;
}
// Exactly `count` ASCII digits as a number; nothing for any other text.
std::optional<int64_t> KesaLineDigits(QStringView text, qsizetype count);

// Seconds of "h:mm:ss" or "mm:ss", each with an optional fraction of seconds ("0:10:00.0" is 600);
// -1 for any other text.
double KesaLineTimeInterval(QStringView text);

// The rest of an INI-style parameter line ("NAME=Morning run" for "NAME=") when the line begins
// with the parameter (compared literally) and something follows it.
bool parameterContentInINIParametersLine(const QString& line, QStringView parameter, QString* content);
