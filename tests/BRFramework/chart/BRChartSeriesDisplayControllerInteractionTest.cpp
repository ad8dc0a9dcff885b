// The display controller's pointer interaction, driven with event values: hovering, clicks with
// and without modifiers, drags, section bands, the scroller thumb, and the selection operations
// the hosts call, with what the series' delegate hears.
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/BRChartMarkerController.h"
#include "BRFramework/chart/BRChartPointHighlightMarker.h"
#include "BRFramework/chart/BRChartPointSelectionMarker.h"
#include "BRFramework/chart/BRChartSelectionMarkerController.h"
#include "BRFramework/chart/series/BRChartSeriesDelegate.h"
#include "DisplayControllerTestSupport.h"
#include "platform/layers/Transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

using namespace platform;
using namespace charttest;

namespace {

// The middle of value 0 of point i, in the area layer.
Point at(const Controller& c, const BRChartSeries& series, int64_t i)
{
    // Value rectangles are stored relative to the unscrolled content, so the content's corner and
    // the scroll offset are added to reach the layer. Take the point again after a layout, zoom or
    // scroll; an old one no longer lies on the value.
    const BRChartDataPointValue& v = series.pointAtIndex(i)->pointValues()[0];
    return {v.origin.x + v.dimensions.width / 2 + c.contentRect().minX() + c.effectiveScrollOffset().x,
            v.origin.y + v.dimensions.height / 2 + c.contentRect().minY() + c.scrollOffset().y};
}

InputEvent event(ModifierFlags modifiers = 0)
{
    InputEvent e;
    // A single mouse-down by default; drag tests change the type on their copy before passing it
    // on.
    e.type = InputEventType::MouseDown;
    e.clickCount = 1;
    e.modifiers = modifiers;
    return e;
}

void click(Controller& c, Point p, ModifierFlags modifiers = 0)
{
    // A failed ASSERT leaves only this helper, so the release is skipped but the calling test goes
    // on with its own checks.
    ASSERT_TRUE(c.respondToClickOrTapAtPoint(p, event(modifiers)));
    c.respondToClickOrTapEndAtPoint(p, 0.0);
}

std::vector<std::pair<int64_t, int64_t>> ranges(const Controller& c)
{
    std::vector<std::pair<int64_t, int64_t>> out;
    // List order is kept, so comparing with an expected vector also checks which selection was
    // added first.
    for (const auto& s : *c.selections()) out.emplace_back(s->startPoint(), s->endPoint());
    return out;
}

// Records what it is told; onAdd runs inside chartSeriesDidAddSelection.
struct Delegate : BRChartSeriesDelegate {
    void chartSeriesDidAddSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>& selection,
                                    const BRChartSeriesSelectionList& all) override
    {
        // The text is built before onAdd runs, so the count is that of the list as handed over,
        // even if onAdd then empties it.
        heard.push_back("add " + std::to_string(selection->startPoint()) + " of " + std::to_string(all.size()));
        if (onAdd) onAdd();
    }
    void chartSeriesDidUpdateSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>& selection,
                                       const BRChartSeriesSelectionList&) override
    {
        heard.push_back("update " + std::to_string(selection->startPoint()) + "-" + std::to_string(selection->endPoint()));
    }
    void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList& selections) override
    {
        heard.push_back("remove all " + std::to_string(selections.size()));
        // A copy, so a test can still look at the removed selections after the controller has
        // emptied its own list.
        removed = selections;
    }
    ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries&, const BRChartSeriesSelection&) override { return {}; }

    std::vector<std::string> heard;
    BRChartSeriesSelectionList removed;
    std::function<void()> onAdd;
};

// One series laid out in front in a leaf of 600 x 300 points, drawn once.
struct Fixture {
    explicit Fixture(std::shared_ptr<BRChartSeries> s) : series(std::move(s))
    {
        // The delegate is set before the controller exists. It is already built here, because
        // member initialisers run before the constructor's body.
        series->setDelegate(delegate);
        c = leaf.add(series);
        leaf.layout({0, 0, 600, 300}, c.get());
        Transaction::flush();
        // Leaves no layer waiting to be drawn, so that dirtyLayers later reports only what the
        // test itself caused.
        leaf.settle();
    }
    BRChartMarkerController& markers() { return c->markerController(); }

    Leaf leaf;
    std::shared_ptr<BRChartSeries> series;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    ControllerPtr c;
};

// A host's identifier: equal texts are still different objects.
struct Name : Object {
    explicit Name(QString t) : text(std::move(t)) {}
    QString text;
};

} // namespace

// One fixture is walked through a first hover, a repeat, a neighbour and a move off the content.
// Each part starts from the highlight the previous one left, so the order of the blocks matters.
TEST(BRChartSeriesDisplayControllerInteraction, HoverHighlightsTheValueUnderThePointerOnce)
{
    Fixture f(waveSeries(60, BRChartDisplayTypeLine));
    const Point p = at(*f.c, *f.series, 10);
    const auto hit = f.c->respondToMoveAtPoint(p);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->pointIndex, 10);
    EXPECT_EQ(f.c->highlightPoint()->pointIndex, 10);
    EXPECT_TRUE(f.series->pointAtIndex(10)->highlighted());
    EXPECT_FALSE(f.c->highlightLayer()->isHidden());
    // The layer has the controller as its delegate only while there is a highlight to draw.
    EXPECT_EQ(f.c->highlightLayer()->delegate(), f.c.get());
    const auto bubble = f.markers().highlightPointMarker();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->pointIndex(), 10);
    EXPECT_EQ(bubble->layer()->superlayer(), f.leaf.area.get());
    const Rect& axis = f.c->horizontalAxisPositionRect();
    // Hovering also stores the pointer's place as a fraction of the axis' width, 0 at its left end
    // and 1 at its right, which is the point a later zoom holds still.
    EXPECT_DOUBLE_EQ(f.leaf.preferences->horizontalZoomCenter(), (p.x - axis.minX()) / axis.width());

    // The same point again: nothing is drawn.
    const uint64_t draws = f.leaf.paint();
    f.leaf.settle();
    EXPECT_EQ(f.c->respondToMoveAtPoint(p)->pointIndex, 10);
    EXPECT_TRUE(dirtyLayers(*f.c).empty());
    // The paint count is the second check: even a full paint pass after the repeated hover must
    // draw no layer again.
    EXPECT_EQ(f.leaf.paint(), draws);
    // The next point: only the highlight layer.
    f.c->respondToMoveAtPoint(at(*f.c, *f.series, 11));
    EXPECT_EQ(dirtyLayers(*f.c), std::set<std::string>{"highlight"});
    // The flag lives on the data point, so moving on has to take it off the old point as well as
    // set the new one.
    EXPECT_FALSE(f.series->pointAtIndex(10)->highlighted());

    // Over the vertical axis: everything is cleared and the zoom centre goes to the start.
    f.c->respondToMoveAtPoint({2, 150});
    EXPECT_FALSE(f.c->highlightPoint());
    EXPECT_TRUE(f.c->highlightLayer()->isHidden());
    EXPECT_FALSE(f.markers().highlightPointMarker());
    // x = 2 lies left of the axis' start, where the plain fraction would be negative; the centre
    // comes out as exactly 0.
    EXPECT_EQ(f.leaf.preferences->horizontalZoomCenter(), 0);

    // Empty space of a bar chart hides the highlight too.
    Fixture bars(waveSeries(20, BRChartDisplayTypeBar));
    ASSERT_TRUE(bars.c->respondToMoveAtPoint(at(*bars.c, *bars.series, 3)));
    Point above = at(*bars.c, *bars.series, 3);
    // y grows upwards in the area layer, so this is one point below the top edge of the content,
    // over the bar rather than on it.
    above.y = bars.c->contentRect().maxY() - 1;
    EXPECT_FALSE(bars.c->respondToMoveAtPoint(above));
    EXPECT_FALSE(bars.c->highlightPoint());
    EXPECT_TRUE(bars.c->highlightLayer()->isHidden());
}

TEST(BRChartSeriesDisplayControllerInteraction, ClicksReplaceAddToOrExtendTheSelections)
{
    Fixture f(waveSeries(60, BRChartDisplayTypeLine));
    // Gives the first plain click an existing selection, 5 to 8, to remove; what the delegate
    // heard about making it is dropped on the next line.
    f.c->startSelectionWithIdentifier(nullptr, f.series, 5, 8, false, false, false);
    f.delegate->heard.clear();
    struct Step {
        int64_t point;
        ModifierFlags modifiers;
        std::vector<std::pair<int64_t, int64_t>> expected;
        std::vector<std::string> heard;
    };
    using R = std::vector<std::pair<int64_t, int64_t>>;
    // The steps build on each other and cannot be reordered. The plain click at 20 replaces 5 to
    // 8, Command at 30 adds a second selection, and Shift at 40 stretches that latest one from
    // 30-30 to 30-40. The stretch is heard as one update, with no removal or addition, and 20-20
    // stays untouched.
    for (const Step& step : {Step{20, 0, R{{20, 20}}, {"remove all 1", "add 20 of 1"}},
                             Step{30, ModifierCommand, R{{20, 20}, {30, 30}}, {"add 30 of 2"}},
                             Step{40, ModifierShift, R{{20, 20}, {30, 40}}, {"update 30-40"}}}) {
        SCOPED_TRACE(step.point);
        f.delegate->heard.clear();
        click(*f.c, at(*f.c, *f.series, step.point), step.modifiers);
        EXPECT_EQ(ranges(*f.c), step.expected);
        EXPECT_EQ(f.delegate->heard, step.heard);
    }
    // Each selection has its handles; the one just clicked has its end handle highlit until the
    // release lands off it.
    EXPECT_EQ(f.markers().selectionMarkers().size(), 2u);

    // A plain click on empty space of a bar chart removes every selection.
    Fixture bars(waveSeries(20, BRChartDisplayTypeBar));
    click(*bars.c, at(*bars.c, *bars.series, 3));
    EXPECT_EQ(ranges(*bars.c), (R{{3, 3}}));
    Point above = at(*bars.c, *bars.series, 3);
    above.y = bars.c->contentRect().maxY() - 1;
    // This press hits no value but is still accepted, as click() asserts; its effect is to empty
    // the list.
    click(*bars.c, above);
    EXPECT_TRUE(bars.c->selections()->empty());
}

TEST(BRChartSeriesDisplayControllerInteraction, AClickClearsTheHighlightOnlyWhenAskedOrOnEmptySpace)
{
    for (bool clearOnClick : {true, false}) {
        SCOPED_TRACE(clearOnClick);
        Fixture f(waveSeries(20, BRChartDisplayTypeBar));
        f.leaf.preferences->setClearBubbleOnClick(clearOnClick);
        const Point p = at(*f.c, *f.series, 4);
        f.c->respondToMoveAtPoint(p);
        click(*f.c, p);
        // On the highlighted bar itself the preference decides: set, the click drops the
        // highlight; not set, it stays. The second click, on empty space, drops it in both runs.
        EXPECT_EQ(bool(f.c->highlightPoint()), !clearOnClick);
        Point above = p;
        above.y = f.c->contentRect().maxY() - 1;
        click(*f.c, above);
        EXPECT_FALSE(f.c->highlightPoint());
    }
}

TEST(BRChartSeriesDisplayControllerInteraction, DragsSelectInLinesButNotFromEmptyBarSpace)
{
    struct Case {
        BRChartDisplayType type;
        bool singlePoint;
        bool fromEmptySpace;
        std::vector<std::pair<int64_t, int64_t>> expected;
    };
    using R = std::vector<std::pair<int64_t, int64_t>>;
    // The same drag from 10 to 25 gives three results: a range, a single point that has moved
    // along to where the pointer ended, and nothing when the press began off the bars.
    for (const Case& c : {Case{BRChartDisplayTypeLine, false, false, R{{10, 25}}},
                          Case{BRChartDisplayTypeLine, true, false, R{{25, 25}}},
                          Case{BRChartDisplayTypeBar, false, true, R{}}}) {
        SCOPED_TRACE(testing::Message() << c.type << c.singlePoint);
        Fixture f(waveSeries(40, c.type));
        f.leaf.preferences->setSinglePointSelection(c.singlePoint);
        Point start = at(*f.c, *f.series, 10);
        // Only the press is moved to empty space. The drag still passes over the bars 11 to 25, so
        // it is the place of the press that keeps them from being selected.
        if (c.fromEmptySpace) start.y = f.c->contentRect().maxY() - 1;
        ASSERT_TRUE(f.c->respondToClickOrTapAtPoint(start, event()));
        for (int64_t i = 11; i <= 25; ++i) {
            InputEvent drag = event();
            drag.type = InputEventType::MouseDragged;
            // Times rise with the points, from 0.11 s to 0.25 s, and the release follows at 0.3 s,
            // so the controller sees time run forward.
            f.c->respondToMouseDragToPoint(at(*f.c, *f.series, i), 0.01 * double(i), drag);
        }
        f.c->respondToClickOrTapEndAtPoint(at(*f.c, *f.series, 25), 0.3);
        EXPECT_EQ(ranges(*f.c), c.expected);
        EXPECT_FALSE(f.c->dragInProgress());
        EXPECT_FALSE(f.c->draggedSelection());
    }
}

TEST(BRChartSeriesDisplayControllerInteraction, SectionBandsAreHitAndSelectedByPressAndRelease)
{
    auto series = waveSeries(150, BRChartDisplayTypeLine);
    // The sections' lengths, 100 and 50 units, add up to the series' 150, so band 0 covers units 0
    // to 100 and band 1 covers 100 to 150.
    series->setSections(std::vector<BRChartSeriesSection>{BRChartSeriesSection::sectionWithUnits(100, QStringLiteral("A"), QStringLiteral("A")),
                                                          BRChartSeriesSection::sectionWithUnits(50, QStringLiteral("B"), QStringLiteral("B"))});
    Fixture f(series);
    const Rect axis = f.c->horizontalAxisPositionRect();
    // The bands take only the upper part of the axis; the check below at 3 points above its bottom
    // edge needs an axis tall enough to have room under them.
    ASSERT_GT(axis.height(), 7);
    // Turns units into a place on the axis; dividing by 150 holds only at zoom 1, where the whole
    // series fits the axis. The y is just under the top edge, inside the bands.
    const auto onAxis = [&](double units) { return Point{axis.minX() + units * axis.width() / 150.0, axis.maxY() - 1}; };
    struct Case {
        double units;
        int64_t section;
    };
    // Unit 100, shared by both bands, belongs to the first. The last band still answers a little
    // past its end at 150, at 190, but no longer at 210.
    for (const Case& c : {Case{100, 0}, Case{120, 1}, Case{190, 1}, Case{210, BRChartNotFound}})
        EXPECT_EQ(f.c->sectionIndexForPointInHorizontalAxis(onAxis(c.units)), c.section) << c.units;
    EXPECT_TRUE(f.c->isPointInSection(onAxis(120)));
    EXPECT_FALSE(f.c->isPointInSection({onAxis(120).x, axis.minY() + 3})); // below the bands

    // Hovering highlights a band; press and release on band 1 select its points.
    f.c->respondToMoveAtPoint(onAxis(120));
    EXPECT_EQ(f.c->highlightSectionIndex(), 1);
    ASSERT_TRUE(f.c->respondToClickOrTapAtPoint(onAxis(120), event()));
    // Press at 120 and release at 130 are different places in the same band, which is enough to
    // select it.
    f.c->respondToClickOrTapEndAtPoint(onAxis(130), 0.0);
    int64_t first = 0, last = 0;
    ASSERT_TRUE(f.c->findChartDataPointRangeFromStartUnits(100, 150, &first, &last));
    EXPECT_EQ(ranges(*f.c), (std::vector<std::pair<int64_t, int64_t>>{{first, last}}));
    // Point 99 ends at unit 100, exactly where band 1 starts, so it is taken in and the range
    // holds 51 points for 50 units.
    EXPECT_EQ(first, 99); // a line's point counts from its end
    EXPECT_EQ(last, 149);
    EXPECT_EQ(f.c->highlightSectionIndex(), 1);
    // Released on band 0: nothing is selected and no band stays highlighted.
    f.c->removeAllSelections();
    ASSERT_TRUE(f.c->respondToClickOrTapAtPoint(onAxis(120), event()));
    f.c->respondToClickOrTapEndAtPoint(onAxis(50), 0.0);
    EXPECT_TRUE(f.c->selections()->empty());
    EXPECT_EQ(f.c->highlightSectionIndex(), BRChartNotFound);
}

TEST(BRChartSeriesDisplayControllerInteraction, ScrollerThumbStatesFollowHoverPressAndRelease)
{
    Fixture f(waveSeries(60, BRChartDisplayTypeLine));
    // At zoom 3 only part of the content shows, which gives the axis a thumb to find.
    f.leaf.preferences->setHorizontalZoom(3);
    f.leaf.paint(); // the axis finds its thumb while drawing
    const Rect thumb = f.c->horizontalAxis().scrollerThumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    const Point onThumb{thumb.midX(), thumb.midY()};
    f.c->respondToMoveAtPoint(onThumb);
    // The state is 0 with the pointer away from the thumb, 1 while it hovers and 2 while it is
    // pressed. A release returns to 1 or 0 depending on where it lands.
    EXPECT_EQ(f.c->scrollerState(), 1);
    ASSERT_TRUE(f.c->respondToClickOrTapAtPoint(onThumb, event()));
    EXPECT_EQ(f.c->scrollerState(), 2);
    f.c->respondToClickOrTapEndAtPoint(onThumb, 0.0);
    EXPECT_EQ(f.c->scrollerState(), 1);
    ASSERT_TRUE(f.c->respondToClickOrTapAtPoint(onThumb, event()));
    f.c->respondToClickOrTapEndAtPoint(at(*f.c, *f.series, 1), 0.0); // released over the content
    EXPECT_EQ(f.c->scrollerState(), 0);

    // A double click on the axis moves the zoom centre there and asks for a zoom step.
    EXPECT_TRUE(f.c->respondToDoubleClickOrTapAtPoint(onThumb, event()));
    const Rect& axis = f.c->horizontalAxisPositionRect();
    EXPECT_DOUBLE_EQ(f.leaf.preferences->horizontalZoomCenter(), (onThumb.x - axis.minX()) / axis.width());
    // A double click over the content is not taken, so the caller can tell that nothing was done.
    EXPECT_FALSE(f.c->respondToDoubleClickOrTapAtPoint(at(*f.c, *f.series, 30), event()));

    // Leaving ends everything.
    f.c->respondToMoveAtPoint(onThumb);
    // Sets up a highlight, then a pressed thumb, without a release, so that the exit has an
    // unfinished interaction to end.
    f.c->respondToMoveAtPoint(at(*f.c, *f.series, 30));
    ASSERT_TRUE(f.c->respondToClickOrTapAtPoint(onThumb, event()));
    f.c->respondToMouseExit();
    EXPECT_EQ(f.c->scrollerState(), 0);
    EXPECT_FALSE(f.c->highlightPoint());
    EXPECT_FALSE(f.c->dragInProgress());
}

TEST(BRChartSeriesDisplayControllerInteraction, SelectionsByIdentifierMatchTheSameObjectOnly)
{
    Fixture f(waveSeries(60, BRChartDisplayTypeLine));
    auto a = std::make_shared<Name>(QStringLiteral("lap"));
    auto b = std::make_shared<Name>(QStringLiteral("lap"));
    // The first call with an identifier adds a selection and a later one with the same object
    // moves it: 2-5 becomes 3-6. The text "lap" is not compared, so b gets an entry of its own.
    f.c->updateSelectionWithId(a, f.series, 2, 5);
    f.c->updateSelectionWithId(a, f.series, 3, 6); // the same object: updated
    f.c->updateSelectionWithId(b, f.series, 10, 12); // an equal one: a second selection
    EXPECT_EQ(ranges(*f.c), (std::vector<std::pair<int64_t, int64_t>>{{3, 6}, {10, 12}}));
    EXPECT_EQ(f.c->selectionWithIdentifier(b)->startPoint(), 10);
    // Mirrored selections get handles without highlight or metrics.
    EXPECT_FALSE(f.markers().selectionMarkers().front()->endMarker()->highlit());
    f.c->setIsVisible(false);
    f.c->updateSelectionWithId(a, f.series, 20, 30);
    EXPECT_EQ(f.c->selections()->size(), 2u);
    f.c->setIsVisible(true);

    // Removing by identifier tells the delegate nothing; removing all tells it the list as it was.
    const auto before = f.c->backupSelections();
    f.delegate->heard.clear();
    // A new object with the same text matches neither a nor b, so both selections stay.
    f.c->removeSelectionsWithIds({std::make_shared<Name>(QStringLiteral("lap"))});
    EXPECT_EQ(f.c->selections()->size(), 2u);
    f.c->removeSelectionsWithIds({b});
    EXPECT_EQ(f.c->selections()->size(), 1u);
    EXPECT_TRUE(f.delegate->heard.empty());
    EXPECT_EQ(f.markers().selectionMarkers().size(), 1u);
    f.c->removeAllSelections();
    EXPECT_EQ(f.delegate->heard, std::vector<std::string>{"remove all 1"});
    EXPECT_EQ(f.delegate->removed, BRChartSeriesSelectionList{before.front()});
    EXPECT_TRUE(f.markers().selectionMarkers().empty());
}

TEST(BRChartSeriesDisplayControllerInteraction, ADelegateMayRemoveTheSelectionsWhileToldOfAnAddition)
{
    Fixture f(waveSeries(60, BRChartDisplayTypeLine));
    bool first = true;
    f.delegate->onAdd = [&] {
        // Only the first addition is undone. Without the flag, the selection the drag makes
        // further down would be removed as well.
        if (!std::exchange(first, false)) return;
        f.c->removeAllSelections();
    };
    // A press without its release: the list is emptied while the controller is still handling this
    // call, and the button stays down for the drag below.
    ASSERT_TRUE(f.c->respondToClickOrTapAtPoint(at(*f.c, *f.series, 20), event()));
    EXPECT_TRUE(f.c->selections()->empty());
    EXPECT_TRUE(f.markers().selectionMarkers().empty());
    // Nothing is left to drag: the drag starts a selection of its own, and the lists agree.
    EXPECT_FALSE(f.c->draggedSelection());
    InputEvent drag = event();
    drag.type = InputEventType::MouseDragged;
    f.c->respondToMouseDragToPoint(at(*f.c, *f.series, 25), 0.1, drag);
    f.c->respondToClickOrTapEndAtPoint(at(*f.c, *f.series, 25), 0.2);
    // The new selection starts at 25, where the drag was seen, and not at the pressed point 20,
    // whose selection is gone.
    EXPECT_EQ(ranges(*f.c), (std::vector<std::pair<int64_t, int64_t>>{{25, 25}}));
    ASSERT_EQ(f.markers().selectionMarkers().size(), 1u);
    // The marker must hold the very selection in the list; one left over from the removed
    // selection would have the right count but the wrong object.
    EXPECT_EQ(f.markers().selectionMarkers().front()->selection(), f.c->selections()->front());
}
