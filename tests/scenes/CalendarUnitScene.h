#pragma once

// Calendar units without the calendar controller: a host with items by day, a delegate that draws
// each item as a tile (and records what it was asked), and the drawing of a unit's layer tree into
// an image over a light backdrop. Shared by the calendar_units tool, the calendar tests and the
// calendar benchmark.
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/calendar/BRCalendarDayDelegate.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "BRFramework/calendar/BRCalendarUnitHost.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"

#include <QImage>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace calendarscene {

// An item: an object with a date.
class Item : public platform::Object {
public:
    explicit Item(platform::Date date) : m_date(date) {}
    platform::Date date() const { return m_date; }
    const platform::PropertyTable& propertyTable() const override
    {
        static const platform::PropertyTable table =
            platform::PropertyTable(Object::staticPropertyTable()).property("date", &Item::date);
        return table;
    }

private:
    platform::Date m_date;
};

// Items by the start of their day; the item date range spans every item added; one selected item;
// the unit backgrounds kept by size.
class Host : public BRCalendarUnitHost {
public:
    explicit Host(platform::Calendar calendar = platform::Calendar()) : m_calendar(std::move(calendar)) {}

    platform::ObjectPtr add(platform::Date date)
    {
        auto item = std::make_shared<Item>(date);
        m_items[m_calendar.startOfDay(date)].push_back(item);
        if (!m_range) m_range = BRCalendarDateRange::dateRangeFrom(date, date);
        m_range->from = std::min(m_range->from, date);
        m_range->to = std::max(m_range->to, date);
        return item;
    }

    std::optional<BRCalendarDateRange> itemDateRange() const override { return m_range; }
    std::vector<platform::ObjectPtr> itemsForDay(platform::Date dayStart, bool sorted) const override
    {
        const auto it = m_items.find(dayStart);
        if (it == m_items.end()) return {};
        std::vector<platform::ObjectPtr> items(it->second.begin(), it->second.end());
        if (sorted)
            std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
                return std::static_pointer_cast<Item>(a)->date() < std::static_pointer_cast<Item>(b)->date();
            });
        return items;
    }
    bool isItemSelected(const platform::ObjectPtr& item) const override { return item == selected; }
    QImage unitBackgroundImageForSize(platform::Size size) const override
    {
        const auto it = m_backgrounds.find({size.width, size.height});
        return it == m_backgrounds.end() ? QImage() : it->second;
    }
    void setUnitBackgroundImage(const QImage& image, platform::Size size) override
    {
        m_backgrounds[{size.width, size.height}] = image;
    }

    platform::ObjectPtr selected;

private:
    platform::Calendar m_calendar;
    std::map<platform::Date, std::vector<platform::ObjectPtr>> m_items;
    std::optional<BRCalendarDateRange> m_range;
    std::map<std::pair<double, double>, QImage> m_backgrounds;
};

// Records the delegate's calls; draws each item as a filled rectangle in its colour.
class Delegate : public BRCalendarDayDelegate {
public:
    struct Drawn {
        platform::ObjectPtr item;
        platform::Rect rect;
        bool selected = false;
        int dayIndex = 0;
    };
    void calendarViewDrawItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, BRCalendarDayLayer&,
                              platform::GraphicsContext& context, const platform::Rect& rect, bool,
                              bool selected, int dayIndex) override
    {
        drawn.push_back({item, rect, selected, dayIndex});
        context.setFillColor(selected ? platform::Color::calibratedRGB(0.2, 0.4, 0.9)
                                      : platform::Color::calibratedRGB(0.3, 0.7, 0.3));
        context.fillRect(rect.insetBy(1, 1));
    }
    void calendarViewWillDisplayItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, int index) override
    {
        displayed.push_back(item);
        indexes.push_back(index);
    }
    void calendarViewWillRemoveItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, int index) override
    {
        removed.push_back(item);
        indexes.push_back(index);
    }

    std::vector<Drawn> drawn;
    std::vector<platform::ObjectPtr> displayed, removed;
    std::vector<int> indexes;
};

// Draws one layer of the unit (its own or a day's) into a bitmap of its size, as a host would.
inline QImage drawLayer(BRCalendarUnitController& unit, platform::Layer& layer, double scale = 1.0)
{
    platform::BitmapContext bitmap(layer.bounds().size, scale);
    unit.drawLayer(layer, bitmap.context());
    return bitmap.takeImage();
}

// The unit's whole layer tree over a light backdrop (the calendar itself is transparent), with a
// margin around it.
inline QImage drawUnitPicture(BRCalendarUnitController& unit, double scale, double margin = 10.0)
{
    const platform::Rect bounds = unit.layer()->bounds();
    const platform::Size size{bounds.size.width + 2 * margin, bounds.size.height + 2 * margin};
    platform::BitmapContext bitmap(size, scale);
    platform::GraphicsContext& context = bitmap.context();
    const platform::Gradient backdrop(platform::Color::calibratedWhite(1), platform::Color::calibratedWhite(0.92));
    context.drawGradientInRect(backdrop, platform::Rect(0, 0, size.width, size.height), 270);
    context.translateCTM(margin, margin);
    renderInContextIgnoringHiddenIgnoringCache(*unit.layer(), context, false, nullptr);
    return bitmap.takeImage();
}

// A unit with its host, delegate and settings; the unit goes first when the scene dies.
struct Scene {
    Host host;
    Delegate delegate;
    std::shared_ptr<BRCalendarPreferences> preferences = std::make_shared<BRCalendarPreferences>();
    BRCalendarFormatters formatters = BRCalendarFormatters::current();
    BRCalendarUnitControllerPtr unit;

    // A new unit of the scene's settings over the reference date's week or month.
    BRCalendarUnitControllerPtr makeUnit(int32_t mode, platform::Size size, platform::Date reference, double scale)
    {
        auto made = std::make_shared<BRCalendarUnitController>(&host, formatters, preferences, nullptr, reference, mode,
                                                               platform::Rect({0, 0}, size));
        setContentsScaleRecursivelyBRFramework(*made->layer(), scale);
        made->setDelegate(&delegate);
        made->updateContent();
        setContentsScaleRecursivelyBRFramework(*made->layer(), scale);
        return made;
    }
};

// 0 to 3 items a day through the month of `around` and the months beside it, at 7:00, 12:00 and
// 17:00; the item on the 10th at noon is selected.
inline void addSampleItems(Host& host, const platform::Calendar& calendar, platform::Date around)
{
    using platform::Calendar;
    const platform::Date first = calendar.dateByAddingUnit(Calendar::Month, -1, calendar.startOfMonth(around));
    for (int d = 0; d < 92; ++d) {
        const platform::Date dayStart = calendar.dateByAddingUnit(Calendar::Day, d, first);
        const int count = (d * 7 + 3) % 4;
        for (int k = 0; k < count; ++k) {
            const auto item = host.add(calendar.dateByAddingUnit(Calendar::Hour, 7 + 5 * k, dayStart));
            if (k == 1 && calendar.component(Calendar::Day, dayStart) == 10) host.selected = item;
        }
    }
}

// A unit of the mode over the week or month of reference, laid out in a frame of size at scale,
// with sample items; the deep purple style with its text attributes when asked. Uses the current
// calendar, locale and zone.
inline std::unique_ptr<Scene> makeScene(int32_t mode, platform::Size size, platform::Date reference, bool deepPurple,
                                        double scale)
{
    auto scene = std::make_unique<Scene>();
    if (deepPurple) {
        scene->preferences->setupDeepPurplePreferences();
        scene->preferences->setupTextAttributes();
    }
    scene->preferences->setDisplayMode(mode);
    addSampleItems(scene->host, *scene->formatters.calendar, reference);
    scene->unit = scene->makeUnit(mode, size, reference, scale);
    return scene;
}

} // namespace calendarscene
