/*
 * Checks how the map settings choose a tile provider and build its tile addresses and label text
 * styles. The first tests follow a stored row index through validation, observers and the
 * availability of servers to the provider a map's tile cache draws. The later ones compare
 * addresses built from templates, formats and quadkeys with strings worked out by hand. A
 * recurring distinction is between the stored provider, which keeps its index, and the effective
 * one, which can fall back when a server is not configured. Indexes in the code count from 0,
 * while the rows named in comments count from 1, so index 6 is row 7.
 */
#include "BRFramework/map/settings/BRMapPreferences.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "MapTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using platform::TextAlignment;

// Setting an index takes effect, and tells observers, when it names an existing row other than the
// current one. With nine rows the valid range is 0 to 8.
TEST(BRMapPreferencesTest, ProviderIndexChangesOnlyForAnotherExistingRow)
{
    auto preferences = maptest::preferences();
    int notices = 0;
    auto observation = preferences->addObserver([&](auto&&...) { ++notices; }, QStringLiteral("mapProvider"));
    EXPECT_EQ(preferences->mapProviders().size(), 9u);
    EXPECT_EQ(preferences->currentMapProviderIndex(), 0);
    // The three values are one below the range, one past its end, and the row already in use. Each
    // must leave both the index and the notice count as they were.
    for (const long index : {-1L, 9L, 0L}) preferences->setCurrentMapProviderByIndex(index);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(preferences->currentMapProviderIndex(), 0);
    preferences->setCurrentMapProviderByIndex(6);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(preferences->mapProvider()->name(), "OpenStreetMap");
    // The observer counts through a reference to a local variable, so it is detached while that
    // variable still exists.
    preferences->removeObserver(observation.get(), QStringLiteral("mapProvider"));
}

TEST(BRMapPreferencesTest, RowsWithoutTheirServerAreNotOfferedAndDrawTheOpenStreetMapRow)
{
    auto preferences = maptest::preferences();
    // The list is read from the preferences again on every call, so the same helper shows the rows
    // before and after the hosts are set.
    const auto names = [&] {
        QStringList list;
        for (const auto& provider : preferences->availableMapProviders()) list << provider->name();
        return list;
    };
    EXPECT_EQ(names(), QStringList({"OpenStreetMap"}));

    // The stored default, row 1, needs the provider service: the map draws row 7 and the stored
    // index stays.
    auto map = std::make_shared<BRMap>(preferences, BRMapPixelBounds{{0, 0}, {512, 512}});
    EXPECT_EQ(preferences->currentMapProviderIndex(), 0);
    EXPECT_EQ(map->cache()->mapProvider()->name(), "OpenStreetMap");
    // Storing an unavailable row is accepted: the index becomes 5 although the map goes on drawing
    // index 6.
    preferences->setCurrentMapProviderByIndex(5); // the cycle map without a host: still row 7
    EXPECT_EQ(map->cache()->mapProvider()->name(), "OpenStreetMap");
    EXPECT_EQ(preferences->currentMapProviderIndex(), 5);

    // These three settings together complete the list: the cycle host serves index 5, the quest
    // host index 8, and the request format the rows that depend on the provider service. The
    // format has four placeholders, for name, client, state and version.
    preferences->setCycleMapTileHost(QStringLiteral("https://cycle.example.org"));
    preferences->setMapQuestTileHost(QStringLiteral("https://quest.example.org"));
    preferences->setMapInfoRequestURIFormat(QStringLiteral("https://info.example.org/i?n=%@&c=%@&s=%@&v=%@"));
    EXPECT_EQ(names().size(), 9);
    // The choice stored earlier, index 5, takes effect now that its host is known, without being
    // set again.
    EXPECT_EQ(preferences->effectiveMapProvider()->name(), "OpenCycleMap");
    preferences->setCurrentMapProviderByIndex(0); // the observed change rebuilds the map's cache
    EXPECT_EQ(map->cache()->mapProvider()->name(), "Kesalog Terrain");
    // The name stays the identifier the tile service and the disk cache know; menus show the program's name.
    EXPECT_EQ(preferences->mapProviders()[0]->title(), QCoreApplication::applicationName() + " Terrain");
    for (const auto& provider : preferences->mapProviders())
        EXPECT_FALSE(provider->title().contains("Kesalog")) << provider->title().toStdString();
    // The arguments are zoom, x and y, and they keep that order in the path: zoom 3, x 5, y 2
    // gives 3/5/2.
    EXPECT_EQ(preferences->mapProviders()[5]->staticTileURLString(3, 5, 2), "https://cycle.example.org/cycle/3/5/2.png");
    EXPECT_EQ(preferences->mapProviders()[8]->staticTileURLString(3, 5, 2),
              "https://quest.example.org/tiles/1.0.0/sat/3/5/2.png");
    // Availability follows the current setting, so taking the host away withdraws a row that was
    // offered a moment ago.
    preferences->setCycleMapTileHost(QString());
    EXPECT_FALSE(preferences->isMapProviderAvailable(*preferences->mapProviders()[5]));
}

TEST(BRMapPreferencesTest, TileAddressesFromTemplatesFormatsAndQuadkeys)
{
    auto preferences = maptest::preferences();
    const BRMapProviderPtr osm = preferences->mapProviders()[BRMapPreferences::kOpenStreetMapRow];
    preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("https://{s}.tiles.example.org/{z}/{x}/{y}.png"));
    // The subdomain letter depends on the tile: lowering y from 2 to 1 moves the host from b to a.
    // A given tile must keep its letter, or the same picture would be known under several
    // addresses.
    EXPECT_EQ(osm->staticTileURLString(3, 5, 2), "https://b.tiles.example.org/3/5/2.png");
    EXPECT_EQ(osm->staticTileURLString(3, 5, 1), "https://a.tiles.example.org/3/5/1.png");
    // An empty subdomain list must not break the choice of a letter. The placeholder is replaced
    // by nothing and the dot after it stays.
    osm->setSubDomains({});
    EXPECT_EQ(osm->staticTileURLString(3, 5, 2), "https://.tiles.example.org/3/5/2.png");
    {
        // Test programs point new maps at loopback through the environment; without it, the public template.
        const QByteArray loopback = qgetenv("BR_MAP_TILE_URL_TEMPLATE");
        // The environment belongs to the whole process, so the value is saved first and put back
        // below. A new preferences object is built for each check because the variable serves as
        // the starting value of new objects.
        qunsetenv("BR_MAP_TILE_URL_TEMPLATE");
        EXPECT_EQ(BRMapPreferences().openStreetMapTileURLTemplate(), "https://tile.openstreetmap.org/{z}/{x}/{y}.png");
        qputenv("BR_MAP_TILE_URL_TEMPLATE", loopback);
        EXPECT_EQ(BRMapPreferences().openStreetMapTileURLTemplate(), QString::fromUtf8(loopback));
    }

    // The format takes five values in order: subdomain, zoom, x, y and a suffix before the
    // extension. For a static address the suffix is empty, which is why the result ends in 2.png.
    auto sub = BRMapProvider::mapProviderWithFormat("Sub", false, false, "https://%@.example.org/%ld/%ld/%ld%@.png", "", "", "");
    sub->setUsesSZXYFormat(true);
    sub->setSubDomains({"a", "b", "c"});
    EXPECT_EQ(sub->staticTileURLString(3, 5, 2), "https://b.example.org/3/5/2.png");

    const BRMapProviderPtr terrain = preferences->mapProviders()[0];
    // A row of the provider service has no address of its own, so the static form is empty. Its
    // address needs the prefix and token from the service, and the scale suffix goes between y and
    // the extension.
    EXPECT_EQ(terrain->staticTileURLString(3, 5, 2), "");
    EXPECT_EQ(terrain->dynamicTileURLString("https://p.example.org/v4", "T0K", 3, 5, 2, "@2x"),
              "https://p.example.org/v4/3/5/2@2x.png?access_token=T0K");

    // A quadkey has one digit per zoom level, highest bit first, each being the x bit plus twice
    // the y bit. For zoom 3, x 3 is 011 and y 5 is 101, which gives 2, 1, 3. Zoom 0 has no bits
    // and so an empty key.
    struct Case {
        long z, x, y;
        const char* key;
    } cases[] = {{3, 3, 5, "213"}, {0, 0, 0, ""}, {1, 1, 1, "3"}, {2, 0, 3, "22"}};
    for (const Case& c : cases) EXPECT_EQ(BRMapProvider::quadKeyForZoom(c.z, c.x, c.y), c.key) << c.z << c.x << c.y;
    auto quad = BRMapProvider::mapProviderWithURLString("Quad", false, false, "https://q/{q}.png", "", "", "");
    quad->setUsesQuadKeys(true);
    EXPECT_EQ(quad->staticTileURLString(3, 3, 5), "https://q/213.png");
}

TEST(BRMapPreferencesTest, ParagraphStyleOnlyForLineBreakCentringOrAnAlignment)
{
    using P = BRMapPreferences;
    // The first three fields are the input, the others the expected result. Natural counts as no
    // alignment, so the first row gets no style at all. An explicit alignment wins over centring:
    // centred with Right stays Right, while centred with Natural becomes Center.
    struct Case {
        bool lineBreak, centered;
        TextAlignment alignment;
        bool hasStyle;
        TextAlignment expectedAlignment;
        platform::LineBreakMode expectedMode;
    } cases[] = {
        {false, false, TextAlignment::Natural, false, TextAlignment::Natural, platform::LineBreakMode::ByWordWrapping},
        {false, false, TextAlignment::Left, true, TextAlignment::Left, platform::LineBreakMode::ByWordWrapping},
        {true, false, TextAlignment::Natural, true, TextAlignment::Natural, platform::LineBreakMode::ByTruncatingTail},
        {false, true, TextAlignment::Natural, true, TextAlignment::Center, platform::LineBreakMode::ByWordWrapping},
        {false, true, TextAlignment::Right, true, TextAlignment::Right, platform::LineBreakMode::ByWordWrapping},
    };
    for (const Case& c : cases) {
        const auto attributes = P::textAttributesWithSize(12, false, c.lineBreak, c.centered, std::nullopt, c.alignment);
        // This has to be an assertion that ends the test, because the block below dereferences the
        // style when one is expected.
        ASSERT_EQ(attributes.paragraphStyle().has_value(), c.hasStyle) << int(c.alignment);
        if (c.hasStyle) {
            EXPECT_EQ(attributes.paragraphStyle()->alignment, c.expectedAlignment);
            EXPECT_EQ(attributes.paragraphStyle()->lineBreakMode, c.expectedMode);
        }
        // With no colour passed the label colour is used, and with no kerning passed the attribute
        // stays unset instead of being zero.
        EXPECT_EQ(attributes.foregroundColor(), BRColors::labelColor());
        EXPECT_FALSE(attributes.kerning().has_value());
    }
    // The kerning argument comes last and must arrive unchanged, negative values included; the
    // second argument selects the bold font.
    const auto kerned = P::textAttributesWithSize(9, true, false, false, platform::Color::calibratedWhite(0.25),
                                                  TextAlignment::Natural, -0.7);
    EXPECT_EQ(kerned.kerning(), -0.7);
    EXPECT_TRUE(kerned.font()->bold());
    EXPECT_EQ(P().markerBubbleAttentionTextAttributes().foregroundColor(), platform::Color::calibratedWhite(0.14));
}
