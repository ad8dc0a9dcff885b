#pragma once

#include <QString>

// Text utilities. A null QString stands for "no text" (nil) where that matters; an empty text is
// a text.

// Runs of blanks (the space character only) become one blank; leading and trailing blanks go.
// Tabs and line breaks are kept.
QString stringByRemovingDuplicateWhitespaces(const QString& text);

// first + separator + second when both are present (an empty text counts as present); otherwise
// whichever is present; a null text when both are missing.
QString stringByConcatenatingString(const QString& first, const QString& second, const QString& separator);

// Percent-encoding over the UTF-8 bytes: every byte except ASCII letters, digits and "-._~"
// becomes "%" and two upper-case hex digits, so "!*'();:@&=+$,/?%#[]" are always encoded. Safe as
// a query value and as an OAuth parameter. A null text gives a null text.
QString URLEncodedString(const QString& text);

// Every "%XX" escape replaced by its byte, the bytes read as UTF-8; "+" stays a plus sign. A null
// text when an escape is malformed ("%" not followed by two hex digits) or the bytes are not
// valid UTF-8.
QString URLDecodedString(const QString& text);
