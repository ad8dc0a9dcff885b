/*
 * Checks how areas keep their tree, their weights and their display controllers consistent while
 * series and sub-areas come and go. A main area holds columns, columns hold leaves, and a leaf has
 * one controller and one scope bar button per series, with one series in front. Removing something
 * therefore has several effects: a neighbour comes to the front, empty columns go, freed weight
 * passes to the siblings, and the main area drops its references to the area concerned. The
 * expected states are mostly compared as text from describe, where brackets enclose columns and
 * leaves and a star marks the series in front.
 */
#include "ChartAreaTestSupport.h"

#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;

namespace {

std::vector<double> weights(const BRChartArea& area)
{
    std::vector<double> w;
    for (const auto& sub : area.areas()) w.push_back(sub->space());
    return w;
}

} // namespace

TEST(BRChartArea, LeafShowsTheFirstSeriesInFrontAndTheToolButtonSurvivesClearing)
{
    Chart chart;
    chart.add("AB");
    // Without a tool menu the bar has no tool button.
    BRChartArea& plain = *chart.main->addAreaAtIndex(0);
    plain.addControllerForSeries(chart.series("A"));
    EXPECT_EQ(plain.scopeBar()->items().size(), 1u);

    chart.main->setToolButtonMenu(std::make_shared<PopupMenu>());
    chart.main->setToolButtonTitle("Add Series");
    BRChartArea& leaf = *chart.main->addAreaAtIndex(1);
    leaf.addControllerForSeries(chart.series("A"));
    leaf.addControllerForSeries(chart.series("B"));
    EXPECT_EQ(describe(leaf), "A* B");
    const auto& items = leaf.scopeBar()->items();
    // The tool button comes first, then one button per series in the order they were added.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->title(), "Add Series");
    EXPECT_EQ(items[0]->alignment(), BRScopeBarItemAlignmentRight);
    // Being permanent is what lets the button outlast clear below; not being selectable keeps it
    // out of the choice of the series in front.
    EXPECT_TRUE(items[0]->permanent());
    EXPECT_FALSE(items[0]->selectable());
    EXPECT_TRUE(items[1]->selected());
    EXPECT_FALSE(items[2]->selected());
    EXPECT_EQ(items[2]->representedObject().get(), chart.series("B").get());
    ASSERT_TRUE(leaf.scopeLayer() && leaf.topFadeLayer());
    EXPECT_EQ(leaf.scopeLayer()->superlayer(), leaf.layer().get());
    EXPECT_EQ(leaf.scopeLayer()->zPosition(), 1500);
    EXPECT_EQ(leaf.topFadeLayer()->zPosition(), 400);

    leaf.clear(false);
    EXPECT_TRUE(leaf.displayControllers().empty());
    ASSERT_EQ(leaf.scopeBar()->items().size(), 1u);
    EXPECT_EQ(leaf.scopeBar()->items()[0]->title(), "Add Series");
    // With only the tool button left, the bar is taken out of the layer tree and its frame is
    // emptied, so a cleared leaf shows no bar.
    EXPECT_EQ(leaf.scopeLayer()->superlayer(), nullptr);
    EXPECT_EQ(leaf.scopeFrame(), Rect());
}

TEST(BRChartArea, RemovedAndClearedAreasLeaveNoReferenceInTheMainArea)
{
    Chart chart;
    BRChartMainArea& main = *chart.main;
    main.setNumberOfSubareas(1);
    main.areas()[0]->setSpace(1);
    main.areas()[0]->setNumberOfSubareas(3);
    // Appended areas weigh nothing until their creator sets a weight.
    EXPECT_EQ(weights(*main.areas()[0]), (std::vector<double>{0, 0, 0}));

    // Each action makes the column's third leaf go away, or, in the last case, empties it while it
    // stays in the column. The references have to be dropped either way.
    struct Case {
        const char* name;
        std::function<void(BRChartArea& column)> act;
    };
    const Case cases[] = {
        {"setNumberOfSubareas 0", [](BRChartArea& column) { column.setNumberOfSubareas(0); }},
        {"removeAreas", [](BRChartArea& column) { column.removeAreas(); }},
        {"removeAreaAtIndex", [](BRChartArea& column) { column.removeAreaAtIndex(2); }},
        {"clear", [](BRChartArea& column) { column.areas()[2]->clear(false); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BRChartArea& column = *main.areas()[0];
        // Brings the column back to three leaves, since the earlier cases leave it with none or
        // two.
        column.setNumberOfSubareas(3);
        // Used only to fill the references. After the action it may point to a destroyed leaf and
        // must not be followed.
        BRChartArea* last = column.areas()[2].get();
        main.setClickedArea(last);
        main.setMouseMovedArea(last);
        main.setLastTargetSuperArea(last);
        main.setSplittingArea(last);
        main.setMenuArea(&column); // not inside the area that goes
        k.act(column);
        EXPECT_EQ(main.clickedArea(), nullptr);
        EXPECT_EQ(main.mouseMovedArea(), nullptr);
        EXPECT_EQ(main.lastTargetSuperArea(), nullptr);
        EXPECT_EQ(main.splittingArea(), nullptr);
        // The counter-check: the column itself survives each action, so a reference to it must not
        // be cleared along with the others.
        EXPECT_EQ(main.menuArea(), &column);
    }
    // Held weakly: an area gone by any path reads as none.
    BRChartArea& column = *main.areas()[0];
    column.setNumberOfSubareas(1);
    main.setMouseMovedArea(column.areas()[0].get());
    // Destroys the column and its leaf together, without going through the column's own removal
    // methods. The reference to the column above is dead from here on.
    main.clear();
    EXPECT_EQ(main.mouseMovedArea(), nullptr);
    EXPECT_TRUE(main.areas().empty());
}

TEST(BRChartArea, WeightsGoToTheSiblingsAndMakeRoomForANewArea)
{
    Chart chart;
    BRChartArea& area = *chart.main;
    area.setNumberOfSubareas(3);
    for (size_t i = 0; i < 3; ++i) area.areas()[i]->setSpace(std::vector<double>{0.2, 0.3, 0.5}[i]);
    area.removeAreaDecoupled(area.areas()[0].get());
    ASSERT_EQ(area.areas().size(), 2u);
    // The freed 0.2 is split evenly, 0.1 to each sibling: 0.3 becomes 0.4 and 0.5 becomes 0.6. A
    // split by weight would give 0.375 and 0.625.
    EXPECT_NEAR(area.areas()[0]->space(), 0.4, 1e-12);
    EXPECT_NEAR(area.areas()[1]->space(), 0.6, 1e-12);

    area.areas()[0]->setSpace(0.7);
    area.areas()[1]->setSpace(0.3);
    BRChartArea* added = area.addAreaAtIndex(2).get();
    // The new area gets an equal share of three, 1/3, and the others shrink in proportion to the
    // remaining 2/3: 0.7 becomes 0.4667 and 0.3 becomes 0.2. The sum stays 1.
    area.redistributeSpaceToNewArea(added);
    EXPECT_NEAR(area.areas()[0]->space(), 0.4667, 1e-4);
    EXPECT_NEAR(area.areas()[1]->space(), 0.2, 1e-12);
    EXPECT_NEAR(area.areas()[2]->space(), 0.3333, 1e-4);
}

TEST(BRChartArea, RemovingSeriesBringsTheNeighbourToTheFrontAndTakesEmptyColumnsAway)
{
    Chart chart;
    // Keeps all three series in one leaf, so that removing one has neighbours to choose from.
    chart.preferences->setAutoLayoutCreatesAreasForSeries(false);
    chart.add("ABC");
    chart.main->arrangeSeries(true);
    BRChartArea* leaf = chart.main->areaForSeries(chart.series("A").get());
    leaf->selectSeriesAndButton(chart.series("B").get());
    EXPECT_EQ(describe(*chart.main), "[[A B* C]]");
    // B is in front and goes, so its left neighbour A takes over. A then has none on its left when
    // it is removed, and C follows.
    chart.main->removeSeries(chart.series("B"));
    EXPECT_EQ(describe(*chart.main), "[[A* C]]");
    chart.main->removeSeries(chart.series("A"));
    EXPECT_EQ(describe(*chart.main), "[[C*]]");
    EXPECT_EQ(chart.main->allSeriesIdentifiers(), QStringList{"C"});

    // Three columns of one leaf each: the middle column goes, the others share its width.
    Chart columns;
    columns.add("ABC");
    columns.main->arrangeSeries(true);
    columns.main->removeSeries(columns.series("B"));
    EXPECT_EQ(describe(*columns.main), "[[A*]] [[C*]]");
    EXPECT_NEAR(columns.main->areas()[0]->space(), 0.5, 1e-12);
    EXPECT_NEAR(columns.main->areas()[1]->space(), 0.5, 1e-12);
    // 900 points less the divider leave 899 for two equal weights: 450 for the first and 449 for
    // the second, which starts at 450 + 1 = 451.
    EXPECT_EQ(columns.main->areas()[1]->frame(), Rect(451, 0, 449, 600));
    // A series in the list but not shown only leaves the list.
    auto hidden = namedSeries("H");
    // Added without arranging, so no leaf or controller exists for it and its removal must leave
    // the columns alone.
    columns.main->addSeries(hidden);
    columns.main->removeSeries(hidden);
    EXPECT_EQ(describe(*columns.main), "[[A*]] [[C*]]");
}

TEST(BRChartArea, MovingASeriesLeavesItsLeftNeighbourInFront)
{
    struct Case {
        const char* moved;
        const char* source;
    };
    // A has no left neighbour, so B on its right comes to the front. C gives way to B, and B to A.
    for (const Case& k : {Case{"A", "B* C"}, Case{"C", "A B*"}, Case{"B", "A* C"}}) {
        SCOPED_TRACE(k.moved);
        Chart chart;
        chart.add("ABCD");
        BRChartArea& column = *chart.main->addAreaAtIndex(0);
        BRChartArea& source = *column.addAreaAtIndex(0);
        BRChartArea& target = *column.addAreaAtIndex(1);
        for (QString id : {"A", "B", "C"}) source.addControllerForSeries(chart.series(id));
        target.addControllerForSeries(chart.series("D"));
        // The series must be in front before it is moved, otherwise the source would have no
        // reason to choose another.
        source.selectSeriesAndButton(chart.series(k.moved).get());
        source.moveSeries(chart.series(k.moved).get(), &target, true, true);
        EXPECT_EQ(describe(source), k.source);
        EXPECT_EQ(describe(target), std::string("D ") + k.moved + "*");
        // The button has to move with the controller: present in the target's bar and gone from
        // the source's.
        EXPECT_TRUE(target.scopeBar()->buttonRepresentingObject(chart.series(k.moved).get()));
        EXPECT_FALSE(source.scopeBar()->buttonRepresentingObject(chart.series(k.moved).get()));
    }
    // The only series leaves its leaf empty; the caller removes it.
    Chart chart;
    chart.add("AB");
    BRChartArea& source = *chart.main->addAreaAtIndex(0);
    BRChartArea& target = *chart.main->addAreaAtIndex(1);
    source.addControllerForSeries(chart.series("A"));
    target.addControllerForSeries(chart.series("B"));
    // Nothing is left to bring to the front here. The leaf stays in the tree, empty, which is why
    // it can still be asked afterwards.
    source.moveSeries(chart.series("A").get(), &target, false, false);
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(describe(target), "B A*");
}
