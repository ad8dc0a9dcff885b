#pragma once

#include "BRFramework/calendar/BRCalendarDateRange.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/foundation/values/Object.h"

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

// What a unit controller asks of the calendar controller that owns it: the items and their index
// by day, the selection, and the cache of unit backgrounds. The calendar controller implements it;
// tests and tools use small fakes. Items are objects whose "date" key answers a date; identity is
// object identity. Main thread only.
class BRCalendarUnitHost {
public:
    virtual ~BRCalendarUnitHost() = default;

    // From the earliest to the latest item date, end included; none before any item was shown.
    virtual std::optional<BRCalendarDateRange> itemDateRange() const = 0;
    // The items indexed under the day that starts at dayStart; by date, earliest first, when sorted.
    virtual std::vector<platform::ObjectPtr> itemsForDay(platform::Date dayStart, bool sorted) const = 0;
    // Whether the current selection holds the item.
    virtual bool isItemSelected(const platform::ObjectPtr& item) const = 0;
    // The deep purple unit background made for a unit size (a null image when none was kept).
    virtual QImage unitBackgroundImageForSize(platform::Size size) const = 0;
    virtual void setUnitBackgroundImage(const QImage& image, platform::Size size) = 0;
};

// The item's "date", or none when it has none.
std::optional<platform::Date> BRCalendarItemDate(const platform::ObjectPtr& item);
