// The marker controllers: anchoring at drawn values, following scrolling and zooming, the
// selection handles in and out of the foreground, replacing entries, and the metrics bubble.
#include "BRFramework/chart/BRChartAnnotationMarker.h"
#include "BRFramework/chart/BRChartMarkerController.h"
#include "BRFramework/chart/BRChartMultiLineMetricMarker.h"
#include "BRFramework/chart/BRChartPointHighlightMarker.h"
#include "BRFramework/chart/BRChartPointSelectionMarker.h"
#include "BRFramework/chart/BRChartSelectionMarkerController.h"
#include "BRFramework/chart/series/BRChartSeriesDelegate.h"
#include "DisplayControllerTestSupport.h"
#include "platform/layers/Transaction.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace platform;
using namespace charttest;

namespace {

// Where a marker is anchored at value 0 of point i: its drawn origin in the area layer, moved by
// (-0.5, -0.5), and dy.
Point anchorAt(const Controller& c, const BRChartSeries& series, int64_t i, double dy)
{
    // The offsets are read afresh on each call, so the expected anchor follows a scroll or zoom
    // made since the last one. The point must have been laid out before, as its origin is taken as
    // drawn.
    const BRChartMarkerController& markers = c.markerController();
    const Point origin = series.pointAtIndex(i)->pointValues()[0].origin;
    return {origin.x + markers.contentOffset().x + markers.scrollOffset().x - 0.5,
            origin.y + markers.contentOffset().y + markers.scrollOffset().y - 0.5 + dy};
}

// Counts direct sublayers only, adding each comparison as 0 or 1. The match is exact, so pass the
// very constant that the layer was given.
int sublayersAtZ(const Layer& layer, double z)
{
    int n = 0;
    for (const auto& sublayer : layer.sublayers()) n += sublayer->zPosition() == z;
    return n;
}

// Answers a request for metrics with a text naming the selection's two ends, so a test can tell
// from the bubble's content which selection was asked about. The other callbacks do nothing.
struct MetricsDelegate : BRChartSeriesDelegate {
    void chartSeriesDidAddSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                    const BRChartSeriesSelectionList&) override {}
    void chartSeriesDidUpdateSelection(BRChartSeries&, const std::shared_ptr<BRChartSeriesSelection>&,
                                       const BRChartSeriesSelectionList&) override {}
    void chartSeriesWillRemoveAllSelections(const BRChartSeriesSelectionList&) override {}
    ValueArray chartSeriesNeedsMetricsForSelection(BRChartSeries& series, const BRChartSeriesSelection& selection) override
    {
        // Kept as a bare pointer to compare identities; it does not keep the series alive.
        asked = &series;
        return {Value(QStringLiteral("from %1 to %2").arg(selection.startPoint()).arg(selection.endPoint()))};
    }
    BRChartSeries* asked = nullptr;
};

// A line of 60 points with annotations at 10 and 30, laid out in front in a leaf.
struct AnnotatedLeaf {
    // The annotations are set before the series joins the leaf, so the first layout already finds
    // them. The flush then commits the pending layer changes before a test reads any layer.
    AnnotatedLeaf()
    {
        for (int64_t i : {10, 30}) series->pointAtIndex(i)->setAnnotation(QStringLiteral("note %1").arg(i));
        c = leaf.add(series);
        leaf.layout({0, 0, 600, 300}, c.get());
        Transaction::flush();
    }
    BRChartMarkerController& markers() { return c->markerController(); }

    // Members are destroyed in reverse order: c is released first, while the series and the leaf
    // still exist.
    Leaf leaf;
    std::shared_ptr<BRChartSeries> series = waveSeries(60, BRChartDisplayTypeLine);
    ControllerPtr c;
};

} // namespace

TEST(BRChartMarkerController, AnchorsOnePointAwayFromTheValueByDisplayType)
{
    auto preferences = std::make_shared<BRChartPreferences>();
    struct Case {
        BRChartDisplayType type;
        double value;
        double dy;
    };
    // dy depends on both type and sign: a line goes 1 down for -5 and 1 up for 5, while a bar
    // stays put for -5 and a pie does so for 5.
    for (const Case& c : {Case{BRChartDisplayTypeBar, -5, 0}, Case{BRChartDisplayTypeBar, 5, 1},
                          Case{BRChartDisplayTypeLine, -5, -1}, Case{BRChartDisplayTypeLine, 5, 1},
                          Case{BRChartDisplayTypeDots, -5, -1}, Case{BRChartDisplayTypePie, 5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.value);
        auto series = std::make_shared<BRChartSeries>();
        series->setDisplayType(c.type);
        series->addPoint(BRChartPoint(c.value, QString(), 1.0, 0, 0));
        BRChartDataPointValue& value = series->pointAtIndex(0)->pointValues()[0];
        // The origin, dimensions and radius are written by hand in place of a drawing pass, so the
        // controller can be tested with no layers at all.
        value.origin = {50, 60};
        value.dimensions = {8, c.value};
        value.radius = 3;
        BRChartMarkerController controller(preferences, series, nullptr);
        controller.setContentOffset({10, 20});
        controller.setScrollOffset({-4, 0});
        auto marker = std::make_shared<BRMarker>(preferences, nullptr, 0.0);
        ASSERT_TRUE(controller.setupMarker(*marker, *series, 0, 0, true, 0.0));
        // x is 50 + 10 - 4 - 0.5 = 55.5 and y is 60 + 20 + 0 - 0.5 = 79.5, to which the case's dy
        // is added.
        EXPECT_EQ(marker->anchorOrigin(), Point(55.5, 79.5 + c.dy));
        EXPECT_EQ(marker->anchorDimensions(), Size(8, c.value));
        EXPECT_EQ(marker->anchorRadius(), 3);
        // With the fifth argument false dy is left out, so each case falls back to the plain 79.5.
        ASSERT_TRUE(controller.setupMarker(*marker, *series, 0, 0, false, 0.0));
        EXPECT_EQ(marker->anchorOrigin(), Point(55.5, 79.5));
        EXPECT_FALSE(controller.setupMarker(*marker, *series, 1, 0, true, 0.0)); // no such point
        EXPECT_FALSE(controller.setupMarker(*marker, *series, 0, 1, true, 0.0)); // no such value
    }

    // The bubble's anchor and limits are taken into the main area's layer, less the scope bar.
    auto series = waveSeries(3, BRChartDisplayTypeBar);
    series->pointAtIndex(1)->pointValues()[0].origin = {50, 60};
    auto main = Layer::layer();
    auto area = Layer::layer();
    // With the anchor point at the corner, the position is the corner of the area's frame, which
    // therefore starts at (100, 40) in the main layer.
    area->setAnchorPoint({0, 0});
    area->setPosition({100, 40});
    area->setBounds(Rect(0, 0, 300, 200));
    main->addSublayer(area);
    BRChartMarkerController controller(preferences, series, main);
    controller.setParentLayer(area);
    auto bubble = std::make_shared<BRChartPointHighlightMarker>(preferences, main.get());
    ASSERT_TRUE(controller.setupMarker(*bubble, *series, 1, 0, true, 23.0, true));
    // The area's position is added to the drawn origin: 50 + 100 - 0.5 = 149.5, and 60 + 40 - 0.5
    // = 99.5 plus a dy of 1.
    EXPECT_EQ(bubble->anchorOrigin(), Point(149.5, 100.5));
    // The height loses the 23 passed in, 200 - 23 = 177, while the lower edge stays at 40.
    EXPECT_EQ(bubble->anchorLimits(), Rect(100, 40, 300, 177));
}

TEST(BRChartMarkerController, ScrollingMovesTagsAndHandlesButNotTheBubble)
{
    AnnotatedLeaf f;
    // An assertion rather than an expectation, because the markers are indexed with 0 and 1
    // further down.
    ASSERT_EQ(f.markers().markers().size(), 2u);
    for (const auto& tag : f.markers().markers()) {
        // The dy of 1 is the one that the line value 5 gets in the first test.
        EXPECT_EQ(tag->anchorOrigin(), anchorAt(*f.c, *f.series, tag->pointIndex(), 1)) << tag->pointIndex();
        EXPECT_EQ(tag->layer()->superlayer(), f.leaf.area.get());
    }
    f.c->startSelectionWithIdentifier(nullptr, f.series, 20, 40, false, false, false);
    f.c->setHighlightPoint(BRChartPointHit{f.series, 5, 0});
    Transaction::flush();
    ASSERT_EQ(f.markers().selectionMarkers().size(), 1u);
    const auto& handles = *f.markers().selectionMarkers().front();
    // The handles are anchored with no dy, on the value itself, unlike the tags above.
    EXPECT_EQ(handles.startMarker()->anchorOrigin(), anchorAt(*f.c, *f.series, 20, 0));
    EXPECT_EQ(handles.endMarker()->anchorOrigin(), anchorAt(*f.c, *f.series, 40, 0));
    const auto bubble = f.markers().highlightPointMarker();
    ASSERT_TRUE(bubble);

    std::vector<BRMarker*> moving{f.markers().markers()[0].get(), f.markers().markers()[1].get(),
                                  handles.startMarker().get(), handles.endMarker().get()};
    // The positions are copied after the flush and before any scrolling, so both passes below are
    // compared with the same starting places.
    std::vector<Point> before;
    for (BRMarker* m : moving) before.push_back(m->layer()->position());
    const Point bubbleBefore = bubble->layer()->position();
    const Point offset = f.markers().scrollOffset();
    for (int repeat = 0; repeat < 2; ++repeat) { // the same offset again moves nothing
        // The new offset is worked out from the one saved at the start, not from the current one.
        // Were the whole shift applied again on the second pass, the markers would stand 60 to the
        // left instead of 30.
        f.markers().setScrollOffset({offset.x - 30, offset.y});
        for (size_t i = 0; i < moving.size(); ++i)
            EXPECT_EQ(moving[i]->layer()->position(), Point(before[i].x - 30, before[i].y)) << i;
        EXPECT_EQ(bubble->layer()->position(), bubbleBefore);
    }
}

// A long line thinned for its width: each annotated point that shows gets its tag, in order; one
// without a value is hidden with the other such points and gets none.
TEST(BRChartMarkerController, TagsGoToTheShownAnnotatedPointsOfAThinnedLine)
{
    Leaf leaf;
    auto series = waveSeries(20000, BRChartDisplayTypeLine);
    // The missing value is written as NaN straight into the point's values. This point also gets
    // an annotation below, so the lack of a value is what keeps it without a tag.
    series->pointAtIndex(7000)->pointValues()[0].value = std::numeric_limits<double>::quiet_NaN();
    for (int64_t i : {3, 7000, 12345, 19999}) series->pointAtIndex(i)->setAnnotation(QStringLiteral("note %1").arg(i));
    // Called after the direct writes to the points and before the series is added, so that the
    // layout works from the changed values.
    series->pointsDidChange();
    auto c = leaf.add(series);
    leaf.layout({0, 0, 600, 300}, c.get());
    Transaction::flush();
    // Guards the premise: if all 20000 points were shown, the annotated ones would be among them
    // anyway and the test would prove nothing about thinning.
    ASSERT_LT(series->visibleIndexes().size(), 2000u) << "the line is thinned";
    std::vector<int64_t> tagged;
    for (const auto& tag : c->markerController().markers()) tagged.push_back(tag->pointIndex());
    // The vectors are compared in order, so tags out of sequence fail as well as missing or extra
    // ones.
    EXPECT_EQ(tagged, (std::vector<int64_t>{3, 12345, 19999}));
}

TEST(BRChartMarkerController, ZoomPlacesTheMarkersAtTheNewlyDrawnPoints)
{
    AnnotatedLeaf f;
    f.c->startSelectionWithIdentifier(nullptr, f.series, 20, 40, false, false, false);
    // A copy, since the marker's own anchor is about to change.
    const Point tagBefore = f.markers().markers()[1]->anchorOrigin();
    f.leaf.preferences->setHorizontalZoom(2);
    // Shows that the zoom really moved something. Without this, the comparisons below could pass
    // with markers and points both left where they were.
    EXPECT_NE(f.markers().markers()[1]->anchorOrigin(), tagBefore);
    // The marker controller keeps a scroll offset of its own, which has to agree with the display
    // controller's after a zoom; anchorAt relies on it too.
    EXPECT_EQ(f.markers().scrollOffset(), f.c->effectiveScrollOffset());
    for (const auto& tag : f.markers().markers())
        EXPECT_EQ(tag->anchorOrigin(), anchorAt(*f.c, *f.series, tag->pointIndex(), 1)) << tag->pointIndex();
    const auto& handles = *f.markers().selectionMarkers().front();
    EXPECT_EQ(handles.endMarker()->anchorOrigin(), anchorAt(*f.c, *f.series, 40, 0));
}

TEST(BRChartMarkerController, HandlesFollowTheSelectionOnlyInFront)
{
    AnnotatedLeaf f;
    auto selection = f.c->startSelectionWithIdentifier(nullptr, f.series, 20, 40, false, false, false);
    // The later checks read this same entry through the reference, so a moved end has to be
    // applied to the existing handles, not to a new entry.
    const auto& handles = *f.markers().selectionMarkers().front();
    selection->setEndPoint(45);
    EXPECT_EQ(handles.endMarker()->pointIndex(), 45);
    EXPECT_EQ(handles.endMarker()->anchorOrigin(), anchorAt(*f.c, *f.series, 45, 0));

    // Out of the foreground the handle keeps its old index, 45, although the selection already
    // ends at 50.
    f.markers().setIsInForeground(false);
    selection->setEndPoint(50);
    EXPECT_EQ(handles.endMarker()->pointIndex(), 45);
    f.markers().setIsInForeground(true);
    // The handles have caught up once both calls are made; the test does not look between them.
    f.markers().updateFramesAndMakeVisible();
    EXPECT_EQ(handles.endMarker()->pointIndex(), 50);
    EXPECT_EQ(handles.endMarker()->anchorOrigin(), anchorAt(*f.c, *f.series, 50, 0));

    // The handles take the selection's highlights.
    selection->setHighlights(50);
    // Point 50 is the end handle's index, while the start handle stands at 20 and so stays plain.
    EXPECT_TRUE(handles.endMarker()->highlit());
    EXPECT_FALSE(handles.startMarker()->highlit());
    selection->resetHighlights();
    EXPECT_FALSE(handles.endMarker()->highlit());
}

TEST(BRChartMarkerController, ASelectionHasOneEntryThatHoldsItUntilRemoved)
{
    AnnotatedLeaf f;
    // Watches the selection without owning it, which lets the test see when the last owner lets
    // go.
    std::weak_ptr<BRChartSeriesSelection> weak;
    {
        // A selection of the single point 20, so both handles stand there. The local pointer dies
        // with the block, leaving the controller's entry to keep the object alive.
        auto selection = BRChartSeriesSelection::selectionWithSeries(f.series, 20);
        weak = selection;
        f.markers().addSelection(selection, false, false);
        // The second argument differs from the first call's, so the highlit handle checked below
        // shows that the later entry took over.
        f.markers().addSelection(selection, true, false); // replaces the first
    }
    ASSERT_EQ(f.markers().selectionMarkers().size(), 1u);
    EXPECT_TRUE(f.markers().selectionMarkers().front()->endMarker()->highlit());
    // Two layers are one start and one end handle. Four would mean that the replaced entry had
    // left its own behind.
    EXPECT_EQ(sublayersAtZ(*f.leaf.area, BRChartPointSelectionMarker::kZPosition), 2);
    // The entry holds its selection: its key cannot come to stand for another object.
    ASSERT_FALSE(weak.expired());
    int64_t point = -1;
    // The hit point is the middle of the start handle's frame, given in the coordinates of the
    // area layer that holds it.
    const Rect startFrame = f.markers().selectionMarkers().front()->startMarker()->layer()->frame();
    const Point inStart{startFrame.midX(), startFrame.midY()};
    EXPECT_EQ(f.markers().selectionForMarkersAtPoint(inStart, &point), weak.lock());
    EXPECT_EQ(point, 20);
    EXPECT_EQ(f.markers().selectionForMarkersAtPoint({-100, -100}, &point), nullptr);
    // The temporary from lock() owns the selection until the call returns, so the pointer stays
    // valid during the removal. After that nothing holds the object and the weak pointer expires.
    f.markers().removeSelection(weak.lock().get());
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(sublayersAtZ(*f.leaf.area, BRChartPointSelectionMarker::kZPosition), 0);
}

TEST(BRChartMarkerController, MetricsBubbleOnlyForSeriesWithMetricsAndAfreshAfterTurningItOn)
{
    for (bool supports : {false, true}) {
        SCOPED_TRACE(supports);
        AnnotatedLeaf f;
        auto delegate = std::make_shared<MetricsDelegate>();
        f.series->setDelegate(delegate);
        f.series->setSupportsMetrics(supports);
        f.c->startSelectionWithIdentifier(nullptr, f.series, 20, 40, false, false, true);
        const auto& entry = *f.markers().selectionMarkers().front();
        // The same call asks for the bubble in both passes; support for metrics in the series
        // decides whether there is one.
        EXPECT_EQ(bool(entry.metricMarker()), supports);
        // Turning the preference off takes the bubble from the existing entry, and turning it on
        // gives it a new one without the selection being started again.
        f.leaf.preferences->setShowSelectionMetrics(false);
        EXPECT_FALSE(entry.metricMarker());
        f.leaf.preferences->setShowSelectionMetrics(true);
        EXPECT_EQ(bool(entry.metricMarker()), supports);
        // Without metrics there is no bubble, and the dereference below would be of a null
        // pointer.
        if (!supports) continue;
        const BRChartMultiLineMetricMarker& bubble = *entry.metricMarker();
        EXPECT_EQ(bubble.layer()->superlayer(), f.leaf.area.get());
        EXPECT_EQ(bubble.metrics(), ValueArray{Value(QStringLiteral("from 20 to 40"))});
        EXPECT_EQ(delegate->asked, f.series.get());
        // An empty metric value yields an empty text.
        EXPECT_TRUE(f.markers().multiLineMetricMarker(bubble, Value()).empty());
    }
}
