/*
 * Looks up an item's date by key; a null item or a value that isn't a date gives none.
 */
#include "BRFramework/calendar/BRCalendarUnitHost.h"

#include "platform/foundation/values/Value.h"

std::optional<platform::Date> BRCalendarItemDate(const platform::ObjectPtr& item)
{
    if (!item) return std::nullopt;
    const platform::Value value = item->valueForKey(QStringLiteral("date"));
    if (!value.isDate()) return std::nullopt;
    return value.toDate();
}
