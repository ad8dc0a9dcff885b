/*
 * Checks the chart and map pictures that are made without a window: their pixel size at different
 * scales, the null picture for a size of zero, and what a map shows when its tiles fail to come.
 * Maps are made either from settings that point to a closed port or from the same settings
 * redirected to a local tile server. The number of colours and a corner pixel then tell a drawn
 * picture from a blank one and a tile from a placeholder.
 */
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "src/presentation/publishing/KesaUtilities.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tools/map_image/FixtureTileServer.h"

#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// How many different colours the picture holds (a blank picture has one).
int colourCount(const QImage& image)
{
    // Looks at every second pixel of every second row, so the result is a lower bound, which is
    // enough for checks of the form "more than".
    QSet<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); y += 2)
        for (int x = 0; x < argb.width(); x += 2) colours.insert(argb.pixel(x, y));
    return int(colours.size());
}

// Map settings whose tiles never come: a closed port on the loopback, a short deadline.
std::shared_ptr<BRMapPreferences> tilelessMap()
{
    // Makes new settings on each call, so a test may change its own copy without affecting another
    // map.
    auto settings = KesaUtilities::offscreenMapPreferences(nullptr, 0.2);
    settings->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    settings->setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);
    settings->setDiskCacheDisabled(true);
    return settings;
}

} // namespace

TEST(KesaUtilitiesImages, ChartAtItsSizeAndScale)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 600);
    KesaDocumentPreferences preferences;
    const QImage chart = KesaUtilities::chartImageForActivity(run, nullptr, preferences, {500, 200});
    ASSERT_FALSE(chart.isNull());
    EXPECT_EQ(chart.size(), QSize(500, 200));
    EXPECT_GT(colourCount(chart), 10) << "a chart is drawn, not a blank";
    // The same size at scale 2 gives 1000 by 400 pixels. The picture carries that ratio, so it
    // still measures 500 by 200 when drawn.
    const QImage sharp = KesaUtilities::chartImageForActivity(run, nullptr, preferences, {500, 200}, nullptr, 2.0);
    EXPECT_EQ(sharp.size(), QSize(1000, 400));
    EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);
    // One side of zero is enough for a null picture, whichever side it is.
    for (platform::Size none : {platform::Size{0, 200}, platform::Size{500, 0}, platform::Size{0, 0}})
        EXPECT_TRUE(KesaUtilities::chartImageForActivity(run, nullptr, preferences, none).isNull()) << "a side of zero: none";
    EXPECT_TRUE(KesaUtilities::chartImageForActivity(nullptr, nullptr, preferences, {500, 200}).isNull());
}

TEST(KesaUtilitiesImages, MapsOfATrackAndOfPlacesKeepPlaceholdersForMissingTiles)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 600);
    KesaDocumentPreferences preferences;
    const QImage map = KesaUtilities::mapImageForActivity(run, nullptr, preferences, {400, 300}, tilelessMap(), nullptr,
                                                          document.types);
    ASSERT_FALSE(map.isNull());
    EXPECT_EQ(map.size(), QSize(400, 300));
    // More than four colours are required because placeholders alone also bring a few.
    EXPECT_GT(colourCount(map), 4) << "the track over the placeholders";
    // The scale applies to maps of places too: 300 by 200 at scale 2 becomes 600 by 400.
    const QImage places = KesaUtilities::mapImageForActivities({run}, document.types, preferences, {300, 200}, tilelessMap(), 2.0);
    EXPECT_EQ(places.size(), QSize(600, 400));
    EXPECT_TRUE(KesaUtilities::mapImageForActivity(run, nullptr, preferences, {0, 300}, tilelessMap()).isNull());
}

TEST(KesaUtilitiesImages, TilesComeWithinTheDeadlineBeforeThePictureIsTaken)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 600);
    KesaDocumentPreferences preferences;
    tools::FixtureTileServer tiles; // numbered tiles from 127.0.0.1, on a thread of its own
    auto served = tilelessMap();
    // The address and the short deadline of the tileless settings are both replaced. With the 0.2
    // left in place, the result would depend on how fast the server answers.
    served->setOpenStreetMapTileURLTemplate(tiles.tileTemplate());
    served->setSynchronousTileDeadline(10.0);
    const QImage withTiles = KesaUtilities::mapImageForActivity(run, nullptr, preferences, {400, 300}, served);
    // The same run at the same size without tiles, so the corner pixel can differ only because of
    // the tile beneath it.
    const QImage without = KesaUtilities::mapImageForActivity(run, nullptr, preferences, {400, 300}, tilelessMap());
    // Fixture tiles above level 3 are light red: full red in a corner far from the track.
    EXPECT_EQ(qRed(withTiles.pixel(4, 4)), 255);
    EXPECT_NE(withTiles.pixel(4, 4), without.pixel(4, 4)) << "a tile that did not come keeps its placeholder";
}
