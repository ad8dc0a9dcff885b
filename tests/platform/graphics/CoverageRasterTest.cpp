// Exact coverage of polygons: against Qt's antialiased fill of the same polygons, and filled in
// slices that pass the winding on from left to right.
#include "platform/graphics/CoverageRaster.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using platform::CoverageRaster;

namespace {

using Polygons = std::vector<QPolygonF>;
using Rule = CoverageRaster::FillRule;

// The coverage of every pixel of area, filled in slices of the given widths from left to right.
std::vector<int> rasterCoverage(const Polygons& polygons, Rule rule, const QRect& area, const std::vector<int>& widths)
{
    std::vector<int> coverage(size_t(area.width() * area.height()), 0);
    std::vector<float> fromLeft(size_t(area.height()), 0.0f);
    CoverageRaster raster;
    int left = area.left();
    for (const int width : widths) {
        const QRect slice(left, area.top(), width, area.height());
        raster.reset(slice);
        for (int y = slice.top(); y <= slice.bottom(); ++y) raster.addCoverFromLeft(y, fromLeft[size_t(y - area.top())]);
        for (const QPolygonF& polygon : polygons) raster.addPolygon(polygon.constData(), size_t(polygon.size()));
        for (int y = slice.top(); y <= slice.bottom(); ++y) {
            int begin, steady, end;
            const uint8_t* row = raster.coverageOfRow(y, rule, begin, steady, end);
            EXPECT_LE(begin, steady);
            EXPECT_LE(steady, end);
            for (int x = begin; x < end; ++x) {
                if (x >= steady) {
                    EXPECT_EQ(row[x], row[steady]);
                }
                coverage[size_t((y - area.top()) * area.width() + left - area.left() + x)] = row[x];
            }
            fromLeft[size_t(y - area.top())] = raster.coverAcrossRow(y);
        }
        left += width;
    }
    return coverage;
}

std::vector<int> qtCoverage(const Polygons& polygons, Rule rule, const QRect& area)
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath path;
    path.setFillRule(rule == Rule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const QPolygonF& polygon : polygons) path.addPolygon(polygon.translated(-area.topLeft()));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::black);
    painter.end();
    std::vector<int> coverage;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) coverage.push_back(qAlpha(image.pixel(x, y)));
    return coverage;
}

int largestDifference(const std::vector<int>& a, const std::vector<int>& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

QPolygonF square(double x, double y, double side, bool clockwise = true)
{
    QPolygonF p{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    if (!clockwise) std::reverse(p.begin(), p.end());
    return p;
}

// A saw of teeth between y 4 and 26, each 1.5 pixels wide, closed below: every row is crossed
// by dozens of edges.
QPolygonF saw()
{
    QPolygonF p;
    for (int i = 0; i <= 40; ++i) p << QPointF(0.3 + i * 1.5, i % 2 ? 4.2 : 25.7);
    p << QPointF(60.3, 29.0) << QPointF(0.3, 29.0);
    return p;
}

} // namespace

TEST(CoverageRaster, CoverageIsQtsAntialiasedFill)
{
    struct Case {
        const char* name;
        Polygons polygons;
        Rule rule;
    };
    const QPolygonF star{{20, 2}, {26, 26}, {5, 10}, {35, 10}, {14, 26}};
    const Case cases[] = {
        {"square on fractions", {square(4.3, 2.6, 8.4)}, Rule::NonZero},
        {"triangle", {QPolygonF{{3.5, 27.2}, {38.1, 20.4}, {17.7, 1.3}}}, Rule::NonZero},
        {"sliver", {QPolygonF{{2, 5}, {50, 5.3}, {50, 5.6}, {2, 5.9}}}, Rule::NonZero},
        {"overlap counts once", {square(5.5, 5.5, 14), square(12.25, 9.75, 14)}, Rule::NonZero},
        {"overlap even-odd", {square(5.5, 5.5, 14), square(12.25, 9.75, 14)}, Rule::EvenOdd},
        {"opposite turns", {square(5.5, 5.5, 14), square(12.25, 9.75, 14, false)}, Rule::NonZero},
        {"star", {star}, Rule::NonZero},
        {"star even-odd", {star}, Rule::EvenOdd},
        {"saw", {saw()}, Rule::NonZero},
        {"reaching past the area", {QPolygonF{{2.5, -10}, {70, 8.5}, {70, 40}, {2.5, 24}}}, Rule::NonZero},
    };
    const QRect area(0, 0, 60, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt places points on a grid of 1/256 pixel and rounds areas down: a few levels apart.
        const std::vector<int> ours = rasterCoverage(c.polygons, c.rule, area, {60});
        EXPECT_LE(largestDifference(ours, qtCoverage(c.polygons, c.rule, area)), 3);
        // In slices (a few of them a column wide) the winding from the left is passed on.
        EXPECT_LE(largestDifference(rasterCoverage(c.polygons, c.rule, area, {7, 1, 13, 1, 1, 20, 17}), ours), 1);
    }
}

TEST(CoverageRaster, AreaAwayFromTheOriginAndEdgesOutsideIt)
{
    // The area's own coordinates; squares above it, below it and right of it add nothing, nor
    // does one whose left side lies on the area's right side.
    const Polygons polygons{square(103.25, 52.5, 6), square(95, 10, 30), square(100, 70, 9), square(150, 55, 4),
                            square(113, 51, 9)};
    const QRect area(100, 50, 13, 14);
    EXPECT_LE(largestDifference(rasterCoverage(polygons, Rule::NonZero, area, {13}), qtCoverage(polygons, Rule::NonZero, area)), 3);
}

TEST(CoverageRaster, RowsWiderThanOneWordOfMarks)
{
    // A row keeps a bit for each cell an edge left area in, 64 to a word: polygons across several
    // words (a sliver's edges cross them all in one row), in one piece and in slices that end
    // inside words (the raster reused for each), and their spans against their coverage row by row.
    const Polygons polygons{QPolygonF{{3.5, 2.2}, {190.3, 9.7}, {150.1, 27.6}, {60.4, 14.2}, {12.8, 27.9}},
                            square(120.25, 3.5, 20), QPolygonF{{2, 20}, {195, 20.3}, {195, 20.6}, {2, 20.9}}};
    const QRect area(0, 0, 200, 30);
    const std::vector<int> ours = rasterCoverage(polygons, Rule::NonZero, area, {200});
    EXPECT_LE(largestDifference(ours, qtCoverage(polygons, Rule::NonZero, area)), 3);
    EXPECT_LE(largestDifference(rasterCoverage(polygons, Rule::NonZero, area, {65, 63, 1, 71}), ours), 1);

    CoverageRaster raster;
    raster.reset(area);
    for (const QPolygonF& polygon : polygons) raster.addPolygon(polygon.constData(), size_t(polygon.size()));
    for (int y = 0; y < area.height(); ++y) {
        SCOPED_TRACE(y);
        int begin, steady, end;
        const uint8_t* row = raster.coverageOfRow(y, Rule::NonZero, begin, steady, end);
        std::vector<int> expected(size_t(area.width()), 0), spans(size_t(area.width()), 0);
        for (int x = begin; x < end; ++x) expected[size_t(x)] = row[x];
        raster.forEachSpanOfRow(y, Rule::NonZero, [&](int from, int to, uint8_t coverage) {
            for (int x = from; x < to; ++x) spans[size_t(x)] = coverage;
        });
        EXPECT_EQ(spans, expected);
    }
}

TEST(CoverageRaster, EdgesWithAnEndOffThePlaneAreLeftOut)
{
    // An end that is not a number or infinite has no row or column to start from: such an edge
    // adds nothing (its rows would otherwise be looked for outside the area's cells), and what the
    // other edges cover stays as it is.
    const double nan = std::nan(""), inf = INFINITY;
    const std::vector<std::pair<QPointF, QPointF>> offThePlane{
        {{10, nan}, {20, 25}}, {{nan, 10}, {20, 25}}, {{10, -inf}, {20, 25}}, {{inf, 5}, {20, 25}}, {{-inf, 5}, {inf, 25}}};
    const QRect area(0, 0, 40, 30);
    const QPolygonF inside = square(4.5, 3.5, 10);
    CoverageRaster expected, raster;
    expected.reset(area);
    raster.reset(area);
    expected.addPolygon(inside.constData(), size_t(inside.size()));
    raster.addPolygon(inside.constData(), size_t(inside.size()));
    for (const auto& [from, to] : offThePlane) {
        raster.addEdge(from, to);
        raster.addEdge(to, from);
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        SCOPED_TRACE(y);
        std::vector<int> ours, alone;
        raster.forEachSpanOfRow(y, Rule::NonZero, [&](int from, int to, uint8_t value) { ours.insert(ours.end(), {from, to, value}); });
        expected.forEachSpanOfRow(y, Rule::NonZero, [&](int from, int to, uint8_t value) { alone.insert(alone.end(), {from, to, value}); });
        EXPECT_EQ(ours, alone);
        EXPECT_EQ(raster.coverAcrossRow(y), expected.coverAcrossRow(y));
    }
}

TEST(CoverageRaster, AnAreaKeptForItsWindingPassesOnTheSameWinding)
{
    // Slices left of what is painted are kept for their winding alone: what each passes on must be
    // what a whole slice passes on, bit for bit, or the pixels right of them would change. Slices
    // of 9 and 70 columns (one word of marks a row and more), edges cut at their sides, a polygon
    // reaching in from the left; then the same raster is used for coverage again.
    const Polygons polygons{saw(), square(5.25, 2.5, 21.5, false), QPolygonF{{-20.5, 3.2}, {170.3, 28.9}, {40.1, 1.6}}};
    for (const int width : {9, 70}) {
        SCOPED_TRACE(width);
        CoverageRaster whole, winding;
        std::vector<float> wholeAcross(30, 0.0f), windingAcross(30, 0.0f);
        for (int left = -8; left < 180; left += width) {
            const QRect slice(left, 0, width, 30);
            whole.reset(slice);
            winding.resetForWinding(slice);
            whole.addCoversFromLeft(wholeAcross.data());
            winding.addCoversFromLeft(windingAcross.data());
            for (const QPolygonF& polygon : polygons) {
                whole.addPolygon(polygon.constData(), size_t(polygon.size()));
                winding.addPolygon(polygon.constData(), size_t(polygon.size()));
            }
            whole.coversAcross(wholeAcross.data());
            winding.coversAcross(windingAcross.data());
            ASSERT_EQ(windingAcross, wholeAcross) << "slice from " << left;
        }
        const QRect area(0, 0, width, 30);
        whole.reset(area);
        winding.reset(area);
        for (const QPolygonF& polygon : polygons) {
            whole.addPolygon(polygon.constData(), size_t(polygon.size()));
            winding.addPolygon(polygon.constData(), size_t(polygon.size()));
        }
        for (int y = 0; y < area.height(); ++y) {
            std::vector<int> ours, fresh;
            winding.forEachSpanOfRow(y, Rule::NonZero, [&](int from, int to, uint8_t value) { ours.insert(ours.end(), {from, to, value}); });
            whole.forEachSpanOfRow(y, Rule::NonZero, [&](int from, int to, uint8_t value) { fresh.insert(fresh.end(), {from, to, value}); });
            EXPECT_EQ(ours, fresh) << "row " << y;
        }
    }
}

TEST(CoverageRaster, StretchesGiveEachColumnItsCoverage)
{
    // Columns given four at a time where edges cross a row close together, and spans for the rest,
    // must together give every column exactly its coverage, by either rule: the saw's
    // rows are dense with crossings, the star's edges cross each other, the sliver reaches across
    // words of marks, and a square ends in the area's last columns. Four never reaches left of
    // first nor past the area's width. Areas of several words of marks a row and of one (a
    // fill's slice, walked without the loop over words).
    const QPolygonF star{{20, 2}, {26, 26}, {5, 10}, {35, 10}, {14, 26}};
    const Polygons polygons{saw(), star, QPolygonF{{2, 20}, {130, 20.3}, {130, 20.6}, {2, 20.9}}, square(125.3, 3.4, 4.9)};
    int fours = 0;
    for (const QRect& area : {QRect(0, 0, 131, 30), QRect(0, 0, 64, 30), QRect(67, 0, 64, 30)}) {
        CoverageRaster raster;
        raster.reset(area);
        for (const QPolygonF& polygon : polygons) raster.addPolygon(polygon.constData(), size_t(polygon.size()));
        for (const Rule rule : {Rule::NonZero, Rule::EvenOdd}) {
            for (const int first : {0, 3, 70}) {
                // All rows in one walk, each announced before its columns, top to bottom.
                std::vector<std::vector<int>> given;
                const auto give = [&](int x, int coverage) {
                    EXPECT_EQ(given.back()[size_t(x)], -1) << "column " << x << " given twice in row " << given.size() - 1;
                    given.back()[size_t(x)] = coverage;
                };
                raster.forEachStretchOfRows(
                    0, area.height() - 1, rule, first,
                    [&](int y) {
                        EXPECT_EQ(y, int(given.size()));
                        given.emplace_back(size_t(area.width()), -1);
                    },
                    [&](int from, int to, uint8_t coverage) {
                        EXPECT_LT(from, to);
                        for (int x = from; x < to; ++x) give(x, coverage);
                    },
                    [&](int x, __m128i coverages) {
                        ASSERT_GE(x, first);
                        ASSERT_LE(x + 4, area.width());
                        alignas(16) int lanes[4];
                        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), coverages);
                        for (int i = 0; i < 4; ++i) give(x + i, lanes[i]);
                        ++fours;
                    });
                ASSERT_EQ(int(given.size()), area.height());
                for (int y = 0; y < area.height(); ++y) {
                    SCOPED_TRACE(testing::Message() << "area left " << area.left() << " width " << area.width() << " rule "
                                                    << int(rule) << " first " << first << " row " << y);
                    int begin, steady, end;
                    const uint8_t* row = raster.coverageOfRow(y, rule, begin, steady, end);
                    std::vector<int> expected(size_t(area.width()), 0);
                    for (int x = begin; x < end; ++x) expected[size_t(x)] = row[x];
                    std::vector<int>& ours = given[size_t(y)];
                    for (int& coverage : ours)
                        if (coverage == -1) coverage = 0;
                    EXPECT_EQ(ours, expected);
                }
            }
        }
    }
    EXPECT_GT(fours, 100);
}

TEST(CoverageRaster, WindingSumsGivenTwoOrFourAtOnceRoundAsOneDoes)
{
    // The lanes' rounding must be coverageOfWinding's to the bit: sums on either side of where a
    // coverage rounds up, past a whole turn, negative, signed zeros and far out.
    std::vector<double> sums{0.0, -0.0, 1e-300, 0.5, -0.5, 1.0, -1.0, 1.0000001, 1.5, 2.0, 2.75, -3.25, 1e20, -1e20};
    for (const int k : {1, 2, 128, 254, 255}) {
        const double rounding = (k - 0.5) / 255.0;
        sums.insert(sums.end(), {rounding, std::nextafter(rounding, 0.0), std::nextafter(rounding, 1.0), -rounding,
                                 2.0 - rounding});
    }
    const auto check = [&sums](auto rule) {
        constexpr Rule kRule = decltype(rule)::value;
        for (size_t i = 0; i + 3 < sums.size(); ++i) {
            const double* s = sums.data() + i;
            alignas(16) int pair[4], four[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(pair), CoverageRaster::coveragesOfWindingPair<kRule>(_mm_setr_pd(s[0], s[1])));
            _mm_store_si128(reinterpret_cast<__m128i*>(four), CoverageRaster::coveragesOfWindings<kRule>(s[0], s[1], s[2], s[3]));
            for (int lane = 0; lane < 4; ++lane) {
                SCOPED_TRACE(testing::Message() << "rule " << int(kRule) << " sum " << s[lane]);
                const int one = CoverageRaster::coverageOfWinding<kRule>(s[lane]);
                if (lane < 2) {
                    EXPECT_EQ(pair[lane], one);
                }
                EXPECT_EQ(four[lane], one);
            }
        }
    };
    check(std::integral_constant<Rule, Rule::NonZero>{});
    check(std::integral_constant<Rule, Rule::EvenOdd>{});
}

TEST(CoverageRaster, AReusedRasterGivesWhatAFreshOneGives)
{
    // reset clears only what the last area's edges touched: whatever it leaves behind would show in
    // the next area's rows. Areas of one word of marks a row and more, wider and narrower, taller
    // and shorter than the one before, each with the saw's dense crossings.
    const Polygons polygons{saw(), square(5.25, 2.5, 21.5, false), QPolygonF{{2, 20}, {195, 20.3}, {195, 20.6}, {2, 20.9}}};
    CoverageRaster reused;
    for (const QRect& area : {QRect(0, 0, 70, 30), QRect(3, 2, 9, 25), QRect(0, 0, 64, 30), QRect(40, 5, 3, 10),
                              QRect(0, 0, 130, 30), QRect(1, 3, 62, 20), QRect(0, 0, 200, 30)}) {
        SCOPED_TRACE(testing::Message() << "area " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height());
        CoverageRaster fresh;
        fresh.reset(area);
        reused.reset(area);
        for (const QPolygonF& polygon : polygons) {
            fresh.addPolygon(polygon.constData(), size_t(polygon.size()));
            reused.addPolygon(polygon.constData(), size_t(polygon.size()));
        }
        for (int y = area.top(); y <= area.bottom(); ++y) {
            std::vector<int> ours, theirs;
            reused.forEachSpanOfRow(y, Rule::NonZero, [&](int from, int to, uint8_t value) { ours.insert(ours.end(), {from, to, value}); });
            fresh.forEachSpanOfRow(y, Rule::NonZero, [&](int from, int to, uint8_t value) { theirs.insert(theirs.end(), {from, to, value}); });
            EXPECT_EQ(ours, theirs) << "row " << y;
            EXPECT_EQ(reused.coverAcrossRow(y), fresh.coverAcrossRow(y)) << "row " << y;
        }
    }
}
