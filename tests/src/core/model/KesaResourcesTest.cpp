/*
 * Checks the shared lookup of metric symbols, weather and wind image names, and tinted images.
 * Names that are not known fall back to a given file name or to a null result, and tinted images
 * are cached, so a repeated request returns the same object.
 */
#include "src/core/model/KesaResources.h"

#include <gtest/gtest.h>

TEST(KesaResources, MetricSymbols)
{
    const auto& symbols = KesaResources::sharedResources().metricSymbols();
    EXPECT_EQ(symbols.size(), 56);
    EXPECT_EQ(symbols.value("heartrate"), QString(QChar(0x2665)));
    EXPECT_EQ(symbols.value("windSpeed"), QString(QChar(0x2601)));
    EXPECT_EQ(symbols.value("value-same"), "=");
    EXPECT_TRUE(symbols.value("no such metric").isNull());
    EXPECT_EQ(&KesaResources::sharedResources(), &KesaResources::sharedResources());
}

TEST(KesaResources, WeatherImageFileNamesFallBack)
{
    const auto& resources = KesaResources::sharedResources();
    struct Case {
        QString name, condition, wind;
    };
    // The second name is a wind direction and no weather condition, so one lookup finds it while
    // the other falls back; the empty name falls back in both.
    for (const Case& c : {Case{"partly-cloudy day", "wib_partlycloudyday", "wdb_none"},
                          Case{"NNE", "wib_unknown", "wdb_nne"}, Case{"", "wib_unknown", "wdb_none"}}) {
        EXPECT_EQ(resources.imageFilenameForWeatherCondition(c.name), c.condition) << qPrintable(c.name);
        EXPECT_EQ(resources.imageFilenameForWeatherWindDirection(c.name), c.wind) << qPrintable(c.name);
    }
    EXPECT_TRUE(resources.imageFilenameForIconWithName("nothing", "wib_", QString()).isNull());
}

TEST(KesaResources, TintedImagesAreMadeOncePerNameColourAndSize)
{
    auto& resources = KesaResources::sharedResources();
    const auto red = platform::Color::calibratedRGB(1, 0, 0);
    const auto blue = platform::Color::calibratedRGB(0, 0, 1);
    auto first = resources.imageForWeatherCondition("rain", red, QSize(16, 16));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(16, 16));
    // Compares pointers, not pixels: an equal but newly made image would fail.
    EXPECT_EQ(resources.imageForWeatherCondition("rain", red, QSize(16, 16)), first);
    auto other = resources.imageForWeatherCondition("rain", blue, QSize(16, 16));
    EXPECT_NE(other, first);

    // Every visible pixel takes the colour; the template's shape (alpha) stays.
    auto own = resources.tintedImageNamed("wib_clearday", blue, QSize());
    ASSERT_TRUE(own);
    // An empty requested size keeps the template's own size, here 32 by 32.
    EXPECT_EQ(own->size(), QSize(32, 32));
    int opaque = 0;
    for (int y = 0; y < own->height(); ++y) {
        for (int x = 0; x < own->width(); ++x) {
            const QColor c = own->pixelColor(x, y);
            if (c.alpha() == 255) {
                ++opaque;
                // The mask removes the alpha byte, leaving pure blue.
                EXPECT_EQ(c.rgb() & 0xFFFFFF, 0x0000FFu);
            }
        }
    }
    // Without this, an image with no opaque pixel would pass the loop unchecked.
    EXPECT_GT(opaque, 20);
    EXPECT_EQ(own->pixelColor(0, 0).alpha(), 0);
    EXPECT_FALSE(resources.tintedImageNamed("no_such_image", blue, QSize()));
}
