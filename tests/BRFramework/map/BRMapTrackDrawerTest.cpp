#include "BRFramework/map/tracks/BRMapTrackDrawer.h"

#include "MapTestSupport.h"
#include "TrackTestSupport.h"

#include <QPainter>
#include <QPixmap>
#include "support/TestColors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using maptest::pixelAt;
using maptest::render;
using maptest::trackAtPoints;

namespace {

using testsupport::kRed;
using testsupport::kBlue;
using testsupport::kGreen;

std::vector<Point> pointsOf(const BezierPath& path)
{
    std::vector<Point> points;
    for (const BezierPath::Element& e : path.elements()) points.push_back(e.points[0]);
    return points;
}

// Eleven points along y = 50 from x = 10 to 110, 10 apart.
BRMapTrackPtr straightTrack()
{
    std::vector<Point> points;
    for (int i = 0; i <= 10; ++i) points.push_back({10.0 + 10 * i, 50});
    return trackAtPoints(points);
}

struct DrawerFixture {
    BRMapPreferencesPtr settings = maptest::preferences();
    BRMapTrackPtr track = straightTrack();
    BRMapTrackDrawer drawer{settings, track};
};

bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200; }
bool isBlue(const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60 && c.alpha() > 200; }

} // namespace

TEST(BRMapTrackDrawer, LineRunsThroughVisiblePointsAndMustDrawEndsReachesHiddenEnds)
{
    DrawerFixture f;
    (*f.track)[3]->setVisible(false);
    (*f.track)[7]->setVisible(false);
    // A range given high to low is the same line.
    EXPECT_EQ(pointsOf(f.drawer.trackPath(1, 7, false)), pointsOf(f.drawer.trackPath(7, 1, false)));
    // The hidden end 7 ends the line at 6 without mustDrawEnds, at 7 with it.
    EXPECT_EQ(pointsOf(f.drawer.trackPath(1, 7, false)).back(), Point(70, 50));
    EXPECT_EQ(pointsOf(f.drawer.trackPath(1, 7, true)).back(), Point(80, 50));
    EXPECT_EQ(pointsOf(f.drawer.trackPath(3, 5, true)).front(), Point(40, 50));
    EXPECT_EQ(pointsOf(f.drawer.trackPath(1, 7, true)).size(), 6u); // 1, 2, 4, 5, 6, 7

    // Border one point either side of the line: line colour at the centre, border at 3.5 off it.
    const QImage image = render({120, 100}, [&](GraphicsContext& c) {
        f.drawer.drawTrackInRect(c, Rect(0, 0, 120, 100), 0, 10, kRed, kBlue, 6, false);
    });
    EXPECT_TRUE(isRed(pixelAt(image, {55.5, 50.5})));
    EXPECT_TRUE(isBlue(pixelAt(image, {55.5, 53.5})));
    EXPECT_EQ(qAlpha(image.pixel(55, 40)), 0);
}

TEST(BRMapTrackDrawer, SelectionWithAnEndOfMinusOneDrawsNothing)
{
    DrawerFixture f;
    for (auto [start, end] : {std::pair{-1, 5}, std::pair{2, -1}}) {
        const QImage image = render({120, 100}, [&](GraphicsContext& c) {
            f.drawer.drawTrackSelectionInRect(c, Rect(0, 0, 120, 100), start, end, kRed, kBlue);
        });
        EXPECT_EQ(maptest::opaquePixels(image), 0);
    }
    const QImage drawn = render({120, 100}, [&](GraphicsContext& c) {
        f.drawer.drawTrackSelectionInRect(c, Rect(0, 0, 120, 100), 2, 5, kRed, kBlue);
    });
    EXPECT_TRUE(isRed(pixelAt(drawn, {45.5, 50.5})));
    EXPECT_EQ(qAlpha(pixelAt(drawn, {85.5, 50.5}).rgba()), 0);
}

TEST(BRMapTrackDrawer, ColourRunsTakeTheColourOfEachSegmentsFirstPoint)
{
    struct Case {
        const char* name;
        std::vector<std::optional<Color>> colours; // by index, the rest without colour
        std::vector<std::pair<Color, std::vector<double>>> runs; // colour and the x of its points
    };
    const std::vector<Case> cases = {
        {"no colours, no runs", {}, {}},
        {"a change at 3 ends the first run there and starts the next",
         {kRed, kRed, kRed, kBlue, kBlue},
         {{kRed, {10, 20, 30, 40}}, {kBlue, {40, 50, 60}}}},
        {"one coloured point colours only the segment after it", {std::nullopt, std::nullopt, kRed}, {{kRed, {30, 40}}}},
        {"a colour first at the last point draws nothing",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, std::nullopt, std::nullopt, kGreen},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerFixture f;
        for (size_t i = 0; i < c.colours.size(); ++i) (*f.track)[i]->setDecorationColor(c.colours[i]);
        // Colours stop after the listed ones: the point after the last colour has none.
        const auto runs = f.drawer.colourRuns(0, 10, false);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t r = 0; r < runs.size(); ++r) {
            EXPECT_TRUE(runs[r].color == c.runs[r].first);
            std::vector<double> xs;
            for (Point p : pointsOf(runs[r].path)) xs.push_back(p.x);
            EXPECT_EQ(xs, c.runs[r].second);
        }
    }
}

TEST(BRMapTrackDrawer, BandsLieBesideTheLineAndMeetWhereTheColourChanges)
{
    DrawerFixture f; // thickness 6, band 6, spacing 2: the band's centre 8 from the line's
    for (int i = 0; i <= 10; ++i) (*f.track)[size_t(i)]->setDecorationColor(i < 5 ? kRed : kBlue);
    EXPECT_DOUBLE_EQ(f.drawer.bandOffset(0), -8);
    EXPECT_DOUBLE_EQ(f.drawer.bandOffset(1), 8);
    const QImage image = render({120, 100}, [&](GraphicsContext& c) {
        f.drawer.drawDecorationInRect(c, Rect(0, 0, 120, 100), false, Rect(0, 0, 120, 100), 0, 10);
    });
    // Orientation 0: on the right of travel (eastwards: below the line). Red up to x 60, blue after,
    // no gap in between; nothing on the other side or on the line itself.
    EXPECT_TRUE(isRed(pixelAt(image, {59.5, 42.5})));
    EXPECT_TRUE(isBlue(pixelAt(image, {60.5, 42.5})));
    EXPECT_EQ(qAlpha(pixelAt(image, {55.5, 57.5}).rgba()), 0);
    EXPECT_EQ(qAlpha(pixelAt(image, {55.5, 50.5}).rgba()), 0);
    // Monochrome replaces every colour by white.
    const QImage white = render({120, 100}, [&](GraphicsContext& c) {
        f.drawer.drawDecorationInRect(c, Rect(0, 0, 120, 100), true, Rect(0, 0, 120, 100), 0, 10);
    });
    EXPECT_EQ(pixelAt(white, {80.5, 42.5}), QColor(255, 255, 255));
}

TEST(BRMapTrackDrawer, FurStyleDrawsNoBandButTheSecondaryBandStays)
{
    DrawerFixture f;
    f.settings->setTrackDecorationStyle(BRMapTrackDrawer::Fur);
    for (const BRMapCoordinatePtr& c : *f.track) {
        c->setDecorationColor(kRed);
        c->setSecondaryDecorationColor(kBlue);
    }
    // A clip far away leaves out every bar of fur, so any red would be a band.
    const Rect away(1000, 1000, 10, 10);
    const QImage image = render({120, 100}, [&](GraphicsContext& c) {
        f.drawer.drawDecorationInRect(c, Rect(0, 0, 120, 100), false, away, 0, 10);
        f.drawer.drawSecondaryDecorationInRect(c, Rect(0, 0, 120, 100), away, 0, 10);
    });
    EXPECT_FALSE(isRed(pixelAt(image, {55.5, 42.5})));
    EXPECT_TRUE(isBlue(pixelAt(image, {55.5, 58.5}))); // the secondary band on the other side
}

TEST(BRMapTrackDrawer, BandsEndWithTheTrack)
{
    // Coloured up to the last point (a stretch reaching the track's end) and up to the one before it
    // (the last segment takes its first point's colour): either way both bands stop at the track's
    // ends, x 10 and 110, at 1x and 2x.
    for (const bool lastPointColoured : {true, false}) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "last point coloured " << lastPointColoured << ", scale " << scale);
            DrawerFixture f;
            for (size_t i = 0; i < f.track->size(); ++i) {
                const bool coloured = lastPointColoured || i + 1 < f.track->size();
                (*f.track)[i]->setDecorationColor(coloured ? std::optional<Color>(kRed) : std::nullopt);
                (*f.track)[i]->setSecondaryDecorationColor(coloured ? std::optional<Color>(kBlue) : std::nullopt);
            }
            const Rect all(0, 0, 120, 100);
            const QImage image = render({120, 100}, [&](GraphicsContext& c) {
                f.drawer.drawDecorationInRect(c, all, false, all, 0, 10);
                f.drawer.drawSecondaryDecorationInRect(c, all, all, 0, 10);
            }, scale);
            for (const double x : {10.5, 109.5}) {
                EXPECT_TRUE(isRed(pixelAt(image, {x, 42.5}, scale))) << x;
                EXPECT_TRUE(isBlue(pixelAt(image, {x, 58.5}, scale))) << x;
            }
            for (const double x : {9.0, 111.0})
                for (const double y : {42.5, 58.5}) EXPECT_EQ(qAlpha(pixelAt(image, {x, y}, scale).rgba()), 0) << x << "," << y;
        }
    }
}

TEST(BRMapTrackDrawer, FurBarsFollowTheStrengthAndSkipWhatCannotBeDrawn)
{
    DrawerFixture f; // fur 10 to 35, thickness 6, spacing 2: bars start 5 from the line
    const Rect clip(-40, -40, 200, 180);
    const BRMapCoordinate& q = *(*f.track)[0];
    BRMapCoordinate& p = *(*f.track)[1];
    p.setDecorationColor(kRed);
    struct Case {
        double strength;
        std::optional<double> length; // distance of the outer point from the segment's middle
    };
    const std::vector<Case> cases = {{0, 10}, {1, 35}, {0.5, 22.5}, {2, 60}, {-1, -15}, {std::nan(""), std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        p.setDecorationStrength(c.strength);
        const auto bar = f.drawer.furBar(p, q, clip);
        ASSERT_EQ(bar.has_value(), c.length.has_value());
        if (!bar) continue;
        // Eastwards travel: orientation 0 puts the bar on the right (below).
        EXPECT_DOUBLE_EQ(bar->inner.x, 15);
        EXPECT_DOUBLE_EQ(bar->inner.y, 45);
        EXPECT_DOUBLE_EQ(bar->outer.y, 50 - *c.length);
        EXPECT_DOUBLE_EQ(bar->width, 10);
    }
    p.setDecorationStrength(1);
    f.settings->setTrackDecorationOrientation(1);
    EXPECT_DOUBLE_EQ(f.drawer.furBar(p, q, clip)->outer.y, 85);
    // No colour, the same map point, and a bar wholly outside the clip: no bar.
    EXPECT_FALSE(f.drawer.furBar(*(*f.track)[2], p, clip));
    BRMapCoordinate same(47, 8, 0);
    same.setMapPoint(p.mapPoint());
    EXPECT_FALSE(f.drawer.furBar(p, same, clip));
    EXPECT_FALSE(f.drawer.furBar(p, q, Rect(0, 100, 100, 100)));
    EXPECT_TRUE(f.drawer.furBar(p, q, Rect(14, 84, 2, 2))); // only the outer end inside
}

TEST(BRMapTrackDrawer, LongTracksLookTheSameFilledThroughCoverageAsFilledInRuns)
{
    // A translucent line with its border and a band of colour runs, along 400 points.
    struct Case {
        const char* name;
        std::function<Point(int)> point;
    };
    const std::vector<Case> cases = {
        {"a spiral", [](int i) { const double t = i * 0.04; return Point{110 + (20 + 4 * t) * std::cos(t), 80 + (20 + 4 * t) * std::sin(t)}; }},
        {"a winding track crossing itself",
         [](int i) { const double t = i * 0.05; return Point{100 + 70 * std::sin(t) + 0.1 * i, 80 + 55 * std::sin(1.7 * t + 0.4)}; }},
    };
    const Size size{220, 160};
    for (const Case& c : cases) {
        std::vector<Point> points;
        for (int i = 0; i < 400; ++i) points.push_back(c.point(i));
        DrawerFixture f;
        f.track = trackAtPoints(points);
        for (size_t i = 0; i < points.size(); ++i) (*f.track)[i]->setDecorationColor(i / 100 % 2 ? kGreen : kRed);
        const BRMapTrackDrawer drawer(f.settings, f.track);
        const auto draw = [&](GraphicsContext& context) {
            drawer.drawTrackInRect(context, Rect({}, size), 0, 399, Color::calibratedRGB(0.2, 0.4, 0.9, 0.6), kBlue, 6, false);
            drawer.drawDecorationInRect(context, Rect({}, size), false, Rect({}, size), 0, 399);
        };
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            // Into an image the outlines are filled through coverage; into a pixmap the context
            // fills them in runs.
            const QImage throughCoverage = render(size, draw, scale);
            QPixmap pixmap(int(size.width * scale), int(size.height * scale));
            pixmap.fill(Qt::transparent);
            {
                QPainter painter(&pixmap);
                painter.translate(0, pixmap.height());
                painter.scale(scale, -scale);
                GraphicsContext context(painter);
                draw(context);
            }
            const QImage inRuns = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(throughCoverage.size(), inRuns.size());
            // The same picture but for antialiased edge pixels where two passes of an outline
            // meet (self-crossings, and the runs' repeated segments): coverage takes the union of
            // their areas there, runs blend one pass over the other.
            int painted = 0, apart = 0, farApart = 0;
            for (int y = 0; y < inRuns.height(); ++y) {
                for (int x = 0; x < inRuns.width(); ++x) {
                    const QRgb a = throughCoverage.pixel(x, y), b = inRuns.pixel(x, y);
                    int largest = 0;
                    for (const int shift : {0, 8, 16, 24})
                        largest = std::max(largest, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
                    painted += qAlpha(a) > 0 || qAlpha(b) > 0;
                    apart += largest > 6;
                    farApart += largest > 32;
                }
            }
            EXPECT_GT(painted, inRuns.width() * inRuns.height() / 10);
            EXPECT_LT(apart, painted / 40);
            EXPECT_LT(farApart, painted / 150);
        }
    }
}

TEST(BRMapTrackDrawer, BothDecorationsFoundInOneWalkAreTheTwoDrawnInTurn)
{
    // 3,000 points (a walk long enough to be found in chunks), primary colours changing every 150
    // points and a secondary colour on stretches that cross chunk borders, a gap without colour.
    std::vector<Point> points;
    for (int i = 0; i < 3000; ++i) {
        const double t = i * 0.004;
        points.push_back({110 + 80 * std::sin(t) + 0.01 * i, 80 + 60 * std::sin(2.3 * t + 0.4)});
    }
    const Size size{220, 160};
    const Rect all({}, size);
    for (const int style : {BRMapTrackDrawer::Band, BRMapTrackDrawer::OnTrack, BRMapTrackDrawer::Fur})
        for (const int orientation : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", orientation " << orientation);
            DrawerFixture f;
            f.settings->setTrackDecorationStyle(style);
            f.settings->setTrackDecorationOrientation(orientation);
            f.track = trackAtPoints(points);
            for (size_t i = 0; i < points.size(); ++i) {
                BRMapCoordinate& c = *(*f.track)[i];
                if (i < 2500 || i > 2600) c.setDecorationColor(i / 150 % 3 == 0 ? kGreen : i / 150 % 3 == 1 ? kRed : kBlue);
                if ((i > 900 && i < 1300) || i > 2000) c.setSecondaryDecorationColor(i < 2400 ? kBlue : kRed);
            }
            const BRMapTrackDrawer inTurn(f.settings, f.track), together(f.settings, f.track);
            const QImage expected = render(size, [&](GraphicsContext& c) {
                inTurn.drawDecorationInRect(c, all, false, all, 0, 2999);
                inTurn.drawSecondaryDecorationInRect(c, all, all, 0, 2999);
            });
            const QImage drawn = render(size, [&](GraphicsContext& c) { together.drawDecorationsInRect(c, all, false, all, 0, 2999); });
            EXPECT_TRUE(drawn == expected);
        }
}
