#include "BRFramework/map/BRMapTrackController.h"

#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/map/BRMap.h"
#include "MapControllerTestSupport.h"
#include "platform/layers/Transaction.h"
#include "TrackTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

using namespace platform;
using maptest::ControllerFixture;
using maptest::pixelAt;
using maptest::render;

namespace {

using Counts = BRMapTrackController::RedisplayCounts;

// Records what the track controller tells its markers and its selection delegate, one word a call.
class RecordingMarkers : public BRMapTrackMarkers {
public:
    explicit RecordingMarkers(QStringList& log) : m_log(log) {}
    void willUpdateCoordinateMapping() override { m_log << QStringLiteral("willMap"); }
    void didUpdateCoordinateMapping(bool zoomChanged, bool firstUpdate, bool hideMarkers, bool showPlaceholder,
                                    bool) override
    {
        m_log << QStringLiteral("didMap(%1,%2,%3,%4)").arg(zoomChanged).arg(firstUpdate).arg(hideMarkers).arg(showPlaceholder);
    }
    void updateSelectionPointMarkerLocations() override { m_log << QStringLiteral("pointMarkers"); }
    void addSelection(const BRMapTrackSelectionPtr&, bool visible) override
    {
        m_log << QStringLiteral("addSelection(%1)").arg(visible);
    }
    void removeSelection(const BRMapTrackSelectionPtr&) override { m_log << QStringLiteral("removeSelection"); }
    void removeAllSelections() override { m_log << QStringLiteral("removeAllSelections"); }
    void addDirectionMarkers(bool animated) override { m_log << QStringLiteral("addDirection(%1)").arg(animated); }
    void removeDirectionMarkers(bool animated) override { m_log << QStringLiteral("removeDirection(%1)").arg(animated); }
    void updateAutomaticMarkers() override { m_log << QStringLiteral("automatic"); }
    void updateHoverCoordinate(const BRMapCoordinatePtr& c, const BRMapCoordinatePtr& previous, bool metrics) override
    {
        m_log << QStringLiteral("hover(%1,%2,%3)").arg(bool(c)).arg(bool(previous)).arg(metrics);
    }
    void prepareRemovalFromMap() override { m_log << QStringLiteral("removal"); }

private:
    QStringList& m_log;
};

class RecordingSelectionDelegate : public BRMapTrackControllerSelectionDelegate {
public:
    void trackControllerWillRemoveSelection(BRMapTrackController&, const BRMapTrackSelectionPtr&) override
    {
        events << QStringLiteral("willRemove");
    }
    void trackControllerWillRemoveSelections(BRMapTrackController&, const std::vector<BRMapTrackSelectionPtr>& all) override
    {
        events << QStringLiteral("willRemoveAll(%1)").arg(all.size());
    }
    void trackControllerDidAddSelection(BRMapTrackController&, const BRMapTrackSelectionPtr& s) override
    {
        events << QStringLiteral("didAdd(%1,%2)").arg(s->startIndex()).arg(s->endIndex());
    }
    void trackControllerDidUpdateSelection(BRMapTrackController&, const BRMapTrackSelectionPtr& s) override
    {
        events << QStringLiteral("didUpdate(%1,%2)").arg(s->startIndex()).arg(s->endIndex());
    }
    void trackControllerStartedDraggingSelection(BRMapTrackController&, const BRMapTrackSelectionPtr&) override
    {
        events << QStringLiteral("startDrag");
    }
    void trackControllerDidEndDraggingSelection(BRMapTrackController&) override { events << QStringLiteral("endDrag"); }
    QStringList events;
};

// A map controller with one track laid out from the view points given (the coordinates under them
// at the zoom given).
struct TrackFixture : ControllerFixture {
    explicit TrackFixture(const std::vector<Point>& viewPoints, double zoom = 10)
    {
        map().setZoom(zoom);
        auto coordinates = std::make_shared<BRMapTrack>();
        for (Point p : viewPoints) coordinates->push_back(map().coordinateAtPoint(p));
        track = controller->addTrack(coordinates, false, &selections, true);
        track->setMarkers(std::make_unique<RecordingMarkers>(markerLog));
        controller->updateTrackOfController(*track);
    }
    // The markers write into this fixture's log: the tracks go before it does.
    ~TrackFixture() { controller->removeAllTracks(); }
    std::vector<bool> visibility() const
    {
        std::vector<bool> flags;
        for (const BRMapCoordinatePtr& c : *track->track()) flags.push_back(c->visible());
        return flags;
    }
    QImage layerImage(const LayerPtr& layer)
    {
        return render(map().pixelBounds().size, [&](GraphicsContext& c) { track->drawLayer(*layer, c); });
    }

    RecordingSelectionDelegate selections;
    QStringList markerLog;
    std::shared_ptr<BRMapTrackController> track;
};

// A line across the view, 40 points along x from (100, 300).
std::vector<Point> lineAcross(int points, double step = 40)
{
    std::vector<Point> out;
    for (int i = 0; i < points; ++i) out.push_back({100 + step * i, 300});
    return out;
}

} // namespace

TEST(BRMapTrackController, DecimationKeepsPointsMoreThanTheDensityApart)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
        std::vector<bool> visible;
    };
    const std::vector<Case> cases = {
        {"one point stays visible", {{300, 300}}, {true}},
        {"all within the density: first and last",
         {{300, 300}, {300.3, 300}, {300.5, 300.2}, {300.2, 300.1}},
         {true, false, false, true}},
        {"a visible second point leaves the last to the rule",
         {{300, 300}, {305, 300}, {305.3, 300}},
         {true, true, false}},
        {"distance measured from the last visible point", {{300, 300}, {300.7, 300}, {301.4, 300}, {302.6, 300}},
         {true, false, true, true}},
    };
    // Above zoom 15 the line is drawn however small the track is on screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackFixture f(c.points, 16);
        EXPECT_EQ(f.track->currentTrackDetails(), 27);
        EXPECT_EQ(f.visibility(), c.visible);
    }
}

TEST(BRMapTrackController, DecimationOnTheArraysIsThePlainWalkOverTheMapPoints)
{
    // A winding track of 3,000 points about the map's centre, at several zooms and densities.
    std::vector<Point> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back({400 + 250 * std::sin(i / 300.0) + 0.3 * std::sin(i * 0.7), 300 + 200 * std::sin(i / 170.0)});
    TrackFixture f(points);
    for (double zoom : {6.0, 10.0, 13.4, 16.0}) {
        for (double density : {1.0, 2.5}) {
            SCOPED_TRACE(QStringLiteral("zoom %1 density %2").arg(zoom).arg(density).toStdString());
            f.preferences->setMaximumTrackPointDensity(density);
            f.map().setZoom(zoom);
            f.controller->updateTrackOfController(*f.track);
            // The walk over the shared coordinates' map points, as the drawer and hit tests read them.
            const BRMapTrack& track = *f.track->track();
            std::vector<bool> expected(track.size(), false);
            expected[0] = true;
            Point reference = track[0]->mapPoint();
            for (size_t i = 1; i < track.size(); ++i) {
                const Point p = track[i]->mapPoint();
                if (std::hypot(p.x - reference.x, p.y - reference.y) > density) {
                    expected[i] = true;
                    reference = p;
                }
            }
            if (std::count(expected.begin(), expected.end(), true) == 1) expected.back() = true;
            EXPECT_EQ(f.visibility(), expected);
            // And the map points are the map's own projection.
            for (size_t i : {size_t(0), size_t(1234), track.size() - 1})
                EXPECT_EQ(track[i]->mapPoint(), f.map().devicePointForCoordinate(*track[i]));
        }
    }
}

// The colour runs from first to last as the drawer promises them, by a plain walk over the flags:
// each segment between visible points takes the colour of its first point, and a run is as many
// segments of one colour as follow each other.
std::vector<std::pair<Color, std::vector<Point>>> plainColourRuns(const BRMapTrack& track, long first, long last)
{
    std::vector<std::pair<Color, std::vector<Point>>> runs;
    const BRMapCoordinate* previous = nullptr;
    std::optional<Color> segmentBefore;
    for (long i = first; i <= last; ++i) {
        const BRMapCoordinate& c = *track[size_t(i)];
        if (!c.visible()) continue;
        if (previous) {
            const std::optional<Color>& colour = previous->decorationColor();
            if (colour && colour != segmentBefore) runs.push_back({*colour, {previous->mapPoint()}});
            if (colour) runs.back().second.push_back(c.mapPoint());
            segmentBefore = colour;
        }
        previous = &c;
    }
    return runs;
}

TEST(BRMapTrackController, TheDrawerWalksTheSamePointsAsTheFlagsShow)
{
    // The controller hands its drawer the visible indexes of its decimation; a drawer of its own
    // reads the flags. Both must walk the same points whatever happened to the track since.
    std::vector<Point> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back({400 + 250 * std::sin(i / 300.0) + 0.3 * std::sin(i * 0.7), 300 + 200 * std::sin(i / 170.0)});
    TrackFixture f(points);
    for (size_t i = 0; i < points.size(); ++i)
        (*f.track->track())[i]->setDecorationColor(i / 100 % 2 ? Color::calibratedRGB(1, 0, 0) : Color::calibratedRGB(0, 0, 1));
    const auto expectSameWalks = [&] {
        const BRMapTrackDrawer byFlags(f.preferences, f.track->track());
        const long last = long(f.track->track()->size()) - 1;
        for (auto [from, to] : {std::pair{0L, last}, std::pair{17L, 1234L}, std::pair{1234L, 17L}, std::pair{5L, 5L},
                                std::pair{last - 3, last}}) {
            SCOPED_TRACE(QStringLiteral("%1 to %2").arg(from).arg(to).toStdString());
            for (bool ends : {false, true})
                EXPECT_EQ(f.track->drawer().trackPoints(from, to, ends), byFlags.trackPoints(from, to, ends));
            const auto expected = plainColourRuns(*f.track->track(), std::min(from, to), std::max(from, to));
            for (const BRMapTrackDrawer* drawer : {&f.track->drawer(), &byFlags}) {
                const auto runs = drawer->colourRuns(from, to, false);
                ASSERT_EQ(runs.size(), expected.size());
                for (size_t r = 0; r < runs.size(); ++r) {
                    EXPECT_EQ(runs[r].color, expected[r].first);
                    std::vector<Point> points;
                    for (const BezierPath::Element& e : runs[r].path.elements()) points.push_back(e.points[0]);
                    EXPECT_EQ(points, expected[r].second);
                }
            }
        }
    };
    for (double zoom : {10.0, 13.4, 3.0}) {
        SCOPED_TRACE(zoom); // at zoom 3 the line is not shown: nothing is visible
        f.map().setZoom(zoom);
        f.controller->updateTrackOfController(*f.track);
        expectSameWalks();
    }
    // With this many visible points the runs are found in chunks on several threads: runs that go
    // on across where the chunks meet, a colour for every point, stretches without colour.
    f.map().setZoom(13.4);
    f.controller->updateTrackOfController(*f.track);
    ASSERT_GE(f.track->drawer().trackPoints(0, long(points.size()) - 1, false).size(), 2500u);
    const std::vector<std::function<std::optional<Color>(size_t)>> patterns = {
        [](size_t) { return Color::calibratedRGB(0, 1, 0); },
        [](size_t i) { return Color::calibratedRGB(i % 2, 0, 1); },
        [](size_t i) { return i / 37 % 3 ? std::optional(Color::calibratedRGB(i / 37 % 3 - 1, 0, 0)) : std::nullopt; },
    };
    for (size_t p = 0; p < patterns.size(); ++p) {
        SCOPED_TRACE(p);
        for (size_t i = 0; i < points.size(); ++i) (*f.track->track())[i]->setDecorationColor(patterns[p](i));
        expectSameWalks();
    }
    // Coordinates added since the last decimation are walked by their own flags (visible when new).
    f.map().setZoom(10);
    f.controller->updateTrackOfController(*f.track);
    std::vector<BRMapCoordinatePtr> more;
    for (int i = 0; i < 40; ++i) more.push_back(f.map().coordinateAtPoint({100 + 0.5 * i, 100}));
    f.track->addCoordinatesToTrack(more);
    expectSameWalks();
}

TEST(BRMapTrackController, DetailLevelsByTheTracksSizeOnScreen)
{
    struct Case {
        double diagonal, zoom;
        bool recorder;
        int32_t mask;
    };
    const std::vector<Case> cases = {
        {100.01, 10, false, 27}, {100, 10, false, 25}, {70.01, 10, false, 25}, {70, 10, false, 5},
        {10.01, 10, false, 5},   {10, 10, false, 4},   {10, 10, true, 1},      {50, 10, true, 1},
        {100, 15, false, 25},    {5, 15.5, false, 27}, {100.01, 15, true, 27}, {0, 3, false, 4},
    };
    TrackFixture f(lineAcross(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 pt at zoom %2%3").arg(c.diagonal).arg(c.zoom).arg(c.recorder ? " recorder" : "").toStdString());
        f.preferences->setRecorderMode(c.recorder);
        f.map().setZoom(c.zoom);
        EXPECT_EQ(f.track->trackDetailsForDiagonal(c.diagonal), c.mask);
    }
}

TEST(BRMapTrackController, SmallTracksShowThePlaceholderInsteadOfMarkers)
{
    // 60 points across at zoom 10: line and placeholder; the markers hear it and nothing is decimated away.
    TrackFixture f({{300, 300}, {330, 300}, {360, 300}});
    EXPECT_EQ(f.track->currentTrackDetails(), 5);
    EXPECT_TRUE(f.markerLog.contains(QStringLiteral("didMap(1,1,1,1)")));
    EXPECT_TRUE(f.track->selectionLayer()->isHidden());
    EXPECT_TRUE(f.track->decorationLayer()->isHidden());
    EXPECT_FALSE(f.track->trackLayer()->isHidden());
    // Zoomed out to a dot: no line, nothing visible.
    f.map().setZoom(4);
    f.controller->updateTrackOfController(*f.track);
    EXPECT_EQ(f.track->currentTrackDetails(), 4);
    EXPECT_TRUE(f.track->trackLayer()->isHidden());
    EXPECT_EQ(f.visibility(), std::vector<bool>(3, false));
}

TEST(BRMapTrackController, HighlightDimsTheLineOutsideAndDecoratesOnlyInside)
{
    TrackFixture f(lineAcross(11)); // x 100 … 500 at y 300
    const Color red = Color::calibratedRGB(1, 0, 0);
    f.track->setTrackColor(red);
    for (const BRMapCoordinatePtr& c : *f.track->track()) c->setDecorationColor(Color::calibratedRGB(0, 0, 1));
    const auto saturated = [](const QColor& c) { return c.saturation() > 150 && c.alpha() > 200; };
    const auto grey = [](const QColor& c) { return c.saturation() < 20 && c.alpha() > 200; };
    const auto bandAt = [](const QImage& image, double x) { return qAlpha(pixelAt(image, {x, 291.5}).rgba()) > 0; };

    // No highlight: full colour all along, decoration all along.
    QImage line = f.layerImage(f.track->trackLayer());
    EXPECT_TRUE(saturated(pixelAt(line, {120.5, 300.5})));
    EXPECT_TRUE(saturated(pixelAt(line, {480.5, 300.5})));
    EXPECT_TRUE(bandAt(f.layerImage(f.track->decorationLayer()), 480.5));

    // Highlight 3 … 6 (x 220 … 340): grey outside, red inside, decoration inside only.
    f.track->highlightTrackFromIndex(3, 6);
    line = f.layerImage(f.track->trackLayer());
    EXPECT_TRUE(grey(pixelAt(line, {150.5, 300.5})));
    EXPECT_TRUE(saturated(pixelAt(line, {280.5, 300.5})));
    EXPECT_TRUE(grey(pixelAt(line, {420.5, 300.5})));
    const QImage decoration = f.layerImage(f.track->decorationLayer());
    EXPECT_FALSE(bandAt(decoration, 150.5));
    EXPECT_TRUE(bandAt(decoration, 280.5));
    EXPECT_FALSE(bandAt(decoration, 420.5));

    // From 0: no dimmed first part.
    f.track->highlightTrackFromIndex(0, 6);
    line = f.layerImage(f.track->trackLayer());
    EXPECT_TRUE(saturated(pixelAt(line, {100.5, 300.5})));
    EXPECT_TRUE(grey(pixelAt(line, {420.5, 300.5})));

    // Removed: full colour again; a highlight past the track's end draws as none.
    f.track->removeTrackHighlights();
    EXPECT_TRUE(saturated(pixelAt(f.layerImage(f.track->trackLayer()), {420.5, 300.5})));
    EXPECT_FALSE(f.track->highlightExtents());
    f.track->highlightTrackFromIndex(5, 40);
    EXPECT_FALSE(f.track->highlightExtents());
    EXPECT_TRUE(saturated(pixelAt(f.layerImage(f.track->trackLayer()), {120.5, 300.5})));
}

TEST(BRMapTrackController, FurIsClippedToTheDecorationLayerGrownOnEverySide)
{
    // One fur bar from a vertical segment at x0 (y 300 to 310): with orientation 0 its inner end lies
    // 5 points to the right of the segment, its outer end 10 (strength 0) or 35 (strength 1). The
    // layer starts at x = -kPanMargin; the clip reaches kFurClipOutset further.
    const double left = -BRMapTrackController::kPanMargin, clipLeft = left - BRMapTrackController::kFurClipOutset;
    struct Case {
        const char* name;
        double x0, strength;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"outside the layer, inside the clip", clipLeft + 8, 0, true},
        {"wholly beyond the clip", clipLeft - 12, 0, false},
        {"only the outer end inside the clip", clipLeft - 20, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackFixture f({{c.x0, 300}, {c.x0, 310}, {400, 500}});
        f.preferences->setTrackDecorationStyle(2);
        const BRMapCoordinatePtr bar = (*f.track->track())[1];
        bar->setDecorationColor(Color::calibratedRGB(0, 0, 1));
        bar->setDecorationStrength(c.strength);
        // Drawn shifted right by 300 points so that what lies left of the layer shows in the image.
        const QImage image = render({600, 600}, [&](GraphicsContext& g) {
            g.translateCTM(300, 0);
            f.track->drawLayer(*f.track->decorationLayer(), g);
        });
        const double outer = c.x0 + (c.strength > 0 ? 35 : 10);
        EXPECT_LT(outer, left); // the whole bar lies outside the layer
        EXPECT_EQ(qAlpha(pixelAt(image, {std::max(outer, clipLeft) + 300 - 1.5, 305.5}).rgba()) > 0, c.drawn);
    }
}

TEST(BRMapTrackController, LayersSpanEverythingTheyDrawAndLittleMore)
{
    // A small zig-zag in the middle of the view, decorated on every point and with a secondary
    // band on a stretch: whatever the style, side or width, each layer's drawing lies inside its
    // bounds, and the bounds are a small part of the view with its pan margin.
    TrackFixture f({{300, 250}, {340, 330}, {380, 260}, {420, 340}, {430, 350}});
    for (size_t i = 0; i < f.track->track()->size(); ++i) {
        const BRMapCoordinatePtr& c = (*f.track->track())[i];
        c->setDecorationColor(Color::calibratedRGB(0, 0, 1));
        c->setDecorationStrength(1);
        if (i >= 2) c->setSecondaryDecorationColor(Color::calibratedRGB(1, 0, 1));
    }
    f.track->addSelectionWithStartIndex(0, 4);
    struct Case {
        const char* name;
        int style, orientation;
        double bandThickness, furLength;
    };
    const std::vector<Case> cases = {
        {"band right", 1, 0, 6, 35},         {"band left", 1, 1, 6, 35},    {"wide band", 1, 0, 30, 35},
        {"fur right", 2, 0, 6, 35},          {"long fur left", 2, 1, 6, 90}, {"on the track", 3, 0, 6, 35},
    };
    constexpr double kAround = 300; // drawn this far into a larger picture on every side
    const Rect view(-BRMapTrackController::kPanMargin, -BRMapTrackController::kPanMargin,
                    800 + 2 * BRMapTrackController::kPanMargin, 600 + 2 * BRMapTrackController::kPanMargin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.preferences->setTrackDecorationStyle(c.style);
        f.preferences->setTrackDecorationOrientation(c.orientation);
        f.preferences->setTrackBandThickness(c.bandThickness);
        f.preferences->setTrackDecorationFurMaximumLength(c.furLength);
        f.controller->updateTrackOfController(*f.track);
        for (const LayerPtr& layer : {f.track->trackLayer(), f.track->decorationLayer(), f.track->selectionLayer()}) {
            const Rect bounds = layer->bounds();
            EXPECT_LT(bounds.width() * bounds.height(), view.width() * view.height() / 8);
            const QImage image = render({800 + 2 * kAround, 600 + 2 * kAround}, [&](GraphicsContext& g) {
                g.translateCTM(kAround, kAround);
                f.track->drawLayer(*layer, g);
            });
            int inked = 0, outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 0) continue;
                    ++inked;
                    // The pixel's square in the view's y-up points.
                    const Rect pixel(x - kAround, image.height() - y - 1 - kAround, 1, 1);
                    if (!bounds.contains(pixel)) ++outside;
                }
            EXPECT_GT(inked, 100);
            EXPECT_EQ(outside, 0);
        }
    }
}

TEST(BRMapTrackController, LayersOfATrackLeavingTheViewEndAtItsPanMargin)
{
    // x 100 … 1260 at y 300: the bounds end where the view's margin does, and while a point is
    // dragged in edit mode (it may go anywhere) they are the whole view with its margin.
    TrackFixture f(lineAcross(30));
    const double margin = BRMapTrackController::kPanMargin;
    const Rect bounds = f.track->trackLayer()->bounds();
    EXPECT_EQ(bounds.maxX(), 800 + margin);
    EXPECT_LT(bounds.minX(), 100);
    EXPECT_LT(bounds.height(), 60);
    EXPECT_EQ(f.track->decorationLayer()->bounds(), bounds);
    f.track->setEditing(true);
    f.track->setTrackColor(Color::calibratedRGB(0, 1, 0));
    EXPECT_EQ(f.track->trackLayer()->bounds(), Rect(-margin, -margin, 800 + 2 * margin, 600 + 2 * margin));
}

TEST(BRMapTrackController, TheSelectionLayerHasASizeOnlyWhileThereIsASelection)
{
    // Without a selection no picture of the layer is kept (it would be as large as the others);
    // with one it spans their bounds, also when a new zoom places the layers again.
    TrackFixture f(lineAcross(11));
    const auto selectionBounds = [&] { return f.track->selectionLayer()->bounds(); };
    EXPECT_FALSE(f.track->trackLayer()->bounds().isEmpty());
    EXPECT_TRUE(selectionBounds().isEmpty());
    EXPECT_EQ(f.track->selectionLayer()->position(), f.track->trackLayer()->position());
    const BRMapTrackSelectionPtr first = f.track->addSelectionWithStartIndex(2, 5);
    f.track->addSelectionWithStartIndex(6, 8);
    EXPECT_EQ(selectionBounds(), f.track->trackLayer()->bounds());
    f.track->removeSelection(first);
    f.map().setZoom(f.map().zoom() + 1);
    EXPECT_EQ(selectionBounds(), f.track->trackLayer()->bounds());
    f.track->removeAllSelections();
    EXPECT_TRUE(selectionBounds().isEmpty());
    f.map().setZoom(f.map().zoom() - 1);
    EXPECT_TRUE(selectionBounds().isEmpty());
    EXPECT_EQ(f.track->selectionLayer()->position(), f.track->trackLayer()->position());
}

TEST(BRMapTrackController, SelectionsAreReportedDrawnInEitherOrderAndCounted)
{
    TrackFixture f(lineAcross(11));
    f.markerLog.clear();
    const int before = f.track->redisplayCounts().selection;
    // Equal ends: reported and marked, the layer is not drawn again.
    const BRMapTrackSelectionPtr point = f.track->addSelectionWithStartIndex(4, 4);
    EXPECT_EQ(f.track->redisplayCounts().selection, before);
    EXPECT_EQ(f.selections.events, QStringList{QStringLiteral("didAdd(4,4)")});
    EXPECT_EQ(f.markerLog, QStringList{QStringLiteral("addSelection(1)")});
    f.track->removeSelection(point);

    // Reversed ends draw the same as ascending ones.
    const BRMapTrackSelectionPtr reversed = f.track->addSelectionWithStartIndex(8, 2);
    EXPECT_EQ(f.track->redisplayCounts().selection, before + 2);
    const QImage backwards = f.layerImage(f.track->selectionLayer());
    f.track->updateSelection(reversed, 2, 8);
    EXPECT_EQ(f.layerImage(f.track->selectionLayer()), backwards);
    EXPECT_GT(maptest::opaquePixels(backwards), 0);
    // An update to the same range is no change.
    f.selections.events.clear();
    f.track->updateSelection(reversed, 2, 8);
    EXPECT_TRUE(f.selections.events.isEmpty());

    // Ordered and unordered coordinates, clipped at the track's end.
    EXPECT_EQ(f.track->coordinatesForSelection(BRMapTrackSelection(8, 2), true).size(), 7u);
    EXPECT_TRUE(f.track->coordinatesForSelection(BRMapTrackSelection(8, 2), false).empty());
    EXPECT_EQ(f.track->coordinatesForSelection(BRMapTrackSelection(9, 30), false).size(), 2u);

    // Identifiers: an unknown one adds a selection, a known one updates it.
    const auto id = std::make_shared<int>(7);
    f.track->updateSelectionWithId(id, 1, 3);
    f.track->updateSelectionWithId(id, 1, 5);
    EXPECT_EQ(f.track->selectionByIdentifier(id)->endIndex(), 5);
    EXPECT_EQ(f.track->selections().size(), 2u);
    f.selections.events.clear();
    f.track->removeAllSelectionsWithIds({id});
    f.track->removeAllSelections();
    EXPECT_EQ(f.selections.events, (QStringList{QStringLiteral("willRemove"), QStringLiteral("willRemoveAll(1)")}));
    EXPECT_FALSE(f.track->haveSelections());
}

TEST(BRMapTrackController, ObservedSettingsAndTheirReactions)
{
    TrackFixture f(lineAcross(11));
    BRMapPreferences& settings = *f.preferences;
    const auto counts = [&] { return f.track->redisplayCounts(); };
    const auto delta = [](Counts a, Counts b) { return std::array<int, 3>{b.track - a.track, b.decoration - a.decoration, b.selection - a.selection}; };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::array<int, 3> redisplays; // track, decoration, selection
        QStringList markers;
    };
    const std::vector<Case> cases = {
        {"thickness", [&] { settings.setTrackThickness(8); }, {1, 1, 1}, {}},
        {"band thickness", [&] { settings.setTrackBandThickness(4); }, {1, 1, 1}, {}},
        {"alpha", [&] { settings.setTrackAlpha(0.5); }, {0, 0, 0}, {}},
        {"orientation with the band", [&] { settings.setTrackDecorationOrientation(1); }, {0, 1, 0}, {}},
        {"style on-track", [&] { settings.setTrackDecorationStyle(3); }, {0, 1, 0}, {}},
        {"orientation with on-track", [&] { settings.setTrackDecorationOrientation(0); }, {0, 0, 0}, {}},
        {"direction markers off", [&] { settings.setShowsDirectionMarkers(false); }, {0, 0, 0}, {QStringLiteral("removeDirection(1)")}},
        {"direction markers on", [&] { settings.setShowsDirectionMarkers(true); }, {0, 0, 0}, {QStringLiteral("addDirection(1)")}},
        {"drawing style", [&] { settings.setTrackDrawingStyle(2); }, {1, 1, 1}, {}},
        {"density grows", [&] { settings.setEffectiveTrackPointDensity(3); }, {0, 0, 0}, {}},
        {"density shrinks", [&] { settings.setEffectiveTrackPointDensity(1); }, {1, 1, 1}, {QStringLiteral("willMap"), QStringLiteral("didMap(0,0,0,0)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.markerLog.clear();
        const Counts before = counts();
        c.change();
        EXPECT_EQ(delta(before, counts()), c.redisplays);
        EXPECT_EQ(f.markerLog, c.markers);
    }
    for (const LayerPtr& layer : {f.track->trackLayer(), f.track->decorationLayer(), f.track->selectionLayer()})
        EXPECT_DOUBLE_EQ(layer->opacity(), 0.5);
    EXPECT_EQ(f.track->decorationLayer()->zPosition(), BRMapTrackController::kDecorationAboveZ);

    // Removal, prepared twice, stops the observations once; the layers leave the map.
    f.track->prepareRemovalFromMap();
    f.track->prepareRemovalFromMap();
    const Counts removed = counts();
    settings.setTrackThickness(3);
    settings.setEffectiveTrackPointDensity(0.5);
    EXPECT_EQ(delta(removed, counts()), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(f.track->trackLayer()->superlayer(), nullptr);
    EXPECT_EQ(f.markerLog.count(QStringLiteral("removal")), 2); // the markers are told each time
}

TEST(BRMapTrackController, PansShiftTheDrawingUntilTheMarginRunsOutOrThePanEnds)
{
    TrackFixture f(lineAcross(11));
    const Counts start = f.track->redisplayCounts();
    const BRMapCoordinatePtr probe = (*f.track->track())[5];
    // Pixel origins are y down, view points y up: a pan by (-30, 20) moves points by (30, 20).
    f.controller->prepareForPerformanceMode(1);
    f.map().offsetByPixel(-30, 20);
    EXPECT_EQ(f.track->redisplayCounts().track, start.track);
    EXPECT_EQ(f.track->panShift(), Point(30, 20));
    const Point placed = f.track->trackLayer()->bounds().origin;
    EXPECT_EQ(f.track->trackLayer()->position(), Point(placed.x + 30, placed.y + 20));
    const Point shifted = probe->mapPoint();
    const Point projected = f.map().devicePointForCoordinate(*probe);
    EXPECT_NEAR(shifted.x, projected.x, 1e-6);
    EXPECT_NEAR(shifted.y, projected.y, 1e-6);
    // What is drawn now lands where the map shows the points.
    f.track->trackLayer()->setNeedsDisplay();
    const QImage line = f.layerImage(f.track->trackLayer());
    EXPECT_GT(qAlpha(pixelAt(line, {projected.x - 30 + 0.5, projected.y - 20 + 0.5}).rgba()), 0);

    // Beyond the margin the layers are drawn again where they belong.
    f.map().offsetByPixel(-(BRMapTrackController::kPanMargin), 0);
    EXPECT_EQ(f.track->panShift(), Point());
    EXPECT_EQ(f.track->redisplayCounts().track, start.track + 1);
    // Another pan, then its end: drawn again once, back in place.
    f.map().offsetByPixel(5, 0);
    EXPECT_EQ(f.track->redisplayCounts().track, start.track + 1);
    f.controller->returnToNormalPerformanceModeAndUpdatePlaces(false);
    EXPECT_EQ(f.track->panShift(), Point());
    EXPECT_EQ(f.track->redisplayCounts().track, start.track + 2);
    // A zoom projects and draws again.
    f.map().setZoom(11);
    f.controller->updateTrackOfController(*f.track);
    EXPECT_EQ(f.track->redisplayCounts().track, start.track + 3);
}

// A track's layers are surfaces fitted to what they draw: a refit outside the map's own updates (a
// wider line, the end of a pan or of a flight) takes effect at once. Grown by an animation, they
// would be drawn at a size passed on the way.
TEST(BRMapTrackController, ARefitOfTheLayersIsNotAnimated)
{
    TrackFixture f(lineAcross(11));
    Transaction::flush(); // the layers' first commit is over: from now on they would run actions
    const Rect narrow = f.track->trackLayer()->bounds();
    f.preferences->setTrackThickness(f.preferences->trackThickness() + 10);
    ASSERT_NE(f.track->trackLayer()->bounds(), narrow);
    for (const LayerPtr& layer : {f.track->trackLayer(), f.track->decorationLayer(), f.track->selectionLayer()})
        EXPECT_FALSE(layer->hasAnimations());
    Transaction::flush();
}

TEST(BRMapTrackController, MapControllerCountsFitsAndRemovesTracks)
{
    TrackFixture f(lineAcross(11));
    auto second = f.controller->addTrack(std::make_shared<BRMapTrack>(BRMapTrack{f.map().coordinateAtPoint({50, 50}), f.map().coordinateAtPoint({60, 60})}), false, nullptr, false);
    EXPECT_EQ(f.controller->totalTrackpoints(), 13u);
    EXPECT_EQ(f.controller->visibleTrackpoints(), 13u);
    EXPECT_FALSE(f.controller->hasAnyTrackSelection());
    second->addSelectionWithStartIndex(0, 1);
    std::shared_ptr<BRMapTrackController> selected;
    std::vector<BRMapCoordinatePtr> coordinates;
    EXPECT_TRUE(f.controller->currentSelectionController(&selected, &coordinates));
    EXPECT_EQ(selected, second);
    EXPECT_EQ(coordinates.size(), 2u);
    EXPECT_TRUE(f.controller->removeAllTrackControllerSelections());
    EXPECT_FALSE(f.controller->removeAllTrackControllerSelections());

    // Zoom all fits the tracks, without animation with option 4.
    f.preferences->setAnimateZoomToTrack(true);
    EXPECT_TRUE(f.controller->zoomAllWithOption(4));
    EXPECT_FALSE(f.map().isAnimating());
    const BRMapExtentsPtr shown = f.map().extents();
    for (const auto& track : f.controller->trackControllers())
        EXPECT_TRUE(shown->containsCoordinate(*track->track()->front()));

    f.controller->removeTrackController(second);
    EXPECT_EQ(f.controller->trackControllers().size(), 1u);
    EXPECT_EQ(second->trackLayer()->superlayer(), nullptr);
    f.controller->removeAllTracks();
    EXPECT_EQ(f.controller->totalTrackpoints(), 0u);
}

TEST(BRMapTrackController, LayersTakeTheScreensScaleHoweverLateTheTrackComes)
{
    // The map has been on a 2× screen for a while when the track arrives; the decoration layer
    // comes back after edit mode on a screen of another scale.
    ControllerFixture f;
    setContentsScaleRecursivelyBRFramework(*f.controller->rootLayer(), 2.0);
    auto track = f.controller->addTrack(std::make_shared<BRMapTrack>(BRMapTrack{f.map().coordinateAtPoint({50, 50}),
                                                                                 f.map().coordinateAtPoint({90, 60})}),
                                        false, nullptr, false);
    for (const LayerPtr& layer : {track->trackLayer(), track->decorationLayer(), track->selectionLayer()})
        EXPECT_EQ(layer->contentsScale(), 2.0);
    track->setEditing(true);
    setContentsScaleRecursivelyBRFramework(*f.controller->rootLayer(), 3.0);
    track->setEditing(false);
    EXPECT_EQ(track->decorationLayer()->contentsScale(), 3.0);
}
