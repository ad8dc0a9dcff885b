#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// What the line formats (CSV, NMEA, SDF, HRM) read besides the numbers of KesaImportNumbers.h:
// whole numbers from a number (never undefined for a number beyond 64 bits), fixed-width digit
// groups and INI-style parameters.

// The number's integer part (towards zero); nothing when it does not fit 64 bits.
std::optional<int64_t> KesaLineTruncatedInteger(std::optional<double> value);
// The number rounded half away from zero; nothing when it does not fit 64 bits.
std::optional<int64_t> KesaLineRoundedInteger(std::optional<double> value);
// An integer as a number, nothing staying nothing.
inline std::optional<double> KesaLineNumber(std::optional<int64_t> integer)
{
    return integer ? std::optional<double>(double(*integer)) : std::nullopt;
}
// Exactly `count` ASCII digits as a number; nothing for any other text.
std::optional<int64_t> KesaLineDigits(QStringView text, qsizetype count);

// The rest of an INI-style parameter line ("NAME=Morning run" for "NAME=") when the line begins
// with the parameter (compared literally) and something follows it.
bool parameterContentInINIParametersLine(const QString& line, QStringView parameter, QString* content);
