#pragma once

#include "platform/foundation/text/Locale.h"

#include <QString>

namespace platform {

// The display format of a date-and-time editing field (QDateTimeEdit) that writes a moment as the
// lists and tables of the program do: the locale's medium date and short time, so its own order,
// month names and 12- or 24-hour clock ("May 10, 2026, 6:13 AM" in the United States, "10.05.2026,
// 06:13" in Germany). Fields the editor cannot show or edit (era, time zone) are left out.
QString dateTimeEditFormat(const Locale& locale = Locale::current());

// The same for an ICU date pattern ("MMM d, y, h:mm a" gives "MMM d, yyyy, h:mm AP").
QString dateTimeEditFormatForPattern(const QString& icuPattern);

} // namespace platform
