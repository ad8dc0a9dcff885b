// Fills through coverage: blended straight into an image (large fills in bands of rows on several
// threads) and drawn slice by slice through the painter give the same pixels, wherever the
// outline lies against the picture's edges.
#include "platform/graphics/CoverageFill.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A star of 7 points turning twice round its centre: long edges that cross each other and wind
// twice in the middle, over more than one slice. With more points (an odd number), more edges
// across the middle.
std::vector<QPointF> star(QPointF centre, double radius, int corners = 7)
{
    std::vector<QPointF> points;
    for (int i = 0; i < corners; ++i) {
        const double angle = 2 * M_PI * (corners / 2) * i / corners + 0.1;
        points.emplace_back(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    return points;
}

// A circle of many short edges.
std::vector<QPointF> circle(QPointF centre, double radius, int corners)
{
    std::vector<QPointF> points;
    for (int i = 0; i < corners; ++i)
        points.emplace_back(centre.x() + radius * std::cos(2 * M_PI * i / corners), centre.y() + radius * std::sin(2 * M_PI * i / corners));
    return points;
}

// A picture of 100 × 60 points at the given scale, over a half-covered background, painted by
// fill; through the painter when `clipped` (a clip the size of the picture leaves every pixel
// paintable).
QImage paintedBy(int scale, bool clipped, const std::function<void(QPainter&)>& fill)
{
    QImage image(100 * scale, 60 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 255, 128));
    QPainter painter(&image);
    painter.scale(scale, scale);
    if (clipped) painter.setClipRect(QRectF(0, 0, 100, 60));
    fill(painter);
    return image;
}

// The fill of polygons painted so.
QImage painted(const std::vector<std::vector<QPointF>>& polygons, CoverageRaster::FillRule rule,
               const CoverageFillColours& colours, bool clipped, int scale)
{
    return paintedBy(scale, clipped, [&](QPainter& painter) { EXPECT_TRUE(fillThroughCoverage(painter, polygons, rule, colours)); });
}

} // namespace

TEST(CoverageFill, BlendingIntoTheImageAndDrawingSlicesGiveTheSamePixels)
{
    CoverageFillColours translucent;
    translucent.colour = qPremultiply(qRgba(200, 40, 0, 160));
    CoverageFillColours byRow;
    for (int y = 0; y < 120; ++y) byRow.rows.push_back(qPremultiply(qRgba(y * 2, 255 - y * 2, 90, 255)));
    CoverageFillColours byColumn;
    byColumn.firstColumn = 10;
    for (int x = 0; x < 150; ++x) byColumn.columns.push_back(qPremultiply(qRgba(x, 120, 255 - x, 200)));
    struct Case {
        const char* name;
        std::vector<std::vector<QPointF>> polygons;
        CoverageRaster::FillRule rule;
        const CoverageFillColours& colours;
        int scale = 2;
    };
    const std::vector<Case> cases = {
        {"inside the picture", {star({50, 30}, 28)}, CoverageRaster::FillRule::NonZero, translucent},
        {"even-odd, colours by row", {star({50, 30}, 28)}, CoverageRaster::FillRule::EvenOdd, byRow},
        {"over the left and top edges", {star({5, 3}, 40)}, CoverageRaster::FillRule::NonZero, byColumn},
        {"over the right and bottom edges", {star({95, 58}, 40)}, CoverageRaster::FillRule::NonZero, translucent},
        {"two polygons", {star({30, 30}, 20), star({70, 30}, 20)}, CoverageRaster::FillRule::NonZero, byRow},
        // Large: blended straight they are painted in bands of rows on several threads, through
        // the painter on one. Enough edges that the helpers take bands while the calling thread
        // paints others.
        {"in bands", {star({50, 30}, 90), star({20, 40}, 35, 301)}, CoverageRaster::FillRule::NonZero, translucent, 6},
        {"in bands, even-odd", {star({60, 25}, 70, 1501)}, CoverageRaster::FillRule::EvenOdd, byRow, 6},
        // Most bands and slices of a large quadrilateral hold no edge of it: its inside is
        // painted all the same.
        {"in bands, inside without edges", {{{4.3, 3.6}, {96.2, 5.1}, {95.4, 57.8}, {3.9, 56.2}}},
         CoverageRaster::FillRule::NonZero, translucent, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage straight = painted(c.polygons, c.rule, c.colours, false, c.scale);
        const QImage throughPainter = painted(c.polygons, c.rule, c.colours, true, c.scale);
        EXPECT_EQ(straight, throughPainter);
        EXPECT_NE(straight, painted({}, c.rule, c.colours, false, c.scale)); // something was painted
    }
}

TEST(CoverageFill, FillsInTurnPaintWhatOneFillAfterTheOtherPaints)
{
    // Overlapping fills: an opaque one, a translucent one over it, one coloured by row; in one
    // band on a small picture, in bands on a large one, and through the painter (held to one
    // processor, the largest picture is painted in several bands that keep its rows in cache). With
    // as many points as these, the fills are planned on several threads.
    std::vector<CoverageFillOutline> fills(3);
    fills[0].polygons = {star({40, 30}, 25, 301), circle({70, 20}, 15, 5000)};
    fills[0].colours.colour = qPremultiply(qRgba(20, 200, 60, 255));
    fills[1].polygons = {star({55, 28}, 30), star({80, 45}, 12)};
    fills[1].rule = CoverageRaster::FillRule::EvenOdd;
    fills[1].colours.colour = qPremultiply(qRgba(200, 40, 0, 160));
    fills[2].polygons = {star({30, 35}, 18, 11)};
    for (int y = 0; y < 360; ++y) fills[2].colours.rows.push_back(qPremultiply(qRgba(y % 256, 90, 255 - y % 256, 220)));
    for (const int scale : {1, 6, 10}) {
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(std::to_string(scale) + (clipped ? " through the painter" : " straight"));
            const auto picture = [&](const std::function<void(QPainter&)>& fill) { return paintedBy(scale, clipped, fill); };
            const QImage inTurn = picture([&](QPainter& painter) { EXPECT_TRUE(fillThroughCoverage(painter, fills)); });
            const QImage oneByOne = picture([&](QPainter& painter) {
                for (const CoverageFillOutline& fill : fills)
                    EXPECT_TRUE(fillThroughCoverage(painter, fill.polygons, fill.rule, fill.colours));
            });
            EXPECT_EQ(inTurn, oneByOne);
            // The same fills made where they are planned (here on several threads), each once.
            std::vector<CoverageFillOutline> unmade(fills.size());
            for (size_t i = 0; i < fills.size(); ++i) {
                unmade[i].rule = fills[i].rule;
                unmade[i].colours = fills[i].colours;
            }
            std::atomic<int> made = 0;
            const QImage madeWhilePlanned = picture([&](QPainter& painter) {
                EXPECT_TRUE(fillThroughCoverage(painter, unmade, 10'000, [&](size_t i, CoverageFillOutline& fill) {
                    fill.polygons = fills[i].polygons;
                    ++made;
                }));
            });
            EXPECT_EQ(madeWhilePlanned, inTurn);
            EXPECT_EQ(made, 3);
        }
    }
}

TEST(CoverageFill, FillsGivenTheirPointsBoundsPaintAsWithout)
{
    // Bounds gathered with the points stand in for the fill's pass over them: mapped to the
    // device they must give the very box that pass gives, whether the device scales, mirrors or
    // moves by fractions of a pixel, blended straight or through the painter.
    std::vector<CoverageFillOutline> fills(2);
    fills[0].polygons = {star({40, 30}, 25, 301), circle({70.3, 20.6}, 15.2, 500)};
    fills[0].colours.colour = qPremultiply(qRgba(20, 200, 60, 255));
    fills[1].polygons = {star({55.3, 28.7}, 30.4)};
    fills[1].colours.colour = qPremultiply(qRgba(200, 40, 0, 160));
    std::vector<CoverageFillOutline> bounded = fills;
    for (CoverageFillOutline& fill : bounded) {
        fill.box.emplace();
        for (const std::vector<QPointF>& polygon : fill.polygons)
            for (const QPointF& point : polygon) fill.box->add(PointBox::lanes(point));
    }
    struct Case {
        const char* name;
        QTransform transform;
    };
    const Case cases[] = {
        {"as it is", QTransform()},
        {"scaled", QTransform::fromScale(2, 2)},
        {"mirrored upside down", QTransform(1.5, 0, 0, -1.5, 0.25, 100.5)},
        {"mirrored left to right", QTransform(-2, 0, 0, 2, 199.5, 0)},
        {"scaled by fractions and moved", QTransform(0.37, 0, 0, 1.7, 3.3, -2.1)},
    };
    for (const Case& c : cases) {
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (clipped ? " through the painter" : " straight"));
            const auto picture = [&](const std::vector<CoverageFillOutline>& these) {
                QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
                image.fill(QColor(0, 0, 255, 128));
                QPainter painter(&image);
                painter.setTransform(c.transform);
                if (clipped) painter.setClipRect(c.transform.inverted().mapRect(QRectF(0, 0, 200, 120)));
                EXPECT_TRUE(fillThroughCoverage(painter, std::span<const CoverageFillOutline>(these)));
                return image;
            };
            const QImage withBounds = picture(bounded);
            EXPECT_EQ(withBounds, picture(fills));
            EXPECT_NE(withBounds, picture({})); // something was painted
        }
    }
}

TEST(CoverageFill, SlicesCoverWhatOneRasterOverTheWholeOutlineCovers)
{
    // Each slice of columns must be given every edge that reaches into it, however far it reaches
    // from the slice its left end lies in, and the winding of all those left of the picture: the
    // spans then give, pixel for pixel, what one raster over the outline's whole box gives, up to
    // the rounding of sums taken in another order.
    const QRect picture(100, 20, 300, 200);
    struct Case {
        const char* name;
        std::vector<std::vector<QPointF>> polygons;
    };
    const std::vector<Case> cases = {
        {"long edges across many slices", {star({250, 120}, 140)}},
        {"reaching in from the left and out on the right", {star({110, 100}, 250, 9)}},
        {"many short edges, one wound the other way", {circle({180, 90}, 70, 2000), star({260, 130}, 60)}},
        {"level edges across slices", {{{60.5, 40.25}, {380.75, 40.25}, {380.75, 200.5}, {230.2, 120.6}, {60.5, 200.5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CoverageSpan> spans;
        const QRect box = coverageSpans(c.polygons, picture, spans);
        std::vector<int> sliced(size_t(picture.width() * picture.height()), 0);
        for (const CoverageSpan& span : spans) {
            ASSERT_TRUE(picture.contains(span.begin, span.y) && picture.contains(span.end - 1, span.y));
            for (int x = span.begin; x < span.end; ++x) sliced[size_t((span.y - picture.top()) * picture.width() + x - picture.left())] = span.coverage;
        }
        CoverageRaster whole;
        whole.reset(box);
        for (const std::vector<QPointF>& polygon : c.polygons) whole.addPolygon(polygon.data(), polygon.size());
        int differing = 0, covered = 0;
        for (int y = picture.top(); y <= picture.bottom(); ++y) {
            if (y < box.top() || y > box.bottom()) continue;
            int begin, steady, end;
            const uint8_t* row = whole.coverageOfRow(y, CoverageRaster::FillRule::NonZero, begin, steady, end);
            for (int x = picture.left(); x <= picture.right(); ++x) {
                const int column = x - box.left();
                const int expected = column >= begin && column < end ? row[column] : 0;
                const int got = sliced[size_t((y - picture.top()) * picture.width() + x - picture.left())];
                covered += expected > 0;
                if (std::abs(got - expected) > 1 && differing++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " instead of " << expected;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(covered, 1000);
    }
}

TEST(CoverageFill, RegionsBetweenBoundariesPaintAsTheirPolygons)
{
    // A line's gradient fill down to its base, a zone band over it coloured by column, and a
    // region whose boundary goes back in x (painted as its polygon), in turn: blended straight
    // (at 6x in bands on several threads), the pixels are those of the polygons up to a level of
    // coverage; through the painter, and fill by fill, exactly the same as in turn. A line of
    // many points makes a batch whose regions are planned in parts of columns on several threads.
    for (const int points : {181, 2801}) {
    SCOPED_TRACE(points);
    std::vector<QPointF> line;
    for (int i = 0; i < points; ++i) {
        const double t = i * 180.0 / (points - 1);
        line.emplace_back(8.3 + t * 0.5, 20.0 + 12.0 * std::sin(t * 0.7) + (i % 5) * 1.3);
    }
    std::vector<QPointF> band = line;
    for (QPointF& p : band) p.ry() = std::min(p.y() + 15.0, 45.0);
    std::vector<CoverageFillOutline> fills(3);
    fills[0].between = CoverageFillBetween{line, {{line.front().x(), 52.5}, {line.back().x(), 52.5}}};
    for (int y = 0; y < 360; ++y) fills[0].colours.rows.push_back(qPremultiply(qRgba(40, 90, 200, y % 110)));
    fills[1].between = CoverageFillBetween{band, line};
    fills[1].colours.firstColumn = 20;
    for (int x = 0; x < 500; ++x) fills[1].colours.columns.push_back(qPremultiply(qRgba(x % 256, 120, 40, x % 3 ? 255 : 140)));
    fills[2].between = CoverageFillBetween{{{60, 10}, {80, 30}, {70, 50}, {90, 40}}, {{60, 55}, {90, 55}}};
    fills[2].colours.colour = qPremultiply(qRgba(200, 40, 0, 160));
    std::vector<CoverageFillOutline> polygons = fills;
    for (CoverageFillOutline& fill : polygons) {
        fill.polygons = {fill.between->first};
        fill.polygons[0].insert(fill.polygons[0].end(), fill.between->second.rbegin(), fill.between->second.rend());
        fill.between.reset();
    }
    for (const int scale : {1, 2, 6}) {
        SCOPED_TRACE(scale);
        const auto picture = [&](bool clipped, const std::function<void(QPainter&)>& fill) { return paintedBy(scale, clipped, fill); };
        const auto inTurn = [](const std::vector<CoverageFillOutline>& batch) {
            return [&batch](QPainter& painter) { EXPECT_TRUE(fillThroughCoverage(painter, std::span(batch))); };
        };
        const QImage straight = picture(false, inTurn(fills));
        const QImage ofPolygons = picture(false, inTurn(polygons));
        int largest = 0;
        for (int y = 0; y < straight.height(); ++y)
            for (int x = 0; x < straight.width(); ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    largest = std::max(largest, std::abs(int(straight.pixel(x, y) >> shift & 0xff) - int(ofPolygons.pixel(x, y) >> shift & 0xff)));
        EXPECT_LE(largest, 2);
        EXPECT_EQ(picture(true, inTurn(fills)), picture(true, inTurn(polygons)));
        EXPECT_EQ(straight, picture(false, [&](QPainter& painter) {
                      for (const CoverageFillOutline& fill : fills) EXPECT_TRUE(fillThroughCoverage(painter, std::span(&fill, 1)));
                  }));
    }
    }
}
