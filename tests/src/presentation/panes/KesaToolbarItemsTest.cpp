/*
 * Checks the toolbar's arrangement as plain lists of identifiers, with no toolbar on screen. An
 * arrangement holds items and three kinds of spacing; hiding, showing and moving take one and
 * return a new one, so the tests can chain them and compare the result with the defaults. The
 * table of items is indexed by the item's number, and the default order decides where a hidden
 * item returns. Most expectations are written through shortNames(), which turns a list into one
 * readable line.
 */
#include "src/presentation/panes/KesaToolbarItems.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace KesaToolbarItems;

namespace {

// The arrangement with the identifiers written as short names, so that a failure reads well.
QString shortNames(const QStringList& arrangement)
{
    // In the order of the items' numbers, since the row's item is used as the index.
    static const char* names[kItemCount] = {"dash", "mode", "sync", "action", "window", "places", "athlete", "doc", "search"};
    QStringList out;
    for (const QString& id : arrangement) {
        // Spacing is tested before the table is asked; an identifier that is neither is printed
        // with a question mark, so it stands out in a failure.
        if (id == kFlexibleSpace) out << QStringLiteral("~");
        else if (id == kSpace) out << QStringLiteral("_");
        else if (id == kSeparator) out << QStringLiteral("|");
        else if (const ItemRow* row = rowForIdentifier(id)) out << QString::fromLatin1(names[int(row->item)]);
        else out << QStringLiteral("?") + id;
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(KesaToolbarItemsTest, TheTableNamesEachItemOnceWithItsSegmentsAndTips)
{
    // The loop indexes the table up to kItemCount, so a shorter table has to stop the test here.
    ASSERT_EQ(int(items().size()), kItemCount);
    QStringList identifiers;
    for (int i = 0; i < kItemCount; ++i) {
        const ItemRow& row = items()[size_t(i)];
        EXPECT_EQ(int(row.item), i) << "the table is indexed by item";
        identifiers << QString::fromLatin1(row.identifier);
        // An item may have images or tips alone; the counts must agree only where both exist, one
        // tip for each segment.
        if (!row.segmentToolTipKeys.empty() && !row.segmentImages.empty()) {
            EXPECT_EQ(row.segmentToolTipKeys.size(), row.segmentImages.size()) << row.identifier;
        }
    }
    // A set drops duplicates, so a repeated identifier would make it smaller than the table.
    EXPECT_EQ(QSet<QString>(identifiers.begin(), identifiers.end()).size(), kItemCount);
    EXPECT_EQ(itemRow(Item::WindowFeatures).segmentImages.size(), 5u);
    EXPECT_EQ(itemRow(Item::DisplayMode).tracking, Tracking::SelectOne);
    EXPECT_STREQ(itemRow(Item::DisplayMode).command, "") << "the display mode is bound, not sent";
    // The allowed list starts with the items in table order; what follows them isn't checked here.
    EXPECT_EQ(allowedIdentifiers().mid(0, kItemCount), identifiers);
    EXPECT_EQ(shortNames(defaultIdentifiers()), "~ dash mode _ sync action _ window _ places ~ athlete ~ doc search");
}

TEST(KesaToolbarItemsTest, ASavedArrangementIsReadStrictly)
{
    const QString places = identifier(Item::Places), search = identifier(Item::Search);
    // Nothing saved and a saved empty list are different: the first gives the defaults, the second
    // a toolbar without items.
    EXPECT_EQ(arrangementFromSaved(std::nullopt), defaultIdentifiers());
    EXPECT_TRUE(arrangementFromSaved(QStringList()).isEmpty()) << "every item hidden stays so";
    EXPECT_EQ(shortNames(arrangementFromSaved(QStringList{search, kSpace, QStringLiteral("rm -rf"), places, search, kSeparator})),
              "search _ places |")
        << "an unknown identifier is dropped and a repeated item kept where it first stands";
}

TEST(KesaToolbarItemsTest, HidingAndShowingAnItemPutsItBackWhereItStood)
{
    const QStringList defaults = defaultIdentifiers();
    for (int i = 0; i < kItemCount; ++i) {
        const Item item = Item(i);
        const QStringList hidden = hiding(defaults, item);
        EXPECT_FALSE(isShown(hidden, item));
        // One entry fewer: the spacing around the hidden item stays, and showing() needs it to
        // restore the exact list.
        EXPECT_EQ(hidden.size(), defaults.size() - 1);
        EXPECT_EQ(showing(hidden, item), defaults) << "item " << i;
        EXPECT_EQ(showing(defaults, item), defaults) << "showing a shown item changes nothing";
    }
    // Two neighbours hidden and shown in either order.
    const QStringList both = hiding(hiding(defaults, Item::WindowFeatures), Item::Places);
    // Both spaces are left standing side by side where the two items were.
    EXPECT_EQ(shortNames(both), "~ dash mode _ sync action _ _ ~ athlete ~ doc search");
    EXPECT_EQ(shortNames(showing(both, Item::Places)), "~ dash mode _ sync action _ _ places ~ athlete ~ doc search");
    // In this order the full default comes back, each item between its own spaces.
    EXPECT_EQ(showing(showing(both, Item::WindowFeatures), Item::Places), defaults);
}

TEST(KesaToolbarItemsTest, ShowingFindsAPlaceInAnyArrangement)
{
    const QString search = identifier(Item::Search), sync = identifier(Item::Sync), dash = identifier(Item::Dashboard);
    const struct {
        const char* name;
        QStringList arrangement;
        Item item;
        const char* expected;
    } cases[] = {
        {"nothing shown", {}, Item::Places, "places"},
        {"only spaces", {kFlexibleSpace}, Item::Dashboard, "~ dash"},
        {"no predecessor shown: before the next", {search, sync}, Item::Dashboard, "search dash sync"},
        {"user order kept", {search, kSpace, dash}, Item::DisplayMode, "search _ dash mode"},
    };
    // A place is sought from the default order: after a shown predecessor, else before the next
    // shown item, else at the end. In the third case the dashboard goes before sync, its next
    // shown neighbour, although search stands first in the user's list.
    for (const auto& c : cases) EXPECT_EQ(shortNames(showing(c.arrangement, c.item)), QString::fromLatin1(c.expected)) << c.name;
}

TEST(KesaToolbarItemsTest, MovingSwapsWithTheShownNeighbourAndLeavesSpaces)
{
    const QStringList defaults = defaultIdentifiers();
    // The two items trade places and the space between them keeps its position.
    EXPECT_EQ(shortNames(moving(defaults, Item::Places, -1)), "~ dash mode _ sync action _ places _ window ~ athlete ~ doc search");
    EXPECT_EQ(shortNames(moving(defaults, Item::Athlete, 1)), "~ dash mode _ sync action _ window _ places ~ doc ~ athlete search");
    EXPECT_EQ(moving(defaults, Item::Dashboard, -1), defaults) << "the first item stays";
    EXPECT_EQ(moving(defaults, Item::Search, 1), defaults) << "the last item stays";
    // A hidden item has no position to move from, so the list is unchanged.
    EXPECT_EQ(moving(hiding(defaults, Item::Sync), Item::Sync, 1), hiding(defaults, Item::Sync));
}
