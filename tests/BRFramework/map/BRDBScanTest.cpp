/*
 * Runs the grid and the all-pairs clustering of BRDBScan on the same points and requires equal
 * results. The run() helper drives either one and turns the returned pointers into input indexes,
 * so expectations are plain lists. Fixed cases hold both methods to known groups; seeded random
 * sets hold them to each other.
 */
#include "BRFramework/map/BRDBScan.h"

#include <gtest/gtest.h>

#include <random>

using platform::Point;

namespace {

struct FixedPoint : BRDBScanPoint {
    explicit FixedPoint(Point p) : p(p) {}
    Point dbscanPosition() const override { return p; }
    Point p;
};

// Cluster results as lists of input indexes.
struct Result {
    std::vector<std::vector<size_t>> clusters;
    std::vector<size_t> unclustered;
    // Vector equality is ordered, so the order of clusters and of the points within them is tested
    // too.
    bool operator==(const Result&) const = default;
};

Result run(const std::vector<FixedPoint>& points, bool grid, double epsilon = 15.0)
{
    std::vector<const BRDBScanPoint*> pointers;
    for (const auto& p : points) pointers.push_back(&p);
    BRDBScan scan(pointers);
    if (grid) scan.makeClustersWithEpsilon(epsilon);
    else scan.makeClustersWithAllPairs(epsilon);
    // The pointers lead back into the points vector, so the offset from its start is the input
    // index. The cast comes first because the subtraction must count whole FixedPoint elements.
    auto index = [&](const BRDBScanPoint* p) { return size_t(static_cast<const FixedPoint*>(p) - points.data()); };
    Result result;
    for (const auto& cluster : scan.resultClusters()) {
        result.clusters.emplace_back();
        for (const auto* p : cluster) result.clusters.back().push_back(index(p));
    }
    for (const auto* p : scan.resultUnclustered()) result.unclustered.push_back(index(p));
    return result;
}

} // namespace

TEST(BRDBScanTest, NeighboursAreStrictlyCloserThanEpsilonAndClustersAreConnectedGroups)
{
    struct Case {
        const char* name;
        std::vector<FixedPoint> points;
        Result expected;
    };
    std::vector<FixedPoint> chain;
    // Consecutive points are sqrt(14 * 14 + 3 * 3), about 14.32, apart and every second one 28, so
    // at epsilon 15 each point links only to its direct neighbours.
    for (int i = 0; i < 40; ++i) chain.emplace_back(Point{i * 14.0, (i % 2) * 3.0});
    std::vector<size_t> all(40);
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    const Case cases[] = {
        {"14.9 apart", {FixedPoint({0, 0}), FixedPoint({14.9, 0})}, {{{0, 1}}, {}}},
        {"15.0 apart", {FixedPoint({0, 0}), FixedPoint({15.0, 0})}, {{}, {0, 1}}},
        {"diagonal across cells", {FixedPoint({14, 14}), FixedPoint({16, 16})}, {{{0, 1}}, {}}},
        {"a long chain is one cluster", chain, {{all}, {}}},
        {"empty", {}, {{}, {}}},
        {"two groups and a loner, in first-point order",
         {FixedPoint({100, 100}), FixedPoint({0, 0}), FixedPoint({500, 0}), FixedPoint({5, 5}), FixedPoint({101, 90})},
         {{{0, 4}, {1, 3}}, {2}}},
        {"negative coordinates", {FixedPoint({-1, -1}), FixedPoint({1, 1})}, {{{0, 1}}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.points, true), c.expected);
        EXPECT_EQ(run(c.points, false), c.expected);
    }
}

TEST(BRDBScanTest, GridClusteringEqualsTheAllPairsWalkOnSeededRandomSets)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 random(seed);
        // Dense enough for chains and many clusters, with some exact 15-point steps on the grid.
        std::uniform_real_distribution<double> coordinate(-300, 900);
        std::vector<FixedPoint> points;
        for (int i = 0; i < 600; ++i) points.emplace_back(Point{coordinate(random), coordinate(random)});
        // A lattice of 6 by 5 points, where i = 7 gives (15, 15). Adjacent ones lie exactly
        // epsilon apart, so they are not neighbours of each other.
        for (int i = 0; i < 30; ++i) points.emplace_back(Point{15.0 * (i % 6), 15.0 * (i / 6)});
        SCOPED_TRACE(seed);
        const Result grid = run(points, true), pairs = run(points, false);
        EXPECT_EQ(grid, pairs);
        // Keeps the two methods from passing by agreeing on an almost empty result.
        EXPECT_GT(grid.clusters.size(), 10u);
    }
}
