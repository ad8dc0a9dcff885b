#include "support/RecordingHostServices.h"
#include "tests/BRFramework/controls/ScopeBarTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace scopebartest;

namespace {

constexpr int L = BRScopeBarItemAlignmentLeft;
constexpr int R = BRScopeBarItemAlignmentRight;

std::shared_ptr<FixedItem> add(BRScopeBar& bar, Size size, double shrinkable = 0, int alignment = L)
{
    auto item = std::make_shared<FixedItem>(bar, size, shrinkable, alignment);
    bar.addButton(item);
    return item;
}

void layOut(BRScopeBar& bar) { bar.updateLayoutForBounds(bar.layer()->bounds()); }

void click(BRScopeBar& bar, Point at)
{
    bar.respondToClickOrTapAtPoint(at);
    bar.respondToClickOrTapEndAtPoint(at, 0);
}

Point centre(const BRScopeBarButton& item) { return {item.frame().midX(), item.frame().midY()}; }

} // namespace

TEST(BRScopeBar, MeasuresShrinksAndLaysOutOneRow)
{
    // An empty bar measures nothing and fits.
    auto empty = makeBar(180);
    EXPECT_EQ(empty->sizeInFrame(Rect(0, 0, 180, 30)), Size());
    EXPECT_TRUE(empty->allItemsFit());

    // 60 and 80 left (may give 28 and 48), 50 right, in 180: 22 too many, taken from the left
    // group only, ceil(28 × 22/76) = 9 and ceil(48 × 22/76) = 14; laid out from both ends.
    auto bar = makeBar(180);
    auto a = add(*bar, {60, 20}, 28), b = add(*bar, {80, 20}, 48), c = add(*bar, {50, 20}, 20, R);
    EXPECT_EQ(bar->sizeInFrame(Rect(0, 0, 180, 30)), Size(51 + 66 + 50 + 4 + 8, 25));
    EXPECT_TRUE(bar->allItemsFit());
    layOut(*bar);
    EXPECT_EQ(a->frame(), Rect(4, 2, 51, 20));
    EXPECT_EQ(b->frame(), Rect(57, 2, 66, 20));
    EXPECT_EQ(c->frame(), Rect(126, 2, 50, 20));

    // When the left group cannot absorb the excess it gives all it can, the right group the rest.
    auto right = makeBar(128);
    auto l1 = add(*right, {60, 20}, 10), r1 = add(*right, {80, 20}, 48, R);
    layOut(*right);
    EXPECT_EQ(l1->preferredSize().width, 50);
    EXPECT_EQ(r1->preferredSize().width, 80 - 12);

    // When even that leaves an excess, the row runs one way from x = 4: the left group, then the
    // right group in reverse order, past the right end.
    auto crowded = makeBar(150);
    auto x1 = add(*crowded, {100, 20}, 10), y1 = add(*crowded, {100, 20}, 10, R), x2 = add(*crowded, {50, 20}),
         y2 = add(*crowded, {30, 20}, 0, R);
    layOut(*crowded);
    EXPECT_FALSE(crowded->allItemsFit());
    EXPECT_EQ(x1->frame(), Rect(4, 2, 90, 20));
    EXPECT_EQ(x2->frame(), Rect(96, 2, 50, 20));
    EXPECT_EQ(y2->frame(), Rect(148, 2, 30, 20));
    EXPECT_EQ(y1->frame(), Rect(180, 2, 90, 20));

    // The first right-group item is the right-most; an item of no size is skipped but counts for
    // the gaps in measuring.
    auto groups = makeBar(200);
    auto left = add(*groups, {40, 20}), zero = add(*groups, {0, 0}), first = add(*groups, {30, 20}, 0, R),
         second = add(*groups, {20, 20}, 0, R);
    EXPECT_EQ(groups->sizeInFrame(Rect(0, 0, 200, 30)), Size(90 + 6 + 8, 25));
    layOut(*groups);
    EXPECT_EQ(left->frame(), Rect(4, 2, 40, 20));
    EXPECT_EQ(first->frame(), Rect(166, 2, 30, 20));
    EXPECT_EQ(second->frame(), Rect(144, 2, 20, 20));
    EXPECT_EQ(zero->frame(), Rect());

    // Centred: the leading left items sit in the middle of the width less the ends.
    auto centred = makeBar(200);
    centred->setCenterItems(true);
    auto m1 = add(*centred, {40, 20}), m2 = add(*centred, {40, 20});
    layOut(*centred);
    EXPECT_EQ(m1->frame().minX(), 4 + std::trunc((192 - 82) * 0.5));
    EXPECT_EQ(m2->frame().minX(), m1->frame().maxX() + 2);
}

TEST(BRScopeBar, MultilineJustifiesEveryLineButTheLast)
{
    auto bar = makeBar(100, 81);
    bar->setMultiline(true);
    auto a = add(*bar, {20, 20}), b = add(*bar, {20, 20}), c = add(*bar, {20, 20}), d = add(*bar, {40, 20}),
         wide = add(*bar, {100, 10}), f = add(*bar, {20, 20});
    // Lines of 20 + 20 + 20, 40, the too-wide item alone, 20: 2 pt between lines, 5 more in all.
    EXPECT_EQ(bar->sizeInFrame(Rect(0, 0, 100, 81)), Size(100, 20 + 2 + 20 + 2 + 10 + 2 + 20 + 5));
    layOut(*bar);
    // First line justified: ends at both edges, the middle one in the widened gap.
    EXPECT_EQ(a->frame(), Rect(4, 58, 20, 20));
    EXPECT_EQ(b->frame(), Rect(39, 58, 20, 20));
    EXPECT_EQ(c->frame(), Rect(76, 58, 20, 20));
    EXPECT_EQ(d->frame(), Rect(4, 36, 40, 20));
    // The wide item stands on its own line, with no empty line above it.
    EXPECT_EQ(wide->frame(), Rect(4, 24, 100, 10));
    EXPECT_EQ(f->frame(), Rect(4, 2, 20, 20));
}

TEST(BRScopeBar, ClicksSelectByTheButtonMode)
{
    struct Case {
        const char* name;
        int mode;
        bool selectable;
        bool preselectOther;
        int clicks;
        bool clickedSelected;
        bool otherSelected;
    };
    const Case cases[] = {
        {"radio: a second click keeps it", BRScopeBarButtonModeRadio, true, true, 2, true, false},
        {"toggle: two clicks leave it off", BRScopeBarButtonModeToggle, true, true, 2, false, true},
        {"toggle: one click turns it on", BRScopeBarButtonModeToggle, true, false, 1, true, false},
        {"momentary: clears and selects nothing", BRScopeBarButtonModeMomentary, true, true, 1, false, false},
        {"not selectable: nothing changes", BRScopeBarButtonModeRadio, false, true, 1, false, true},
    };
    for (const Case& c : cases) {
        auto bar = makeBar(200);
        RecordingDelegate delegate;
        bar->setDelegate(&delegate);
        bar->setButtonMode(c.mode);
        auto clicked = add(*bar, {40, 20}), other = add(*bar, {40, 20});
        clicked->setSelectable(c.selectable);
        layOut(*bar);
        if (c.preselectOther) bar->setSelectedButton(other.get());
        for (int i = 0; i < c.clicks; ++i) click(*bar, centre(*clicked));
        EXPECT_EQ(clicked->selected(), c.clickedSelected) << c.name;
        EXPECT_EQ(other->selected(), c.otherSelected) << c.name;
        // Every click is reported.
        EXPECT_EQ(delegate.selected, std::vector<BRScopeBarButton*>(size_t(c.clicks), clicked.get())) << c.name;
    }
    // Without an item the delegate still hears of it.
    auto bar = makeBar(100);
    RecordingDelegate delegate;
    bar->setDelegate(&delegate);
    bar->selectButton(nullptr);
    EXPECT_EQ(delegate.selected, std::vector<BRScopeBarButton*>{nullptr});
}

TEST(BRScopeBar, PressesFollowThePointerAndSelectedItemsDragOut)
{
    auto bar = makeBar(200);
    RecordingDelegate delegate;
    bar->setDelegate(&delegate);
    auto a = add(*bar, {40, 20}), b = add(*bar, {40, 20});
    layOut(*bar);
    const Point inA(10, 10), outside(150, 10);

    // Off, back on and release: selected. Off and released elsewhere: nothing.
    bar->respondToClickOrTapAtPoint(inA);
    EXPECT_TRUE(a->pressed());
    bar->respondToMouseDragToPoint(outside, 140, 0);
    EXPECT_FALSE(a->pressed());
    bar->respondToMouseDragToPoint(inA, 0, 0);
    EXPECT_TRUE(a->pressed());
    bar->respondToClickOrTapEndAtPoint(inA, 0);
    EXPECT_TRUE(a->selected());
    bar->respondToClickOrTapAtPoint(centre(*b));
    bar->respondToMouseDragToPoint(outside, 100, 0);
    bar->respondToClickOrTapEndAtPoint(outside, 0);
    EXPECT_FALSE(b->selected());
    EXPECT_TRUE(a->selected());

    // A selected item dragged 3.9 pt stays pressed; 4.0 pt starts the drag: the item's origin
    // under the pointer as where it was grabbed, and its look as the image.
    bar->respondToClickOrTapAtPoint(inA);
    bar->respondToMouseDragToPoint({13.9, 10}, 3.9, 0);
    EXPECT_TRUE(delegate.drags.empty());
    EXPECT_TRUE(a->pressed());
    bar->respondToMouseDragToPoint({14, 10}, 4.0, 0);
    ASSERT_EQ(delegate.drags.size(), 1u);
    EXPECT_EQ(delegate.drags[0].button, a.get());
    EXPECT_EQ(delegate.drags[0].location, Point(14 - 6, 10 - 8));
    EXPECT_EQ(delegate.drags[0].image.size(), QSize(40, 20));
    EXPECT_FALSE(a->pressed());
    bar->respondToClickOrTapEndAtPoint({14, 10}, 0);

    // An item that is not selected never drags; nor does any with dragging off.
    bar->respondToClickOrTapAtPoint(centre(*b));
    bar->respondToMouseDragToPoint(centre(*b), 10, 0);
    bar->respondToClickOrTapEndAtPoint(centre(*b), 0);
    bar->setButtonsDragable(false);
    bar->respondToClickOrTapAtPoint(centre(*b));
    bar->respondToMouseDragToPoint(centre(*b), 10, 0);
    EXPECT_EQ(delegate.drags.size(), 1u);

    // A disabled bar ignores the pointer.
    bar->respondToClickOrTapEndAtPoint(centre(*b), 0);
    bar->respondToMouseExit();
    bar->setEnabled(false);
    click(*bar, inA);
    bar->respondToMoveAtPoint(inA);
    EXPECT_TRUE(b->selected());
    EXPECT_FALSE(a->highlighted());
}

TEST(BRScopeBar, SplitPopupOpensFromItsPartAndMenusPopUpAtTheItem)
{
    auto bar = makeBar(300);
    RecordingDelegate delegate;
    bar->setDelegate(&delegate);
    auto menu = std::make_shared<PopupMenu>();
    for (const char* title : {"Distance", "Time", "Laps"}) menu->items.push_back({QString::fromLatin1(title)});
    menu->items[1].indentationLevel = 1;
    auto item = bar->addButtonWithTitle(QStringLiteral("Chart"), std::nullopt, QImage());
    item->setMenu(menu);
    layOut(*bar);
    const Rect frame = item->frame();

    // The main part presses and selects on release; no popup.
    click(*bar, {frame.minX() + 5, frame.midY()});
    EXPECT_TRUE(item->selected());
    EXPECT_TRUE(delegate.popups.empty());
    EXPECT_FALSE(bar->didDisplayPopup());
    // The popup part opens the popup at mouse down, drawn pressed meanwhile; the flag lasts until
    // the next event.
    bar->respondToClickOrTapAtPoint({frame.maxX() - 10, frame.midY()});
    ASSERT_EQ(delegate.popups.size(), 1u);
    EXPECT_TRUE(delegate.pressedDuringPopup);
    EXPECT_FALSE(item->pressed());
    EXPECT_TRUE(bar->didDisplayPopup());
    bar->respondToMoveAtPoint({frame.maxX() - 10, frame.midY()});
    EXPECT_FALSE(bar->didDisplayPopup());
    EXPECT_TRUE(item->popupHighlighted());

    // Popped up below the item, or with a menu item over it; small font, at least item-wide.
    testsupport::RecordingHostServices host;
    bar->popupMenuForButton(*item, std::nullopt, host, bar->layer().get());
    bar->popupMenuForButton(*item, size_t(1), host, bar->layer().get());
    ASSERT_EQ(host.menus.size(), 2u);
    EXPECT_EQ(host.menus[0].location, Point(frame.minX() + 1, frame.minY() - 4));
    EXPECT_EQ(host.menus[0].positionedItem, std::nullopt);
    EXPECT_EQ(host.menus[1].location, Point(frame.minX() - (2 * 12 + 9) + 8, frame.maxY() - 1));
    EXPECT_EQ(host.menus[1].positionedItem, size_t(1));
    EXPECT_EQ(host.menus[0].menu.items.size(), 3u);
    EXPECT_EQ(fontPointSize(*host.menus[0].menu.font), 11);
    EXPECT_EQ(host.menus[0].menu.minimumWidth, frame.width());
    EXPECT_FALSE(menu->font);
}

TEST(BRScopeBar, NothingIsTouchedAfterAMenuOrDelegateDestroyedTheBar)
{
    // The menu's event loop destroys the bar (its host went away): the click returns without
    // touching the bar or its item.
    auto bar = makeBar(300);
    const LayerPtr hostLayer = bar->layer();
    testsupport::RecordingHostServices host;
    RecordingDelegate delegate;
    bar->setDelegate(&delegate);
    auto item = bar->addButtonWithTitle(QStringLiteral("Chart"), std::nullopt, QImage());
    item->setMenu(std::make_shared<PopupMenu>());
    item->setSplitPopupButton(false);
    layOut(*bar);
    const Point at = centre(*item);
    BRScopeBarButton* raw = item.get();
    item.reset();
    delegate.onPopup = [&](BRScopeBar& b, BRScopeBarButton& button) { b.popupMenuForButton(button, std::nullopt, host, hostLayer.get()); };
    host.onMenu = [&] { bar.reset(); };
    std::weak_ptr<BRScopeBar> watch = bar;
    BRScopeBar* rawBar = bar.get();
    rawBar->respondToClickOrTapAtPoint(at);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(delegate.popups, std::vector<BRScopeBarButton*>{raw});
    EXPECT_TRUE(hostLayer->sublayers().empty());

    // Likewise a delegate that lets the bar go when told of a selection.
    struct Dropping : RecordingDelegate {
        std::shared_ptr<BRScopeBar>* owner = nullptr;
        void BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton*) override { owner->reset(); }
    } dropping;
    auto second = makeBar(300);
    dropping.owner = &second;
    second->setDelegate(&dropping);
    auto plain = add(*second, {40, 20});
    layOut(*second);
    const Point inPlain = centre(*plain);
    plain.reset();
    BRScopeBar* raw2 = second.get();
    raw2->respondToClickOrTapAtPoint(inPlain);
    raw2->respondToClickOrTapEndAtPoint(inPlain, 0);
    EXPECT_EQ(second, nullptr);
}

TEST(BRScopeBar, PlaceholderTakesTheGapOrMakesRoom)
{
    // Left group ends at 4 + lw, right group starts at 246 (host 300 wide).
    const auto barWith = [](double leftWidth) {
        auto bar = makeBar(300);
        add(*bar, {leftWidth, 20});
        add(*bar, {50, 20}, 0, R);
        layOut(*bar);
        return bar;
    };
    const auto frames = [](BRScopeBar& bar) {
        return std::make_pair(bar.items()[0]->frame().minX(), bar.items()[1]->frame().minX());
    };

    // The gap allows it: 2 pt after the left group, nothing moves.
    auto roomy = barWith(60);
    roomy->showPlaceHolderButtonWithTitle(QStringLiteral("Pace"), std::nullopt, QImage(), nullptr, false);
    const double pw = roomy->placeHolder()->preferredSize().width;
    ASSERT_LT(66 + pw + 2, 246);
    EXPECT_EQ(roomy->placeHolder()->frame(), Rect({66, 2}, roomy->placeHolder()->preferredSize()));
    EXPECT_EQ(frames(*roomy), std::make_pair(4.0, 246.0));
    EXPECT_TRUE(roomy->placeHolder()->draggingIn());
    // A second request is ignored; hiding lays the groups out again.
    roomy->showPlaceHolderButtonWithTitle(QStringLiteral("Other"), std::nullopt, QImage(), nullptr, false);
    EXPECT_EQ(roomy->placeHolder()->title(), "Pace");
    roomy->hidePlaceHolderButton();
    EXPECT_EQ(roomy->placeHolder(), nullptr);
    EXPECT_EQ(roomy->layer()->sublayers().size(), 2u);

    // No gap: 2 pt left of the right group, the left group moving left.
    auto tight = barWith(200);
    tight->showPlaceHolderButtonWithTitle(QStringLiteral("Pace"), std::nullopt, QImage(), nullptr, false);
    const double x = 246 - pw - 2;
    ASSERT_LT(246, 206 + pw + 2);
    EXPECT_EQ(tight->placeHolder()->frame().minX(), x);
    EXPECT_EQ(frames(*tight), std::make_pair(4 + x - 206, 246.0));
    tight->hidePlaceHolderButton();
    EXPECT_EQ(frames(*tight), std::make_pair(4.0, 246.0));

    // Never less than 4 pt from the host's left edge: the right group moves right instead.
    auto full = barWith(200);
    full->showPlaceHolderButtonWithTitle(QStringLiteral("A placeholder with a rather long title, too long to fit"), std::nullopt,
                                         QImage(), nullptr, false);
    const double wide = full->placeHolder()->preferredSize().width;
    ASSERT_GT(wide, 240);
    const double d = 4 - (246 - wide - 2);
    EXPECT_EQ(full->placeHolder()->frame().minX(), 4);
    EXPECT_EQ(frames(*full), std::make_pair(4 + (246 - wide - 2 - 206) + d, 246 + d));

    // An item of no size is never laid out: its empty frame at x = 0 does not count as the start
    // of the right group, so the placeholder still takes the gap.
    auto withZero = barWith(60);
    add(*withZero, {0, 0}, 0, R);
    layOut(*withZero);
    withZero->showPlaceHolderButtonWithTitle(QStringLiteral("Pace"), std::nullopt, QImage(), nullptr, false);
    EXPECT_EQ(withZero->placeHolder()->frame().minX(), 66);
    EXPECT_EQ(frames(*withZero), std::make_pair(4.0, 246.0));
}

TEST(BRScopeBar, KeyboardFocusSkipsWhatCannotTakeItAndFailsAtBothEnds)
{
    auto bar = makeBar(400);
    auto first = bar->addLabelWithTitle(QStringLiteral("Show"));
    auto a = add(*bar, {40, 20});
    bar->addSeparator();
    auto disabled = add(*bar, {40, 20});
    disabled->setEnabled(false);
    auto c = add(*bar, {40, 20});
    bar->addLabelWithTitle(QStringLiteral("end"));

    EXPECT_TRUE(bar->setFocusToFirstButton(true));
    EXPECT_EQ(bar->focusedButton(), nullptr);
    EXPECT_TRUE(bar->setFocusToFirstButton(false));
    EXPECT_EQ(bar->focusedButton(), a.get());
    EXPECT_TRUE(bar->moveFocusToNextButton());
    EXPECT_EQ(bar->focusedButton(), c.get());
    EXPECT_EQ(bar->findFocusedButtonIndex(), 4);
    EXPECT_FALSE(bar->moveFocusToNextButton());
    EXPECT_EQ(bar->focusedButton(), c.get());
    EXPECT_TRUE(bar->moveFocusToPreviousButton());
    EXPECT_FALSE(bar->moveFocusToPreviousButton());
    EXPECT_EQ(bar->focusedButton(), a.get());
    EXPECT_TRUE(bar->setFocusToLastButton(false));
    EXPECT_EQ(bar->focusedButton(), c.get());
    bar->setFocusedButton(nullptr);
    EXPECT_FALSE(bar->moveFocusToNextButton());

    auto empty = makeBar(100);
    EXPECT_FALSE(empty->setFocusToFirstButton(true));
    EXPECT_FALSE(empty->setFocusToLastButton(true));
}
