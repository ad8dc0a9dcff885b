/*
 * Keeps two structures in step: a hash table from an item's address to the item and its date, and
 * an ordered map from day starts to the items of that day. An item is in a day's set exactly when
 * its entry has a date, and dayKey turns that date into the map key. Changes therefore work from
 * the stored date, which must still be the old one when an item leaves its day.
 */
#include "BRFramework/calendar/BRCalendarItemIndex.h"

#include <algorithm>

using platform::Calendar;
using platform::Date;
using platform::Object;
using platform::ObjectPtr;

BRCalendarItemIndex::BRCalendarItemIndex(std::shared_ptr<const Calendar> calendar) : m_calendar(std::move(calendar)) {}

std::vector<ObjectPtr> BRCalendarItemIndex::items() const
{
    std::vector<ObjectPtr> items;
    items.reserve(m_entries.size());
    for (const auto& [key, entry] : m_entries) items.push_back(entry.item);
    return items;
}

void BRCalendarItemIndex::add(const ObjectPtr& item, Date date)
{
    // emplace refuses a key that is present, so adding an item twice keeps its first date and
    // lists it once in its day.
    if (!item || !m_entries.emplace(item.get(), Entry{item, date}).second) return;
    insertIntoDay(item, date);
}

bool BRCalendarItemIndex::remove(const Object* item)
{
    const auto it = m_entries.find(item);
    if (it == m_entries.end()) return false;
    if (it->second.date) removeFromDay(item, *it->second.date);
    m_entries.erase(it);
    return true;
}

void BRCalendarItemIndex::clear()
{
    m_entries.clear();
    m_days.clear();
}

void BRCalendarItemIndex::move(const Object* item, std::optional<Date> date)
{
    const auto it = m_entries.find(item);
    if (it == m_entries.end()) return;
    // The old day is found through the old date, so this comes before the date is overwritten.
    if (it->second.date) removeFromDay(item, *it->second.date);
    it->second.date = date;
    if (date) insertIntoDay(it->second.item, *date);
}

std::optional<Date> BRCalendarItemIndex::dateOfItem(const Object* item) const
{
    const auto it = m_entries.find(item);
    return it == m_entries.end() ? std::nullopt : it->second.date;
}

std::vector<ObjectPtr> BRCalendarItemIndex::itemsForDay(Date dayStart, bool sorted) const
{
    const auto it = m_days.find(dayStart);
    if (it == m_days.end()) return {};
    std::vector<ObjectPtr> items = it->second;
    // Sorts the copy, so the index keeps its insertion order; items with equal dates stay in that
    // order.
    if (sorted && items.size() > 1)
        std::stable_sort(items.begin(), items.end(), [this](const ObjectPtr& a, const ObjectPtr& b) {
            return m_entries.at(a.get()).date < m_entries.at(b.get()).date;
        });
    return items;
}

std::optional<BRCalendarDateRange> BRCalendarItemIndex::dateRange() const
{
    if (m_days.empty()) return std::nullopt;
    const auto dateOf = [this](const ObjectPtr& item) { return *m_entries.at(item.get()).date; };
    // The map is ordered by day start, so the extremes can only lie in its first and last sets.
    const auto& first = m_days.begin()->second;
    const auto& last = m_days.rbegin()->second;
    Date from = dateOf(first.front()), to = dateOf(last.front());
    for (const ObjectPtr& item : first) from = std::min(from, dateOf(item));
    for (const ObjectPtr& item : last) to = std::max(to, dateOf(item));
    return BRCalendarDateRange::dateRangeFrom(from, to);
}

Date BRCalendarItemIndex::dayKey(Date date) const
{
    // Both bounds start equal, an empty window, so the first lookup goes to the calendar. A date
    // in a day's last hour also misses and asks again, with the same start as answer.
    if (date >= m_lastDayStart && date < m_lastDayEnd) return m_lastDayStart;
    m_lastDayStart = m_calendar->startOfDay(date);
    m_lastDayEnd = m_lastDayStart.dateByAddingTimeInterval(23 * 3600.0);
    return m_lastDayStart;
}

void BRCalendarItemIndex::insertIntoDay(const ObjectPtr& item, Date date)
{
    m_days[dayKey(date)].push_back(item);
}

void BRCalendarItemIndex::removeFromDay(const Object* item, Date date)
{
    const auto day = m_days.find(dayKey(date));
    if (day == m_days.end()) return;
    auto& items = day->second;
    items.erase(std::remove_if(items.begin(), items.end(), [item](const ObjectPtr& held) { return held.get() == item; }),
                items.end());
    // dateRange calls front() on the outer sets, so no empty set may remain.
    if (items.empty()) m_days.erase(day);
}
