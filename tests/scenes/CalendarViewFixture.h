#pragma once

// Ten years of dated items for the calendar view (about 5,200: none to three a day, at 7:00,
// 12:00 and 17:00), a delegate that draws each as a rounded tile coloured
// by its hour (selected ones blue), and their content controller. Shared by the calendar_view
// tool and the calendar view benchmark.
#include "BRFramework/calendar/BRCalendarDayDelegate.h"
#include "BRFramework/calendar/BRCalendarDayLayer.h"
#include "BRFramework/controls/BRArrayController.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

#include <memory>

namespace calendarview {

class FixtureItem : public platform::Observable {
public:
    explicit FixtureItem(platform::Date date) : m_date(date) {}
    const platform::PropertyTable& propertyTable() const override
    {
        static const platform::PropertyTable table =
            platform::PropertyTable(Observable::staticPropertyTable()).property("date", &FixtureItem::date);
        return table;
    }
    platform::Date date() const { return m_date; }

private:
    platform::Date m_date;
};

// The items of the ten years up to the end of the day of `end`, oldest first.
inline platform::ValueArray tenYearsOfItems(const platform::Calendar& calendar, platform::Date end)
{
    using platform::Calendar;
    platform::ValueArray items;
    const platform::Date last = calendar.startOfDay(end);
    const platform::Date first = calendar.dateByAddingUnit(Calendar::Year, -10, last);
    int d = 0;
    for (platform::Date dayStart = first; dayStart <= last; dayStart = calendar.dateByAddingUnit(Calendar::Day, 1, dayStart)) {
        const int count = d % 10 == 3 ? 0 : 1 + (d % 3 == 0) + (d % 4 == 0);
        for (int k = 0; k < count; ++k)
            items.emplace_back(std::make_shared<FixtureItem>(calendar.dateByAddingUnit(Calendar::Hour, 7 + 5 * k, dayStart)));
        ++d;
    }
    return items;
}

// Tiles coloured by the item's hour: morning green, noon orange, evening purple.
class TileDelegate : public BRCalendarDayDelegate {
public:
    void calendarViewDrawItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, BRCalendarDayLayer&,
                              platform::GraphicsContext& context, const platform::Rect& rect, bool, bool selected,
                              int dayIndex) override
    {
        using platform::Color;
        ++drawn;
        const Color colours[] = {Color::calibratedRGB(0.30, 0.68, 0.35), Color::calibratedRGB(0.95, 0.58, 0.15),
                                 Color::calibratedRGB(0.55, 0.35, 0.75)};
        const platform::Rect tile = rect.insetBy(1, 1);
        if (tile.isEmpty()) return;
        const double radius = std::min(3.0, tile.size.height / 2);
        context.setFillColor(selected ? Color::calibratedRGB(0.2, 0.4, 0.9) : colours[dayIndex % 3]);
        context.fill(platform::BezierPath::roundedRect(tile, radius, radius));
    }
    long drawn = 0;
};

} // namespace calendarview
