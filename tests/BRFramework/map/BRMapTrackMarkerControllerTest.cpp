#include "BRFramework/map/BRMapTrackMarkerController.h"

#include "BRFramework/map/BRMap.h"
#include "MarkedTrackTestSupport.h"
#include "support/SteppedClock.h"

#include "platform/layers/LayerCompositor.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace platform;
using maptest::MarkedTrackFixture;
using testsupport::SteppedClock;

namespace {

// From (100, 300) up to a row at y 332 from x 110 to 698 every 12 points, then up to (710, 360):
// the extents are 610 × 60 points, so the arrows' grid is one row of ten cells, and the row lies
// in the middle of it. The first arrow falls 150 points of track along, beyond a cell's edge.
std::vector<Point> rowTrack()
{
    std::vector<Point> points{{100, 300}};
    for (const Point& p : maptest::row(110, 698, 12, 332)) points.push_back(p);
    points.push_back({710, 360});
    return points;
}

BRMapCoordinatePtr coordinateAt(Point p, bool visible = true)
{
    auto c = BRMapCoordinate::mapCoordinateWithLatitude(47, 8, 0);
    c->setMapPoint(p);
    c->setVisible(visible);
    return c;
}

// A marker controller without a track controller, on a track of the given points.
struct LooseMarkers {
    explicit LooseMarkers(const std::vector<BRMapCoordinatePtr>& points)
        : track(std::make_shared<BRMapTrack>(points))
        , markers(nullptr, track, settings, parent, nullptr)
    {
    }
    BRMapPreferencesPtr settings = maptest::preferences();
    LayerPtr parent = Layer::layer();
    BRMapTrackPtr track;
    BRMapTrackMarkerController markers;
};

} // namespace

TEST(BRMapTrackMarkerController, ArrowsEveryHundredFiftyPointsInFreeCellsAwayFromTheEdges)
{
    // 110 + 12 k reaches 150 points of track at x 230, 2 points into cell 2: skipped for the next
    // point, x 242. Then every 13 points of 12 (156 ≥ 150): x 398, x 554; the last point lies
    // outside the grid.
    MarkedTrackFixture f(rowTrack());
    EXPECT_EQ(f.markers().directionMarkerGridColumns(), 10);
    EXPECT_EQ(f.markers().directionMarkerGridRows(), 1);
    EXPECT_EQ(f.arrowXs(), (std::vector<double>{242, 398, 554}));

    // A star standing in cell 4 (x 356 … 420) takes it: the candidates there are skipped without
    // starting the distance again, so the arrow comes at the next good point, x 434, and the one
    // after 156 points later (a fresh count from x 398 would have put it at x 554).
    f.track->addStarMarkerForCoordinate(f.coordinate(24), Color::calibratedRGB(1, 0.6, 0)); // x 386
    f.controller->updateTrackOfController(*f.track);
    const Point star = f.markers().allMarkersOfClass<BRMapStarMarker>()->front()->layerPosition();
    ASSERT_EQ(int(std::trunc((star.x - 100) / 64)), 4);
    EXPECT_EQ(f.arrowXs(), (std::vector<double>{242, 434, 590}));
}

// The map as a picture (y down), for pixel probes.
QImage mapPicture(const MarkedTrackFixture& f)
{
    LayerCompositor compositor;
    compositor.setRootLayer(f.controller->rootLayer());
    compositor.setViewSize({800, 600});
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    compositor.paint(painter, QRegion(0, 0, 800, 600));
    painter.end();
    compositor.setRootLayer(nullptr);
    return image;
}

TEST(BRMapTrackMarkerController, NameTagsStayReadableUnderTheArrowsLaidOutAfterThem)
{
    // Out east along y 340, back west along y 290: a name tag on the outward row stands across the
    // track, hanging about 70 points south over the way back, into the row of cells below its own.
    // It is put above an arrow of the way back; that arrow moves on past the tag, and the tag's
    // pixels are the same with the arrows shown as without them.
    SteppedClock clock;
    std::vector<Point> points{{100, 250}};
    for (const Point& p : maptest::row(110, 698, 12, 340)) points.push_back(p);
    std::vector<Point> back = maptest::row(110, 698, 12, 290);
    points.insert(points.end(), back.rbegin(), back.rend());
    MarkedTrackFixture f(points);
    const size_t outward = 50; // points 1 … 49 run east
    auto arrows = f.markers().allMarkersOfClass<BRMapDirectionMarker>();
    ASSERT_TRUE(arrows);
    BRMapCoordinatePtr under;
    for (const auto& arrow : *arrows)
        if (arrow->coordinate()->mapPoint().y < 300) under = arrow->coordinate();
    ASSERT_TRUE(under) << "an arrow on the way back";
    const size_t above = size_t(std::lround((under->mapPoint().x - 110) / 12)) + 1;
    ASSERT_LT(above, outward);

    const auto tag = f.track->addAnnotationMarkerAtCoordinate(f.coordinate(above), QStringLiteral("Harbour sprint"),
                                                              Color::calibratedRGB(0.95, 0.9, 0.1));
    ASSERT_TRUE(tag);
    f.controller->updateTrackOfController(*f.track);
    f.markers().updateAutomaticMarkers();
    const Rect tagFrame = tag->transformedLayerFrame();
    ASSERT_LT(tagFrame.minY(), under->mapPoint().y - 10) << "the tag hangs over the way back";
    ASSERT_LT(std::abs(tagFrame.midX() - under->mapPoint().x), 1.0);

    arrows = f.markers().allMarkersOfClass<BRMapDirectionMarker>();
    ASSERT_TRUE(arrows);
    bool backRowHasArrow = false;
    for (const auto& arrow : *arrows) {
        EXPECT_FALSE(arrow->transformedLayerFrame().intersects(tagFrame)) << arrow->coordinate()->mapPoint().x;
        backRowHasArrow = backRowHasArrow || arrow->coordinate()->mapPoint().y < 300;
    }
    EXPECT_TRUE(backRowHasArrow) << "the way back keeps its arrow, further along";
    const QImage withArrows = mapPicture(f);

    f.markers().removeDirectionMarkers(false);
    const QImage withoutArrows = mapPicture(f);
    // The tag's frame in the picture (y down), one point inside its edges.
    const QRect probe(int(std::ceil(tagFrame.minX())) + 1, 600 - int(std::floor(tagFrame.maxY())) + 1,
                      int(tagFrame.width()) - 2, int(tagFrame.height()) - 2);
    ASSERT_GT(probe.height(), 40);
    int differing = 0;
    for (int y = probe.top(); y <= probe.bottom(); ++y)
        for (int x = probe.left(); x <= probe.right(); ++x) differing += withArrows.pixel(x, y) != withoutArrows.pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the tag covered by an arrow";
}

TEST(BRMapTrackMarkerController, ArrowsReadTheStepLengthsTheOwnerKnows)
{
    MarkedTrackFixture f(rowTrack());
    const std::vector<double> measured = f.arrowXs();
    const size_t n = f.track->numberOfTrackCoordinates();
    std::vector<double> steps(n, std::nan(""));
    for (size_t i = 1; i < n; ++i) steps[i] = f.coordinate(i - 1)->distanceTo(*f.coordinate(i));
    const auto layOutWith = [&](std::vector<double> lengths) {
        f.markers().adoptCoordinateStepLengths(std::move(lengths));
        f.markers().updateAutomaticMarkers();
        return f.arrowXs();
    };

    EXPECT_EQ(layOutWith(steps), measured) << "the lengths the map would measure";
    std::vector<double> unknown = steps;
    unknown[5] = unknown[17] = std::nan("");
    EXPECT_EQ(layOutWith(unknown), measured) << "unknown steps are measured";
    EXPECT_EQ(layOutWith(std::vector<double>(n - 1, 1e6)), measured) << "a list of another length is not used";

    // Steps twice as long put the arrows closer along the row.
    std::vector<double> doubled = steps;
    for (double& step : doubled) step *= 2;
    const std::vector<double> closer = layOutWith(doubled);
    ASSERT_FALSE(closer.empty());
    EXPECT_LT(closer.front(), measured.front());
    // Moved coordinates forget the lengths.
    f.markers().trackCoordinatesDidChange();
    f.markers().updateAutomaticMarkers();
    EXPECT_EQ(f.arrowXs(), measured);
}

TEST(BRMapTrackMarkerController, NoArrowsOnTracksOfSixtyFourPointsOrLessAndNeverTwoInACell)
{
    // A track running back and forth along the diagonal of a square: long enough for arrows, but
    // the diagonal decides (above zoom 15, where markers show however small the track is).
    for (const auto& [side, arrows] : {std::pair{45.2, false}, std::pair{45.4, true}}) {
        SCOPED_TRACE(side);
        std::vector<Point> points;
        for (int pass = 0; pass < 10; ++pass)
            for (int t = 0; t <= 10; ++t) {
                const double s = side * (pass % 2 == 0 ? t : 10 - t) / 10;
                points.push_back({300 + s, 300 + s});
            }
        MarkedTrackFixture f(points, 16);
        EXPECT_EQ(!f.arrowXs().empty(), arrows);
    }

    // A winding track: one arrow a cell at most, each at least 5 points inside its cell.
    std::vector<Point> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back({400 + 250 * std::sin(i / 300.0), 300 + 200 * std::sin(i / 170.0)});
    MarkedTrackFixture f(points);
    const Point sw = f.track->trackExtents()->southWest()->mapPoint();
    const auto arrows = f.markers().allMarkersOfClass<BRMapDirectionMarker>();
    ASSERT_TRUE(arrows);
    EXPECT_GT(arrows->size(), 10u);
    std::set<std::pair<int, int>> cells;
    for (const auto& arrow : *arrows) {
        const Point p = arrow->coordinate()->mapPoint();
        const double cx = (p.x - sw.x) / 64, cy = (p.y - sw.y) / 64;
        EXPECT_TRUE(cells.emplace(int(cx), int(cy)).second) << "shared cell";
        for (const double inside : {(cx - std::trunc(cx)) * 64, (cy - std::trunc(cy)) * 64}) {
            EXPECT_GE(inside, 5 - 1e-6);
            EXPECT_LE(inside, 59 + 1e-6);
        }
    }
}

TEST(BRMapTrackMarkerController, ArrowsFollowTheSettingPerformanceModeAndEditing)
{
    SteppedClock clock;
    MarkedTrackFixture f(rowTrack());
    const size_t laidOut = f.arrowXs().size();
    ASSERT_EQ(laidOut, 3u);

    // Off: concealed, then gone after 0.25 s; laying out again leaves none.
    f.preferences->setShowsDirectionMarkers(false);
    clock.advance(0.3);
    EXPECT_TRUE(f.arrowXs().empty());
    f.markers().updateAutomaticMarkers();
    EXPECT_TRUE(f.arrowXs().empty());
    // On: revealed.
    f.preferences->setShowsDirectionMarkers(true);
    clock.advance(1);
    ASSERT_EQ(f.arrowXs().size(), laidOut);

    // Zooming (mode 2) removes them at once; its end lays them out again.
    f.track->willSwitchToPerformanceMode(2, 0);
    EXPECT_TRUE(f.arrowXs().empty());
    f.track->willSwitchToPerformanceMode(0, 2);
    EXPECT_EQ(f.arrowXs().size(), laidOut);

    // Editing: none are laid out.
    f.track->setEditing(true);
    f.markers().updateAutomaticMarkers();
    EXPECT_TRUE(f.arrowXs().empty());
}

TEST(BRMapTrackMarkerController, ConcealedArrowsAreTakenOutByIdentityAndNotAfterTheTrackIsGone)
{
    SteppedClock clock;
    MarkedTrackFixture f(rowTrack());
    // While the old arrows are concealed, a star is added first in the list and the arrows are laid
    // out anew: the end of the animation takes out the old arrows only.
    f.markers().removeDirectionMarkers(true);
    const auto star = f.track->addStarMarkerForCoordinate(f.coordinate(2), Color::calibratedRGB(1, 0.6, 0));
    f.markers().addDirectionMarkers(false);
    const size_t fresh = f.arrowXs().size();
    ASSERT_GT(fresh, 0u);
    clock.advance(0.3);
    EXPECT_EQ(f.arrowXs().size(), fresh);
    EXPECT_TRUE(f.markers().allMarkersOfClass<BRMapStarMarker>());

    // A track removed during the animation is not touched when it ends.
    f.markers().removeDirectionMarkers(true);
    f.track->removeMarkers({star});
    f.controller->removeAllTracks();
    f.track.reset();
    clock.advance(0.3);
}

TEST(BRMapTrackMarkerController, HoverNearnessSelectionsPointMarkersAndClassLookups)
{
    SteppedClock clock;
    std::vector<BRMapCoordinatePtr> points;
    for (int i = 0; i < 5; ++i) points.push_back(coordinateAt({100.0 + 30 * i, 100}));
    LooseMarkers loose(points);
    BRMapTrackMarkerController& markers = loose.markers;

    // No marker of a class: none, not an empty list.
    EXPECT_FALSE(markers.allMarkersOfClass<BRMapStarMarker>());
    markers.addStarMarker(points[1], Color::calibratedRGB(1, 0, 0));
    EXPECT_EQ(markers.allMarkersOfClass<BRMapStarMarker>()->size(), 1u);

    // The same hover changes nothing: the lens is not placed again.
    markers.updateHoverCoordinate(points[2], points[1], false);
    const Point lens = markers.hoverMarker()->layerPosition();
    points[2]->setMapPoint({300, 300});
    markers.updateHoverCoordinate(points[2], points[1], false);
    EXPECT_EQ(markers.hoverMarker()->layerPosition(), lens);
    points[2]->setMapPoint({160, 100});
    markers.updateHoverCoordinate(nullptr, nullptr, false);
    EXPECT_TRUE(markers.hoverMarker()->isHidden());

    // Arrows exactly 10 points away are near; 10.5 is not.
    const auto near = markers.addDirectionMarker(coordinateAt({110, 100}), points[0]);
    const auto far = markers.addDirectionMarker(coordinateAt({110.5, 100}), points[0]);
    markers.hideMarkersNearCoordinateTemporarily(*points[0]);
    EXPECT_TRUE(near->isTemporarilyHidden());
    EXPECT_FALSE(far->isTemporarilyHidden());
    markers.showTemporarilyHiddenMarkers();
    EXPECT_FALSE(near->isTemporarilyHidden());

    // One-point selections: each gate oriented its own way, falling back at the ends.
    struct Case {
        int64_t index;
        int startPrevious, endPrevious;
    };
    for (const Case& c : {Case{2, 3, 1}, Case{0, 1, 1}, Case{4, 3, 3}}) {
        SCOPED_TRACE(c.index);
        const auto selection = BRMapTrackSelection::mapTrackSelectionWithStartIndex(c.index, c.index);
        markers.addSelection(selection, true);
        const BRMapSelectionMarkerController* entry = markers.selectionMarkers(selection);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->startMarker()->coordinate(), points[size_t(c.index)]);
        EXPECT_EQ(entry->endMarker()->coordinate(), points[size_t(c.index)]);
        EXPECT_EQ(entry->startMarker()->previousCoordinate(), points[size_t(c.startPrevious)]);
        EXPECT_EQ(entry->endMarker()->previousCoordinate(), points[size_t(c.endPrevious)]);
        markers.removeSelection(selection);
    }
    // A selection dragged backwards inverts its bubble, which stands at the end index.
    for (const auto& [start, end, inverted] : {std::tuple{1, 3, false}, std::tuple{3, 1, true}}) {
        const auto selection = BRMapTrackSelection::mapTrackSelectionWithStartIndex(start, end);
        markers.addSelection(selection, true);
        const auto& bubble = markers.selectionMarkers(selection)->metricMarker();
        EXPECT_EQ(bubble->invertTrackOrientation(), inverted);
        EXPECT_EQ(bubble->coordinate(), points[size_t(end)]);
        markers.removeSelection(selection);
    }

    // Edit-mode lenses: none for a decimated point; unselected points lose theirs.
    const BRMapCoordinatePtr hidden = coordinateAt({130, 100}, false);
    markers.updateSelectedCoordinates({points[1], hidden});
    EXPECT_EQ(markers.selectedCoordinateMarkers().size(), 1u);
    EXPECT_TRUE(markers.selectedCoordinateMarkers().contains(points[1].get()));
    markers.updateSelectedCoordinates({points[3]});
    EXPECT_EQ(markers.selectedCoordinateMarkers().size(), 1u);
    EXPECT_TRUE(markers.selectedCoordinateMarkers().contains(points[3].get()));
}

TEST(BRMapTrackMarkerController, BubblesAskTheDelegateAndThePlaceholderShowsForSmallTracks)
{
    MarkedTrackFixture f(rowTrack());
    const auto bubble = f.track->addMultilineMetricMarkerAtCoordinate(f.coordinate(10), 0);
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->layerZPosition(), 155);
    EXPECT_EQ(bubble->previousCoordinate(), f.coordinate(9));
    bubble->moveIntoPlaceWithAnimation(false);
    EXPECT_GT(bubble->layerFrame().width(), 40); // measured from the delegate's lines
    const Point inside{bubble->transformedLayerFrame().midX(), bubble->transformedLayerFrame().midY()};
    EXPECT_EQ(f.markers().metricsAtPoint(inside, false), bubble);
    EXPECT_FALSE(f.markers().metricsAtPoint(inside, true));

    // Zoomed out until the track is small: the placeholder at its centre, with the delegate's text.
    f.map().setZoom(5);
    f.controller->updateTrackOfController(*f.track);
    ASSERT_EQ(f.track->currentTrackDetails(), 5);
    EXPECT_EQ(f.markers().trackLocationMarker()->markerText(), QStringLiteral("Run"));
    EXPECT_FALSE(f.markers().trackLocationMarker()->isHidden());
    EXPECT_EQ(f.markers().trackLocationMarker()->mapPoint(), f.track->trackExtents()->centerMapPoint());
}

TEST(BRMapTrackMarkerController, BubblesOfNearbyPointsMoveOutUntilNoneCoversAnother)
{
    // Bubbles 12 points apart along the row would stand on one another; one far off stands alone.
    MarkedTrackFixture f(rowTrack());
    std::vector<std::shared_ptr<BRMapMultilineMetricMarker>> bubbles;
    for (int index : {10, 11, 12, 40}) bubbles.push_back(f.track->addMultilineMetricMarkerAtCoordinate(f.coordinate(index), 0));
    for (const auto& bubble : bubbles) ASSERT_TRUE(bubble);
    const auto placedApart = [&] {
        for (size_t i = 0; i < bubbles.size(); ++i)
            for (size_t j = i + 1; j < bubbles.size(); ++j)
                if (bubbles[i]->placedBodyFrame().intersects(bubbles[j]->placedBodyFrame())) return false;
        return true;
    };
    for (bool active : {false, true}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        for (const auto& bubble : bubbles) active ? bubble->activate() : bubble->deactivate();
        f.controller->updateTrackOfController(*f.track);
        EXPECT_TRUE(placedApart());
        EXPECT_EQ(bubbles[0]->extraDistanceFromTrack(), 0) << "the first keeps its place";
        EXPECT_GT(bubbles[1]->extraDistanceFromTrack(), 0);
        EXPECT_GT(bubbles[2]->extraDistanceFromTrack(), bubbles[1]->extraDistanceFromTrack()) << "each beyond the one before";
        EXPECT_EQ(bubbles[3]->extraDistanceFromTrack(), 0) << "a bubble that covers none stays at its distance";
        // The committed layer stands where the frame was placed, on the same side of the track.
        const Rect body = bubbles[2]->placedBodyFrame();
        const Rect shown = bubbles[2]->transformedLayerFrame();
        EXPECT_TRUE(shown.intersects(body));
        EXPECT_EQ(body.midY() > 332, bubbles[0]->placedBodyFrame().midY() > 332);
    }

    // A second activity along the same row: its bubble keeps clear of the first track's bubbles.
    auto coordinates = std::make_shared<BRMapTrack>();
    for (const Point& p : rowTrack()) coordinates->push_back(f.map().coordinateAtPoint({p.x, p.y + 2}));
    auto second = f.controller->addTrack(coordinates, false, &f.selections, true, &f.markerDelegate, &f.editor);
    f.controller->updateTrackOfController(*second);
    bubbles.push_back(second->addMultilineMetricMarkerAtCoordinate((*second->track())[11], 0));
    ASSERT_TRUE(bubbles.back());
    f.controller->updateTrackOfController(*second);
    EXPECT_TRUE(placedApart());
    EXPECT_GT(bubbles.back()->extraDistanceFromTrack(), 0);

    // Zoomed in until they no longer meet, they come back to the track.
    f.map().setZoom(f.map().zoom() + 4);
    f.controller->updateTrackOfController(*f.track);
    f.controller->updateTrackOfController(*second);
    EXPECT_TRUE(placedApart());
    EXPECT_EQ(bubbles[1]->extraDistanceFromTrack(), 0);
    EXPECT_EQ(bubbles.back()->extraDistanceFromTrack(), 0);
}
