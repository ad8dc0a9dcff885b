#include "ChartAreaTestSupport.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"
#include "support/SteppedClock.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace platform;
using namespace charttest;

namespace {

const char* const kLetters = "ABCDEFGH";

// The number of series in each column, as text ("2,2,3").
std::string columnCounts(const BRChartMainArea& main)
{
    QStringList counts;
    for (const auto& column : main.areas()) counts << QString::number(column->areas().size());
    return counts.join(',').toStdString();
}

// Equal within one step of 255 per channel (colour conversions round).
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1
        && std::abs(a.alpha() - b.alpha()) <= 1;
}

QColor pixel(const QImage& image, double x, double yUp)
{
    const double s = image.devicePixelRatio();
    return image.pixelColor(int(x * s), int((image.height() / s - yUp) * s));
}

// The chart's whole window composited over white, what has to be drawn drawn first.
QImage paintedOnWhite(Chart& chart, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.compositor.takeDamage();
    chart.compositor.paint(painter, QRegion(0, 0, width, height));
    return image;
}

} // namespace

TEST(BRChartMainArea, SevenSeriesFillThreeColumnsWithTheFirstOfEachAtTheBottom)
{
    Chart chart({900, 600});
    chart.add("ABCDEFG");
    chart.main->arrangeSeries(true);
    EXPECT_EQ(describe(*chart.main), "[[A*] [B*]] [[C*] [D*]] [[E*] [F*] [G*]]");
    const auto& columns = chart.main->areas();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(columns[i]->space(), 1.0 / 3.0, 1e-12);
        EXPECT_TRUE(columns[i]->splitSubareasVertically());
        EXPECT_EQ(columns[i]->areas()[0]->frame().minY(), 0) << "the first leaf is at the bottom";
    }
    EXPECT_EQ(columns[0]->frame(), Rect(0, 0, 300, 600));
    EXPECT_EQ(columns[1]->frame(), Rect(301, 0, 299, 600));
    EXPECT_EQ(columns[2]->frame(), Rect(601, 0, 299, 600));
    EXPECT_EQ(columns[2]->areas()[1]->frame(), Rect(0, 201, 299, 199));
    EXPECT_EQ(columns[0]->areas()[0]->layer()->superlayer(), columns[0]->layer().get());
    EXPECT_EQ(columns[0]->layer()->superlayer(), chart.main->layer().get());

    const std::pair<int, const char*> counts[] = {{0, "0"}, {1, "1"}, {2, "1,1"}, {3, "1,1,1"}, {4, "1,1,2"},
                                                  {5, "2,2,1"}, {6, "2,2,2"}, {7, "2,2,3"}, {8, "3,3,2"}};
    for (const auto& [n, expected] : counts) {
        Chart c;
        c.add(QString(kLetters).left(n));
        c.main->arrangeSeries(true);
        EXPECT_EQ(columnCounts(*c.main), expected) << n;
    }
}

TEST(BRChartMainArea, OtherArrangements)
{
    struct Case {
        const char* name;
        std::function<void(BRChartPreferences&)> set;
        const char* tree;
    };
    const Case cases[] = {
        {"overlaid", [](BRChartPreferences& p) { p.setAutoLayoutCreatesAreasForSeries(false); }, "[[A* B C]]"},
        {"side by side", [](BRChartPreferences& p) { p.setAutoLayoutSeriesSideBySide(true); }, "[[A*]] [[B*]] [[C*]]"},
        {"vertical", [](BRChartPreferences& p) { p.setAutoLayoutSeriesVerticalLayout(true); }, "[[A*] [B*] [C*]]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chart chart;
        k.set(*chart.preferences);
        chart.add("ABC");
        chart.main->arrangeSeries(true);
        EXPECT_EQ(describe(*chart.main), k.tree);
    }
}

// The least height at which every series stays readable: laid out at it, every plot (where the
// values are drawn, below the scope bar and above the axis labels) is at least kMinimumPlotHeight
// tall, the tallest column's with no room to spare, and a pie's legend shows its names whole.
TEST(BRChartMainArea, AtItsMinimumReadableHeightEveryPlotIsReadable)
{
    // Eight zones of a pie, each named by its bounds.
    const auto pie = [] {
        auto series = namedSeries(QStringLiteral("P"), 0, 100, BRChartDisplayTypePie);
        for (int i = 0; i < 8; ++i)
            series->addPoint(BRChartPoint(10.0 + i, QStringLiteral("%1.0 % - %2.0 %").arg(60 + 4 * i).arg(64 + 4 * i),
                                          1.0, i, i, platform::Color::calibratedHSB(i / 8.0, 0.7, 0.9)));
        return series;
    };
    struct Case {
        const char* series;
        std::function<void(BRChartPreferences&)> set;
        bool withPie;
    };
    const Case cases[] = {
        {"", nullptr, false},
        {"A", nullptr, false},
        {"ABC", nullptr, false},
        {"ABCDEF", nullptr, true}, // columns of 2, 2 and 3, the pie in the third
        {"ABC", [](BRChartPreferences& p) { p.setAutoLayoutSeriesVerticalLayout(true); }, false},
        {"ABC", [](BRChartPreferences& p) { p.setAutoLayoutCreatesAreasForSeries(false); }, false}, // overlaid
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.series);
        Chart chart({900, 120});
        if (k.set) k.set(*chart.preferences);
        chart.add(k.series);
        if (k.withPie) chart.main->addSeries(pie());
        chart.main->arrangeSeries(true);
        const double height = chart.main->minimumReadableHeight();
        if (!*k.series) {
            EXPECT_EQ(height, 0);
            continue;
        }
        chart.main->setFrame(Rect(0, 0, 900, height));
        chart.main->layout(true);
        double lowest = std::numeric_limits<double>::max();
        for (const auto& series : chart.main->data()) {
            const auto controller = chart.main->controllerForSeries(series.get());
            ASSERT_TRUE(controller);
            const double plot = controller->contentRect().height();
            EXPECT_GE(plot, BRChartArea::kMinimumPlotHeight) << qPrintable(series->identifier());
            lowest = std::min(lowest, plot);
            if (series->displayType() != BRChartDisplayTypePie) continue;
            const BRChartVerticalAxis& legend = controller->verticalAxis();
            const auto& attributes = chart.preferences->verticalAxisLabelTextAttributes();
            ASSERT_EQ(legend.entries().size(), 8u);
            for (const BRChartAxisEntry& entry : legend.entries()) {
                const double room = entry.displayRect.width() - entry.displayRect.height() - 4;
                EXPECT_GE(room, std::ceil(legend.measureText(entry.text, attributes).width()))
                    << qPrintable(entry.text);
            }
        }
        EXPECT_LT(lowest, BRChartArea::kMinimumPlotHeight + 2) << "no room to spare";
    }
}

TEST(BRChartMainArea, ArrangingAgainNeverShowsASeriesTwiceAndLeavesHaveWeight)
{
    Chart chart;
    chart.add("ABCD");
    chart.main->arrangeSeries(true);
    // Again over the same tree, without clearing: the reused leaves let go of what they showed.
    chart.main->arrangeSeries(true);
    EXPECT_EQ(describe(*chart.main), "[[A*]] [[B*]] [[C*] [D*]]");
    chart.preferences->setAutoLayoutCreatesAreasForSeries(false);
    chart.main->arrangeSeries(true);
    EXPECT_EQ(describe(*chart.main), "[[A* B C D]]");

    // Without recursion every group shares one leaf, of weight 1, which the layout can size.
    Chart flat({400, 300});
    flat.add("ABC");
    flat.main->arrangeAreasWithData(*flat.main, {{flat.series("A"), flat.series("B")}, {flat.series("C")}}, false, false);
    flat.main->layout(true);
    EXPECT_EQ(describe(*flat.main), "[[A* B]] [[C*]]");
    EXPECT_EQ(flat.main->areas()[0]->areas()[0]->space(), 1.0);
    EXPECT_EQ(flat.main->areas()[0]->areas()[0]->frame(), Rect(0, 0, 200, 300));
}

TEST(BRChartMainArea, BackgroundPlaceholderAreaColourAndTransparentDividers)
{
    // The placeholder, a 300 x 200 red picture, fits 450 x 300 at x 75 in 600 x 300, faintly.
    Chart empty({600, 300});
    QImage placeholder(300, 200, QImage::Format_ARGB32_Premultiplied);
    placeholder.fill(Qt::red);
    empty.main->setPlaceholderImage(placeholder, true);
    const QImage withPlaceholder = empty.main->imageRepresentation(1.0);
    ASSERT_EQ(withPlaceholder.size(), QSize(600, 300));
    const QColor inside = pixel(withPlaceholder, 80, 150), outside = pixel(withPlaceholder, 70, 150);
    EXPECT_GT(inside.red() - inside.green(), 15);
    EXPECT_LT(inside.red() - inside.green(), 40);
    EXPECT_LT(std::abs(outside.red() - outside.green()), 5);
    const QColor right = pixel(withPlaceholder, 520, 150), beyond = pixel(withPlaceholder, 530, 150);
    EXPECT_GT(right.red() - right.green(), 15);
    EXPECT_LT(std::abs(beyond.red() - beyond.green()), 5);
    // A transparent chart shows the placeholder too, over what lies behind it.
    empty.preferences->setTransparentBackground(true);
    const QColor transparentInside = pixel(empty.main->imageRepresentation(1.0), 80, 150);
    EXPECT_GT(transparentInside.alpha(), 0);
    EXPECT_GT(transparentInside.red(), transparentInside.green());
    EXPECT_EQ(pixel(empty.main->imageRepresentation(1.0), 70, 150).alpha(), 0);
    empty.preferences->setTransparentBackground(false);
    // Without a placeholder the empty chart is the view background.
    empty.main->setPlaceholderImage(QImage(), true);
    EXPECT_TRUE(near(pixel(empty.main->imageRepresentation(1.0), 300, 150), BRColors::viewBackgroundColor().toQColor()));

    Chart chart({600, 300});
    chart.add("AB");
    chart.preferences->setAutoLayoutSeriesSideBySide(true);
    chart.main->arrangeSeries(true);
    const QImage gradient = chart.main->imageRepresentation(2.0);
    EXPECT_EQ(gradient.size(), QSize(1200, 600));
    EXPECT_NE(pixel(gradient, 2, 250), pixel(gradient, 2, 5)) << "a gradient from top to bottom";
    // The gap between the leaves shows the same gradient behind them.
    EXPECT_TRUE(near(pixel(gradient, 300.5, 250), pixel(gradient, 2, 250)));
    EXPECT_FALSE(near(pixel(gradient, 300.5, 250), pixel(gradient, 300.5, 5)));

    // The areas as shown (print option 4), each with its own background.
    chart.preferences->setPrintOptions(4);
    chart.preferences->setAreaBackgroundColor(Color::calibratedRGB(0, 0, 1));
    chart.main->layout(true);
    const QImage coloured = chart.main->imageRepresentation(1.0);
    EXPECT_EQ(pixel(coloured, 2, 250), QColor(Qt::blue));
    EXPECT_EQ(pixel(coloured, 2, 5), QColor(Qt::blue));
    // Print option 8: the picture in grey.
    chart.preferences->setPrintOptions(4 | 8);
    const QColor grey = pixel(chart.main->imageRepresentation(1.0), 2, 250);
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue() && grey.red() > 0) << grey.name().toStdString();
    chart.preferences->setPrintOptions(0);

    // Transparent: only the main area paints, and only the dividers.
    chart.preferences->setTransparentBackground(true);
    chart.main->layout(true);
    BitmapContext mainDrawing(Size(600, 300));
    chart.main->drawLayer(*chart.main->layer(), mainDrawing.context());
    const QImage dividers = mainDrawing.takeImage();
    const int divider = int(chart.main->areas()[0]->frame().maxX());
    EXPECT_TRUE(near(pixel(dividers, divider + 0.5, 150), BRColors::chartTransparentBackgroundDividerColor().toQColor()));
    EXPECT_EQ(pixel(dividers, divider - 1, 150).alpha(), 0);
    EXPECT_EQ(pixel(dividers, divider + 2, 290).alpha(), 0);
    BRChartArea& leaf = *chart.main->areas()[0]->areas()[0];
    BitmapContext leafDrawing(leaf.frame().size);
    leaf.drawLayer(*leaf.layer(), leafDrawing.context());
    const QImage nothing = leafDrawing.takeImage();
    for (const Point p : {Point(2, 2), Point(150, 150), Point(297, 297)}) EXPECT_EQ(pixel(nothing, p.x, p.y).alpha(), 0);
}

TEST(BRChartMainArea, AreasKeepABackgroundBandSoThatAResizeDrawsNoBackground)
{
    for (bool coloured : {false, true}) {
        SCOPED_TRACE(coloured);
        Chart chart({600, 300});
        if (coloured) chart.preferences->setAreaBackgroundColor(Color::calibratedRGB(0, 0, 1, 0.5));
        chart.add("AB");
        chart.preferences->setAutoLayoutSeriesSideBySide(true);
        chart.main->arrangeSeries(true);
        const auto paint = [&] { return paintedOnWhite(chart, 600, 300); };
        const QImage before = paint();
        // Every area, leaves with series too, shows a band of its background instead of drawing,
        // kept while the width changes a little.
        std::vector<const BRChartArea*> areas{chart.main.get(), chart.main->areas()[0].get()};
        areas.push_back(chart.main->areas()[0]->areas()[0].get());
        std::vector<qint64> bands;
        for (const BRChartArea* area : areas) {
            EXPECT_FALSE(area->layer()->hasDrawnContent());
            EXPECT_GE(area->layer()->contents().width(), area->frame().width());
            bands.push_back(area->layer()->contents().cacheKey());
            // An opaque band is kept without alpha, so that it is copied rather than blended.
            const QImage band = area->layer()->contents();
            bool translucent = false;
            for (int y = 0; y < band.height(); ++y)
                for (int x = 0; x < band.width(); ++x) translucent = translucent || band.pixelColor(x, y).alpha() < 255;
            EXPECT_EQ(band.hasAlphaChannel(), translucent);
        }
        // The leaf's lower left corner (inside the plot's inset) shows the background, as the
        // chart's picture of the areas as shown (print option 4) does; the same after a resize.
        chart.preferences->setPrintOptions(4);
        const QImage picture = chart.main->imageRepresentation(1.0);
        EXPECT_TRUE(near(pixel(before, 2, 2), pixel(picture, 2, 2)));
        chart.main->setFrame(Rect(0, 0, 590, 300));
        chart.main->layout(true);
        const QImage after = paint();
        for (size_t i = 0; i < areas.size(); ++i) EXPECT_EQ(areas[i]->layer()->contents().cacheKey(), bands[i]) << i;
        EXPECT_TRUE(near(pixel(after, 2, 2), pixel(picture, 2, 2)));
        EXPECT_TRUE(near(pixel(after, 2, 280), pixel(picture, 2, 280)));
    }
}

TEST(BRChartMainArea, ABackgroundBandIsTheBackgroundDrawnOverTheBandsWholeWidth)
{
    for (double scale : {1.0, 2.0}) {
        for (bool coloured : {false, true}) {
            SCOPED_TRACE(testing::Message() << scale << " " << coloured);
            Chart chart({610, 300});
            chart.main->layer()->setContentsScale(scale);
            if (coloured) chart.preferences->setAreaBackgroundColor(Color::calibratedRGB(0, 0, 1, 0.5));
            chart.add("AB");
            chart.preferences->setAutoLayoutSeriesSideBySide(true);
            chart.main->arrangeSeries(true);
            const BRChartArea& column = *chart.main->areas()[0];
            for (const BRChartArea* area : {static_cast<const BRChartArea*>(chart.main.get()), &column,
                                            static_cast<const BRChartArea*>(column.areas()[0].get())}) {
                const QImage band = area->layer()->contents();
                ASSERT_EQ(band.devicePixelRatio(), scale);
                BitmapContext whole(Size(band.width() / scale, band.height() / scale), scale);
                area->drawBackgroundBandInRect(whole.context(), Rect(0, 0, band.width() / scale, band.height() / scale));
                const QImage drawn = whole.takeImage();
                // Kept without alpha exactly where the background is opaque (the colour is a leaf's
                // background; areas above leaves show the gradient), so that it is copied.
                EXPECT_EQ(band.hasAlphaChannel(), coloured && area->areas().empty());
                EXPECT_TRUE(drawn.convertToFormat(band.format()) == band);
            }
        }
    }
}

// Every leaf's display controllers, depth first.
std::vector<BRChartDisplayControllerPtr> leafControllers(const BRChartArea& area)
{
    std::vector<BRChartDisplayControllerPtr> controllers = area.displayControllers();
    for (const auto& sub : area.areas()) {
        const auto below = leafControllers(*sub);
        controllers.insert(controllers.end(), below.begin(), below.end());
    }
    return controllers;
}

// The background layers of the leaf areas' scope bars (the bars draw their backgrounds themselves).
std::vector<LayerPtr> scopeBarBackgrounds(const BRChartArea& area)
{
    if (area.areas().empty()) return {area.scopeBar() ? area.scopeBar()->backgroundLayer() : nullptr};
    std::vector<LayerPtr> backgrounds;
    for (const auto& sub : area.areas())
        for (const auto& layer : scopeBarBackgrounds(*sub)) backgrounds.push_back(layer);
    return backgrounds;
}

TEST(BRChartMainArea, AWidthChangeRedrawsNoVerticalAxisOrScopeBarAndShowsWhatAFreshLayoutShows)
{
    const auto arranged = [](Chart& chart) {
        chart.add("ABC");
        chart.preferences->setAutoLayoutSeriesSideBySide(true);
        chart.main->arrangeSeries(true);
    };
    const auto paint = [](Chart& chart, Size size) {
        chart.main->setFrame(Rect(0, 0, size.width, size.height));
        chart.compositor.setViewSize(size);
        chart.main->layout(true);
        return paintedOnWhite(chart, int(size.width), int(size.height));
    };
    Chart resized({600, 300});
    arranged(resized);
    paint(resized, {600, 300});
    const auto controllers = leafControllers(*resized.main);
    ASSERT_EQ(controllers.size(), 3u);
    // A live resize: every step a new width for every column, the axes' height unchanged.
    QImage stepped;
    for (double width : {603.0, 606.0, 603.0, 611.0}) {
        resized.main->setFrame(Rect(0, 0, width, 300));
        resized.main->layout(true);
        for (const auto& c : controllers) EXPECT_FALSE(c->verticalAxisLayer()->needsDisplay()) << width;
        EXPECT_TRUE(controllers[0]->horizontalAxisLayer()->needsDisplay()) << width;
        const auto backgrounds = scopeBarBackgrounds(*resized.main);
        ASSERT_EQ(backgrounds.size(), 3u);
        for (const auto& background : backgrounds) {
            ASSERT_TRUE(background);
            EXPECT_FALSE(background->needsDisplay()) << width;
            EXPECT_FALSE(background->superlayer()->hasDrawnContent());
        }
        stepped = paint(resized, {width, 300});
    }
    Chart fresh({611, 300});
    arranged(fresh);
    EXPECT_TRUE(stepped == paint(fresh, {611, 300}));
    // A new height gives the axes new labels: they are drawn again.
    resized.main->setFrame(Rect(0, 0, 611, 240));
    resized.main->layout(true);
    for (const auto& c : controllers) EXPECT_TRUE(c->verticalAxisLayer()->needsDisplay());
    // So does a change of the axis' values at the same size.
    paint(resized, {611, 240});
    controllers[1]->series()->addPoint(BRChartPoint(900, QString(), 1.0, 40, 40));
    resized.main->layout(true);
    EXPECT_TRUE(controllers[1]->verticalAxisLayer()->needsDisplay());
}

TEST(BRChartMainArea, ScopeBarsKeepTheirBackgroundsOverADividerDragAndDrawThemAgainForANewLook)
{
    Chart chart({900, 300});
    chart.add("ABC");
    chart.preferences->setAutoLayoutSeriesSideBySide(true);
    chart.main->arrangeSeries(true);
    paintedOnWhite(chart, 900, 300);
    const auto backgrounds = scopeBarBackgrounds(*chart.main);
    ASSERT_EQ(backgrounds.size(), 3u);
    const double divider = chart.main->areas()[0]->frame().maxX();
    chart.main->resizeAreasAtIndex(1, {divider, 150}, {divider + 30, 150});
    for (const auto& background : backgrounds) {
        ASSERT_TRUE(background);
        EXPECT_FALSE(background->needsDisplay());
        // The scope layer is clipped to the bar and draws nothing itself.
        EXPECT_TRUE(background->superlayer()->masksToBounds());
        EXPECT_FALSE(background->superlayer()->hasDrawnContent());
    }
    const QImage dragged = paintedOnWhite(chart, 900, 300);
    // A look of the bar's own: its band alone is drawn again, the colour shows in the bar.
    const auto& first = chart.main->areas()[0];
    const BRChartArea& leaf = first->areas().empty() ? *first : *first->areas()[0];
    leaf.scopeBar()->setBarBackgroundColor(Color::calibratedRGB(1, 0, 0));
    EXPECT_TRUE(backgrounds[0]->needsDisplay());
    EXPECT_FALSE(backgrounds[1]->needsDisplay());
    const QImage red = paintedOnWhite(chart, 900, 300);
    const Rect bar = leaf.scopeLayer()->frame();
    const Point inBar = leaf.layer()->convertPointToLayer({bar.minX() + 2, bar.midY()}, chart.main->layer().get());
    EXPECT_EQ(pixel(red, inBar.x, inBar.y), QColor(255, 0, 0));
    EXPECT_NE(pixel(dragged, inBar.x, inBar.y), QColor(255, 0, 0));
}

// Marks every layer under root to be drawn again.
void redrawAll(Layer& root)
{
    root.setNeedsDisplay();
    for (const auto& sub : root.sublayers()) redrawAll(*sub);
}

TEST(BRChartMainArea, ADividerDragRedrawsOnlyTheColumnsItResizesAndShowsWhatAFullRedrawShows)
{
    Chart chart({900, 300});
    // Long enough to be reduced at every width, with a gap the display hides after each reduction.
    for (const QString id : {"A", "B", "C"}) {
        auto series = namedSeries(id, 3000);
        series->addPoint(BRChartPoint(std::nan(""), QString(), 1.0, 3000, 3000));
        chart.main->addSeries(series);
    }
    chart.preferences->setAutoLayoutSeriesSideBySide(true);
    chart.main->arrangeSeries(true);
    const auto paint = [&](bool everything) {
        chart.main->layout(true);
        if (everything) redrawAll(*chart.main->layer());
        Transaction::flush();
        return paintedOnWhite(chart, 900, 300);
    };
    paint(false);
    const auto controllers = leafControllers(*chart.main);
    ASSERT_EQ(controllers.size(), 3u);
    const auto& moved = *controllers[0];
    const auto& still = *controllers[2];

    // The divider between the first two columns, dragged right and back.
    const Point press(chart.main->areas()[0]->frame().maxX() + 0.5, 150);
    InputEvent event;
    event.type = InputEventType::MouseDown;
    event.button = MouseButton::Left;
    event.location = press;
    chart.main->mouseClickedAtPoint(press, event);
    event.type = InputEventType::MouseDragged;
    QImage dragged;
    for (double dx : {6.0, 12.0, 3.0}) {
        const Point at(press.x + dx, press.y);
        event.location = at;
        chart.main->mouseDraggedToPoint(at, dx, 0.0, event);
        Transaction::flush();
        EXPECT_TRUE(moved.contentLayer()->needsDisplay()) << dx;
        EXPECT_TRUE(moved.horizontalAxisLayer()->needsDisplay()) << dx;
        EXPECT_FALSE(still.contentLayer()->needsDisplay()) << dx;
        EXPECT_FALSE(still.horizontalAxisLayer()->needsDisplay()) << dx;
        dragged = paint(false);
    }
    chart.main->mouseClickEndedAtPoint(press, 0.0);
    EXPECT_TRUE(dragged == paint(true)) << "a kept drawing shows what drawing it again shows";

    // What the still column shows changes with its points and its colour, without a new frame.
    chart.main->layout(true);
    EXPECT_FALSE(still.contentLayer()->needsDisplay());
    still.series()->addPoint(BRChartPoint(180, QString(), 1.0, 3001, 3001));
    chart.main->layout(true);
    EXPECT_TRUE(still.contentLayer()->needsDisplay());
    EXPECT_TRUE(still.horizontalAxisLayer()->needsDisplay());
    paint(false);
    still.series()->setChartColors({Color::calibratedRGB(0.8, 0.2, 0.1)});
    chart.main->layout(true);
    EXPECT_TRUE(still.contentLayer()->needsDisplay());
}

TEST(BRChartMainArea, ZoomStepsToWholeFactorsWithinTheLimits)
{
    testsupport::SteppedClock clock;
    Chart chart;
    BRChartMainArea& main = *chart.main;
    BRChartPreferences& prefs = *chart.preferences;
    EXPECT_TRUE(main.canZoomIn());
    EXPECT_FALSE(main.canZoomOut());
    EXPECT_FALSE(main.canZoomAll());

    const std::pair<double, double> absolute[] = {{12, 10}, {0.5, 1}, {3.5, 3.5}};
    for (const auto& [asked, set] : absolute) {
        main.setHorizontalZoomAbsolute(asked);
        EXPECT_EQ(prefs.horizontalZoom(), set) << asked;
    }
    main.setHorizontalZoomWithDelta(1);
    EXPECT_EQ(prefs.horizontalZoom(), 4.5);

    struct Step {
        double from;
        int direction;
        double to;
    };
    for (const Step& k : {Step{9.5, 1, 10}, Step{1.5, 1, 3}, Step{2.5, -1, 1}, Step{10, 1, 10}, Step{1, -1, 1}}) {
        SCOPED_TRACE(testing::Message() << k.from << " by " << k.direction);
        prefs.setHorizontalZoom(k.from);
        k.direction > 0 ? main.zoomIn() : main.zoomOut();
        EXPECT_EQ(main.zoomAnimationInProgress(), k.from != k.to);
        clock.advance(0.25);
        EXPECT_EQ(prefs.horizontalZoom(), k.to);
        EXPECT_FALSE(main.zoomAnimationInProgress());
    }
    EXPECT_FALSE(main.canZoomIn() && prefs.horizontalZoom() == 10);
}

TEST(BRChartMainArea, ZoomAllEasesOutOverAQuarterSecondAndASecondStepStartsWhereItIs)
{
    testsupport::SteppedClock clock;
    Chart chart;
    chart.preferences->setHorizontalZoom(3);
    EXPECT_TRUE(chart.main->canZoomAll());
    chart.main->zoomAll();
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
        clock.advance(0.05);
        seen.push_back(chart.preferences->horizontalZoom());
    }
    // Eased out: ahead of a linear run (2.6 after a fifth of the time), falling all along, and
    // exactly 1 at 0.25 s.
    EXPECT_LT(seen[0], 2.6);
    EXPECT_GT(seen[0], 1.5);
    for (size_t i = 1; i < 5; ++i) EXPECT_LT(seen[i], seen[i - 1]) << i;
    EXPECT_LT(seen[2], 1.2);
    EXPECT_EQ(seen.back(), 1.0);

    chart.main->zoomIn(); // 1 → 2
    clock.advance(0.1);
    const double partway = chart.preferences->horizontalZoom();
    ASSERT_GT(partway, 1.5);
    ASSERT_LT(partway, 2.0);
    chart.main->zoomIn(); // from the partway factor to ceil(partway + 1) = 3
    clock.advance(0.02);
    EXPECT_GT(chart.preferences->horizontalZoom(), partway);
    EXPECT_LT(chart.preferences->horizontalZoom(), 2.2);
    clock.advance(0.25);
    EXPECT_EQ(chart.preferences->horizontalZoom(), 3);
}
