#pragma once

// Conversions between our types and ICU's, shared by the calendar, time zone, formatter and
// collation code. Internal to platform/foundation: other folders use the wrappers.

#include "platform/foundation/values/Date.h"

#include <QString>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace platform::icusupport {

inline icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

inline icu::UnicodeString toUnicode(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

inline QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU counts milliseconds since 1970.
inline UDate toUDate(Date date) { return date.timeIntervalSince1970() * 1000.0; }
inline Date fromUDate(UDate millis) { return Date::fromUnixTime(millis / 1000.0); }

} // namespace platform::icusupport
