#pragma once

#include "platform/foundation/text/Locale.h"

#include <QString>
#include <cstdint>

namespace platform {

// String comparison and case mapping. Comparisons give -1 (a before b), 0 (same) or 1.
//
// The localized forms use the collation of a locale (current() when none is given): "Äpfel"
// sorts between "Apfel" and "Birne" in German and English. The plain forms compare Unicode code
// points after folding and do not depend on any locale. All functions may be called from any
// thread.

enum StringCompareOption : uint32_t {
    CaseInsensitive = 1u << 0,      // "a" == "A", "ß" == "ss"
    DiacriticInsensitive = 1u << 1, // "é" == "e"
    NumericCompare = 1u << 2,       // digit runs compare by value: "file2" < "file10"
};
using StringCompareOptions = uint32_t;

int localizedCompare(const QString& a, const QString& b);
int localizedCaseInsensitiveCompare(const QString& a, const QString& b);
// The order people expect in file lists: case-insensitive, numbers by value; strings that differ
// never compare as the same (case, then code points break ties).
int localizedStandardCompare(const QString& a, const QString& b);
// Not localized: full case folding, then code point order.
int caseInsensitiveCompare(const QString& a, const QString& b);

// Not localized: folds both strings by the options, then compares code points (numeric runs by
// value with NumericCompare).
int compareStrings(const QString& a, const QString& b, StringCompareOptions options);
// Localized: the locale's collation with the options as its strength.
int compareStrings(const QString& a, const QString& b, StringCompareOptions options, const Locale& locale);
// The folded form compareStrings works on: case folded and/or with combining marks removed
// ("Crème Brûlée" -> "creme brulee"), so that containment and prefix tests can run on it.
QString foldedString(const QString& text, StringCompareOptions options);

QString localizedUppercaseString(const QString& text, const Locale& locale = Locale::current());
QString localizedLowercaseString(const QString& text, const Locale& locale = Locale::current());
// The first letter of every word upper case, the rest lower case.
QString localizedCapitalizedString(const QString& text, const Locale& locale = Locale::current());
QString capitalizedString(const QString& text); // the same without a locale's special rules

} // namespace platform
