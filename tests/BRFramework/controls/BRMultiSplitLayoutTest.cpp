/*
 * Checks how a tree of split areas shares out a length, reports the result to a visitor, and saves
 * and restores its sizes. Most layout tests build a small parent with makeParent and run it
 * through walk, which records what the visitor receives for each visible sub-area. Dividers are
 * taken off first, then fixed sizes, and the flexible areas share what remains by weight within
 * their limits. A walk writes frames into the areas unless it is read-only, so tests that share a
 * tree depend on the order of their walks. The area tests cover derived values, ownership of
 * views, back links to the parent, and which saved values a restore accepts.
 */
#include "BRFramework/controls/BRMultiSplitLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

namespace {

// The arguments of one sub-area, with defaults that make it flexible with weight 1. A max of 0
// means no upper limit, and a preferred size above 0 makes the area fixed, so that its weight no
// longer decides its length.
struct Sub {
    double space = 1, min = 0, max = 0, preferred = 0;
    bool hidden = false, allowsOverride = false;
};

// What one walk of a parent holding `subs` side by side gave each sub-area; hidden ones stay -1.
struct Laid {
    std::vector<double> lengths;
    std::vector<double> origins;
    std::vector<double> dividerOrigins;
};

BRMultiSplitLayoutAreaPtr makeParent(const std::vector<Sub>& subs, bool vertical = false)
{
    std::vector<BRMultiSplitLayoutAreaPtr> areas;
    for (size_t i = 0; i < subs.size(); ++i) {
        const Sub& s = subs[i];
        // The empty vector is typed as views to select the overload for a leaf; the parent below
        // passes areas in the same place.
        auto area = BRMultiSplitLayoutArea::areaWithName(QString::number(i), s.space, s.min, s.max, s.preferred, false,
                                                         std::vector<QObject*>(), s.hidden);
        area->setAllowsPreferredSizingOverride(s.allowsOverride);
        areas.push_back(area);
    }
    return BRMultiSplitLayoutArea::areaWithName("parent", 1, 0, 0, 0, vertical, areas, false);
}

Laid walk(BRMultiSplitLayoutArea& parent, double length, double dividerWidth = 1)
{
    BRMultiSplitLayout layout;
    layout.setDividerWidth(dividerWidth);
    const size_t n = parent.subAreas().size();
    // A visible area can be given length 0, so the filler is -1, which no layout yields. It marks
    // an area the visitor was never called for.
    Laid laid{std::vector<double>(n, -1), std::vector<double>(n, -1), std::vector<double>(n, -1)};
    const bool vertical = parent.dividesVertically();
    // The walk covers 50 across the direction of division, and the parent's own flag decides
    // whether length is its width or its height.
    layout.walkArea(parent, vertical ? Rect(0, 0, 50, length) : Rect(0, 0, length, 50), false,
                    [&](BRMultiSplitLayoutArea& sub, const Rect& rect, BRMultiSplitLayoutArea&, const Rect& divider,
                        size_t index, double subLength) {
                        EXPECT_EQ(subLength, vertical ? rect.height() : rect.width());
                        laid.lengths[index] = subLength;
                        laid.origins[index] = vertical ? rect.minY() : rect.minX();
                        laid.dividerOrigins[index] = vertical ? divider.minY() : divider.minX();
                        return true;
                    });
    return laid;
}

} // namespace

TEST(BRMultiSplitLayout, SharesTheLengthByWeightLimitsAndPreferredSizes)
{
    struct Case {
        const char* name;
        std::vector<Sub> subs;
        double length;
        std::vector<double> lengths; // -1: hidden, not laid out
    };
    // Worked examples, with a divider of 1 between visible areas. Equal weights in 100: 98 remain,
    // 32 each after rounding down, and the 2 points left go to the first two. Minimum 40 in 92: 90
    // remain, the share of 30 is too small, so 40 is frozen and the other 50 is split as 25 and
    // 25. Fixed 200 beside a minimum of 300 in 451: 450 remain, so the fixed area gives up 50 and
    // ends at 150, still above its own minimum of 100.
    const Case cases[] = {
        {"equal weights, leftover to the first", {{}, {}, {}}, 100, {33, 33, 32}},
        {"weights 1 and 3", {{1}, {3}}, 101, {25, 75}},
        {"share below the minimum freezes there", {{1, 40}, {1}, {1}}, 92, {40, 25, 25}},
        {"share exactly at the minimum freezes", {{1, 30}, {1}, {1}}, 92, {30, 30, 30}},
        {"share above the maximum freezes there", {{2, 0, 20}, {1}, {1}}, 82, {20, 30, 30}},
        {"fixed size shrinks for a flexible minimum", {{1, 100, 0, 200}, {1, 300}}, 451, {150, 300}},
        {"fixed size kept when there is room", {{1, 0, 0, 60}, {1}}, 201, {60, 140}},
        {"all fixed, override takes the rest", {{1, 0, 0, 50}, {1, 0, 0, 70, false, true}}, 201, {50, 150}},
        {"all fixed, none overrides: rest unused", {{1, 0, 0, 50}, {1, 0, 0, 70}}, 201, {50, 70}},
        {"hidden takes no length and no divider", {{}, {1, 0, 0, 0, true}, {}}, 101, {50, -1, 50}},
        {"hidden fixed area reserves nothing", {{}, {1, 0, 0, 80, true}}, 100, {100, -1}},
        {"weight 0 gets only a leftover point", {{0}, {1}}, 101, {0, 100}},
        {"weight sum 0: a share of 0, leftover points", {{0}, {0}}, 3, {1, 1}},
        {"fixed areas that cannot shrink: rest laid out as 0", {{1, 100, 0, 100}, {1}}, 51, {100, 0}},
    };
    for (const Case& c : cases) {
        auto parent = makeParent(c.subs);
        Laid laid = walk(*parent, c.length);
        EXPECT_EQ(laid.lengths, c.lengths) << c.name;
        // The parent takes the whole rectangle it was given, even where its sub-areas leave part
        // of it unused (50 and 70 in 201) or run past its end (100 in 51).
        EXPECT_EQ(parent->frame(), Rect(0, 0, c.length, 50)) << c.name;
        // Every visible sub-area starts one divider after the previous one ends.
        double next = 0;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            // A hidden area must not move the running position, since it has neither a length nor
            // a divider.
            if (c.lengths[i] < 0) continue;
            EXPECT_EQ(laid.origins[i], next) << c.name << " #" << i;
            // A divider is reported after the last visible area too, although it lies outside the
            // parent when the length is used up.
            EXPECT_EQ(laid.dividerOrigins[i], next + c.lengths[i]) << c.name << " #" << i;
            next += c.lengths[i] + 1;
        }
    }
}

TEST(BRMultiSplitLayout, VerticalDivisionStacksFromTheBottomWithDividerStrips)
{
    auto parent = makeParent({{1}, {1, 0, 0, 30}}, true);
    BRMultiSplitLayout layout;
    layout.setDividerWidth(2);
    std::vector<Rect> rects, dividers;
    layout.walkArea(*parent, Rect(10, 20, 40, 100), false,
                    [&](BRMultiSplitLayoutArea&, const Rect& rect, BRMultiSplitLayoutArea&, const Rect& divider, size_t,
                        double) {
                        rects.push_back(rect);
                        dividers.push_back(divider);
                        return true;
                    });
    // 100 - 2 = 98: the fixed 30 on top, 68 below; the last divider lies past the parent's end.
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(10, 20, 40, 68), Rect(10, 90, 40, 30)}));
    // From the origin 20: the first area ends at 88, its strip of 2 ends at 90, and the fixed 30
    // ends at 120, which is the parent's upper edge.
    EXPECT_EQ(dividers, (std::vector<Rect>{Rect(10, 88, 40, 2), Rect(10, 120, 40, 2)}));
    // The parent divides vertically, so the size along it is the height 68 and not the width 40.
    EXPECT_EQ(parent->subAreas()[0]->sizeInArea(*parent), 68);
}

TEST(BRMultiSplitLayout, WalkDescendsWhereTheVisitorAsksAndReadOnlyLeavesFrames)
{
    auto leaf = BRMultiSplitLayoutArea::areaWithName("leaf", 1, 0, 0, 0, false, std::vector<QObject*>(), false);
    auto inner = BRMultiSplitLayoutArea::areaWithName("inner", 1, 0, 0, 0, true, {leaf}, false);
    auto root = BRMultiSplitLayoutArea::makeRoot();
    root->addSubAreas({inner});
    EXPECT_EQ(leaf->superArea(), inner.get());
    BRMultiSplitLayout layout;

    // An area without sub-areas only takes its frame.
    layout.walkArea(*leaf, Rect(1, 2, 3, 4), false, [](auto&&...) { return true; });
    EXPECT_EQ(leaf->frame(), Rect(1, 2, 3, 4));

    int visits = 0;
    // The visitor returns true each time, so the read-only walk goes down through inner to leaf
    // and makes two visits. It must still leave the root without a frame and leaf with the one
    // from the walk above.
    layout.walkArea(*root, Rect(0, 0, 80, 60), true, [&](auto&&...) { return ++visits, true; });
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(root->frame(), Rect());
    EXPECT_EQ(leaf->frame(), Rect(1, 2, 3, 4));

    visits = 0;
    // Returning false stops the descent at inner. An area gets its frame when it is walked itself,
    // not when it is reported to the visitor, so here only the root is framed.
    layout.walkArea(*root, Rect(0, 0, 80, 60), false, [&](auto&&...) { return ++visits, false; });
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(root->frame(), Rect(0, 0, 80, 60));
    EXPECT_EQ(inner->frame(), Rect()); // not walked, so not framed
    EXPECT_EQ(leaf->frame(), Rect(1, 2, 3, 4));
}

TEST(BRMultiSplitLayout, AnimatingAreasTakeTheirAnimatedLength)
{
    auto parent = makeParent({{1}, {1, 0, 0, 0}, {1, 0, 0, 40}});
    parent->subAreas()[1]->setAnimating(true);
    parent->subAreas()[1]->setAnimatedFixedSize(17);
    // Of 102, two dividers leave 100; the fixed 40 and the animated 17 come off, and 43 remain for
    // the first area. By weight alone the first two would have had 30 each.
    EXPECT_EQ(walk(*parent, 102).lengths, (std::vector<double>{43, 17, 40}));
    EXPECT_EQ(parent->subAreas()[1]->effectivePreferredSize(), 17);
}

TEST(BRMultiSplitLayoutArea, DerivedValuesAndLookups)
{
    struct Case {
        double min, max;
        bool canResize;
    };
    // Only equal limits above 0 pin an area. Two zeros are equal as well but mean no limits, and a
    // minimum of 10 with a maximum of 0 is a lower limit alone.
    for (const Case& c : {Case{0, 0, true}, Case{10, 0, true}, Case{0, 10, true}, Case{10, 20, true}, Case{15, 15, false}}) {
        auto area = BRMultiSplitLayoutArea::areaWithName("a", 1, c.min, c.max, 0, false, std::vector<QObject*>(), false);
        EXPECT_EQ(area->canResize(), c.canResize) << c.min << " " << c.max;
    }

    auto* background = new QObject;
    auto* first = new QObject;
    auto a = BRMultiSplitLayoutArea::areaWithName("same", 1, 0, 0, 0, false, std::vector<QObject*>{first, new QObject},
                                                  false);
    auto b = BRMultiSplitLayoutArea::areaWithName("same", 1, 0, 0, 0, false, std::vector<QObject*>(), false);
    auto top = BRMultiSplitLayoutArea::areaWithName("top", 1, 0, 0, 0, true, {a, b}, std::vector<QObject*>(), false,
                                                    background);
    EXPECT_EQ(a->activeView(), first);
    // Both children carry the same name, and the lookup returns the earlier one.
    EXPECT_EQ(top->subAreaWithName("same"), a);
    EXPECT_EQ(top->subAreaWithName("none"), nullptr);
    // The area a has no background view of its own, so the search goes up to its parent. The
    // result is the area that holds the view, not the view, and null when there is none on the
    // way.
    EXPECT_EQ(a->nearestBackgroundArea(), top.get());
    EXPECT_EQ(BRMultiSplitLayoutArea::makeRoot()->nearestBackgroundArea(), nullptr);
    a->setFrame(Rect(0, 0, 30, 70));
    EXPECT_EQ(a->sizeInArea(*top), 70);
    EXPECT_EQ(a->sizeInArea(*a), 30);
}

TEST(BRMultiSplitLayoutArea, OwnsItsViewsAndClearsBackLinks)
{
    // QPointer turns null when its object is destroyed, which lets the checks at the end see the
    // deletion.
    QPointer<QObject> view = new QObject;
    QPointer<QObject> clip = new QObject;
    view->setParent(clip); // placed: a child of its clip view, deleted once
    auto leaf = BRMultiSplitLayoutArea::areaWithName("leaf", 1, 0, 0, 0, false, std::vector<QObject*>{view.data()}, false);
    leaf->setClipView(clip);
    {
        // This scope holds the only reference to the parent, while leaf is also held outside. When
        // the parent goes, leaf lives on, and its link upwards must be cleared rather than left
        // dangling.
        auto parent = BRMultiSplitLayoutArea::areaWithName("p", 1, 0, 0, 0, false, {leaf}, false);
        EXPECT_EQ(leaf->superArea(), parent.get());
    }
    EXPECT_EQ(leaf->superArea(), nullptr);
    leaf.reset();
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(clip.isNull());
}

TEST(BRMultiSplitLayoutArea, SavesAndRestoresLayouts)
{
    auto fixed = BRMultiSplitLayoutArea::areaWithName("fixed", 0, 100, 400, 200, false, std::vector<QObject*>(), false);
    auto flexible = BRMultiSplitLayoutArea::areaWithName("flexible", 1, 50, 0, 0, false, std::vector<QObject*>(), false);
    auto root = BRMultiSplitLayoutArea::makeRoot();
    root->addSubAreas({fixed, flexible});
    root->setSpace(1);

    const ValueDictionary saved = root->saveLayout();
    EXPECT_FALSE(saved.contains(kBRMultiSplitViewAreaNameKey));
    const ValueArray& subs = saved.value(kBRMultiSplitViewAreaSubAreasKey).toArray();
    ASSERT_EQ(subs.size(), 2u);
    const ValueDictionary& fixedSaved = subs[0].toDictionary();
    EXPECT_EQ(fixedSaved.value(kBRMultiSplitViewAreaNameKey).toString(), "fixed");
    EXPECT_EQ(fixedSaved.value(kBRMultiSplitViewAreaMinimumSizeKey).toDouble(), 100);
    EXPECT_EQ(fixedSaved.value(kBRMultiSplitViewAreaMaximumSizeKey).toDouble(), 400);
    EXPECT_EQ(fixedSaved.value(kBRMultiSplitViewAreaPreferredSizeKey).toDouble(), 200);
    EXPECT_FALSE(fixedSaved.contains(kBRMultiSplitViewAreaSubAreasKey));

    // The default minimum of 7 differs from the 100 and 50 set in code, so a restore that took
    // over limits would show up in the check of the minimum below.
    auto subLayout = [](const QString& name, Value space, Value preferred, double min = 7) {
        return Value(ValueDictionary{{kBRMultiSplitViewAreaNameKey, Value(name)},
                                     {kBRMultiSplitViewAreaSpaceKey, space},
                                     {kBRMultiSplitViewAreaMinimumSizeKey, Value(min)},
                                     {kBRMultiSplitViewAreaPreferredSizeKey, preferred}});
    };
    // Every ordered comparison with NaN is false, so a test for negative values alone would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Value fixedLayout, flexibleLayout;
        double fixedSpace, fixedPreferred, flexibleSpace, flexiblePreferred;
    };
    // A saved size replaces only a size that is already fixed: the flexible area keeps 0 against a
    // saved 90, and a saved 0 does not make the fixed one flexible. Weights differ by kind of
    // error: a missing or non-numeric one becomes 0, while a negative or NaN one leaves the
    // current weight, 0 for fixed and 1 for flexible.
    const Case cases[] = {
        {"weights and the fixed size", subLayout("fixed", 0.25, 260), subLayout("flexible", 0.75, 90), 0.25, 260, 0.75, 0},
        {"preferred size 0 keeps the code's size", subLayout("fixed", 0.5, 0.0), subLayout("flexible", 0.5, 0.0), 0.5, 200,
         0.5, 0},
        {"missing or wrong-kind weight is 0", subLayout("fixed", Value(), 260), subLayout("flexible", "x", 0.0), 0, 260, 0, 0},
        {"negative or not finite keeps the code's value", subLayout("fixed", -1.0, nan),
         subLayout("flexible", nan, -5.0), 0, 200, 1, 0},
        {"unknown names change nothing below", subLayout("other", 0.3, 10), Value("not a dictionary"), 0, 200, 1, 0},
    };
    for (const Case& c : cases) {
        // A restore keeps the current value wherever it rejects the saved one, so each case needs
        // the starting values again. Otherwise the 260 from the first case would remain in the
        // second, which expects 200.
        fixed->setSpace(0);
        fixed->setPreferredSize(200);
        flexible->setSpace(1);
        root->restoreLayout(ValueDictionary{{kBRMultiSplitViewAreaSpaceKey, Value(0.5)},
                                            {kBRMultiSplitViewAreaSubAreasKey, Value(ValueArray{c.fixedLayout, c.flexibleLayout})}});
        // The root's own weight is taken in every case, even when the entries for its sub-areas
        // are unusable.
        EXPECT_EQ(root->space(), 0.5) << c.name;
        EXPECT_EQ(fixed->space(), c.fixedSpace) << c.name;
        EXPECT_EQ(fixed->preferredSize(), c.fixedPreferred) << c.name;
        EXPECT_EQ(flexible->space(), c.flexibleSpace) << c.name;
        EXPECT_EQ(flexible->preferredSize(), c.flexiblePreferred) << c.name;
        EXPECT_EQ(fixed->minimumSize(), 100) << c.name; // limits are never restored
    }

    // Round trip.
    fixed->setPreferredSize(321);
    fixed->setSpace(0.125);
    const ValueDictionary again = root->saveLayout();
    // Both values are changed so that the restore has something to put back. The size is set to 1
    // and not 0, because the area at 0 in the cases above ignored its saved size.
    fixed->setPreferredSize(1);
    fixed->setSpace(9);
    root->restoreLayout(again);
    EXPECT_EQ(root->saveLayout(), again);
}
