/*
 * Drives a tile grid with synthetic key, mouse and wheel events and checks the resulting
 * selection, scroll offset and delegate calls. Events enter through handleEvent; the selection is
 * then read back mostly from the controller bound to the grid, and scrolling from the grid's
 * current offset or its animation target. Tests that involve time create a stepped clock before
 * the grid and advance it by hand, so an animation or repeat moves on just when the test says so.
 * The expected numbers depend on the shared tile size and gap and on the view size given to the
 * grid.
 */
#include "CollectionGridTestSupport.h"

#include "tests/support/SteppedClock.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace platform;
using gridtest::Grid;

namespace {

// With the gap this makes a pitch of 60 by 50. A view 242 wide holds four columns (4 * 50 + 3 * 10
// = 230) and one 200 high fits four whole rows (4 * 40 + 3 * 10 = 190). A change here shifts the
// indexes and offsets expected below.
const Size kTileSize{50, 40};
const Size kTileGap{10, 10};

// Function keys come in as characters too, so one helper serves letters, arrows and Home. Both
// character fields get the same value, whatever the modifiers.
InputEvent gridKey(char16_t character, ModifierFlags modifiers = 0)
{
    InputEvent event;
    event.type = InputEventType::KeyDown;
    event.characters = event.charactersIgnoringModifiers = QString(QChar(character));
    event.modifiers = modifiers;
    return event;
}

InputEvent gridMouse(InputEventType type, Point location, ModifierFlags modifiers = 0)
{
    InputEvent event;
    event.type = type;
    event.location = location;
    event.modifiers = modifiers;
    event.button = MouseButton::Left;
    event.clickCount = 1;
    return event;
}

// The centre of the tile of index in a four-column grid at scroll offset 0 (host coordinates).
Point tileCentre(int index) { return {25.0 + 60.0 * (index % 4), 180.0 - 50.0 * (index / 4)}; }

// Global because a Qt message handler is a plain function pointer and cannot carry state. Clear it
// before installing the handler.
QStringList g_gridLog;
void captureGridLog(QtMsgType, const QMessageLogContext&, const QString& message) { g_gridLog << message; }

} // namespace

// Arrows are taken only with the keypad flag, Home only without it. Moving down adds a row of
// four: 1 becomes 5, while 6 would become 10 in a grid of ten and stops at 9. From 8 there is no
// row below, so the key is passed on. Page Down moves four rows, 1 + 16 = 17; Page Up from 9 would
// give -7 and lands on 1, the same column in the first row.
TEST(BRCollectionViewInteraction, ArrowAndPageKeysMoveTheSelection)
{
    constexpr ModifierFlags pad = ModifierNumericPad;
    struct Case {
        const char* what;
        int count;
        IndexSet before;
        InputEvent event;
        // Return value expected from handleEvent; where it is false, the selection has to stay as
        // it was.
        bool taken;
        IndexSet after;
    } cases[] = {
        {"down with nothing selected: the first", 10, {}, gridKey(FunctionKey::DownArrow, pad), true, {0}},
        {"up with nothing selected: the last", 10, {}, gridKey(FunctionKey::UpArrow, pad), true, {9}},
        {"empty grid passes the key on", 0, {}, gridKey(FunctionKey::DownArrow, pad), false, {}},
        {"down in the same column", 10, {1}, gridKey(FunctionKey::DownArrow, pad), true, {5}},
        {"down into a shorter last row: the last object", 10, {6}, gridKey(FunctionKey::DownArrow, pad), true, {9}},
        {"down from the last row passes on", 10, {8}, gridKey(FunctionKey::DownArrow, pad), false, {8}},
        {"up from the first row passes on", 10, {2}, gridKey(FunctionKey::UpArrow, pad), false, {2}},
        {"right on the last passes on", 10, {9}, gridKey(FunctionKey::RightArrow, pad), false, {9}},
        {"left on the first passes on", 10, {0}, gridKey(FunctionKey::LeftArrow, pad), false, {0}},
        {"right moves along the row end", 10, {3}, gridKey(FunctionKey::RightArrow, pad), true, {4}},
        {"arrow without the keypad flag passes on", 10, {1}, gridKey(FunctionKey::DownArrow), false, {1}},
        {"Home", 10, {6}, gridKey(FunctionKey::Home), true, {0}},
        {"End", 10, {1}, gridKey(FunctionKey::End), true, {9}},
        {"Page Down by the rows that fit", 40, {1}, gridKey(FunctionKey::PageDown), true, {17}},
        {"Page Up clamps to the first row", 40, {9}, gridKey(FunctionKey::PageUp), true, {1}},
        {"Home with the keypad flag passes on", 10, {6}, gridKey(FunctionKey::Home, pad), false, {6}},
        {"a letter passes on", 10, {1}, gridKey(u'a'), false, {1}},
    };
    for (const Case& c : cases) {
        // A new grid per case, so no anchor or selection carries over from the case before.
        Grid g(242, 200, kTileSize, kTileGap, c.count);
        g.controller->setSelectionIndexes(c.before);
        EXPECT_EQ(g.grid->handleEvent(c.event), c.taken) << c.what;
        EXPECT_EQ(g.controller->selectionIndexes(), c.after) << c.what;
    }
}

// The click sets the anchor, which stays at 1 while the far end moves a row per key: 1 to 5, then
// 5 to 9. The second step shows that the move starts from the far end; starting from the anchor it
// would end at 5 again.
TEST(BRCollectionViewInteraction, ShiftExtendsFromTheAnchor)
{
    Grid g(242, 200, kTileSize, kTileGap, 10);
    g.grid->handleEvent(gridMouse(InputEventType::MouseDown, tileCentre(1)));
    g.grid->handleEvent(gridMouse(InputEventType::MouseUp, tileCentre(1)));
    EXPECT_EQ(g.grid->lastSelectionIndex(), 1);
    g.grid->handleEvent(gridKey(FunctionKey::DownArrow, ModifierNumericPad | ModifierShift));
    EXPECT_EQ(g.controller->selectionIndexes(), (IndexSet{1, 2, 3, 4, 5}));
    g.grid->handleEvent(gridKey(FunctionKey::DownArrow, ModifierNumericPad | ModifierShift));
    EXPECT_EQ(g.controller->selectionIndexes(), (IndexSet{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(g.grid->lastSelectionIndex(), 1);
}

// Covers how the modifiers combine with the three grid settings. Press and release go to the same
// point, so the result is that of a complete click.
TEST(BRCollectionViewInteraction, ClicksSelectByTheirModifiers)
{
    struct Case {
        const char* what;
        bool requiresSelection;
        bool multiple;
        bool toggleMode;
        IndexSet before;
        Point at;
        ModifierFlags modifiers;
        IndexSet after;
    } cases[] = {
        {"plain click selects only the tile", false, true, false, {1, 2}, tileCentre(5), 0, {5}},
        {"Command-click toggles in", false, true, false, {1, 2}, tileCentre(5), ModifierCommand, {1, 2, 5}},
        {"Command-click toggles out", false, true, false, {1, 2}, tileCentre(2), ModifierCommand, {1}},
        {"without multiple selection Command-click selects only the tile", false, false, false, {1, 2},
         tileCentre(5), ModifierCommand, {5}},
        {"toggle mode: a plain click toggles", false, true, true, {1}, tileCentre(3), 0, {1, 3}},
        {"click beside the tiles clears", false, true, false, {1, 2}, {235, 100}, 0, {}},
        {"requiresSelection keeps it on a click beside the tiles", true, true, false, {1, 2}, {235, 100}, 0, {1, 2}},
        {"requiresSelection lets a last Command-click stay", true, true, false, {2}, tileCentre(2), ModifierCommand,
         {2}},
    };
    for (const Case& c : cases) {
        // The view is 12 wider and has an inset of 12, which leaves the four columns where
        // tileCentre expects them. The point (235, 100) lies right of the last column, which ends
        // at 230.
        Grid g(254, 200, kTileSize, kTileGap, 10, {0, 12, 0, 0});
        g.grid->setRequiresSelection(c.requiresSelection);
        g.grid->setSupportsMultiSelection(c.multiple);
        g.grid->setSelectionToggleMode(c.toggleMode);
        g.controller->setSelectionIndexes(c.before);
        g.grid->handleEvent(gridMouse(InputEventType::MouseDown, c.at, c.modifiers));
        g.grid->handleEvent(gridMouse(InputEventType::MouseUp, c.at, c.modifiers));
        EXPECT_EQ(g.controller->selectionIndexes(), c.after) << c.what;
    }

    // Shift-click adds the range from the anchor; the tile hears down and up at its own point.
    Grid g(242, 200, kTileSize, kTileGap, 10);
    g.grid->handleEvent(gridMouse(InputEventType::MouseDown, tileCentre(6)));
    g.grid->handleEvent(gridMouse(InputEventType::MouseUp, tileCentre(6)));
    // No release follows, hence two downs but one up in the counts below. The anchor is 6 and the
    // click lies before it, so the range runs backwards. The point (25, 20) is the centre of a 50
    // by 40 tile in its own coordinates.
    g.grid->handleEvent(gridMouse(InputEventType::MouseDown, tileCentre(2), ModifierShift));
    EXPECT_EQ(g.controller->selectionIndexes(), (IndexSet{2, 3, 4, 5, 6}));
    EXPECT_EQ(g.delegate.lastLocation, (Point{25, 20}));
    EXPECT_EQ(g.delegate.count("down"), 2);
    EXPECT_EQ(g.delegate.count("up"), 1);
}

// Five tiles allow indexes 0 to 4, so of {2, 9} only 2 survives in the grid. The grid is first
// unbound from its controller, so that the selection can come from an object that does not check
// indexes itself.
TEST(BRCollectionViewInteraction, BoundSelectionBeyondTheContentIsTrimmedAndLoggedOnce)
{
    Grid g(242, 200, kTileSize, kTileGap, 5);
    g.grid->unbind("selectionIndexes");
    // A plain object's selection key takes any indexes.
    class Holder : public Observable {
    public:
        const PropertyTable& propertyTable() const override
        {
            static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                                   .property("selection", &Holder::selection, &Holder::setSelection);
            return table;
        }
        Value selection() const { return m_selection; }
        void setSelection(const Value& v) { changeValue("selection", m_selection, v); }
        Value m_selection;
    };
    auto holder = std::make_shared<Holder>();
    holder->setSelection(IndexSet{2, 9}.toValue());
    g_gridLog.clear();
    // The handler is swapped just around bind, so the log holds what binding prints and nothing
    // from building the grid. The previous handler goes back before the checks, which keeps later
    // messages out of the log.
    const QtMessageHandler previous = qInstallMessageHandler(captureGridLog);
    g.grid->bind("selectionIndexes", holder, "selection");
    qInstallMessageHandler(previous);
    EXPECT_EQ(g.grid->currentSelectionIndexes(), (IndexSet{2}));
    EXPECT_EQ(g_gridLog.filter("BRCollectionView: Selection contained invalid indexes, removed").size(), 1);
    // Together with the filter above: the warning is the sole message, not one among several.
    EXPECT_EQ(g_gridLog.size(), 1);
}

// 100 tiles make 25 rows, 25 * 50 - 10 = 1240 points. Row r spans r * 50 to r * 50 + 40 from the
// top, and the view shows 200 points from the offset on. Tile 5 is in row 1 (50 to 90), already in
// view, so nothing moves.
TEST(BRCollectionViewInteraction, SelectingScrollsOnlyAsFarAsNeeded)
{
    testsupport::SteppedClock clock;
    Grid g(242, 200, kTileSize, kTileGap, 100);
    g.controller->setSelectionIndexes({5}); // a fully visible tile
    EXPECT_FALSE(g.grid->isScrolling());
    EXPECT_EQ(g.grid->scrollOffset(), 0);

    // Rows 10 and 22: the nearer offset puts row 10 at the bottom (10 * 50 + 40 - 200).
    g.controller->setSelectionIndexes({40, 90});
    EXPECT_TRUE(g.grid->isScrolling());
    clock.advance(0.1);
    EXPECT_EQ(g.grid->scrollOffset(), 340);
    EXPECT_FALSE(g.grid->isScrolling());
    EXPECT_EQ(g.delegate.endedScrolling, 1);

    // Up again: a row above the view goes to the top.
    g.controller->setSelectionIndexes({8});
    clock.advance(0.1);
    // Tile 8 is in row 2, whose top is at 2 * 50 = 100, above the view that began at 340.
    EXPECT_EQ(g.grid->scrollOffset(), 100);
}

// The press pages once at once, and the repeat is driven by the clock while the button stays down.
// Page sizes are measured from the first jump instead of being written out, so the test checks
// timing and stopping, not the page length.
TEST(BRCollectionViewInteraction, HoldingAClickBelowTheThumbPagesUntilItReachesThePointer)
{
    testsupport::SteppedClock clock;
    Grid g(242, 200, kTileSize, kTileGap, 400); // 100 rows: 4990 points, thumb 20 high
    const Rect track = g.grid->scrollerRect();
    const Point pointer{6, 60}; // scroll bar layer coordinates, well below the thumb
    const Point inHost = g.grid->scrollerLayer()->convertPointToLayer(pointer, g.grid->containerLayer().get());
    g.grid->handleEvent(gridMouse(InputEventType::MouseDown, inHost));
    // The animation target is read, not the offset, since the offset has yet to move there.
    const double page = g.grid->scrollOffsetAnimatedTargetValue();
    EXPECT_GT(page, 0);
    EXPECT_TRUE(g.grid->isRepeatingScrollerPaging());

    struct Step {
        double advance;
        int pages;
    } steps[] = {{0.44, 1}, {0.01, 2}, {0.069, 2}, {0.001, 3}, {0.07, 4}};
    for (const Step& s : steps) {
        clock.advance(s.advance);
        // The tolerance grows by one point per page, as a difference in the measured page adds up
        // with the count.
        EXPECT_NEAR(g.grid->scrollOffsetAnimatedTargetValue(), s.pages * page, s.pages) << clock.elapsed();
    }
    // Pages go on until the thumb covers the pointer; then the thumb is held.
    clock.advance(10);
    EXPECT_FALSE(g.grid->isRepeatingScrollerPaging());
    EXPECT_EQ(g.grid->scrollerState(), 2);
    EXPECT_TRUE(g.grid->scrollerThumbRectForScrollerRect(track).contains(pointer));
    const double reached = g.grid->scrollOffset();
    clock.advance(1);
    EXPECT_EQ(g.grid->scrollOffset(), reached);
    g.grid->handleEvent(gridMouse(InputEventType::MouseUp, inHost));
    EXPECT_EQ(g.grid->scrollerState(), 1);

    // Released early, the repeat is cancelled.
    g.grid->setScrollOffset(0);
    g.grid->handleEvent(gridMouse(InputEventType::MouseDown, inHost));
    g.grid->handleEvent(gridMouse(InputEventType::MouseUp, inHost));
    const double once = g.grid->scrollOffsetAnimatedTargetValue();
    // Longer than the 0.45 s first wait, so a repeat left running would have moved the target.
    clock.advance(1);
    EXPECT_EQ(g.grid->scrollOffsetAnimatedTargetValue(), once);
}

// Eight tiles make two rows, 90 points in a view of 200. With nothing to scroll, the thumb
// rectangle is empty, and a press in the track, the space bar and Page Down leave the offset at 0.
// The clock runs past the repeat delay before the check.
TEST(BRCollectionViewInteraction, ShortContentHasNoThumbAndDoesNotPage)
{
    testsupport::SteppedClock clock;
    Grid g(242, 200, kTileSize, kTileGap, 8);
    EXPECT_EQ(g.grid->scrollerThumbRectForScrollerRect(g.grid->scrollerRect()), Rect());
    const Point inHost = g.grid->scrollerLayer()->convertPointToLayer({6, 60}, g.grid->containerLayer().get());
    g.grid->handleEvent(gridMouse(InputEventType::MouseDown, inHost));
    g.grid->handleEvent(gridKey(u' '));
    g.grid->handleEvent(gridKey(FunctionKey::PageDown));
    clock.advance(1);
    EXPECT_FALSE(g.grid->isRepeatingScrollerPaging());
    EXPECT_EQ(g.grid->scrollOffset(), 0);
}

// A negative delta raises the offset. Results are whole points: 100 + 7.5 ends at 108, and a delta
// of 0.2 gives (10 * 0.2)^1.3 = 2.46, which ends at 102. A notch that would pass the top still
// animates, but to 0.
TEST(BRCollectionViewInteraction, WheelAndRubberBand)
{
    testsupport::SteppedClock clock;
    struct Case {
        const char* what;
        double start;
        bool precise;
        double deltaY;
        bool animates;
        double end;
    } cases[] = {
        {"precise deltas scroll at once", 100, true, -7.5, false, 108},
        {"a notch: (10 x 1)^1.3 = 20 points, animated", 100, false, -1, true, 120},
        {"a notch up", 100, false, 1, true, 80},
        {"a small fraction moves at once", 100, false, -0.2, false, 102},
        {"clamped at the top", 10, false, 1, true, 0},
    };
    for (const Case& c : cases) {
        Grid g(242, 200, kTileSize, kTileGap, 100);
        g.grid->setScrollOffset(c.start);
        InputEvent wheel;
        wheel.type = InputEventType::ScrollWheel;
        wheel.hasPreciseScrollingDeltas = c.precise;
        wheel.scrollingDeltaY = c.deltaY;
        g.grid->handleEvent(wheel);
        EXPECT_EQ(g.grid->isScrolling(), c.animates) << c.what;
        clock.advance(0.1);
        EXPECT_EQ(g.grid->scrollOffset(), c.end) << c.what;
    }

    // Dragging the content 450 points past the top moves it 75; further drag adds nothing.
    Grid g(242, 200, kTileSize, kTileGap, 100);
    g.grid->contentDraggedToPoint({0, -450});
    EXPECT_EQ(g.grid->scrollOffset(), -75);
    EXPECT_TRUE(g.grid->needsBounceBackAfterScroll());
    g.grid->contentDraggedToPoint({0, -600});
    EXPECT_EQ(g.grid->scrollOffset(), -75);
    // Tile 0 has its lower edge at 200 - 40 = 160 at offset 0, with y pointing up; a negative
    // offset of 75 moves it down by as much.
    EXPECT_EQ(g.tileAt(0)->layer()->position().y, 160 - 75);
    EXPECT_TRUE(g.grid->bounceContentBackToValidOffsetWithDuration(0.2));
    clock.advance(0.2);
    EXPECT_EQ(g.grid->scrollOffset(), 0);
}

// The second notch adds its 19.95 points, (10 * 1)^1.3, to where the content is at that moment,
// not to the pending target of 20. The target is computed before the event, because the event
// replaces the running animation.
TEST(BRCollectionViewInteraction, ARequestDuringAnAnimationTakesItOverQuickly)
{
    testsupport::SteppedClock clock;
    Grid g(242, 200, kTileSize, kTileGap, 100);
    InputEvent notch;
    notch.type = InputEventType::ScrollWheel;
    notch.scrollingDeltaY = -1;
    g.grid->handleEvent(notch); // 0 -> 20 in 0.1 s
    clock.advance(0.05);
    const double target = std::round(g.grid->scrollOffset() + 19.95);
    g.grid->handleEvent(notch); // retargeted, in 0.05 s
    EXPECT_EQ(g.grid->scrollOffsetAnimatedTargetValue(), target);
    EXPECT_GT(target, 20);
    clock.advance(0.05);
    EXPECT_FALSE(g.grid->isScrolling());
    EXPECT_EQ(g.grid->scrollOffset(), target);
    EXPECT_EQ(g.delegate.endedScrolling, 1); // the replaced animation is not reported
}

// Leaving a tile is reported before entering the next. After the press on tile 2, drag and release
// go to tile 2 even with the pointer over tile 3, and no hover is reported for 3. Drawing calls
// are filtered out, since only the pointer calls and their order matter here.
TEST(BRCollectionViewInteraction, HoverAndDragReportTheTile)
{
    Grid g(242, 200, kTileSize, kTileGap, 10);
    g.grid->handleEvent(gridMouse(InputEventType::MouseMoved, tileCentre(1)));
    g.grid->handleEvent(gridMouse(InputEventType::MouseMoved, tileCentre(2)));
    g.grid->handleEvent(gridMouse(InputEventType::MouseDown, tileCentre(2)));
    g.grid->handleEvent(gridMouse(InputEventType::MouseDragged, tileCentre(3)));
    g.grid->handleEvent(gridMouse(InputEventType::MouseUp, tileCentre(3)));
    g.grid->handleEvent(gridMouse(InputEventType::MouseExited, {300, 300}));
    QStringList calls;
    for (const auto& c : g.delegate.calls)
        if (c.what != "draw" && c.what != "display") calls << QStringLiteral("%1 %2").arg(c.what).arg(c.index);
    EXPECT_EQ(calls.join(", "), "moved 1, away 1, moved 2, down 2, dragged 2, up 2, away 2");
}
