// The coverage of a region between two x-monotone boundaries, worked out by columns, against the
// general raster's coverage of the polygon they bound.
#include "platform/graphics/ColumnCoverage.h"
#include "platform/graphics/CoverageRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using platform::ColumnCoverage;
using platform::CoverageRaster;

namespace {

using Points = std::vector<QPointF>;

// A zigzag from x0 to x1, a point every `step`, between the levels y and y + height.
Points zigzag(double x0, double x1, double step, double y, double height)
{
    Points points;
    int i = 0;
    for (double x = x0; x < x1; x += step, ++i) points.emplace_back(x, y + (i % 2 ? height : 0.0) + 0.37 * (i % 3));
    points.emplace_back(x1, y + height / 2);
    return points;
}

// The same boundary moved down by dy.
Points moved(Points points, double dy)
{
    for (QPointF& p : points) p.ry() += dy;
    return points;
}

// The largest difference between the region's coverage by columns and the general raster's over
// picture, and how many pixels of picture the raster covers.
struct Comparison {
    int largest = 0, covered = 0;
};

Comparison compare(const Points& first, const Points& second, const QRect& picture)
{
    ColumnCoverage columns;
    EXPECT_TRUE(columns.build(first, second, picture));
    EXPECT_TRUE(columns.box().isEmpty() || picture.contains(columns.box()));
    Points polygon = first;
    polygon.insert(polygon.end(), second.rbegin(), second.rend());
    QRectF bounds;
    for (const QPointF& p : polygon) bounds |= QRectF(p, QSizeF(1e-9, 1e-9));
    // Over the whole polygon: a raster knows nothing of what lies left of its area.
    const QRect area = bounds.toAlignedRect() | picture;
    CoverageRaster raster;
    raster.reset(area);
    raster.addPolygon(polygon.data(), polygon.size());
    Comparison result;
    for (int y = picture.top(); y <= picture.bottom(); ++y) {
        int begin, steady, end;
        const uint8_t* row = raster.coverageOfRow(y, CoverageRaster::FillRule::NonZero, begin, steady, end);
        for (int x = picture.left(); x <= picture.right(); ++x) {
            const int column = x - area.left();
            const int expected = column >= begin && column < end ? row[column] : 0;
            const int got = columns.coverage(x, y);
            result.covered += expected > 0;
            if (std::abs(got - expected) > result.largest) {
                result.largest = std::abs(got - expected);
                if (result.largest > 1) ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " instead of " << expected;
            }
        }
    }
    return result;
}

} // namespace

TEST(ColumnCoverage, CoversWhatTheGeneralRasterCoversOfThePolygon)
{
    const QRect picture(0, 0, 200, 120);
    struct Case {
        const char* name;
        Points first, second;
        QRect picture;
    };
    const Points line = zigzag(10.3, 180.6, 1.0, 20.2, 14.3);
    const std::vector<Case> cases = {
        {"a line's fill down to its base", line, {{10.3, 90.5}, {180.6, 90.5}}, picture},
        {"crossing the base", zigzag(5.5, 150.25, 1.3, 40.1, 30.6), {{5.5, 50.0}, {150.25, 52.7}}, picture},
        {"a band moved down", line, moved(line, 40.0), picture},
        {"steep and flat pieces", {{3.0, 10.0}, {3.4, 100.0}, {60.0, 100.5}, {61.0, 5.0}, {120.7, 5.25}},
         {{3.0, 60.0}, {120.7, 60.0}}, picture},
        {"a vertical piece", {{20.25, 30.0}, {50.5, 30.0}, {50.5, 80.75}, {90.0, 80.75}}, {{20.25, 100.0}, {90.0, 100.0}}, picture},
        {"boundaries touching", {{10.0, 30.0}, {40.0, 60.0}, {70.0, 30.0}, {100.0, 60.5}},
         {{10.0, 30.0}, {40.0, 60.0}, {70.0, 50.0}, {85.0, 60.5}, {100.0, 60.5}}, picture},
        {"second above the first", {{10.3, 90.0}, {180.6, 95.0}}, moved(line, -10.0), picture},
        {"sub-pixel widths and heights", {{30.2, 40.1}, {30.5, 40.4}, {30.7, 40.2}}, {{30.2, 40.3}, {30.7, 40.35}}, picture},
        {"a sliver between two columns", {{44.9, 10.2}, {45.1, 70.8}}, {{44.9, 80.0}, {45.1, 80.0}}, picture},
        {"out over every side of the picture", zigzag(-20.5, 230.5, 1.7, -15.0, 160.0), {{-20.5, 60.0}, {230.5, 60.0}}, picture},
        {"a picture that is not at the origin", line, {{10.3, 90.5}, {180.6, 90.5}}, QRect(40, 25, 90, 50)},
        {"a base on a row's edge", line, {{10.3, 90.0}, {180.6, 90.0}}, picture},
        {"a base below the picture", line, {{10.3, 130.5}, {180.6, 130.5}}, picture},
        {"a base above the picture", moved(line, -30.0), {{10.3, -5.5}, {180.6, -5.5}}, picture},
        {"level pieces between sloped ones", {{10.0, 30.25}, {40.5, 30.25}, {60.0, 70.0}, {90.7, 70.0}, {120.0, 12.5}},
         {{10.0, 100.0}, {120.0, 100.0}}, picture},
        {"as at 2x", zigzag(20.6, 361.2, 2.0, 40.4, 28.6), {{20.6, 181.0}, {361.2, 181.0}}, QRect(0, 0, 400, 240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Comparison comparison = compare(c.first, c.second, c.picture);
        EXPECT_LE(comparison.largest, 1);
        EXPECT_GT(comparison.covered, 0);
    }
}

TEST(ColumnCoverage, RandomRegionsCoverWhatTheGeneralRasterCovers)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const QRect picture(0, 0, 160, 100);
    for (int round = 0; round < 40; ++round) {
        // Both boundaries over the same x, points at random steps (some of them vertical), the
        // second at times crossing the first.
        const double start = -10.0 + 40.0 * unit(random), end = start + 5.0 + 150.0 * unit(random);
        const auto boundary = [&](double level, double swing) {
            Points points{{start, level + swing * (unit(random) - 0.5)}};
            for (double x = start; x < end;) {
                x = std::min(end, x + (unit(random) < 0.1 ? 0.0 : 4.0 * unit(random) * unit(random)));
                points.emplace_back(x, level + swing * (unit(random) - 0.5));
            }
            return points;
        };
        const double level = 120.0 * unit(random) - 10.0;
        const Points first = boundary(level, 60.0 * unit(random));
        const Points second = boundary(level + 40.0 * (unit(random) - 0.3), 30.0 * unit(random));
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_LE(compare(first, second, picture).largest, 1);
    }
}

TEST(ColumnCoverage, RefusesBoundariesThatAreNotXMonotoneOrDoNotMeet)
{
    const QRect picture(0, 0, 100, 100);
    struct Case {
        const char* name;
        Points first, second;
    };
    const std::vector<Case> cases = {
        {"x going back", {{10, 10}, {30, 20}, {25, 30}, {50, 10}}, {{10, 80}, {50, 80}}},
        {"not a number", {{10, 10}, {30, NAN}, {50, 10}}, {{10, 80}, {50, 80}}},
        {"infinite", {{10, 10}, {INFINITY, 20}}, {{10, 80}, {INFINITY, 80}}},
        {"ends that do not meet", {{10, 10}, {50, 10}}, {{12, 80}, {50, 80}}},
        {"one point", {{10, 10}}, {{10, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnCoverage columns;
        EXPECT_FALSE(columns.build(c.first, c.second, picture));
        EXPECT_TRUE(columns.box().isEmpty());
    }
}

// A region that shares a boundary with the one built before it reads that boundary's areas from
// what the first build kept: its coverage is the same, to the bit, as built alone. Where the
// kept areas do not fit (other rows, another boundary) it works them out.
TEST(ColumnCoverage, ARegionReadingKeptAreasCoversAsBuiltAlone)
{
    const QRect picture(0, 0, 200, 120);
    const Points line = zigzag(10.3, 180.6, 0.7, 20.2, 34.3);
    const Points base{{10.3, 90.5}, {180.6, 90.5}};
    struct Case {
        const char* name;
        Points keptFirst, keptSecond; // the region built first, whose first boundary is kept
        Points first, second;         // the region built next
        QRect picture;                // the next region's picture
    };
    const std::vector<Case> cases = {
        {"the line as the next region's second boundary", line, base, moved(line, 40.0), line, picture},
        {"the line as the next region's first boundary", line, base, line, moved(line, -12.0), picture},
        {"boundaries sharing rows", line, base, moved(line, 3.5), line, picture},
        {"the next region above the line", line, base, moved(line, -30.0), line, picture},
        {"other rows", line, base, moved(line, 40.0), line, QRect(0, 10, 200, 100)},
        {"a wider picture", line, base, moved(line, 40.0), line, QRect(0, 0, 300, 120)},
        {"a narrower picture", line, base, moved(line, 40.0), line, QRect(50, 0, 60, 120)},
        {"no shared boundary", line, base, moved(line, 40.0), moved(line, 1.0), picture},
        {"the kept line crossing its own region's base", line, {{10.3, 37.0}, {180.6, 37.0}}, moved(line, 3.5), line, picture},
        {"the kept line sharing rows with its region's second boundary", line, moved(line, 0.6), moved(line, 3.5), line, picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnCoverage::KeptAreas kept;
        ColumnCoverage before, next, alone;
        ASSERT_TRUE(before.build(c.keptFirst, c.keptSecond, picture, &kept));
        ASSERT_TRUE(next.build(c.first, c.second, c.picture, &kept));
        ASSERT_TRUE(alone.build(c.first, c.second, c.picture));
        ASSERT_EQ(next.box(), alone.box());
        ASSERT_FALSE(alone.box().isEmpty());
        int differing = 0;
        for (int x = alone.box().left(); x <= alone.box().right(); ++x)
            for (int y = alone.box().top(); y <= alone.box().bottom(); ++y) differing += next.coverage(x, y) != alone.coverage(x, y);
        EXPECT_EQ(differing, 0);
        // What the first build kept does not change its own coverage either.
        ColumnCoverage beforeAlone;
        ASSERT_TRUE(beforeAlone.build(c.keptFirst, c.keptSecond, picture));
        for (int x = picture.left(); x <= picture.right(); ++x)
            for (int y = picture.top(); y <= picture.bottom(); ++y)
                ASSERT_EQ(before.coverage(x, y), beforeAlone.coverage(x, y)) << x << "," << y;
    }
}
