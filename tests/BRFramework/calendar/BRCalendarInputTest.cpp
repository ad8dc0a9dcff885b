/*
 * Sends mouse and key events straight to a calendar's handleEvent and checks what they do to the
 * selection, the unit frames, the preferences, the day marker and the delegate's calls. A press
 * decides what the following drags and the release mean: on an item they are reported to the
 * delegate, while on a day's empty area they scroll or count as a click. Scrolls, fades and
 * bounces run on a stepped clock, so a test advances it before reading the settled state. Screen
 * points are taken from the laid out calendar, which is why a date is shown and items are set
 * before the first event.
 */
#include "BRFramework/calendar/BRCalendarController.h"
#include "CalendarControllerTestSupport.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace calendartest;
using platform::InputEventType;
using platform::ObjectPtr;
using platform::Point;

namespace {

// Members are destroyed in reverse order, so the clock outlives the rig whose animations it
// drives.
struct BRCalendarInputTest : testing::Test {
    testsupport::SteppedClock clock;
    CalendarRig rig;

    void press(Point point, platform::ModifierFlags modifiers = 0)
    {
        rig.calendar->handleEvent(mouseEvent(InputEventType::MouseDown, point, modifiers));
    }
    void drag(Point point) { rig.calendar->handleEvent(mouseEvent(InputEventType::MouseDragged, point)); }
    void release(Point point) { rig.calendar->handleEvent(mouseEvent(InputEventType::MouseUp, point)); }
    // Returns copies, so a list taken before an event can be compared with one taken afterwards:
    // any scroll shows up as a difference.
    std::vector<platform::Rect> unitFrames() const
    {
        std::vector<platform::Rect> frames;
        for (const auto& unit : rig.calendar->units()) frames.push_back(unit->frame());
        return frames;
    }
};

} // namespace

TEST_F(BRCalendarInputTest, APressOnAnItemReportsItsDragsAgainstTheFirstUnitAndScrollsNothing)
{
    rig.show(day(2026, 6, 10));
    const auto first = rig.makeItem(day(2026, 6, 10));
    const auto other = rig.makeItem(day(2026, 6, 24));
    rig.setItems({first, other});
    rig.drawUnits();
    const Point onFirst = *rig.pointOfItem(first), onOther = *rig.pointOfItem(other);
    const auto frames = unitFrames();

    press(onFirst);
    EXPECT_EQ(rig.selected(), std::vector<ObjectPtr>{first});
    // Two points to the side is still over the same item, which gives the one drag report expected
    // below.
    drag({onFirst.x + 2, onFirst.y});
    // June 24 lies two weeks after the pressed day, in another unit. This drag, the next one and
    // the release all happen there.
    drag(onOther);
    drag({onOther.x, onOther.y - 150}); // the unit below
    release(onOther);
    EXPECT_EQ(unitFrames(), frames);
    EXPECT_FALSE(rig.calendar->isScrollInProgress());
    QStringList heard;
    for (const auto& call : rig.delegate.calls) {
        // Drawing the units reports the items they display; those calls say nothing about the
        // mouse and are left out.
        if (call.what == "display") continue;
        heard << call.what + (call.item == first ? "-first" : call.item == other ? "-other" : "");
        // Reports name the day of the press, June 10, whatever point the mouse has reached.
        EXPECT_EQ(CalendarRig::isoDay(call.day), "2026-06-10") << call.what.toStdString();
    }
    // Over the other unit nothing is reported: it lies outside the unit the press started in.
    EXPECT_EQ(heard, QStringList({"down-first", "dragged-first"}));
    EXPECT_EQ(rig.selected(), std::vector<ObjectPtr>{first});
}

TEST_F(BRCalendarInputTest, ADragFromADaysEmptyAreaScrollsWhenAllowedAndAClickThereClearsTheSelection)
{
    // A press without drags is a click and clears the selection. A drag the delegate allows
    // scrolls and keeps the selection. A drag it refuses moves nothing, and its release clears the
    // selection just as a click does.
    struct Case {
        bool drags;
        bool allows;
        bool scrolls;
        bool clears;
    } const cases[] = {
        {false, true, false, true},
        {true, true, true, false},
        {true, false, false, true},
    };
    for (const Case& c : cases) {
        rig.show(day(2026, 6, 10));
        const auto item = rig.makeItem(day(2026, 6, 10));
        rig.setItems({item});
        rig.select({item});
        rig.delegate.allowsScrolling = c.allows;
        const auto frames = unitFrames();
        const Point start = rig.emptyPointOfDay(day(2026, 6, 11));
        press(start);
        if (c.drags) {
            // The first drag event is at the press point itself; the travel of 30 points comes
            // with the second.
            drag(start);
            drag({start.x, start.y + 30});
        }
        EXPECT_EQ(unitFrames() != frames, c.scrolls) << c.drags << c.allows;
        // The release is 30 points away in the click case too. Without drag events in between,
        // that distance alone does not turn the click into a scroll.
        release({start.x, start.y + 30});
        EXPECT_EQ(rig.selected().empty(), c.clears) << c.drags << c.allows;
        // Thirty points are too few to settle on another row, so the units return to where they
        // were. This also gives the next round of the loop an unmoved calendar.
        clock.advance(0.3); // the snap back
        EXPECT_EQ(unitFrames(), frames);
    }
}

TEST_F(BRCalendarInputTest, ACommandPressTogglesTheItemInTheSelection)
{
    rig.show(day(2026, 6, 10));
    const auto a = rig.makeItem(day(2026, 6, 10, 9));
    const auto b = rig.makeItem(day(2026, 6, 12));
    rig.setItems({a, b});
    rig.drawUnits();
    press(*rig.pointOfItem(b));
    release(*rig.pointOfItem(b));
    EXPECT_EQ(rig.selected(), std::vector<ObjectPtr>{b});
    press(*rig.pointOfItem(a), platform::ModifierCommand);
    release(*rig.pointOfItem(a));
    // The added item goes to the end: the order is that of selecting, not of dates, for a is two
    // days earlier than b.
    EXPECT_EQ(rig.selected(), (std::vector<ObjectPtr>{b, a}));
    press(*rig.pointOfItem(b), platform::ModifierCommand);
    // The toggle happens on the press; no release has been sent yet.
    EXPECT_EQ(rig.selected(), std::vector<ObjectPtr>{a});
    EXPECT_FALSE(rig.calendar->isItemSelected(b));
}

TEST_F(BRCalendarInputTest, ArrowKeysMoveTheSelectionInVisualOrder)
{
    rig.show(day(2026, 6, 10));
    // Week of June 7: Thursday and Friday; week of June 14: Monday, Tuesday, Wednesday twice.
    const auto thu = rig.makeItem(day(2026, 6, 11)), fri = rig.makeItem(day(2026, 6, 12));
    const auto mon = rig.makeItem(day(2026, 6, 15)), tue = rig.makeItem(day(2026, 6, 16));
    const auto wedMorning = rig.makeItem(day(2026, 6, 17, 8)), wedNoon = rig.makeItem(day(2026, 6, 17, 12));
    // Passed in mixed order, so the moves below cannot come out right by following the order of
    // insertion.
    rig.setItems({wedNoon, thu, mon, fri, wedMorning, tue});
    const QString up(QChar(platform::FunctionKey::UpArrow)), down(QChar(platform::FunctionKey::DownArrow));
    const QString left(QChar(platform::FunctionKey::LeftArrow)), right(QChar(platform::FunctionKey::RightArrow));
    // Up and down look within the day first, then go to another week, passing over other days of
    // the same week. Upwards the later item of that week is taken, Friday and not Thursday. Left
    // and right step to the neighbour by date, so right from Friday crosses into the next week's
    // Monday.
    struct Case {
        std::shared_ptr<DatedItem> from;
        QString key;
        std::shared_ptr<DatedItem> to; // null: nothing found, a beep
    } const cases[] = {
        {wedNoon, up, wedMorning}, // the same day first
        {wedMorning, up, fri},     // Tuesday and Monday lie in the same week: on to the week above
        {fri, up, nullptr},        // Thursday is in the same week, and nothing lies above
        {fri, down, mon},
        {wedMorning, left, tue},
        {fri, right, mon},
    };
    for (const Case& c : cases) {
        // A fresh counter for each round, so that one case's beep is not counted in the next.
        BeepCounter beeps;
        rig.select({c.from});
        const bool handled = rig.calendar->handleEvent(keyEvent(c.key));
        EXPECT_EQ(handled, bool(c.to));
        // When nothing is found, the selection stays as it was and the key counts as not handled.
        EXPECT_EQ(rig.selected().front(), c.to ? c.to : c.from) << CalendarRig::isoDay(*c.from->date()).toStdString();
        EXPECT_EQ(beeps.beeps, c.to ? 0 : 1);
    }
}

TEST_F(BRCalendarInputTest, UpFindsTheWeekAboveAcrossTheTurnOfAYear)
{
    // Weeks from Sunday with one day enough: week 1 of 2027 starts on December 27, 2026, and week 1
    // of 2026 on December 28, 2025. The same week number in two years is two weeks.
    rig.show(day(2026, 12, 20));
    const auto lastYear = rig.makeItem(day(2026, 1, 1));
    const auto monday = rig.makeItem(day(2026, 12, 28));
    const auto wednesday = rig.makeItem(day(2026, 12, 30));
    rig.setItems({lastYear, monday, wednesday});
    rig.select({wednesday});
    // Monday, December 28 is in the same week as Wednesday and is passed over. Going by week
    // number alone, January 1, 2026 would be passed over as well, since both weeks are week 1; it
    // is reached because the year of the week counts.
    EXPECT_TRUE(rig.calendar->handleEvent(keyEvent(QString(QChar(platform::FunctionKey::UpArrow)))));
    EXPECT_EQ(rig.selected(), std::vector<ObjectPtr>{lastYear});
    // The selected item lies 52 weeks up, so the calendar has to scroll before a unit covers its
    // date.
    clock.advance(0.5);
    EXPECT_TRUE(rig.calendar->unitForDate(*lastYear->date())) << "the calendar shows it";
}

TEST_F(BRCalendarInputTest, HomeScrollsToTodayAndBouncesIt)
{
    // Starts in a month long past, so that going to today needs a scroll.
    rig.show(day(2024, 3, 10));
    EXPECT_TRUE(rig.calendar->handleEvent(keyEvent(QString(QChar(platform::FunctionKey::Home)))));
    EXPECT_TRUE(rig.calendar->isScrollInProgress());
    clock.advance(0.5);
    // Today as the calendar took it when it scrolled (the clock is read once, by the calendar: a
    // second reading may be past midnight).
    BRCalendarDayLayerPtr today;
    for (const auto& unit : rig.calendar->units())
        if (!today) today = unit->layerRepresentingItem(rig.makeItem(unit->todayRange().from));
    ASSERT_TRUE(today);
    EXPECT_FALSE(today->transform().isIdentity()) << "swelling";
    // The bounce starts out enlarged and must end with no transform left on the layer.
    clock.advance(1.0);
    EXPECT_TRUE(today->transform().isIdentity());
}

TEST_F(BRCalendarInputTest, KeysOfSeveralCharactersAndUnknownKeysBeep)
{
    rig.show(day(2026, 6, 10));
    // Two characters, a key with no meaning here and an empty string are all refused with one
    // beep, and the empty string must not be read for a first character.
    for (const QString& characters : {QStringLiteral("ab"), QStringLiteral("x"), QString()}) {
        BeepCounter beeps;
        EXPECT_FALSE(rig.calendar->handleEvent(keyEvent(characters))) << characters.toStdString();
        EXPECT_EQ(beeps.beeps, 1) << characters.toStdString();
    }
    // Option-Down scrolls one row.
    EXPECT_TRUE(rig.calendar->handleEvent(
        keyEvent(QString(QChar(platform::FunctionKey::DownArrow)), platform::ModifierOption)));
    clock.advance(0.25);
    // The week of June 7 was on top; one row further down is June 14. No item is selected or
    // needed for this.
    EXPECT_EQ(rig.unitDates().front(), "2026-06-14");
}

TEST_F(BRCalendarInputTest, InDaySelectionModeAClickMarksTheDayAndAClickOutsideTheMonthClearsIt)
{
    rig.preferences->setSelectionMode(BRCalendarSelectionModeDays);
    rig.preferences->setDisplayMode(BRCalendarDisplayModeMonth);
    rig.show(day(2026, 6, 10));
    const Point june10 = rig.emptyPointOfDay(day(2026, 6, 10));
    press(june10);
    release(june10);
    const auto& marker = rig.calendar->dayMarker();
    ASSERT_TRUE(marker->dayLayer());
    EXPECT_EQ(CalendarRig::isoDay(marker->dayLayer()->date()), "2026-06-10");
    EXPECT_EQ(rig.delegate.count("selectDay"), 1);
    // Lets the fade finish: the marked day stays at full opacity while the others drop to 0.75.
    clock.advance(0.2);
    for (const auto& dayLayer : marker->unit()->dayLayers())
        EXPECT_EQ(dayLayer->opacity(), dayLayer == marker->dayLayer() ? 1.0 : 0.75);

    // May 31 leads the June unit: outside its month, the marker goes and every day comes back.
    const auto unit = marker->unit();
    const auto may31 = unit->dayLayers().front();
    ASSERT_TRUE(may31->dateOutsideUnitRange());
    // The point is given in the day layer's own coordinates and must be converted to those of the
    // root layer before it can serve as an event location.
    const Point outside = may31->convertPointToLayer({5, 5}, rig.calendar->rootLayer().get());
    press(outside);
    release(outside);
    EXPECT_FALSE(marker->dayLayer());
    clock.advance(0.2);
    for (const auto& dayLayer : unit->dayLayers()) EXPECT_EQ(dayLayer->opacity(), 1.0);
}

TEST_F(BRCalendarInputTest, TheScopeBarSwitchesModesAndScrolls)
{
    // The fixture's rig has no scope bar, so the test makes its own; the fixture's clock still
    // drives its scrolling.
    CalendarRig barred(BRCalendarDisplayModeWeek, true);
    barred.show(day(2026, 6, 10), {600, 940});
    BRCalendarController& calendar = *barred.calendar;
    const auto click = [&](size_t index) {
        const platform::Rect frame = calendar.scopeBar()->items().at(index)->frame();
        // Item frames are relative to the bar, so the bar's origin is added to get a point in the
        // calendar.
        const Point point{calendar.scopeBarFrame().minX() + frame.midX(), calendar.scopeBarFrame().minY() + frame.midY()};
        calendar.handleEvent(mouseEvent(InputEventType::MouseDown, point));
        calendar.handleEvent(mouseEvent(InputEventType::MouseUp, point));
    };
    const auto referenceDay = [&] { return CalendarRig::isoDay(*calendar.referenceDate()); };
    // Items in the order made: Week, Month, Mini, forward, back, Today.
    click(1);
    EXPECT_EQ(barred.preferences->displayMode(), BRCalendarDisplayModeMonth);
    EXPECT_TRUE(calendar.scopeBar()->items()[1]->selected());
    EXPECT_FALSE(calendar.scopeBar()->items()[0]->selected());
    // The week of June 7 was showing, so the month mode starts at June 1.
    EXPECT_EQ(referenceDay(), "2026-06-01");
    click(3); // forward: one row down
    clock.advance(0.25);
    EXPECT_EQ(referenceDay(), "2026-07-01");
    click(4); // back
    clock.advance(0.25);
    EXPECT_EQ(referenceDay(), "2026-06-01");
    click(0);
    EXPECT_EQ(barred.preferences->displayMode(), BRCalendarDisplayModeWeek);
    // Back in week mode the reference is the week holding June 1, a Monday. It begins on May 31,
    // so the earlier week of June 7 is not restored.
    EXPECT_EQ(referenceDay(), "2026-05-31");
}
