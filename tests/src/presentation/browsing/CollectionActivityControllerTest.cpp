#include "src/presentation/browsing/CollectionActivityController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "tools/tile_sheet/TileSheet.h"

#include <gtest/gtest.h>

using platform::Rect;

namespace {

class CollectionActivityControllerTest : public ::testing::Test {
protected:
    QImage draw(const ActivityPtr& activity, const LapMetricsPtr& lap = nullptr, platform::Size size = {228, 164})
    {
        return tilesheet::drawTile(renderer, activity, lap, size, 1.0, false);
    }

    tilesheet::SheetHost host;
    KesaActivityTypes types;
    CollectionActivityController renderer{&host, &types, false, 0};
};

} // namespace

TEST_F(CollectionActivityControllerTest, ActivityTileAnswers)
{
    const ActivityPtr activity = tilesheet::fixtureActivity();
    renderer.setActivity(activity);
    EXPECT_TRUE(renderer.supportsExtendedFeatures());
    EXPECT_EQ(renderer.headerText(), QStringLiteral("Lakeside loop"));
    EXPECT_TRUE(renderer.supportsTopItemLabelText());
    EXPECT_TRUE(renderer.topItemLabelText().contains(QStringLiteral("Zurich")));
    EXPECT_EQ(renderer.textForButton(3), QStringLiteral("\u21BB 2"));
    EXPECT_EQ(renderer.textForButton(4), QStringLiteral("\u25A2 1"));
    EXPECT_EQ(renderer.rating(), 3);
    EXPECT_EQ(renderer.tags().size(), 2);
    EXPECT_TRUE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));
    EXPECT_FALSE(renderer.secondaryIconText().isEmpty()) << "the temperature";

    // No laps: no button 3; no equipment: the "-" text.
    activity->setLaps(std::nullopt);
    activity->setEquipmentIds(std::nullopt);
    EXPECT_TRUE(renderer.textForButton(3).isEmpty());
    EXPECT_EQ(renderer.textForButton(4), platform::localized(QStringLiteral("COLLECTION-NOEQUIPMENT:\\U25A2 -")));
    EXPECT_EQ(renderer.textForButton(4), QStringLiteral("\u25A2 -"));

    // No weather: still an icon (the unknown condition), no text.
    activity->weatherData()->clear();
    EXPECT_TRUE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));
    EXPECT_TRUE(renderer.secondaryIconText().isEmpty());
    renderer.setSuppressWeatherButton(true);
    EXPECT_FALSE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));
    renderer.setActivity(nullptr);
}

TEST_F(CollectionActivityControllerTest, NauticalTypesShowTheWind)
{
    const ActivityPtr activity = tilesheet::fixtureActivity(200, QStringLiteral("Sailing"));
    types.activityTypeForId(QStringLiteral("Sailing"))->setUsesNauticalUnits(true);
    renderer.setActivity(activity);
    const auto arrow = renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0));
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->size(), QSize(32, 32)) << "16 × 16 points at twice the pixels";
    EXPECT_FALSE(renderer.secondaryIconText().isEmpty()) << "the wind speed";
    // Without a wind angle: a circle of diameter 6 around the centre (its middle stays empty).
    activity->weatherData()->clear();
    const auto circle = renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0));
    EXPECT_EQ(qAlpha(circle->pixel(16, 16)), 0);
    EXPECT_GT(qAlpha(circle->pixel(16, 10)), 0);
    EXPECT_TRUE(renderer.secondaryIconText().isEmpty());
    renderer.setActivity(nullptr);
}

TEST_F(CollectionActivityControllerTest, MetricOrder)
{
    // Every display text present, named by its key: the lines show which keys were taken, in order.
    static const char* const kKeys[] = {"laps",      "date-inline",     "duration",       "distance",
                                        "avgPace",   "avgSpeed",        "elevation",      "vitals",
                                        "power_effective", "powerAndEnergy", "swimStrokes", "swimStrokeType"};
    auto linesOf = [](CollectionActivityController& tile, const ActivityPtr& activity, const LapMetricsPtr& lap) {
        tile.setActivity(activity);
        tile.setLap(lap);
        KesaDataMetrics::Metrics all;
        for (const char* key : kKeys) all[QString::fromLatin1(key)] = QString::fromLatin1(key);
        tile.properties().setMetrics(all);
        tile.collectMetrics();
        QStringList lines;
        for (const platform::Value& line : tile.metrics())
            lines << line.toDictionary().value(BRMarkerMetricTextInfoKey).toString();
        tile.setLap(nullptr);
        tile.setActivity(nullptr);
        return lines;
    };
    const QStringList common{"duration", "distance"};
    const QStringList tail{"elevation", "vitals", "power_effective", "powerAndEnergy"};
    const ActivityPtr run = tilesheet::fixtureActivity(100);
    EXPECT_EQ(linesOf(renderer, run, nullptr), QStringList{"date-inline"} + common + QStringList{"avgPace"} + tail);
    const ActivityPtr ride = tilesheet::fixtureActivity(100, QStringLiteral("Cycling"));
    EXPECT_EQ(linesOf(renderer, ride, nullptr), QStringList{"date-inline"} + common + QStringList{"avgSpeed"} + tail);
    CollectionActivityController condensed(&host, &types, true, 0);
    EXPECT_EQ(linesOf(condensed, run, nullptr), common + QStringList{"avgPace"} + tail) << "no inline date condensed";
    // A lap: "laps" first; a swimming lap adds its strokes.
    const QStringList lapLines = QStringList{"laps", "date-inline"} + common + QStringList{"avgPace"} + tail;
    EXPECT_EQ(linesOf(renderer, run, (*run->laps())[0]), lapLines);
    const ActivityPtr swim = tilesheet::fixtureActivity(100, QStringLiteral("Swimming"));
    const QStringList swimLap = linesOf(renderer, swim, (*swim->laps())[0]);
    ASSERT_GE(swimLap.size(), 2);
    EXPECT_EQ(swimLap.mid(swimLap.size() - 2), (QStringList{"swimStrokes", "swimStrokeType"}));
    EXPECT_EQ(swimLap.first(), QStringLiteral("laps"));
}

TEST_F(CollectionActivityControllerTest, LapTileHasNoExtendedFeatures)
{
    const ActivityPtr activity = tilesheet::fixtureActivity();
    activity->setSelectionOrderIndex(0);
    const LapMetricsPtr lap = (*activity->laps())[1];
    renderer.setActivity(activity);
    renderer.setLap(lap);
    EXPECT_FALSE(renderer.supportsExtendedFeatures());
    EXPECT_TRUE(renderer.headerText().isEmpty());
    EXPECT_FALSE(renderer.supportsTopItemLabelText());
    EXPECT_TRUE(renderer.badgeText().isEmpty());
    EXPECT_FALSE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));
    renderer.setLap(nullptr);
    renderer.setActivity(nullptr);
    draw(activity, lap, CollectionActivityController::kStandardLapItemSize);
    EXPECT_FALSE(renderer.lastDrawnFeatureLine());
    EXPECT_TRUE(renderer.lastBadgeRect().isEmpty());
    EXPECT_FALSE(renderer.lastGraphRect().isEmpty()) << "the lap's part of the track";
}

TEST_F(CollectionActivityControllerTest, BadgeColourOnlyForTheFirstSelected)
{
    const int64_t limit = AppPreferences::sharedPreferences().maximumNumberOfActivitiesInChartAndTrack();
    ASSERT_GT(limit, 0);
    const ActivityPtr activity = tilesheet::fixtureActivity(100);
    renderer.setActivity(activity);
    EXPECT_TRUE(renderer.badgeText().isEmpty()) << "not selected";
    activity->setSelectionOrderIndex(0);
    EXPECT_EQ(renderer.badgeText(), QStringLiteral("1"));
    EXPECT_EQ(renderer.badgeColor(), BRColors::colorForMultiSeriesChartSeriesWithIndex(0));
    activity->setSelectionOrderIndex(limit - 1);
    EXPECT_TRUE(renderer.badgeColor());
    activity->setSelectionOrderIndex(limit);
    EXPECT_EQ(renderer.badgeText(), QString::number(limit + 1));
    EXPECT_FALSE(renderer.badgeColor()) << "later ones get the default red";
    renderer.setActivity(nullptr);
}

TEST_F(CollectionActivityControllerTest, TileGraphIsTheTrackInTheUpperTwoThirds)
{
    const ActivityPtr activity = tilesheet::fixtureActivity();
    const QImage image = draw(activity);
    const Rect graph = renderer.lastGraphRect();
    ASSERT_FALSE(graph.isEmpty());
    // The track's colour appears in the graph's upper two thirds and not in its lowest third
    // (y up in the tile, rows down in the image).
    const QColor colour = BRColors::thumbnailTrackColor().toQColor();
    auto found = [&](double y0, double y1) {
        for (int y = int(y0); y < int(y1); ++y)
            for (int x = int(graph.minX()); x < int(graph.maxX()); ++x)
                if (image.pixelColor(x, image.height() - 1 - y).rgb() == colour.rgb()) return true;
        return false;
    };
    const double third = graph.height() - std::trunc(2.0 / 3.0 * graph.height());
    EXPECT_TRUE(found(graph.minY() + third, graph.maxY()));
    EXPECT_FALSE(found(graph.minY(), graph.minY() + third - 2));
}
