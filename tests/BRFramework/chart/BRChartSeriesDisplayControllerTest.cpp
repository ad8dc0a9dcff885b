#include "DisplayControllerTestSupport.h"

#include "BRFramework/chart/BRChartMarkerController.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using namespace charttest;
using Role = BRChartSeriesDisplayController::LayerRole;

namespace {

// The layer's own drawing, on a transparent bitmap of its bounds.
QImage drawnLayer(Controller& c, Role role)
{
    Layer& layer = *c.layer(role);
    BitmapContext bitmap(layer.bounds().size, 1.0);
    c.drawLayer(layer, bitmap.context());
    return bitmap.takeImage();
}

// The largest difference of a colour channel between two pictures of one size.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

bool inTree(const LayerPtr& layer, const Layer& area) { return layer && layer->superlayer() == &area; }

} // namespace

TEST(BRChartSeriesDisplayController, FitsRectanglesAndPlacesTheLayers)
{
    const Rect frame(0, 0, 600, 300);
    for (BRChartDisplayType type : {BRChartDisplayTypeLine, BRChartDisplayTypeBar, BRChartDisplayTypePie}) {
        SCOPED_TRACE(type);
        const bool pie = type == BRChartDisplayTypePie;
        Leaf leaf;
        auto c = leaf.add(waveSeries(30, type));
        // A scope bar taller than a signed byte holds is kept whole.
        leaf.layout(frame, c.get(), 150.5);
        EXPECT_EQ(c->topBarHeight(), 150.5);

        const double w = c->verticalAxis().width();
        const Rect plain = pie ? Rect(5, 5, 590, 290) : Rect(5, 5, 575, 283);
        EXPECT_EQ(c->plainFrameForFrameRect(frame), plain);
        const double axisHeight = c->horizontalAxisPositionRect().height();
        if (pie) {
            // No horizontal axis; the content 5 pt further right and narrower.
            EXPECT_EQ(c->horizontalAxisPositionRect(), Rect());
            EXPECT_EQ(c->contentRect(), Rect(plain.minX() + w + 5, plain.minY(), plain.width() - w - 5, plain.height()));
            EXPECT_FALSE(inTree(c->horizontalAxisLayer(), *leaf.area));
        } else {
            const double bottom = std::max(c->verticalAxis().spaceReserveBottom(), c->horizontalAxis().height());
            EXPECT_EQ(c->verticalAxisPositionRect(), Rect(5, 5 + bottom, w, plain.height() - bottom));
            const double left = std::max(w, c->horizontalAxis().spaceReserveLeft());
            EXPECT_EQ(c->horizontalAxisPositionRect(), Rect(5 + left, 5, plain.width() - left, c->horizontalAxis().height()));
            EXPECT_GT(axisHeight, 0);
            EXPECT_EQ(c->contentRect(), Rect(5 + w, 5 + axisHeight, plain.width() - w, plain.height() - axisHeight));
            EXPECT_EQ(c->horizontalAxisLayer()->bounds(),
                      Rect(0, 0, c->horizontalAxisPositionRect().maxX() + 20, c->horizontalAxisPositionRect().maxY()));
        }
        const Rect content = c->contentRect();
        EXPECT_EQ(c->contentLayerFrame(), Rect(0, 0, content.maxX() + 20, content.maxY() + 12));
        EXPECT_EQ(c->verticalAxisLayerFrame(),
                  Rect(0, 0, c->verticalAxisPositionRect().maxX(), c->verticalAxisPositionRect().maxY() + 12));

        struct Expect {
            Role role;
            double z;
            bool redrawOnBoundsChange;
            bool drawsWithoutSelectionOrHighlight;
        };
        for (const Expect& e : {Expect{Role::VerticalAxis, 2020, false, true}, Expect{Role::Content, 145, true, true},
                                Expect{Role::Selection, 200, true, false}, Expect{Role::Highlight, 300, true, false}}) {
            const LayerPtr& l = c->layer(e.role);
            ASSERT_TRUE(inTree(l, *leaf.area)) << Controller::layerName(e.role);
            EXPECT_EQ(l->zPosition(), e.z);
            EXPECT_EQ(l->anchorPoint(), Point(0, 0));
            EXPECT_EQ(l->position(), Point(0, 0));
            EXPECT_EQ(l->needsDisplayOnBoundsChange(), e.redrawOnBoundsChange);
            EXPECT_EQ(l->delegate(), e.drawsWithoutSelectionOrHighlight ? c.get() : nullptr);
        }
        EXPECT_EQ(c->contentLayer()->bounds(), Rect(0, 0, content.maxX() + 20, content.maxY() + 12));
        EXPECT_EQ(c->selectionLayer()->bounds(), c->contentLayer()->bounds());
        EXPECT_FALSE(c->measurementLayer());
        // "contents" never animates; other keys take the default.
        EXPECT_EQ(c->actionForLayer(*c->contentLayer(), LayerKeys::contents), std::optional<BasicAnimationPtr>(nullptr));
        EXPECT_EQ(c->actionForLayer(*c->contentLayer(), LayerKeys::opacity), std::nullopt);
    }
}

TEST(BRChartSeriesDisplayController, CollapsedFrameTakesLayersOutAndTheyComeBack)
{
    Leaf leaf;
    auto c = leaf.add(waveSeries(30, BRChartDisplayTypeLine));
    leaf.layout({0, 0, 600, 300}, c.get());
    c->setBoundsOfLayer(c->contentLayer(), Rect(0, 0, 0, 100));
    EXPECT_FALSE(c->contentLayer()->superlayer());
    c->setBoundsOfLayer(c->contentLayer(), Rect(0, 0, 100, -1));
    EXPECT_FALSE(c->contentLayer()->superlayer());
    leaf.layout({0, 0, 600, 300}, c.get());
    EXPECT_TRUE(inTree(c->contentLayer(), *leaf.area));
    c->removeLayers();
    EXPECT_TRUE(leaf.area->sublayers().empty());
}

TEST(BRChartSeriesDisplayController, PieDrawsNoGridZeroOrAverageLineAndVanishesBehind)
{
    // The same content with and without grid and average: only a pie draws them alike.
    for (BRChartDisplayType type : {BRChartDisplayTypePie, BRChartDisplayTypeBar}) {
        SCOPED_TRACE(type);
        Leaf leaf;
        auto series = waveSeries(12, type);
        for (int i = 0; i < 12; ++i) series->pointAtIndex(i)->setValue(10 + i, 0); // all positive: no zero line in a bar
        auto c = leaf.add(series);
        leaf.layout({0, 0, 600, 300}, c.get());
        const QImage plain = drawnLayer(*c, Role::Content);
        leaf.preferences->setShowGridLines(true);
        series->setDisplaysAverage(true);
        const QImage decorated = drawnLayer(*c, Role::Content);
        EXPECT_EQ(plain == decorated, type == BRChartDisplayTypePie);

        auto other = leaf.add(waveSeries(12, BRChartDisplayTypeLine));
        leaf.layout({0, 0, 600, 300}, other.get());
        EXPECT_EQ(c->contentLayer()->opacity(), type == BRChartDisplayTypePie ? 0.0 : 0.25);
    }
}

// A series without points draws its empty-state line across the middle of its content, and only
// while it has no points; without a line it draws nothing there.
TEST(BRChartSeriesDisplayController, AnEmptySeriesDrawsItsEmptyStateLine)
{
    for (BRChartDisplayType type : {BRChartDisplayTypePie, BRChartDisplayTypeLine}) {
        SCOPED_TRACE(type);
        Leaf leaf;
        auto series = waveSeries(12, type);
        series->removeAllPoints();
        auto c = leaf.add(series);
        leaf.layout({0, 0, 600, 300}, c.get());
        const QImage blank = drawnLayer(*c, Role::Content);
        series->setEmptyStateText(QStringLiteral("No maximum heart rate"));
        const QImage said = drawnLayer(*c, Role::Content);
        const QRect middle(0, said.height() / 3, said.width(), said.height() / 3);
        EXPECT_GT(largestChannelDifference(blank.copy(middle), said.copy(middle)), 100) << "the line is drawn";
        EXPECT_EQ(blank.copy(0, 0, blank.width(), blank.height() / 4), said.copy(0, 0, said.width(), said.height() / 4))
            << "in the middle only";
        const auto full = waveSeries(12, type);
        full->setEmptyStateText(QStringLiteral("No maximum heart rate"));
        EXPECT_TRUE(full->shownEmptyStateText().isEmpty()) << "points: nothing to say";
    }
}

// In a chart narrower than its empty-state text, the text wraps onto lines instead of being cut at
// its end; in a short one it takes smaller type; either way it stays inside the content.
TEST(BRChartSeriesDisplayController, ALongEmptyStateTextWrapsInsideANarrowOrShortChart)
{
    const QString text = QStringLiteral("No maximum heart rate: enter it in the athlete details to see these zones");
    const struct {
        const char* name;
        Rect frame;
        bool severalLines;
    } charts[] = {{"narrow", {0, 0, 220, 300}, true}, {"short", {0, 0, 300, 55}, false}};
    for (const auto& chart : charts) {
        for (BRChartDisplayType type : {BRChartDisplayTypePie, BRChartDisplayTypeLine}) {
            SCOPED_TRACE(std::string(chart.name) + " " + std::to_string(type));
            Leaf leaf;
            auto series = waveSeries(12, type);
            series->removeAllPoints();
            auto c = leaf.add(series);
            leaf.layout(chart.frame, c.get());
            const QImage blank = drawnLayer(*c, Role::Content);
            series->setEmptyStateText(text);
            const QImage said = drawnLayer(*c, Role::Content);
            QRect ink;
            for (int y = 0; y < said.height(); ++y)
                for (int x = 0; x < said.width(); ++x)
                    if (said.pixel(x, y) != blank.pixel(x, y)) ink |= QRect(x, y, 1, 1);
            const double lineHeight =
                sizeWithAttributes(text, leaf.preferences->verticalAxisLabelTextAttributes()).height;
            if (chart.severalLines) { EXPECT_GT(ink.height(), 1.5 * lineHeight) << "two lines or more"; }
            // The layer's picture has its top row at the content's top plus the layer's margin.
            const Rect content = c->contentRect();
            const double top = said.height() - content.maxY(), bottom = said.height() - content.minY();
            EXPECT_GE(ink.left(), content.minX());
            EXPECT_LE(ink.right(), content.maxX());
            EXPECT_GE(ink.top(), top);
            EXPECT_LE(ink.bottom(), bottom);
        }
    }
}

TEST(BRChartSeriesDisplayController, SeriesBehindIsDimmedUnderTheFrontOne)
{
    Leaf leaf;
    auto front = leaf.add(waveSeries(30, BRChartDisplayTypeLine));
    auto behind = leaf.add(waveSeries(30, BRChartDisplayTypeBar));
    leaf.layout({0, 0, 600, 300}, front.get());
    const auto opacity = [](const ControllerPtr& c, Role r) { return c->layer(r)->opacity(); };
    EXPECT_EQ(front->contentLayer()->zPosition(), 145);
    EXPECT_EQ(behind->contentLayer()->zPosition(), 100);
    EXPECT_EQ(opacity(behind, Role::Content), 0.25);
    for (Role r : {Role::VerticalAxis, Role::HorizontalAxis, Role::Selection, Role::Highlight}) {
        EXPECT_EQ(opacity(behind, r), 0.0) << Controller::layerName(r);
        EXPECT_EQ(opacity(front, r), 1.0) << Controller::layerName(r);
    }
    // The area's selected series changes.
    front->orderOutAxesWithNewForegroundDisplayController(behind.get());
    behind->orderInAxes();
    EXPECT_EQ(opacity(front, Role::Content), 0.25);
    EXPECT_EQ(front->contentLayer()->zPosition(), 100);
    EXPECT_EQ(opacity(behind, Role::Content), 1.0);
    EXPECT_EQ(behind->contentLayer()->zPosition(), 145);
    EXPECT_EQ(opacity(behind, Role::VerticalAxis), 1.0);
    EXPECT_EQ(opacity(front, Role::VerticalAxis), 0.0);
}

TEST(BRChartSeriesDisplayController, SharedHorizontalAxisShowsOnlyTheOneInUse)
{
    // p provides its axis to q; r has its own. Which horizontal axis layers show for each front.
    struct Case {
        const char* front;
        bool p, q, r;
    };
    for (const Case& k : {Case{"q", true, false, false}, Case{"p", true, false, false}, Case{"r", false, false, true}}) {
        SCOPED_TRACE(k.front);
        Leaf leaf;
        auto p = leaf.add(waveSeries(30, BRChartDisplayTypeLine));
        auto q = leaf.add(waveSeries(15, BRChartDisplayTypeLine));
        auto r = leaf.add(waveSeries(20, BRChartDisplayTypeBar));
        q->setHorizontalAxisProvider(p);
        p->setProvidesEffectiveHorizontalAxis(true);
        const ControllerPtr front = k.front[0] == 'p' ? p : k.front[0] == 'q' ? q : r;
        leaf.layout({0, 0, 600, 300}, front.get());
        // The area places the front controller last (the provider's axis as the front one sets it).
        front->setLayerVisibility(true, front.get());
        EXPECT_EQ(p->horizontalAxisLayer()->opacity(), k.p ? 1.0 : 0.0);
        EXPECT_EQ(q->horizontalAxisLayer()->opacity(), k.q ? 1.0 : 0.0);
        EXPECT_EQ(r->horizontalAxisLayer()->opacity(), k.r ? 1.0 : 0.0);
        EXPECT_EQ(&q->effectiveHorizontalAxis(), &p->horizontalAxis());
        EXPECT_DOUBLE_EQ(q->horizontalAxisFactor(), 0.5); // 15 of p's 30 units
        EXPECT_EQ(p->horizontalAxisFactor(), 1.0);
    }
}

TEST(BRChartSeriesDisplayController, ZoomPreparesAWideDrawingClippedToTheLayer)
{
    Leaf leaf;
    auto series = waveSeries(40, BRChartDisplayTypeLine);
    auto c = leaf.add(series);
    Rect frame(0, 0, 600, 300);
    leaf.layout(frame, c.get());
    frame.size.width += 400 - c->contentRect().width();
    leaf.preferences->setHorizontalZoom(3);
    leaf.layout(frame, c.get());
    ASSERT_EQ(c->contentRect().width(), 400);
    EXPECT_DOUBLE_EQ(series->drawData()->unitWidth * series->totalUnits(), 1200);
    const auto geometry = c->contentLayerGeometryForLayer(*c->contentLayer());
    EXPECT_EQ(geometry.clip, c->contentLayer()->bounds());
    EXPECT_DOUBLE_EQ(geometry.rect.width(), c->contentLayer()->bounds().width() * 3);
    EXPECT_EQ(geometry.rect.origin, Point(c->contentRect().minX() - 0.5, c->contentRect().minY() - 0.5));
    // A series that does not zoom is prepared for its own width.
    series->setSupportsZoom(false);
    leaf.layout(frame, c.get());
    EXPECT_DOUBLE_EQ(series->drawData()->unitWidth * series->totalUnits(), 400);
}

TEST(BRChartSeriesDisplayController, SelectionAndHighlightLayersDrawOnlyWhileTheyShowSomething)
{
    Leaf leaf;
    auto series = waveSeries(60, BRChartDisplayTypeLine);
    auto c = leaf.add(series);
    leaf.layout({0, 0, 600, 300}, c.get());
    uint64_t draws = leaf.paint();
    // A wider frame redraws the horizontal axis and the content: not the vertical axis, which
    // shows the same, nor the two empty layers.
    leaf.layout({0, 0, 640, 300}, c.get());
    EXPECT_EQ(leaf.paint() - draws, 2u);
    EXPECT_FALSE(c->selectionLayer()->hasDrawnContent());
    EXPECT_FALSE(c->highlightLayer()->hasDrawnContent());

    struct Step {
        const char* name;
        std::function<void()> act;
        bool selection, highlight;
    };
    const std::vector<Step> steps{
        {"a selection",
         [&] {
             c->selections()->push_back(BRChartSeriesSelection::selectionWithSeries(series, 10));
             c->setNeedsDisplay();
         },
         true, false},
        {"a highlight", [&] { c->setHighlightPoint(BRChartPointHit{series, 5, 0}); }, true, true},
        {"no highlight", [&] { c->setHighlightPoint(std::nullopt); }, true, false},
        {"no selection",
         [&] {
             c->selections()->clear();
             c->setNeedsDisplay();
         },
         false, false},
        // A list filled by a host shows at the next placement.
        {"a host's selection",
         [&] {
             c->selections()->push_back(BRChartSeriesSelection::selectionWithSeries(series, 3));
             leaf.layout({0, 0, 640, 300}, c.get());
         },
         true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(c->selectionLayer()->hasDrawnContent(), step.selection);
        EXPECT_EQ(c->highlightLayer()->hasDrawnContent(), step.highlight);
        leaf.paint();
    }
    // Zoomed, the selection is drawn by strips and the layer itself draws nothing.
    leaf.preferences->setHorizontalZoom(2);
    EXPECT_FALSE(c->selectionLayer()->hasDrawnContent());
    leaf.preferences->setHorizontalZoom(1);
    EXPECT_TRUE(c->selectionLayer()->hasDrawnContent());
}

TEST(BRChartSeriesDisplayController, ReactionsRedrawOnlyTheLayersTheyTouch)
{
    Leaf leaf;
    auto series = waveSeries(400, BRChartDisplayTypeLine);
    auto c = leaf.add(series);
    auto parked = leaf.add(waveSeries(30, BRChartDisplayTypeBar));
    leaf.layoutForAxisWidth(400, c.get());
    parked->setIsVisible(false);
    const std::set<std::string> content{"chartContent"};
    const std::set<std::string> threeLayers{"chartContent", "selection", "highlight"};

    leaf.settle();
    leaf.preferences->setShowGridLines(true);
    EXPECT_EQ(dirtyLayers(*c), content);
    EXPECT_TRUE(dirtyLayers(*parked).empty());

    leaf.settle();
    series->setDisplaysAverage(true);
    EXPECT_EQ(dirtyLayers(*c), content);

    leaf.settle();
    const int64_t reductions = series->reductionCount();
    leaf.preferences->setLineEpsilon(2.0);
    EXPECT_EQ(series->reductionCount(), reductions + 1);
    EXPECT_EQ(dirtyLayers(*c), threeLayers);

    leaf.settle();
    c->setHighlightPoint(BRChartPointHit{series, 5, 0});
    EXPECT_EQ(dirtyLayers(*c), std::set<std::string>{"highlight"});

    // Scrolling without synchronisation: the horizontal axis only when x changed (the zoomed content
    // moves its kept strips).
    leaf.preferences->setHorizontalZoom(2);
    leaf.preferences->setUsesSynchronizedScrolling(false);
    leaf.settle();
    EXPECT_TRUE(c->setNewScrollOffset({-50, 0}));
    EXPECT_EQ(dirtyLayers(*c), (std::set<std::string>{"highlight", "horizontalAxes"}));
    leaf.settle();
    EXPECT_FALSE(c->setNewScrollOffset({-50, 0}));
    EXPECT_FALSE(c->setNewScrollOffset({-50, 0}, false));
    EXPECT_TRUE(dirtyLayers(*c).empty());
    EXPECT_TRUE(c->setNewScrollOffset({-60, 0}, false));
    EXPECT_TRUE(dirtyLayers(*c).empty());
}

TEST(BRChartSeriesDisplayController, ControllerOnAProvidersAxisRedrawsItsContentOnlyWhenTheProviderScrolls)
{
    Leaf leaf;
    auto p = leaf.add(waveSeries(30, BRChartDisplayTypeLine));
    auto q = leaf.add(waveSeries(30, BRChartDisplayTypeLine));
    q->setHorizontalAxisProvider(p);
    p->setProvidesEffectiveHorizontalAxis(true);
    leaf.preferences->setHorizontalZoom(2);
    leaf.layoutForAxisWidth(400, p.get());
    for (bool synchronised : {true, false}) {
        SCOPED_TRACE(synchronised);
        leaf.preferences->setUsesSynchronizedScrolling(synchronised);
        leaf.settle();
        EXPECT_TRUE(p->setNewScrollOffset({p->scrollOffset().x - 100, 0}));
        EXPECT_EQ(dirtyLayers(*q), std::set<std::string>{"highlight"});
        // q's strips follow p's offset, each on the whole pixel at or left of its exact place.
        for (const auto& strip : q->stripContainer(Role::Content)->sublayers()) {
            const double shift = std::remainder(p->scrollOffset().x - strip->position().x, Controller::kStripWidth);
            EXPECT_GE(shift, 0);
            EXPECT_LT(shift, 1);
        }
        EXPECT_TRUE(dirtyLayers(*p).count("horizontalAxes"));
        EXPECT_EQ(q->effectiveScrollOffset().x, p->scrollOffset().x);
    }
    // Letting go of the provider stops following it.
    q->setHorizontalAxisProvider(nullptr);
    leaf.settle();
    EXPECT_TRUE(p->setNewScrollOffset({0, 0}));
    EXPECT_TRUE(dirtyLayers(*q).empty());
}

TEST(BRChartSeriesDisplayController, ParkedControllerIgnoresEveryChange)
{
    Leaf leaf;
    auto series = waveSeries(400, BRChartDisplayTypeLine);
    auto c = leaf.add(series);
    leaf.layoutForAxisWidth(400, c.get());
    c->setIsVisible(false);
    leaf.settle();
    const int64_t reductions = series->reductionCount();
    leaf.preferences->setShowGridLines(true);
    leaf.preferences->setLineEpsilon(3);
    leaf.preferences->setHorizontalZoomCenter(0.5);
    leaf.preferences->setHorizontalZoom(2);
    leaf.preferences->setHorizontalScrollOffsetFactor(0.5);
    series->setDisplaysAverage(true);
    EXPECT_TRUE(dirtyLayers(*c).empty());
    EXPECT_EQ(series->reductionCount(), reductions);
    EXPECT_EQ(c->scrollOffset(), Point(0, 0));
}

TEST(BRChartSeriesDisplayController, ZoomChangeKeepsTheCentreCountingFromOneWithoutAnOldValue)
{
    struct Case {
        const char* name;
        Value old;
        double x;
    };
    // Axis 400 wide, centre 0.5 (c = 200), zoom now 2: x' = 2 / old × (0 − 200) + 200.
    for (const Case& k : {Case{"none", Value(), -200}, Case{"not a number", Value(QStringLiteral("1.5")), -200},
                          Case{"1.5", Value(1.5), 200 - 400.0 / 1.5}}) {
        SCOPED_TRACE(k.name);
        Leaf leaf;
        auto c = leaf.add(waveSeries(40, BRChartDisplayTypeLine));
        leaf.layoutForAxisWidth(400, c.get());
        c->setHorizonalAxisCenterPoint({c->horizontalAxisPositionRect().minX() + 200, 0});
        EXPECT_EQ(leaf.preferences->horizontalZoomCenter(), 0.5);
        c->setIsVisible(false);
        leaf.preferences->setHorizontalZoom(2);
        c->setIsVisible(true);
        ValueDictionary change;
        change.insert(kKeyValueChangeNewKey, Value(2.0));
        if (!k.old.isNull()) change.insert(kKeyValueChangeOldKey, k.old);
        c->observeValueForKeyPath(QStringLiteral("horizontalZoom"), leaf.preferences.get(), change, nullptr);
        EXPECT_DOUBLE_EQ(c->scrollOffset().x, k.x);
    }
}

TEST(BRChartSeriesDisplayController, ZoomedContentScrollsUnderTheAxisNotOverIt)
{
    Leaf leaf;
    leaf.preferences->setHorizontalZoom(3);
    auto c = leaf.add(waveSeries(60, BRChartDisplayTypeBar));
    leaf.layoutForAxisWidth(400, c.get());
    c->setNewScrollOffset({-400, 0});
    c->verticalAxisLayer()->setOpacity(0); // only the content left of the plot
    leaf.paint();
    const Rect plot = c->contentRect();
    // The view is y down.
    const auto painted = [&](double x, double y) { return leaf.image.pixelColor(int(x), int(400 - y)) != QColor(Qt::white); };
    for (double y = plot.minY() + 1; y < plot.maxY(); y += 1) {
        ASSERT_FALSE(painted(plot.minX() - 3, y)) << y;
        ASSERT_FALSE(painted(plot.maxX() + 3, y)) << y;
    }
    EXPECT_TRUE(painted(plot.minX() + 2, plot.minY() + 2));
}

TEST(BRChartSeriesDisplayController, ZoomedContentIsDrawnInKeptStripsThatScrollWithIt)
{
    Leaf leaf;
    leaf.preferences->setShowGridLines(true);
    leaf.preferences->setHorizontalZoom(3);
    auto series = waveSeries(90, BRChartDisplayTypeLine);
    auto c = leaf.add(series);
    leaf.layoutForAxisWidth(400, c.get());
    c->setHighlightPoint(BRChartPointHit{series, 10, 0});
    const LayerPtr container = c->stripContainer(Role::Content);
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->masksToBounds());
    EXPECT_EQ(container->frame(), Rect(c->contentRect().minX() - 0.5, 0, c->contentRect().width() + 1,
                                       c->contentLayer()->bounds().height()));
    ASSERT_TRUE(c->stripContainer(Role::Selection));
    EXPECT_EQ(container->sublayers().size(), 2u); // [0, 240) and [240, 480) cover the 401 points

    // Draws per step: the highlight, the axis, and a strip only when one comes into view. The
    // strip [240, 480) was drawn only as far as it showed: the first step that shows more of it
    // draws it whole, in the content and the selection layer.
    struct Step {
        double x;
        uint64_t draws;
        size_t strips;
    };
    uint64_t before = leaf.paint();
    for (const Step& step : {Step{-50, 4, 2}, Step{-78, 2, 2}, Step{-80, 4, 3}, Step{-100, 2, 3}, Step{-250, 2, 2}}) {
        SCOPED_TRACE(step.x);
        EXPECT_TRUE(c->setNewScrollOffset({step.x, 0}));
        const uint64_t draws = leaf.paint();
        EXPECT_EQ(draws - before, step.draws); // a new strip in the content and the selection layer
        before = draws;
        EXPECT_EQ(container->sublayers().size(), step.strips);
    }
    // Strips moved into place show what strips drawn there show. (The value bubble stays where the
    // pointer left it while the content scrolls: it is left out of the comparison.)
    c->markerController().clearHighlightPointMarker();
    leaf.paint();
    const QImage scrolled = leaf.image;
    Leaf fresh;
    fresh.preferences->setShowGridLines(true);
    fresh.preferences->setHorizontalZoom(3);
    auto same = fresh.add(series);
    fresh.layoutForAxisWidth(400, same.get());
    same->setNewScrollOffset({-250, 0});
    same->setHighlightPoint(BRChartPointHit{series, 10, 0});
    same->markerController().clearHighlightPointMarker();
    fresh.paint();
    // The same but for rounding inside the fill's gradient.
    EXPECT_LE(largestChannelDifference(fresh.image, scrolled), 2);
    // Back at the start, with whole strips, it is the picture whose edge strip was drawn only as
    // far as it showed.
    Leaf atStart;
    atStart.preferences->setShowGridLines(true);
    atStart.preferences->setHorizontalZoom(3);
    auto first = atStart.add(series);
    atStart.layoutForAxisWidth(400, first.get());
    first->setHighlightPoint(BRChartPointHit{series, 10, 0});
    first->markerController().clearHighlightPointMarker();
    atStart.paint();
    EXPECT_TRUE(c->setNewScrollOffset({0, 0}));
    leaf.paint();
    EXPECT_EQ(largestChannelDifference(atStart.image, leaf.image), 0);

    // Back at zoom 1 the content layer draws itself again.
    leaf.settle();
    leaf.preferences->setHorizontalZoom(1);
    EXPECT_FALSE(c->stripContainer(Role::Content));
    EXPECT_FALSE(container->superlayer());
    EXPECT_TRUE(dirtyLayers(*c).count("chartContent"));
}

TEST(BRChartSeriesDisplayController, ZoomedAxisLabelsStayRightOfTheVerticalAxisAndTheXUnitShows)
{
    Leaf leaf;
    leaf.preferences->setHorizontalZoom(3);
    auto series = waveSeries(60, BRChartDisplayTypeLine);
    series->setXUnitLabel(QStringLiteral("km"));
    auto c = leaf.add(series);
    leaf.layoutForAxisWidth(400, c.get());
    EXPECT_EQ(c->horizontalAxis().unitLabel(), QStringLiteral("km"));
    // Scrolled to the middle: labels scrolled past the axis' left end are not drawn where the
    // vertical axis stands (its layer hidden here), and labels are still drawn in view.
    c->setNewScrollOffset({-400, 0});
    c->verticalAxisLayer()->setOpacity(0);
    c->contentLayer()->setOpacity(0);
    leaf.paint();
    const Rect axis = c->horizontalAxisPositionRect();
    const auto painted = [&](double x, double y) { return leaf.image.pixelColor(int(x), int(400 - y)) != QColor(Qt::white); };
    bool inView = false;
    for (double y = axis.minY() + 1; y < axis.maxY() - 8; y += 1) {
        for (double x = 0; x < axis.minX() - 2; x += 1) ASSERT_FALSE(painted(x, y)) << x << ", " << y;
        for (double x = axis.minX() + 2; x < axis.maxX(); x += 1) inView = inView || painted(x, y);
    }
    EXPECT_TRUE(inView);
}
