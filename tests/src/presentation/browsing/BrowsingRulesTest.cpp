/*
 * Checks the rules behind the browsing views by calling them directly, with no view and no
 * fixture. Most tests run a table of inputs through one function and compare the whole result, so
 * a changed rule shows up as one failing row. The last test joins the parts: the sort entries feed
 * the menu builder, which gets a validation callback and a command callback from the test, and the
 * items it returns are then read and triggered by hand.
 */
#include "src/presentation/browsing/ActivityContextMenu.h"
#include "src/presentation/browsing/ActivitySortOrder.h"
#include "src/presentation/browsing/BrowsingCommands.h"
#include "src/presentation/browsing/BrowsingSelection.h"

#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::SortKey;

namespace C = BrowsingCommands;

TEST(BrowsingRules, SortEntriesAreOrderedByTheirTitlesInTheLocale)
{
    // The locale is named here instead of being taken from the machine, because the order expected
    // below is that of the English titles.
    const auto entries = ActivitySortOrder::sortByEntries(platform::Locale(QStringLiteral("en_US")));
    QStringList titles, keys;
    for (const auto& entry : entries) {
        titles << entry.title;
        keys << entry.key;
    }
    EXPECT_EQ(titles, (QStringList{"Active Distance", "Active Duration", "Ascent", "Average Cadence", "Average Heart Rate",
                                   "Average Speed", "Calories", "Date", "Descent", "Location"}));
    // A key moves with its title and plays no part in the sorting: "distance" stands before
    // "ascent" because its title is "Active Distance". The context menu sends an entry's position
    // as its argument, so this order also decides what a sent index means.
    EXPECT_EQ(keys, (QStringList{"distance", "duration", "ascent", "averageCadence", "averageHeartrate", "averageSpeed",
                                 "calories", "date", "descent", "locationAndRoute"}));
}

TEST(BrowsingRules, SortKeysOfTheViews)
{
    struct Case {
        QString key;
        bool ascending;
        std::vector<SortKey> tiles;
    };
    // Sorting by date gives one key. Another key gets the date as a second key in the same
    // direction, so that equal values still have a definite order: "calories" ascending becomes
    // calories ascending, then date ascending.
    for (const Case& c : {Case{"date", true, {{"date", true}}}, Case{"date", false, {{"date", false}}},
                          Case{"distance", false, {{"distance", false}, {"date", false}}},
                          Case{"calories", true, {{"calories", true}, {"date", true}}}}) {
        EXPECT_EQ(ActivitySortOrder::tileSortKeys(c.key, c.ascending), c.tiles) << c.key.toStdString();
        EXPECT_TRUE(ActivitySortOrder::startsWith(c.tiles, c.key, c.ascending)) << "the same key again replaces nothing";
        // The direction counts as well as the key, so turning the order round is a real change.
        EXPECT_FALSE(ActivitySortOrder::startsWith(c.tiles, c.key, !c.ascending));
    }
    EXPECT_FALSE(ActivitySortOrder::startsWith({}, "date", true));

    // The list: a stored "notes" (or nothing) starts by date ascending.
    EXPECT_EQ(ActivitySortOrder::listInitialSortKey("notes", false), (SortKey{"date", true}));
    // The fallback replaces the stored direction together with the key: false goes in and
    // ascending comes out. A usable key such as "distance" keeps its false.
    EXPECT_EQ(ActivitySortOrder::listInitialSortKey("", false), (SortKey{"date", true}));
    EXPECT_EQ(ActivitySortOrder::listInitialSortKey("distance", false), (SortKey{"distance", false}));
    EXPECT_EQ(ActivitySortOrder::segmentOutlineInitialSortKey("", false), (SortKey{"nameOrDate", true}));
    EXPECT_EQ(ActivitySortOrder::segmentOutlineInitialSortKey("rank", false), (SortKey{"rank", false}));
}

TEST(BrowsingRules, ButtonsCommandsAndDoubleClicks)
{
    struct Case {
        int button;
        QString command;
    };
    // Each pair is checked in both directions, so two buttons cannot share a command. The numbers
    // run from 1 to 4; on either side of that range the command is an empty string, and a command
    // without a button gives 0.
    for (const Case& c : {Case{1, C::showCurrentActivityWeather}, Case{2, C::editCurrentActivityType},
                          Case{3, C::showCurrentActivityLaps}, Case{4, C::showCurrentActivityEquipment}}) {
        EXPECT_EQ(C::commandForTileButton(c.button), c.command);
        EXPECT_EQ(C::tileButtonForCommand(c.command), c.button);
    }
    EXPECT_TRUE(C::commandForTileButton(0).isEmpty());
    EXPECT_TRUE(C::commandForTileButton(5).isEmpty());
    EXPECT_EQ(C::tileButtonForCommand(C::showCurrentActivityOptions), 0) << "anchored at the tile's content";

    using namespace platform;
    // Option is the modifier that changes the command. Shift alone, like Command alone, still
    // edits the activity; Shift matters once Option is held too.
    EXPECT_EQ(C::doubleClickCommand(0), C::editCurrentActivity);
    EXPECT_EQ(C::doubleClickCommand(ModifierCommand), C::editCurrentActivity);
    EXPECT_EQ(C::doubleClickCommand(ModifierShift), C::editCurrentActivity);
    EXPECT_EQ(C::doubleClickCommand(ModifierOption), C::editCurrentActivityType);
    EXPECT_EQ(C::doubleClickCommand(ModifierOption | ModifierShift), C::showCurrentActivityWeather);
}

TEST(BrowsingRules, SelectionSplitsByKind)
{
    const ActivityPtr activity = Activity::activity();
    // The lap is built from this activity, which is what lets activityOfRowObject get from the lap
    // back to it further down.
    activity->setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(activity.get(), 0, 0, 1)});
    const LapMetricsPtr lap = (*activity->laps())[0];
    const auto event = std::make_shared<KesaEvent>();

    // The number 42.0 is neither an activity nor an event. It is left out of both lists, so each
    // holds one object, and the selection counts as mixed because both lists are filled.
    const auto mixed = BrowsingSelection::split({platform::Value(activity), platform::Value(event), platform::Value(42.0)});
    EXPECT_TRUE(mixed.isMixed());
    EXPECT_EQ(mixed.activities.size(), 1u);
    EXPECT_EQ(mixed.events.size(), 1u);

    const auto withLap = BrowsingSelection::split({platform::Value(activity), platform::Value(lap)});
    EXPECT_TRUE(withLap.reportsLap()) << "a lap wins over its activity";
    EXPECT_FALSE(withLap.isMixed());
    EXPECT_EQ(activityOfRowObject(platform::Value(lap)), activity);
    EXPECT_EQ(activityOfRowObject(platform::Value(activity)), activity);
    EXPECT_FALSE(activityOfRowObject(platform::Value(event)));

    const auto events = BrowsingSelection::split({platform::Value(event)});
    EXPECT_TRUE(events.activityValues().empty()) << "events report no activity";
    EXPECT_TRUE(BrowsingSelection::split({}).isEmpty());
}

TEST(BrowsingRules, EquipmentMenuItems)
{
    // The arguments are retired, then assigned. The first result follows the assignment in each of
    // the four rows. The second is false in one row only, where the item is both retired and
    // assigned.
    EXPECT_EQ(equipmentMenuItemState(false, false), (EquipmentMenuItemState{false, true}));
    EXPECT_EQ(equipmentMenuItemState(false, true), (EquipmentMenuItemState{true, true}));
    EXPECT_EQ(equipmentMenuItemState(true, true), (EquipmentMenuItemState{true, false})) << "retired and assigned";
    EXPECT_EQ(equipmentMenuItemState(true, false), (EquipmentMenuItemState{false, true})) << "retired, not assigned";
}

TEST(BrowsingRules, AnchorsOnlyWhereTheItemIsVisible)
{
    const Rect view(0, 0, 300, 200);
    struct Case {
        Rect item;
        Rect visible;
        Rect square;
    };
    // The square is as high as the visible part and centred on its width. In the second case 50 ×
    // 10 points are visible from x = 250, so the square starts at 250 + 25 - 5 = 270 with a side
    // of 10. The last item begins exactly at the view's right edge, x = 300, and touching does not
    // count as visible.
    for (const Case& c : {Case{Rect(10, 10, 100, 20), Rect(10, 10, 100, 20), Rect(50, 10, 20, 20)},
                          Case{Rect(250, 190, 100, 20), Rect(250, 190, 50, 10), Rect(270, 190, 10, 10)},
                          Case{Rect(10, 300, 100, 20), Rect(), Rect()}, Case{Rect(300, 0, 10, 10), Rect(), Rect()}}) {
        EXPECT_EQ(BrowsingAnchors::visiblePart(c.item, view), c.visible);
        EXPECT_EQ(BrowsingAnchors::rowSquare(c.item, view), c.square);
    }
}

namespace {

struct MenuTitles {
    QStringList top, sub;
};

// Flattens a menu into two lists of titles, with "-" for a separator. Entries of different
// submenus would run together in one list, which is enough here because the fullest menu has a
// single submenu.
MenuTitles titlesOf(const platform::PopupMenu& menu)
{
    MenuTitles titles;
    for (const auto& item : menu.items) {
        titles.top << (item.isSeparator ? QStringLiteral("-") : item.title);
        if (item.submenu)
            for (const auto& entry : item.submenu->items) titles.sub << (entry.isSeparator ? QStringLiteral("-") : entry.title);
    }
    return titles;
}

// Looks the title up in the same text table as the menu, so the expectations test the order of the
// items and not their wording.
QString key(const char* name) { return platform::localized(QStringLiteral("UI:OSX:Activity:Menu:Context:") + QString::fromLatin1(name)); }

} // namespace

TEST(BrowsingRules, ContextMenuByTheViewsWishes)
{
    const auto entries = ActivitySortOrder::sortByEntries(platform::Locale(QStringLiteral("en_US")));
    // The items common to the three menus below. The laps item, where wanted, goes between head
    // and tail, and sort items follow the tail.
    const QStringList head{key("Edit"), key("Join"), key("Merge"), key("Delete"), "-"};
    const QStringList tail{key("Activity Type"), key("Weather"), key("Equipment"), key("Options")};

    // No sort order menu: no sort items, even when sort-by entries are wanted.
    MenuTitles none = titlesOf(*ActivityContextMenu::make({false, true, false}, entries, {}, {}));
    EXPECT_EQ(none.top, (head + tail));
    EXPECT_TRUE(none.sub.isEmpty());

    // The calendar: laps, then the two directions in the menu itself.
    MenuTitles calendar = titlesOf(*ActivityContextMenu::make({true, false, true}, entries, {}, {}));
    EXPECT_EQ(calendar.top, (head + QStringList{key("Laps")} + tail + QStringList{"-", key("Sort:Ascending"), key("Sort:Descending")}));

    // The tiles: a "Sort By" submenu with the entries and the directions; checks by validation.
    std::vector<ActivityContextMenu::MenuCommand> sent;
    // Marks the sort items as if the view were sorted by calories, descending. The returned value
    // decides whether an item is enabled, so refusing the merge command disables that one.
    auto validate = [&](ActivityContextMenu::MenuValidation& v, const QVariant& argument) {
        ActivityContextMenu::checkSortItems(v, argument, entries, QStringLiteral("calories"), false);
        return v.command != C::mergeSelectedActivities;
    };
    const auto tiles = ActivityContextMenu::make({true, true, true}, entries, [&](const ActivityContextMenu::MenuCommand& c) { sent.push_back(c); },
                                                 validate);
    MenuTitles titles = titlesOf(*tiles);
    EXPECT_EQ(titles.top, (head + QStringList{key("Laps")} + tail + QStringList{"-", key("Sort:By")}));
    // Ten entries, a separator and two directions make 13, which puts "Ascending" at index 11 and
    // "Descending" at index 12. The size is asserted because the lines below index into the
    // submenu.
    ASSERT_EQ(titles.sub.size(), 13);
    EXPECT_EQ(titles.sub.mid(10), (QStringList{"-", key("Sort:Ascending"), key("Sort:Descending")}));
    // Index 2 is the merge item, third in head. It is read straight after make, so validation has
    // to have run by then.
    EXPECT_FALSE(tiles->items[2].enabled) << "validation disables";
    const auto& sub = tiles->items.back().submenu->items;
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(sub[i].state == platform::MenuItemState::On, entries[i].key == QStringLiteral("calories")) << i;
    EXPECT_EQ(sub[11].state, platform::MenuItemState::Off);
    EXPECT_EQ(sub[12].state, platform::MenuItemState::On) << "descending";

    // The sort entries share one command and differ by their argument, the position in the list:
    // index 3 is "Average Cadence". The edit item is told apart by its command name alone.
    sub[3].action();
    tiles->items[0].action();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, C::changeCurrentSortDescriptor);
    EXPECT_EQ(sent[0].argument.toInt(), 3);
    EXPECT_EQ(sent[1].name, C::editCurrentActivity);
}
