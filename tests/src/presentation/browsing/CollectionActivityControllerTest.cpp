/*
 * Tests the tile that shows an activity or one of its laps: its texts and icons, the order of its
 * metric lines, its track graph, and the reuse of earlier drawings. A test sets the activity and
 * then the lap, draws or asks, and detaches both again. The reuse tests also activate a state kept
 * per activity around each drawing, and compare the picture pixel for pixel with that of a
 * renderer that has kept nothing. The unit source is shared by the whole process, so tests that
 * replace it put the earlier one back.
 */
#include "src/presentation/browsing/CollectionActivityController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/Units.h"
#include "tools/tile_sheet/TileSheet.h"

#include <gtest/gtest.h>
#include <functional>
#include <optional>

using platform::Rect;

namespace {

class CollectionActivityControllerTest : public ::testing::Test {
protected:
    // The settings install their source of unit choices when first read: read them before any
    // drawing, so that the units do not change between two drawings of a test.
    CollectionActivityControllerTest() { AppPreferences::sharedPreferences(); }

    // Draws at scale 1.0, one pixel to a point. The graph test depends on this, because it uses
    // tile coordinates as pixel positions.
    QImage draw(const ActivityPtr& activity, const LapMetricsPtr& lap = nullptr, platform::Size size = {228, 164})
    {
        return tilesheet::drawTile(renderer, activity, lap, size, 1.0, false);
    }

    // The renderer is given pointers to the host and the types. Both are declared before it, so
    // they exist when it is constructed and are destroyed after it.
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
    // Button 3 shows the number of laps and button 4 the number of equipment items, each after its
    // symbol. The fixture activity therefore has two laps and one item of equipment.
    EXPECT_EQ(renderer.textForButton(3), QStringLiteral("\u21BB 2"));
    EXPECT_EQ(renderer.textForButton(4), QStringLiteral("\u25A2 1"));
    EXPECT_EQ(renderer.rating(), 3);
    EXPECT_EQ(renderer.tags().size(), 2);
    EXPECT_TRUE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));
    EXPECT_FALSE(renderer.secondaryIconText().isEmpty()) << "the temperature";

    // No laps: no button 3; no equipment: the "-" text.
    activity->setLaps(std::nullopt);
    // The activity changes while it is set on the renderer. The texts have to follow without
    // another setActivity, so they cannot be a copy taken when the activity was set.
    activity->setEquipmentIds(std::nullopt);
    EXPECT_TRUE(renderer.textForButton(3).isEmpty());
    EXPECT_EQ(renderer.textForButton(4), platform::localized(QStringLiteral("COLLECTION-NOEQUIPMENT:\\U25A2 -")));
    // The check above compares with a table lookup, which would also agree if the lookup gave a
    // wrong text on both sides. This one pins the characters that are shown.
    EXPECT_EQ(renderer.textForButton(4), QStringLiteral("\u25A2 -"));

    // No weather: still an icon (the unknown condition), no text.
    activity->weatherData()->clear();
    EXPECT_TRUE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));
    EXPECT_TRUE(renderer.secondaryIconText().isEmpty());
    renderer.setSuppressWeatherButton(true);
    EXPECT_FALSE(renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0)));
    // The renderer belongs to the fixture and outlives this local activity, so it is detached
    // before the activity goes out of scope.
    renderer.setActivity(nullptr);
}

TEST_F(CollectionActivityControllerTest, NauticalTypesShowTheWind)
{
    const ActivityPtr activity = tilesheet::fixtureActivity(200, QStringLiteral("Sailing"));
    // Nautical units are a property of the type, not of the activity. The flag is set before the
    // activity is handed to the renderer.
    types.activityTypeForId(QStringLiteral("Sailing"))->setUsesNauticalUnits(true);
    renderer.setActivity(activity);
    const auto arrow = renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0));
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->size(), QSize(32, 32)) << "16 × 16 points at twice the pixels";
    EXPECT_FALSE(renderer.secondaryIconText().isEmpty()) << "the wind speed";
    // Without a wind angle: a circle of diameter 6 around the centre (its middle stays empty).
    activity->weatherData()->clear();
    const auto circle = renderer.secondaryIconWithColor(platform::Color::calibratedWhite(0));
    // The image has two pixels to a point, so the centre is pixel (16, 16) and a radius of 3
    // points is 6 pixels. Pixel (16, 10) lies 6 rows above the centre, on the line of the circle,
    // while the centre itself stays transparent.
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
    // Puts the made-up texts in after the item is set and before collectMetrics, which picks from
    // them and builds the lines. The lap is set after its activity and removed before it, the
    // order used throughout these tests.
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
    // Pace and speed are both on offer, so the choice between them comes from the activity's type
    // and not from a missing text: the run takes "avgPace", the ride "avgSpeed".
    EXPECT_EQ(linesOf(renderer, run, nullptr), QStringList{"date-inline"} + common + QStringList{"avgPace"} + tail);
    const ActivityPtr ride = tilesheet::fixtureActivity(100, QStringLiteral("Cycling"));
    EXPECT_EQ(linesOf(renderer, ride, nullptr), QStringList{"date-inline"} + common + QStringList{"avgSpeed"} + tail);
    CollectionActivityController condensed(&host, &types, true, 0);
    // The condensed tile differs in one line only, and the rest keeps its order.
    EXPECT_EQ(linesOf(condensed, run, nullptr), common + QStringList{"avgPace"} + tail) << "no inline date condensed";
    // A lap: "laps" first; a swimming lap adds its strokes.
    const QStringList lapLines = QStringList{"laps", "date-inline"} + common + QStringList{"avgPace"} + tail;
    EXPECT_EQ(linesOf(renderer, run, (*run->laps())[0]), lapLines);
    const ActivityPtr swim = tilesheet::fixtureActivity(100, QStringLiteral("Swimming"));
    const QStringList swimLap = linesOf(renderer, swim, (*swim->laps())[0]);
    // The size is checked first because the next line counts back from the end. For the swim only
    // the first line and the last two are pinned; what lies between them is left open.
    ASSERT_GE(swimLap.size(), 2);
    EXPECT_EQ(swimLap.mid(swimLap.size() - 2), (QStringList{"swimStrokes", "swimStrokeType"}));
    EXPECT_EQ(swimLap.first(), QStringLiteral("laps"));
}

TEST_F(CollectionActivityControllerTest, LapTileHasNoExtendedFeatures)
{
    const ActivityPtr activity = tilesheet::fixtureActivity();
    // Index 0 would give the activity's own tile the badge "1". Setting it here shows that a lap
    // tile has no badge even when its activity is selected.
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
    // The renderer was emptied just before, so what it reports from here on comes from this
    // drawing. The feature line and the badge must be absent while the graph is still drawn.
    draw(activity, lap, CollectionActivityController::kStandardLapItemSize);
    EXPECT_FALSE(renderer.lastDrawnFeatureLine());
    EXPECT_TRUE(renderer.lastBadgeRect().isEmpty());
    EXPECT_FALSE(renderer.lastGraphRect().isEmpty()) << "the lap's part of the track";
}

TEST_F(CollectionActivityControllerTest, BadgeColourOnlyForTheFirstSelected)
{
    const int64_t limit = AppPreferences::sharedPreferences().maximumNumberOfActivitiesInChartAndTrack();
    // With a limit of 0 there would be no coloured badge to test, and index limit - 1 below would
    // be negative.
    ASSERT_GT(limit, 0);
    const ActivityPtr activity = tilesheet::fixtureActivity(100);
    renderer.setActivity(activity);
    EXPECT_TRUE(renderer.badgeText().isEmpty()) << "not selected";
    activity->setSelectionOrderIndex(0);
    // The selection index counts from 0 and the badge text from 1.
    EXPECT_EQ(renderer.badgeText(), QStringLiteral("1"));
    EXPECT_EQ(renderer.badgeColor(), BRColors::colorForMultiSeriesChartSeriesWithIndex(0));
    // The last index that still has a colour. At index limit the badge keeps its number, limit +
    // 1, but no longer has a colour of its own.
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
    // Looks for one pixel of exactly the track's colour between two heights given in tile
    // coordinates. Pixels blended at the edge of the line do not match, and one full match is
    // enough.
    auto found = [&](double y0, double y1) {
        for (int y = int(y0); y < int(y1); ++y)
            for (int x = int(graph.minX()); x < int(graph.maxX()); ++x)
                if (image.pixelColor(x, image.height() - 1 - y).rgb() == colour.rgb()) return true;
        return false;
    };
    // The upper part is rounded down to whole points and the rest goes to the lower part: a graph
    // 100 points high gives 66 above and 34 below.
    const double third = graph.height() - std::trunc(2.0 / 3.0 * graph.height());
    EXPECT_TRUE(found(graph.minY() + third, graph.maxY()));
    // The two rows just under the border are left out, since a line running along the border has a
    // width of its own.
    EXPECT_FALSE(found(graph.minY(), graph.minY() + third - 2));
}

TEST_F(CollectionActivityControllerTest, RedrawFromTheKeptPathEqualsAFreshDrawing)
{
    const ActivityPtr activity = tilesheet::fixtureActivity();
    const platform::Size size = CollectionActivityController::kStandardActivityItemSize;
    // Draws through one state kept across drawings, as a host redrawing a tile it shows does.
    renderer.prepareStateStorageForObject(activity.get());
    // Sets the item, activates the state, draws, deactivates and detaches, in that order. The
    // state is looked up by the activity's address, so whatever one call keeps is there for the
    // next.
    auto drawKept = [&](const LapMetricsPtr& lap) {
        platform::BitmapContext bitmap(size, 2.0);
        // The ground is painted white so that the picture can be compared pixel for pixel with the
        // one drawTile returns.
        bitmap.context().setFillColor(platform::Color::calibratedWhite(1));
        bitmap.context().fillRect(Rect({0, 0}, size));
        renderer.setActivity(activity);
        renderer.setLap(lap);
        renderer.activateStateStorageForObject(activity.get());
        renderer.drawRect(bitmap.context(), Rect({0, 0}, size));
        renderer.deactivateStateStorage();
        renderer.setLap(nullptr);
        renderer.setActivity(nullptr);
        return bitmap.takeImage();
    };
    // A second renderer, because the first one holds the kept path. Drawing the reference through
    // the first could compare a kept path with itself.
    CollectionActivityController fresh{&host, &types, false, 0};
    auto drawFresh = [&](const LapMetricsPtr& lap) { return tilesheet::drawTile(fresh, activity, lap, size, 2.0, false); };

    const QImage first = drawKept(nullptr);
    EXPECT_EQ(first, drawFresh(nullptr));
    EXPECT_EQ(drawKept(nullptr), first) << "the kept path draws the same picture";
    const LapMetricsPtr lap = (*activity->laps())[1];
    // The lap is drawn through the same entry as the whole activity, so the path kept for the
    // activity must not be taken for the lap.
    EXPECT_EQ(drawKept(lap), drawFresh(lap)) << "a lap of the same activity has a path of its own";

    // A changed track (its counter moved on) is walked again: half of the loop is left.
    TrackPointVector half(activity->track()->begin(), activity->track()->begin() + 300);
    activity->setTrack(std::move(half));
    // Called once the new points are in place, so that a path walked because of this call is made
    // from them.
    activity->trackDidChange(std::nullopt);
    const QImage changed = drawKept(nullptr);
    // Shows that halving the track is visible at all; without this check, the comparison with a
    // fresh drawing could not tell a new path from a stale one that happened to look alike.
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed, drawFresh(nullptr));
    // The entry is found by address, so it is removed while the activity still exists. Otherwise
    // another activity placed at that address could meet this one's path.
    renderer.removeStateStorageForObject(activity.get());
}

namespace {
// The unit source installed by the tests is a lambda without captures, so it reads its value from
// here. A value set by one test stays for the next, so each test sets it before drawing.
int64_t g_unitOptions = kUnitOptionsAllMetric;
}

TEST_F(CollectionActivityControllerTest, TextsFollowTheUnitsOfTheMomentTheItemIsSet)
{
    // A renderer lives as long as its view: units chosen after it was made still reach its texts.
    const units::UnitOptionsSource previous = units::setCurrentUnitOptionsSource([] { return g_unitOptions; });
    const ActivityPtr activity = tilesheet::fixtureActivity(100);
    struct Case {
        int64_t options;
        QString temperature;
    };
    // 14.0 °C is 14 × 9 / 5 + 32 = 57.2 °F. The third row returns to metric, so a text that
    // changed once and then stuck would fail.
    for (const Case& c : {Case{kUnitOptionsAllMetric, QStringLiteral("14.0\u200A\u00B0C")},
                          Case{0, QStringLiteral("57.2\u200A\u00B0F")}, Case{kUnitOptionsAllMetric, QStringLiteral("14.0\u200A\u00B0C")}}) {
        g_unitOptions = c.options;
        // The activity is set again after each change of units, because that is the moment at
        // which the renderer takes them over.
        renderer.setActivity(activity);
        EXPECT_EQ(renderer.secondaryIconText(), c.temperature) << c.options;
        renderer.setActivity(nullptr);
    }
    units::setCurrentUnitOptionsSource(previous);
}

TEST_F(CollectionActivityControllerTest, AKeptTileIsCopiedOnlyWhileNothingItShowsChanged)
{
    const units::UnitOptionsSource previous = units::setCurrentUnitOptionsSource([] { return g_unitOptions; });
    const platform::Size size = CollectionActivityController::kStandardActivityItemSize;
    struct Drawn {
        QImage image;
        bool copied = false;
        Rect laps, typeIcon, stars, graph;
    };
    // Each drawing starts from a cleared layer, as the compositor redraws a whole layer.
    auto drawWith = [&](CollectionActivityController& tiles, const ActivityPtr& activity, bool selected,
                        std::optional<platform::Point> hover) {
        platform::BitmapContext bitmap(size, 2.0);
        tiles.setActivity(activity);
        tiles.setSelected(selected);
        tiles.activateStateStorageForObject(activity.get());
        // The mouse has to move after the state is activated, since the button rectangles it is
        // tested against live there, and before the drawing, so that the highlight is in the
        // picture.
        if (hover) tiles.mouseMoved(*hover);
        tiles.drawRect(bitmap.context(), Rect({0, 0}, size));
        // The rectangles are read while the state is still active, because without one they come
        // back empty. The image is filled in later, when the bitmap is finished.
        Drawn drawn{QImage(), tiles.lastDrawingWasCopied(), tiles.rectOfButton(3), tiles.rectOfButton(2),
                    tiles.ratingsRect(), tiles.lastGraphRect()};
        tiles.deactivateStateStorage();
        tiles.setActivity(nullptr);
        drawn.image = bitmap.takeImage();
        return drawn;
    };
    // One change that must make a kept tile stale. Hovering is a flag and not a position, because
    // the place of the type icon is known only after the first drawing.
    struct Case {
        const char* name;
        std::function<void(const ActivityPtr&, bool& selected)> change;
        bool hoverTypeIcon = false;
    };
    // The changes come from different places: the activity, the selection, the host window, the
    // process-wide units and the mouse. Something newly shown on the tile needs a row here, or an
    // outdated copy would go unnoticed.
    const Case cases[] = {
        {"the rating", [](const ActivityPtr& a, bool&) { a->setRating(5); }},
        {"the tags", [](const ActivityPtr& a, bool&) { a->setTags(QStringList{QStringLiteral("hills")}); }},
        {"the selection", [](const ActivityPtr&, bool& selected) { selected = true; }},
        {"the badge", [](const ActivityPtr& a, bool&) { a->setSelectionOrderIndex(0); }},
        {"the window", [this](const ActivityPtr&, bool&) { host.setMain(false); }},
        {"the units", [](const ActivityPtr&, bool&) { g_unitOptions = 0; }},
        {"the type icon under the mouse", [](const ActivityPtr&, bool&) {}, true},
    };
    // Each row takes a new activity through three drawings: the first is drawn, the second, with
    // nothing changed, is copied, and the third, after the change, is drawn again.
    for (const Case& c : cases) {
        // The host and the units outlast a row, so what "the window" or "the units" changed is set
        // back before the next one starts.
        host.setMain(true);
        g_unitOptions = kUnitOptionsAllMetric;
        const ActivityPtr activity = tilesheet::fixtureActivity();
        renderer.prepareStateStorageForObject(activity.get());
        const Drawn first = drawWith(renderer, activity, false, std::nullopt);
        EXPECT_FALSE(first.copied) << c.name;
        // Empty rectangles would make the comparisons below succeed without testing anything, and
        // the hover row needs the centre of the type icon.
        ASSERT_FALSE(first.laps.isEmpty() || first.typeIcon.isEmpty() || first.stars.isEmpty() || first.graph.isEmpty());
        const Drawn again = drawWith(renderer, activity, false, std::nullopt);
        EXPECT_TRUE(again.copied) << c.name;
        EXPECT_EQ(again.image, first.image) << c.name;
        // A copy leaves the rectangles the drawing left: the buttons and stars still take clicks.
        EXPECT_EQ(again.laps, first.laps) << c.name;
        EXPECT_EQ(again.typeIcon, first.typeIcon) << c.name;
        EXPECT_EQ(again.stars, first.stars) << c.name;
        EXPECT_EQ(again.graph, first.graph) << c.name;

        bool selected = false;
        c.change(activity, selected);
        const std::optional<platform::Point> hover =
            c.hoverTypeIcon ? std::optional(platform::Point{first.typeIcon.midX(), first.typeIcon.midY()}) : std::nullopt;
        const Drawn changed = drawWith(renderer, activity, selected, hover);
        EXPECT_FALSE(changed.copied) << c.name;
        // The change has to be visible too. A row whose change left the picture as it was would
        // say nothing about outdated copies.
        EXPECT_NE(changed.image, first.image) << c.name;
        // The same as a renderer that never saw the tile draws.
        CollectionActivityController fresh{&host, &types, false, 0};
        // Each renderer keeps its own states, so the activity's entry in the other renderer does
        // not help this one.
        fresh.prepareStateStorageForObject(activity.get());
        if (hover) drawWith(fresh, activity, selected, std::nullopt); // lays out the buttons the mouse finds
        EXPECT_EQ(changed.image, drawWith(fresh, activity, selected, hover).image) << c.name;
        renderer.removeStateStorageForObject(activity.get());
    }
    host.setMain(true);
    units::setCurrentUnitOptionsSource(previous);
}

TEST_F(CollectionActivityControllerTest, ATileGoingBackToTheLookBeforeIsCopiedAndEqualsAFreshDrawing)
{
    const platform::Size size = CollectionActivityController::kStandardActivityItemSize;
    const ActivityPtr activity = tilesheet::fixtureActivity();
    struct Drawn {
        QImage image;
        bool copied = false;
        Rect laps, typeIcon, stars, graph;
    };
    // Each drawing starts from a cleared layer, as the compositor redraws a whole layer.
    auto drawWith = [&](CollectionActivityController& tiles, bool selected) {
        platform::BitmapContext bitmap(size, 2.0);
        tiles.setActivity(activity);
        tiles.setSelected(selected);
        tiles.activateStateStorageForObject(activity.get());
        tiles.drawRect(bitmap.context(), Rect({0, 0}, size));
        Drawn drawn{QImage(),
                    tiles.lastDrawingWasCopied(),
                    tiles.rectOfButton(3),
                    tiles.rectOfButton(2),
                    tiles.ratingsRect(),
                    tiles.lastGraphRect()};
        tiles.deactivateStateStorage();
        tiles.setActivity(nullptr);
        drawn.image = bitmap.takeImage();
        return drawn;
    };
    // A tile clicked and left, then shown in a window in the background: the two looks last drawn
    // are kept, a third one is drawn and replaces the older.
    struct Step {
        bool selected;
        bool mainWindow;
        bool copied;
    };
    // Steps 0 and 1 fill the two places, and steps 2 to 4 copy from them. Step 5 pushes out the
    // unselected look of the main window and step 6 the selected one. Step 7 therefore still finds
    // the look of step 5, while step 8 asks for the one lost in step 6 and has to be drawn.
    const Step steps[] = {{false, true, false},  {true, true, false}, {false, true, true},
                          {true, true, true},    {true, true, true},  {true, false, false},
                          {false, false, false}, {true, false, true}, {true, true, false}};
    // Prepared once, before the loop, so that the looks survive from step to step.
    renderer.prepareStateStorageForObject(activity.get());
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        // Both renderers share this host, so the window state is set before either of them draws.
        host.setMain(step.mainWindow);
        const Drawn drawn = drawWith(renderer, step.selected);
        EXPECT_EQ(drawn.copied, step.copied) << "step " << i;
        // Made anew for each step, so the expected picture and rectangles come from a real
        // drawing.
        CollectionActivityController fresh{&host, &types, false, 0};
        fresh.prepareStateStorageForObject(activity.get());
        const Drawn expected = drawWith(fresh, step.selected);
        EXPECT_EQ(drawn.image, expected.image) << "step " << i;
        // A copy leaves the rectangles its look's drawing left: the buttons and stars take clicks.
        EXPECT_EQ(drawn.laps, expected.laps) << "step " << i;
        EXPECT_EQ(drawn.typeIcon, expected.typeIcon) << "step " << i;
        EXPECT_EQ(drawn.stars, expected.stars) << "step " << i;
        EXPECT_EQ(drawn.graph, expected.graph) << "step " << i;
    }
    renderer.removeStateStorageForObject(activity.get());
    host.setMain(true);
}
