/*
 * Puts a calendar controller into a small world that tests can steer and observe. CalendarRig
 * binds the controller to an array of items and to a selection object, show lays it out and draws
 * it, and the recording delegate collects the calls that come back. Tests change items and
 * selection through the rig, send the controller events made by the functions at the end, and aim
 * them with the rig's point helpers. Those helpers rely on units that have been laid out and
 * drawn.
 */
#pragma once

// A calendar controller for tests: dated items in a BRArrayController, a selection object, a
// delegate that records what it hears, the pinned environment and fixed text widths of the unit
// tests, and helpers that draw the shown units (so that items can be hit) and find items on screen.
#include "BRFramework/calendar/BRCalendarController.h"
#include "BRFramework/calendar/BRCalendarDayDelegate.h"
#include "BRFramework/controls/BRArrayController.h"
#include "CalendarTestSupport.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/layers/Transaction.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace calendartest {

// An item whose "date" may be nil and changes with announcement.
class DatedItem : public platform::Observable {
public:
    explicit DatedItem(std::optional<platform::Date> date) : m_date(date) {}
    const platform::PropertyTable& propertyTable() const override
    {
        // Built once, on the first call, by extending a copy of the base class's table. An item
        // without a date answers with an empty Value.
        static const platform::PropertyTable table = platform::PropertyTable(Observable::staticPropertyTable())
                                                         .computed<DatedItem>(
                                                             QStringLiteral("date"),
                                                             [](const DatedItem& item) {
                                                                 return item.m_date ? platform::Value(*item.m_date)
                                                                                    : platform::Value();
                                                             });
        return table;
    }
    std::optional<platform::Date> date() const { return m_date; }
    // Goes through changeValue under the key "date" so that observers hear of it; setting m_date
    // directly would change the item silently.
    void setDate(std::optional<platform::Date> date) { changeValue(QStringLiteral("date"), m_date, date); }

private:
    std::optional<platform::Date> m_date;
};

// The host's selection: "selectedObjects", an array, read and written by key.
class Selection : public platform::Observable {
public:
    const platform::PropertyTable& propertyTable() const override
    {
        // The second function makes the key writable, which a binding needs to store a new
        // selection. The first hands out the current array.
        static const platform::PropertyTable table =
            platform::PropertyTable(Observable::staticPropertyTable())
                .computed<Selection>(
                    QStringLiteral("selectedObjects"), [](const Selection& s) { return platform::Value(s.objects); },
                    [](Selection& s, const platform::Value& v) { s.objects = v.toArray(); });
        return table;
    }
    platform::ValueArray objects;
};

// Records the delegate calls by name, with the item and the day layer's date.
class RecordingDayDelegate : public BRCalendarDayDelegate {
public:
    struct Call {
        QString what;
        // A shared pointer: a recorded item stays alive as long as its entry, so tests can compare
        // it after the calendar has let go of it.
        platform::ObjectPtr item;
        // Holds a day only for calls that pass a day layer; otherwise it is a default Date.
        platform::Date day;
    };
    void calendarViewDrawItem(BRCalendarUnitHost&, const platform::ObjectPtr&, BRCalendarDayLayer&,
                              platform::GraphicsContext& context, const platform::Rect& rect, bool, bool selected,
                              int) override
    {
        // Blue for selected items, green for the others. Drawing is not recorded, so repeated
        // drawUnits calls leave the list of calls as it was.
        context.setFillColor(selected ? platform::Color::calibratedRGB(0.2, 0.4, 0.9)
                                      : platform::Color::calibratedRGB(0.3, 0.7, 0.3));
        // The inset leaves a margin of one point around the item, which keeps stacked items apart.
        context.fillRect(rect.insetBy(1, 1));
    }
    void calendarViewWillDisplayItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, int) override
    {
        record("display", item, nullptr);
    }
    void calendarViewWillRemoveItem(BRCalendarUnitHost&, const platform::ObjectPtr& item, int) override
    {
        record("remove", item, nullptr);
    }
    void calendarViewMouseDown(BRCalendarUnitHost&, const platform::InputEvent&, platform::Point,
                               const platform::ObjectPtr& item, int, BRCalendarDayLayer& layer, bool) override
    {
        record("down", item, &layer);
    }
    void calendarViewMouseUp(BRCalendarUnitHost&, const platform::InputEvent&, platform::Point,
                             const platform::ObjectPtr& item, int, BRCalendarDayLayer& layer, bool,
                             const platform::Rect&) override
    {
        record("up", item, &layer);
    }
    void calendarViewMouseDragged(BRCalendarUnitHost&, const platform::InputEvent&, platform::Point,
                                  const platform::ObjectPtr& item, int, BRCalendarDayLayer& layer, bool) override
    {
        record("dragged", item, &layer);
    }
    void calendarViewMouseMovedAway(BRCalendarUnitHost&, const platform::InputEvent&, const platform::ObjectPtr& item,
                                    int, BRCalendarDayLayer& layer, bool) override
    {
        record("away", item, &layer);
    }
    void calendarViewDidSelectDay(BRCalendarUnitHost&, platform::Date, const platform::InputEvent&,
                                  BRCalendarDayLayer& layer) override
    {
        record("selectDay", nullptr, &layer);
    }
    bool calendarViewShouldStartScrolling(BRCalendarUnitHost&) override
    {
        // Recorded before answering, so a refused scroll is counted as well. A test sets
        // allowsScrolling to false to refuse.
        record("shouldScroll", nullptr, nullptr);
        return allowsScrolling;
    }

    void record(const char* what, const platform::ObjectPtr& item, const BRCalendarDayLayer* layer)
    {
        calls.push_back({QString::fromLatin1(what), item, layer ? layer->date() : platform::Date()});
    }
    int count(const char* what) const
    {
        // Compares the whole name with the strings used above; a misspelt one simply counts 0.
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == QLatin1String(what); }));
    }

    // In order of arrival and never cleared here, so it also holds what setup caused. Clear it
    // before the step under test if only that step matters.
    std::vector<Call> calls;
    bool allowsScrolling = true;
};

// Counts the beeps while it lives.
class BeepCounter {
public:
    BeepCounter()
    {
        // The handler refers to this object, so it must be taken out again before the object goes;
        // the destructor does that by putting the previous one back. Nested counters therefore
        // have to end in reverse order.
        m_previous = platform::setSystemBeepHandler([this] { ++beeps; });
    }
    ~BeepCounter() { platform::setSystemBeepHandler(m_previous); }
    int beeps = 0;

private:
    platform::SystemBeepHandler m_previous;
};

// A calendar of the plain style over a frame, without scope bar unless asked, ascending, bound to
// `content` and `selection`. Berlin, en_US, weeks from Sunday.
struct CalendarRig {
    PinnedEnvironment pinned;
    std::shared_ptr<BRCalendarPreferences> preferences = std::make_shared<BRCalendarPreferences>();
    std::shared_ptr<BRArrayController> content = std::make_shared<BRArrayController>();
    std::shared_ptr<Selection> selection = std::make_shared<Selection>();
    RecordingDayDelegate delegate;
    std::shared_ptr<BRCalendarController> calendar;

    explicit CalendarRig(int32_t mode = BRCalendarDisplayModeWeek, bool scopeBar = false)
    {
        // The preferences are complete before the controller is made from them, so it starts in
        // the wanted mode.
        preferences->setUsesScopebar(scopeBar);
        preferences->setOrderedDescending(false);
        preferences->setDisplayMode(mode);
        calendar = std::make_shared<BRCalendarController>(preferences, nullptr, formatters());
        calendar->setTextMeasurer(&fixedMeasure);
        calendar->setDelegate(&delegate);
        // Bound last, when measurer and delegate are in place, so items that arrive through the
        // binding are measured and reported like later ones.
        calendar->bind(QStringLiteral("content"), content, QStringLiteral("arrangedObjects"));
        calendar->bind(QStringLiteral("selectedObjects"), selection, QStringLiteral("selectedObjects"));
    }
    ~CalendarRig()
    {
        // The controller holds a plain pointer to the delegate. It is cut first, so nothing is
        // recorded during the teardown and no pointer to the rig's delegate is left behind should
        // someone else still own the controller.
        calendar->setDelegate(nullptr);
        calendar.reset();
    }

    // Lays out over the frame with the reference date.
    void show(platform::Date reference, platform::Size size = {600, 900})
    {
        // The date is set before the frame, so the layout for the new size already starts from it.
        // A test may call this again to start over at another date.
        calendar->setReferenceDate(reference);
        calendar->setFrame(platform::Rect({0, 0}, size));
        drawUnits();
    }
    std::shared_ptr<DatedItem> makeItem(std::optional<platform::Date> date) const
    {
        return std::make_shared<DatedItem>(date);
    }
    void setItems(const std::vector<std::shared_ptr<DatedItem>>& items)
    {
        platform::ValueArray values;
        for (const auto& item : items) values.emplace_back(platform::ObjectPtr(item));
        // Replaces the whole content; the calendar hears of it through its binding to
        // arrangedObjects. This does not call drawUnits.
        content->setContent(std::move(values));
    }
    void select(const std::vector<platform::ObjectPtr>& items)
    {
        platform::ValueArray values(items.begin(), items.end());
        // Written by key, the way the binding reaches it, and not into the objects field.
        selection->setValueForKey(platform::Value(values), QStringLiteral("selectedObjects"));
    }
    std::vector<platform::ObjectPtr> selected() const
    {
        std::vector<platform::ObjectPtr> items;
        for (const platform::Value& v : selection->objects) items.push_back(v.toObject());
        return items;
    }
    // Draws every shown unit and its days, as the host's compositor would.
    void drawUnits()
    {
        // Pending layer changes are committed first, so the drawing sees the final layout. The
        // images are dropped; what counts is what the units note while drawing.
        platform::Transaction::flush();
        for (const auto& unit : calendar->units()) {
            drawLayer(*unit, *unit->layer());
            for (const auto& day : unit->dayLayers()) drawLayer(*unit, *day);
        }
    }
    // The centre of the item's rectangle in root-layer coordinates; none when not shown.
    std::optional<platform::Point> pointOfItem(const platform::ObjectPtr& item) const
    {
        const auto dayLayer = calendar->layerRepresentingItem(item);
        // Leaves before the date below is dereferenced, so that line is reached only for an item
        // that has a day layer with a contents area.
        if (!dayLayer || !dayLayer->dayContentsRect()) return std::nullopt;
        const auto unit = calendar->unitForDate(*std::static_pointer_cast<DatedItem>(item)->date());
        // The position in this list chooses the row, so it must be the order in which the unit
        // draws the day. For the second of three items, frameRectForItem gets index 1 and count 3.
        const auto items = calendar->itemsForDay(dayLayer->date(), true);
        const auto found = std::find(items.begin(), items.end(), item);
        if (found == items.end()) return std::nullopt;
        const platform::Rect rect =
            unit->frameRectForItem(int(found - items.begin()), int(items.size()), *dayLayer->dayContentsRect());
        // The rectangle is relative to the day layer, while events carry root-layer points.
        return dayLayer->convertPointToLayer({rect.midX(), rect.midY()}, calendar->rootLayer().get());
    }
    // A point of the day's cell below its items (the day's empty area), in root coordinates.
    platform::Point emptyPointOfDay(platform::Date date) const
    {
        // Neither the unit nor the day layer is checked, so the date must lie in a shown unit.
        const auto unit = calendar->unitForDate(date);
        // A throwaway item with this date finds the day's layer; it is never added to the content.
        const auto dayLayer = unit->layerRepresentingItem(std::make_shared<DatedItem>(date));
        // Three points above the bottom edge, as y runs upwards and items are stacked from the
        // top.
        return dayLayer->convertPointToLayer({dayLayer->bounds().midX(), dayLayer->bounds().minY() + 3},
                                             calendar->rootLayer().get());
    }
    // The shown units' reference dates as "yyyy-MM-dd", top to bottom.
    QStringList unitDates() const
    {
        QStringList dates;
        for (const auto& unit : calendar->units()) dates << isoDay(unit->referenceDate());
        return dates;
    }
    static QString isoDay(platform::Date date)
    {
        // The day depends on the time zone: midnight of June 10, 2026 in Berlin is still 22:00 on
        // June 9 in UTC, and would print as the day before there.
        platform::Calendar calendar(berlin());
        const auto c = calendar.components(platform::Calendar::Year | platform::Calendar::Month | platform::Calendar::Day, date);
        return QString::asprintf("%04d-%02d-%02d", *c.year, *c.month, *c.day);
    }
};

inline platform::InputEvent mouseEvent(platform::InputEventType type, platform::Point location,
                                       platform::ModifierFlags modifiers = 0)
{
    platform::InputEvent event;
    event.type = type;
    event.location = location;
    event.modifiers = modifiers;
    event.button = platform::MouseButton::Left;
    // A move is no click and counts 0; presses, drags and releases count as a single click.
    event.clickCount = type == platform::InputEventType::MouseMoved ? 0 : 1;
    return event;
}

inline platform::InputEvent keyEvent(const QString& characters, platform::ModifierFlags modifiers = 0)
{
    platform::InputEvent event;
    event.type = platform::InputEventType::KeyDown;
    // Both fields get the same text, so modifiers given here do not alter the characters.
    event.characters = event.charactersIgnoringModifiers = characters;
    event.modifiers = modifiers;
    return event;
}

inline platform::InputEvent scrollEvent(double deltaY, platform::EventPhase phase, platform::EventPhase momentum,
                                        bool precise = true)
{
    platform::InputEvent event;
    event.type = platform::InputEventType::ScrollWheel;
    // The centre of the default 600 x 900 frame; with a much smaller frame it may fall outside the
    // calendar.
    event.location = {300, 450};
    event.scrollingDeltaY = deltaY;
    event.hasPreciseScrollingDeltas = precise;
    // The phase describes the fingers on the trackpad, momentumPhase the coasting after they lift.
    // None for both stands for a device that reports no phases, and precise = false for the
    // notches of a wheel.
    event.phase = phase;
    event.momentumPhase = momentum;
    return event;
}

} // namespace calendartest
