/*
 * Checks a grid that shows a controller's objects as tiles and lays out just the rows near the
 * visible area. Each test builds a grid with a controller and a recording delegate, then scrolls,
 * changes the content or resizes the tiles. The results are read from the tiles' layers and from
 * the delegate's list of displayed and removed objects. Most recordings are cleared after the
 * first layout, so that what follows belongs to the step under test.
 */
#include "CollectionGridTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace platform;
using gridtest::Grid;

namespace {

// Tiles 50 x 40, 10 apart both ways: 60 across and 50 down per cell. A width of 242 takes four
// columns (4 * 50 + 3 * 10 + the 12-pt scroll bar); a height of 200 fits four rows.
const Size kTile{50, 40};
const Size kGap{10, 10};

// Both ends are included; a last value below the first gives an empty list.
std::vector<int> range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

std::vector<int> indexesOf(const gridtest::RecordingDelegate& d, const char* what)
{
    std::vector<int> v;
    for (const auto& c : d.calls)
        if (c.what == QLatin1String(what)) v.push_back(c.index);
    // Sorted, so the tests do not depend on the order in which the delegate was told.
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(BRCollectionViewController, GridGeometry)
{
    // Insets are given as left, right, top and bottom. A width of 254 less 5 and 7 leaves the 242
    // that four columns need. One point less gives three columns, 170 wide; with the 12-point
    // scroll bar, 59 points remain, and half of them rounded down is the offset of 29. Then 34
    // rows take 34 * 40 + 33 * 10 = 1690 points, so the offset ends at 1490.
    struct Case {
        const char* what;
        double width;
        BRCollectionSpacing insets;
        int count;
        bool centers;
        int columns;
        int tiles;
        double maxOffset;
        double firstX;
    } cases[] = {
        {"narrower than one tile: one column, tiles overflow", 40, {}, 3, false, 1, 3, 0, 0},
        {"no objects: no tiles, no range", 242, {}, 0, false, 4, 0, 0, 0},
        // 25 rows of 40 with 24 gaps = 1240 points, 200 shown; six rows of four laid out.
        {"exact fit with side insets: no centring offset", 254, {5, 7, 0, 0}, 100, true, 4, 24, 1040, 5},
        {"one point short: three columns, centred", 253, {5, 7, 0, 0}, 100, true, 3, 18, 1490, 5 + 29},
    };
    for (const Case& c : cases) {
        Grid g(c.width, 200, kTile, kGap, c.count, c.insets);
        g.grid->setCentersContent(c.centers);
        // Lays the tiles out again so that the centring just set takes effect.
        g.grid->updateItemLayers();
        EXPECT_EQ(g.grid->columns(), c.columns) << c.what;
        EXPECT_EQ(g.grid->visibleRows(), 4) << c.what;
        // Two more rows than fit are laid out, and this number does not depend on how many objects
        // there are.
        EXPECT_EQ(g.grid->rows(), 6) << c.what;
        EXPECT_EQ(int(g.grid->visibleItems().size()), c.tiles) << c.what;
        EXPECT_EQ(g.grid->scrollOffsetMax(), c.maxOffset) << c.what;
        if (c.tiles == 0) continue;
        // The y axis points up and a position is the tile's lower left corner, so the top row sits
        // at 200 - 40 = 160.
        EXPECT_EQ(g.tileAt(0)->layer()->position(), (Point{c.firstX, 160})) << c.what;
        EXPECT_EQ(g.tileAt(0)->layer()->bounds().size, kTile) << c.what;
    }
}

TEST(BRCollectionViewController, ScrollingKeepsTilesAndReusesTheLayersOfARow)
{
    Grid g(242, 200, kTile, kGap, 100);
    EXPECT_EQ(g.shownIndexes(), range(0, 23));
    g.delegate.calls.clear();

    // Less than a row: the same tiles, moved up, and the delegate hears nothing.
    g.grid->setScrollOffset(30);
    EXPECT_TRUE(g.delegate.calls.empty());
    EXPECT_EQ(g.shownIndexes(), range(0, 23));
    // Scrolling down by 30 moves the tile up from 160 to 190, which leaves 10 points of it
    // visible.
    EXPECT_EQ(g.tileAt(0)->layer()->position().y, 190);

    std::set<Layer*> firstRow;
    for (int i = 0; i < 4; ++i) firstRow.insert(g.tileAt(i)->layer().get());
    // At 80 the first row has passed the top, so the window starts at row 1 and needs row 6,
    // objects 24 to 27.
    g.grid->setScrollOffset(80);
    EXPECT_EQ(indexesOf(g.delegate, "remove"), range(0, 3));
    EXPECT_EQ(indexesOf(g.delegate, "display"), range(24, 27));
    EXPECT_EQ(g.grid->reusedLayers(), 4);
    // The new tiles must use the very layers that the first row gave up, in whatever order.
    for (int i = 24; i < 28; ++i) EXPECT_TRUE(firstRow.count(g.tileAt(i)->layer().get())) << i;
    EXPECT_EQ(g.shownIndexes(), range(4, 27));
}

TEST(BRCollectionViewController, OnlyNewAndReusedTilesAreRedrawn)
{
    Grid g(242, 200, kTile, kGap, 100);
    // The cases run in order on one grid, each starting from the offset before it. From 80 to 130
    // one row comes in; going back to 30 moves the window from objects 8 to 31 to objects 0 to 23,
    // so the first two rows are new. Repeating 80 changes nothing, and even the scroll bar is left
    // alone.
    struct Case {
        double offset;
        std::vector<int> redrawn;
        bool scrollBarRedrawn;
    } cases[] = {
        {30, {}, true}, {80, range(24, 27), true}, {80, {}, false}, {130, range(28, 31), true}, {30, range(0, 7), true},
    };
    for (const Case& c : cases) {
        // Marks are cleared before each move, so any mark found afterwards comes from that move.
        for (BRCollectionViewItem* item : g.grid->visibleItems()) item->layer()->clearNeedsDisplay();
        g.grid->scrollerLayer()->clearNeedsDisplay();
        g.grid->setScrollOffset(c.offset);
        std::vector<int> redrawn;
        for (BRCollectionViewItem* item : g.grid->visibleItems())
            if (item->layer()->needsDisplay()) redrawn.push_back(item->layer()->representedObjectIndex());
        std::sort(redrawn.begin(), redrawn.end());
        EXPECT_EQ(redrawn, c.redrawn) << c.offset;
        EXPECT_EQ(g.grid->scrollerLayer()->needsDisplay(), c.scrollBarRedrawn) << c.offset;
    }
}

TEST(BRCollectionViewController, ContentChangesKeepTilesByIdentity)
{
    Grid g(242, 200, kTile, kGap, 100);
    g.delegate.calls.clear();
    // A visible object leaves: reported with its last index; the one behind the window comes in.
    g.controller->removeObjectAtArrangedObjectIndex(2);
    // Two calls in all: the tiles behind the gap move up one place, but their objects stay, so the
    // delegate hears nothing about them.
    ASSERT_EQ(g.delegate.calls.size(), 2u);
    EXPECT_EQ(g.delegate.calls[0].what, "remove");
    EXPECT_EQ(g.delegate.calls[0].number, 2);
    EXPECT_EQ(g.delegate.calls[0].index, 2);
    EXPECT_EQ(g.delegate.calls[1].what, "display");
    EXPECT_EQ(g.delegate.calls[1].number, 24);
    EXPECT_EQ(g.tileAt(2)->layer()->representedObject().toObject<gridtest::Thing>()->number(), 3);

    // Reordering a content that is all on screen keeps every tile; indexes and places follow.
    Grid small(242, 200, kTile, kGap, 12);
    const auto firstObject = small.controller->arrangedObjects()[0];
    const auto tile = small.grid->layerRepresentingItem(firstObject);
    small.delegate.calls.clear();
    // Sorts downwards, which sends the first of the twelve objects to index 11.
    small.controller->setSortKeys({{"number", false}});
    EXPECT_TRUE(small.delegate.calls.empty());
    EXPECT_EQ(small.grid->layerRepresentingItem(firstObject), tile);
    EXPECT_EQ(tile->representedObjectIndex(), 11);
    // Column 3 starts at 3 * 60 = 180, and row 2 lies at 160 - 2 * 50 = 60.
    EXPECT_EQ(tile->position(), (Point{180, 60})); // column 3 of row 2
}

TEST(BRCollectionViewController, RowsUnderTheTopInsetAreLaidOut)
{
    struct Case {
        double top;
        double offset;
        int firstShown;
    } cases[] = {
        {40, 60, 0}, // the row above the first partly visible one shows through the inset
        {0, 60, 4},
        {40, 100, 4},
    };
    for (const Case& c : cases) {
        // The third inset is the top one. It moves the rows down, so a row stays visible for
        // longer while scrolling.
        Grid g(242, 200, kTile, kGap, 100, {0, 0, c.top, 0});
        g.grid->setScrollOffset(c.offset);
        ASSERT_FALSE(g.shownIndexes().empty());
        EXPECT_EQ(g.shownIndexes().front(), c.firstShown) << c.top << " " << c.offset;
    }
    Grid g(242, 200, kTile, kGap, 100, {0, 0, 40, 0});
    g.grid->setScrollOffset(60);
    ASSERT_NE(g.tileAt(0), nullptr);
    // 160 less the inset of 40 plus the offset of 60 gives 180. The tile reaches up to 220, of
    // which the part below 200 is visible.
    EXPECT_EQ(g.tileAt(0)->layer()->position().y, 180); // its lower 20 points lie under the inset
}

TEST(BRCollectionViewController, BatchedChangesLayOutOnce)
{
    Grid g(242, 200, kTile, kGap, 0);
    g.grid->beginChangingContent();
    // Begun twice, so one finish is not enough: the layout waits for the second, and the content
    // of three objects in between is never shown.
    g.grid->beginChangingContent();
    g.controller->setContent(gridtest::things(3));
    g.controller->setContent(gridtest::things(5));
    g.grid->finishedChangingContent();
    EXPECT_TRUE(g.delegate.calls.empty());
    g.grid->finishedChangingContent();
    EXPECT_EQ(indexesOf(g.delegate, "display"), range(0, 4));
    EXPECT_EQ(g.delegate.calls.size(), 5u);

    // A controller that will rearrange later is not listened to until it does.
    g.delegate.calls.clear();
    g.controller->setWillRearrangeLater(true);
    g.controller->setSortKeys({{"number", false}});
    g.controller->setFilterPredicate(
        ComparisonPredicate::keyPathComparison("number", ComparisonPredicate::Operator::LessThan, 4));
    EXPECT_TRUE(g.delegate.calls.empty());
    // The grid still shows the old arrangement, although the controller has a new sort order and
    // filter.
    EXPECT_EQ(g.tileAt(4)->layer()->representedObject().toObject<gridtest::Thing>()->number(), 4);
    g.controller->rearrangeObjects();
    EXPECT_FALSE(g.controller->willRearrangeLater());
    EXPECT_EQ(g.delegate.calls.size(), 1u); // object 4 filtered out
    EXPECT_EQ(g.shownIndexes(), range(0, 3));
    // Sorted downwards with object 4 gone, the highest number left comes first.
    EXPECT_EQ(g.tileAt(0)->layer()->representedObject().toObject<gridtest::Thing>()->number(), 3);
}

TEST(BRCollectionViewController, TilesFollowItemSizeAndBadges)
{
    Grid g(242, 200, kTile, kGap, 10);
    g.delegate.badges = true;
    g.grid->updateItemLayers();
    EXPECT_EQ(g.tileAt(3)->badgeMarker(), nullptr); // asked only when a tile is given

    // A new size with tiles shown resizes them and redraws them, then lays out anew.
    for (BRCollectionViewItem* item : g.grid->visibleItems()) item->layer()->clearNeedsDisplay();
    g.grid->setItemSize({70, 40});
    // Three columns of 70 with two gaps and the scroll bar take exactly 3 * 70 + 2 * 10 + 12 =
    // 242.
    EXPECT_EQ(g.grid->columns(), 3);
    for (BRCollectionViewItem* item : g.grid->visibleItems()) {
        EXPECT_EQ(item->layer()->bounds().size, (Size{70, 40}));
        EXPECT_TRUE(item->layer()->needsDisplay());
    }

    g.grid->unbind("content");
    EXPECT_TRUE(g.grid->visibleItems().empty());
    // The calls were not cleared in this test, so a count of 10 also shows that the resizing
    // removed no tile.
    EXPECT_EQ(g.delegate.count("remove"), 10);
    // Binding again gives out tiles anew, and this time the delegate is asked for badges.
    g.grid->bind("content", g.controller, "arrangedObjects");
    const Value third = g.controller->arrangedObjects()[3];
    ASSERT_NE(g.grid->viewItemForItem(third)->badgeMarker(), nullptr);
    EXPECT_EQ(g.grid->viewItemForItem(third)->badgeMarker()->badgeText(), "3");
    EXPECT_EQ(g.grid->viewItemForItem(third)->badgeMarker()->layer()->superlayer(), g.tileAt(3)->layer().get());
    // A null text takes the badge away, along with its layer inside the tile.
    g.grid->setBadgeForItem(QString(), third);
    EXPECT_EQ(g.grid->viewItemForItem(third)->badgeMarker(), nullptr);
    EXPECT_EQ(g.tileAt(3)->layer()->sublayers().size(), 0u);

    // Other binding names are ignored; infoForBinding names what is bound.
    g.grid->bind("value", g.controller, "arrangedObjects");
    EXPECT_FALSE(g.grid->infoForBinding("value"));
    EXPECT_EQ(g.grid->infoForBinding("content")->value("NSObservedKeyPath"), Value("arrangedObjects"));
}

TEST(BRCollectionViewController, WithoutADelegateTilesStayBlank)
{
    Grid g(242, 200, kTile, kGap, 6);
    g.grid->setDelegate(nullptr);
    // Drops the calls of the first layout, so the check at the end covers the time without a
    // delegate.
    g.delegate.calls.clear();
    g.controller->setContent(gridtest::things(8));
    EXPECT_EQ(g.grid->visibleItems().size(), 8u);
    QImage image(50, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painting before the pixel is read.
        QPainter painter(&image);
        GraphicsContext context(painter);
        g.grid->drawLayer(*g.tileAt(0)->layer(), context);
    }
    // A value of 0 is fully transparent, so the middle of the tile kept the fill from above and
    // nothing was drawn there.
    EXPECT_EQ(image.pixel(25, 20), 0u);
    EXPECT_TRUE(g.delegate.calls.empty());
}
