/*
 * Checks the printed page in three stages: the layout that divides it, the view that asks for
 * pictures of the right size, and the drawing of those pictures. Most tests of the view use a
 * picture source that notes each request and answers with a single colour, so that sizes, order
 * and position can be read off exactly. The last test renders a real map and chart and compares a
 * tile deadline that has already passed with one that leaves time to load.
 */
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/presentation/publishing/KesaPrintView.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tools/map_image/FixtureTileServer.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Records what the page asks for and answers with plain pictures of one colour (or none).
struct RecordingPictures final : KesaPrintPictureSource {
    struct Call {
        QString what;
        platform::Size pixels;
        // Lets a whole list of requests be compared in one check, including their order.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    // Makes the map of a single activity come back as a null picture. The request is still
    // recorded.
    bool failMap = false;

    static QImage solid(platform::Size pixels, QColor colour)
    {
        // Sizes may be fractional, as A4 is 2479.17 pixels wide, and are rounded up so that the
        // picture is not smaller than asked.
        QImage image(int(std::ceil(pixels.width)), int(std::ceil(pixels.height)), QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }
    QImage chartImageForActivity(const ActivityPtr&, platform::Size pixels) override
    {
        calls.push_back({QStringLiteral("chart"), pixels});
        return solid(pixels, Qt::blue);
    }
    QImage mapImageForActivity(const ActivityPtr&, platform::Size pixels) override
    {
        calls.push_back({QStringLiteral("map"), pixels});
        return failMap ? QImage() : solid(pixels, Qt::green);
    }
    QImage mapImageForActivities(const std::vector<ActivityPtr>& activities, platform::Size pixels) override
    {
        // The number of activities becomes part of the text, so "places 2" also proves that the
        // whole list was passed on.
        calls.push_back({QStringLiteral("places %1").arg(activities.size()), pixels});
        return solid(pixels, Qt::green);
    }
};

// Lets a failed comparison print requests in readable form. It stands in the namespace of
// RecordingPictures so that the test library finds it.
std::ostream& operator<<(std::ostream& out, const RecordingPictures::Call& call)
{
    return out << qPrintable(call.what) << " " << call.pixels.width << " x " << call.pixels.height;
}

ActivityPtr someActivity()
{
    // Built once and shared by the tests here, so none of them may change the run. The document is
    // declared first and therefore outlives the run made from it.
    static mappane::TypedDocument document;
    static const ActivityPtr run = publishingtest::fixtureRun(document, 60);
    return run;
}

// The page drawn into an image of its own size in points (one pixel a point).
QImage drawnPage(const KesaPrintView& view)
{
    const platform::Size size = view.frame().size;
    QImage page(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    // The target has the size of the view's frame, so the page is drawn unscaled and a pixel can
    // be looked up by its position in points.
    view.draw(painter, QRectF(0, 0, size.width, size.height));
    return page;
}

} // namespace

TEST(KesaPrintLayout, PagesSplitIntoMapGapAndChartInPointsAndPixels)
{
    struct Case {
        const char* name;
        platform::Size page;
        double gap, map, chart;                      // points
        double pixelWidth, pixelGap, pixelMap, pixelChart; // pixels
    };
    // Gap and map are rounded down and the chart takes the rest. For 720 points: 720 / 40 = 18,
    // (720 - 18) / 1.5 = 468, and 234 remain. In pixels the same division starts again from the
    // height at 300 per inch: 3000 / 40 = 75, then 1950 and 975. Scaling the rounded points would
    // differ: the 19 points of US Letter would give 79 pixels, not 82.
    const Case cases[] = {
        {"540 x 720", {540, 720}, 18, 468, 234, 2250, 75, 1950, 975},
        // A4: 842 / 40 = 21.05; (842 - 21) / 1.5 = 547.3; 3508.33 px high: 87, 2280, 1141.33 left.
        {"A4", {595, 842}, 21, 547, 274, 595 * 300.0 / 72, 87, 2280, 842 * 300.0 / 72 - 87 - 2280},
        // US Letter: 19.8 → 19; 773 / 1.5 = 515.3; 3300 px: 82, 2145, 1073.
        {"US Letter", {612, 792}, 19, 515, 258, 2550, 82, 2145, 1073},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The origin is not zero on purpose: the page keeps it, while the frames of the pictures
        // below start from zero within the page.
        const auto layout = KesaPrintLayout::forPage({10, 20, c.page.width, c.page.height}, true);
        EXPECT_EQ(layout.page, platform::Rect(10, 20, c.page.width, c.page.height)) << "the view keeps the page's origin";
        EXPECT_EQ(layout.gap, c.gap);
        EXPECT_EQ(layout.pixelGap, c.pixelGap);
        ASSERT_TRUE(layout.map && layout.chart);
        // Heights count from the bottom of the page, so the map, although on top, starts at chart
        // plus gap.
        EXPECT_EQ(layout.map->frame, platform::Rect(0, c.chart + c.gap, c.page.width, c.map)) << "the upper part";
        EXPECT_EQ(layout.chart->frame, platform::Rect(0, 0, c.page.width, c.chart)) << "the lower part";
        EXPECT_DOUBLE_EQ(layout.map->pixels.width, c.pixelWidth);
        EXPECT_DOUBLE_EQ(layout.map->pixels.height, c.pixelMap);
        EXPECT_DOUBLE_EQ(layout.chart->pixels.width, c.pixelWidth);
        EXPECT_DOUBLE_EQ(layout.chart->pixels.height, c.pixelChart);
    }

    const auto collection = KesaPrintLayout::forPage({0, 0, 540, 720}, false);
    ASSERT_TRUE(collection.map);
    EXPECT_FALSE(collection.chart) << "without an activity: no chart";
    EXPECT_EQ(collection.map->frame, platform::Rect(0, 0, 540, 720)) << "one map over the whole page";
    EXPECT_EQ(collection.map->pixels, platform::Size(2250, 3000));

    // The empty result must hold for both kinds of page, the one with a chart and the one with a
    // single map.
    for (bool withActivity : {true, false}) {
        const auto flat = KesaPrintLayout::forPage({0, 0, 540, 0}, withActivity);
        EXPECT_FALSE(flat.map || flat.chart) << "a zero-height page has no pictures";
    }
}

TEST(KesaPrintView, AsksForPicturesAtTheirPixelSizesMapFirstAndNoneOfZeroSize)
{
    const ActivityPtr run = someActivity();
    RecordingPictures pictures;
    // Both an activity and a list are given. The activity decides, so there is no request for
    // places, and the map is asked for before the chart.
    const KesaPrintView page = KesaPrintView::printViewWithKesaData(run, {run, run}, {0, 0, 540, 720}, pictures);
    const std::vector<RecordingPictures::Call> expected{{QStringLiteral("map"), {2250, 1950}}, {QStringLiteral("chart"), {2250, 975}}};
    EXPECT_EQ(pictures.calls, expected);
    ASSERT_EQ(page.pictures().size(), 2u);
    EXPECT_EQ(page.pictures()[0].kind, KesaPrintView::Picture::Kind::Map);
    // The map starts at 252, the 234 points of the chart plus the gap of 18.
    EXPECT_EQ(page.pictures()[0].frame, platform::Rect(0, 252, 540, 468));
    EXPECT_EQ(page.pictures()[1].kind, KesaPrintView::Picture::Kind::Chart);
    EXPECT_EQ(page.pictures()[1].frame, platform::Rect(0, 0, 540, 234));

    pictures.calls.clear();
    const KesaPrintView places = KesaPrintView::printViewWithKesaData(nullptr, {run, run}, {0, 0, 540, 720}, pictures);
    EXPECT_EQ(pictures.calls, (std::vector<RecordingPictures::Call>{{QStringLiteral("places 2"), {2250, 3000}}}));
    ASSERT_EQ(places.pictures().size(), 1u);
    EXPECT_EQ(places.pictures()[0].frame, platform::Rect(0, 0, 540, 720));

    // The earlier requests are cleared, so an empty list at the end proves that neither page
    // without height nor page without width asked for a picture.
    pictures.calls.clear();
    EXPECT_TRUE(KesaPrintView::printViewWithKesaData(run, {}, {0, 0, 540, 0}, pictures).isEmpty());
    EXPECT_TRUE(KesaPrintView::printViewWithKesaData(nullptr, {}, {0, 0, 0, 720}, pictures).isEmpty());
    EXPECT_TRUE(pictures.calls.empty()) << "nothing is made for a zero size";
}

TEST(KesaPrintView, DrawsTheMapAboveTheGapAndTheChartBelowAndLeavesAFailedPictureEmpty)
{
    const ActivityPtr run = someActivity();
    RecordingPictures pictures;
    const QImage page = drawnPage(KesaPrintView::printViewWithKesaData(run, {}, {0, 0, 540, 720}, pictures));
    // Painter rows from the top: map 0–467, gap 468–485, chart 486–719.
    EXPECT_EQ(page.pixelColor(270, 5), QColor(Qt::green));
    EXPECT_EQ(page.pixelColor(270, 466), QColor(Qt::green));
    EXPECT_EQ(page.pixelColor(270, 476), QColor(Qt::white)) << "the gap stays empty";
    EXPECT_EQ(page.pixelColor(270, 488), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(3, 715), QColor(Qt::blue));

    pictures.failMap = true;
    const KesaPrintView withoutMap = KesaPrintView::printViewWithKesaData(run, {}, {0, 0, 540, 720}, pictures);
    // The failed map is missing from the list of pictures, but the chart must not move up into its
    // place.
    ASSERT_EQ(withoutMap.pictures().size(), 1u);
    const QImage chartOnly = drawnPage(withoutMap);
    EXPECT_EQ(chartOnly.pixelColor(270, 200), QColor(Qt::white)) << "the map's frame stays empty";
    EXPECT_EQ(chartOnly.pixelColor(270, 600), QColor(Qt::blue)) << "and the chart is printed";
}

TEST(KesaPrintView, AMapWhoseTilesMissTheDeadlineKeepsPlaceholdersAndTheChartIsWhole)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    const ActivityPtr run = someActivity();
    KesaData data;
    tools::FixtureTileServer tiles; // would answer at once; the deadline is already over
    BRMapPreferences settings;
    settings.setOpenStreetMapTileURLTemplate(tiles.tileTemplate());
    settings.setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);
    // Without a disk cache, tiles stored by an earlier run cannot fill the map that is meant to
    // miss its deadline.
    settings.setDiskCacheDisabled(true);
    const platform::Rect page{0, 0, 180, 240};
    // The late page is made first, so it cannot profit from tiles loaded for the page that waits.
    // The last argument is the deadline: 0 leaves no time, 10 leaves plenty.
    const KesaPrintView late = KesaPrintView::printViewWithKesaData(data, run, {}, page, &settings, 0.0);
    const KesaPrintView onTime = KesaPrintView::printViewWithKesaData(data, run, {}, page, &settings, 10.0);
    ASSERT_EQ(late.pictures().size(), 2u) << "the map with placeholders, and the chart";
    ASSERT_EQ(onTime.pictures().size(), 2u);
    // The map is the first picture and the chart the second, in the order in which the view asks
    // for them.
    const QImage& lateMap = late.pictures()[0].image;
    const QImage& servedMap = onTime.pictures()[0].image;
    EXPECT_EQ(lateMap.size(), servedMap.size());
    // Fixture tiles above level 3 are light red; a corner away from the track shows the tile.
    EXPECT_EQ(qRed(servedMap.pixel(4, 4)), 255);
    EXPECT_NE(lateMap.pixel(4, 4), servedMap.pixel(4, 4)) << "a tile that came too late keeps its placeholder";
    EXPECT_EQ(late.pictures()[1].image, onTime.pictures()[1].image) << "the chart is the same either way";
}
