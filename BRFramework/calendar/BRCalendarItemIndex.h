#pragma once

#include "BRFramework/calendar/BRCalendarDateRange.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Object.h"

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// The items a calendar shows, by object identity, and the index of them by day: each item with a
// date lies in the set of the start of its day in the calendar (a day's set goes when it empties).
// An item whose date went away stays held but lies in no day. The date of each item is kept as
// last told (add, move), so lookups read no item. Main thread only, like the calendar.
class BRCalendarItemIndex {
public:
    using Date = platform::Date;

    explicit BRCalendarItemIndex(std::shared_ptr<const platform::Calendar> calendar);

    bool contains(const platform::Object* item) const { return m_entries.count(item) != 0; }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // The held items, in no particular order.
    std::vector<platform::ObjectPtr> items() const;

    // Holds the item under the day of date; an item already held is left as it is.
    void add(const platform::ObjectPtr& item, Date date);
    // Room for count items in all.
    void reserve(size_t count) { m_entries.reserve(count); }
    // Lets the item go; false when it was not held.
    bool remove(const platform::Object* item);
    void clear();
    // The item's new date (none: it leaves every day but stays held). Nothing for an item not held.
    void move(const platform::Object* item, std::optional<Date> date);
    // The date kept for a held item.
    std::optional<Date> dateOfItem(const platform::Object* item) const;

    // The items under the day that starts at dayStart; by date, earliest first, when sorted.
    std::vector<platform::ObjectPtr> itemsForDay(Date dayStart, bool sorted) const;
    // From the earliest to the latest date of the items in a day (end included); none without any.
    std::optional<BRCalendarDateRange> dateRange() const;
    // The start of the date's day in the calendar. The first 23 hours of the day last looked up
    // are kept (no day is shorter), so that items in date order cost one calendar call a day.
    Date dayKey(Date date) const;

private:
    struct Entry {
        platform::ObjectPtr item;
        std::optional<Date> date;
    };
    void insertIntoDay(const platform::ObjectPtr& item, Date date);
    void removeFromDay(const platform::Object* item, Date date);

    std::shared_ptr<const platform::Calendar> m_calendar;
    std::unordered_map<const platform::Object*, Entry> m_entries;
    std::map<Date, std::vector<platform::ObjectPtr>> m_days;
    // The day last looked up: [start, start + 23 h).
    mutable Date m_lastDayStart{0};
    mutable Date m_lastDayEnd{0};
};
