#include "BRFramework/chart/series/BRChartFarthestPoint.h"
#include "BRFramework/chart/series/BRChartShapeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

// Named, not anonymous: the test files are compiled together in batches.
namespace farthesttest {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Series {
    std::string name;
    BRChartPixelLine line;
};

// count points whose right edges grow by widths (cycled) and whose values are value(i) pixels.
Series makeSeries(std::string name, int count, const std::function<double(int)>& value,
                  std::vector<double> widths = {0.01})
{
    Series s{std::move(name), {}};
    double x = 0;
    for (int i = 0; i < count; ++i) {
        x += widths[size_t(i) % widths.size()];
        const double y = value(i);
        s.line.x.push_back(x);
        s.line.y.push_back(y);
        s.line.anchor.push_back(!std::isnan(y));
    }
    return s;
}

uint32_t nextNoise(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Lines on which a search by boxes may go wrong: noise, long ties, runs without values, a ramp
// (every point on the chord), sharp lone extremes, infinite values and uneven widths.
std::vector<Series> table()
{
    std::vector<Series> all;
    all.push_back(makeSeries("sawtooth power", 6000, [](int i) { return (180 + (i * 7) % 90) * 0.628; }));
    all.push_back(makeSeries("random", 5000, [state = uint32_t(7)](int) mutable {
        return double(nextNoise(state) % 1000) * 0.37;
    }));
    all.push_back(makeSeries("flat", 3000, [](int) { return 42.0; }));
    all.push_back(makeSeries("ramp", 3000, [](int i) { return i * 0.25; }));
    all.push_back(makeSeries("square wave (ties)", 4000, [](int i) { return (i / 40) % 2 ? 10.0 : 0.0; }));
    all.push_back(makeSeries("few values repeated (ties)", 4000, [](int i) { return double((i * 13) % 5); }));
    all.push_back(makeSeries("slow wave with noise and gaps", 5000, [state = uint32_t(99)](int i) mutable {
        const uint32_t noise = nextNoise(state);
        if ((i / 300) % 4 == 2 || noise % 97 == 0) return kNaN;
        return 150 + 20 * std::sin(i * 0.01) + double(noise % 256) / 16.0;
    }));
    all.push_back(makeSeries("lone spikes on flat", 4000, [](int i) {
        return i % 701 == 350 ? 90.0 : i % 1103 == 551 ? -90.0 : 10.0;
    }));
    all.push_back(makeSeries("infinite values", 2000, [](int i) {
        return i % 333 == 100 ? std::numeric_limits<double>::infinity() : i % 499 == 7 ? -1e300 : std::sin(i * 0.1);
    }));
    all.push_back(makeSeries("uneven widths, tiny values", 4000, [state = uint32_t(3)](int) mutable {
        return double(nextNoise(state) % 64) * 1e-200;
    }, {0.0, 0.02, 0.005, 0.3, 0.0}));
    // Differences at the last digits of large values: the rounding of each cross product decides.
    all.push_back(makeSeries("rounding-level differences", 4000, [state = uint32_t(5)](int i) mutable {
        return 1e6 + i * 1e-7 + double(nextNoise(state) % 4) * 1.2e-10;
    }, {0.01, 0.0100000001}));
    return all;
}

using Search = std::function<int64_t(int64_t a, int64_t b, double threshold, double& farthest)>;

// A plain Ramer-Douglas-Peucker selection at a tolerance with the given search, as the thinning
// runs it: the kept indexes in the order they were found.
std::vector<int64_t> selection(const BRChartPixelLine& line, double epsilon, const Search& search)
{
    std::vector<int64_t> kept;
    std::vector<std::pair<int64_t, int64_t>> spans;
    int64_t first = 0, last = int64_t(line.x.size()) - 1;
    while (first < last && !line.anchor[size_t(first)]) ++first;
    while (last > first && !line.anchor[size_t(last)]) --last;
    spans.push_back({first, last});
    while (!spans.empty()) {
        auto [a, b] = spans.back();
        spans.pop_back();
        while (a < b && !line.anchor[size_t(a)]) ++a;
        while (b > a && !line.anchor[size_t(b)]) --b;
        if (b - a < 2) continue;
        const double dx = line.x[size_t(b)] - line.x[size_t(a)], dy = line.y[size_t(b)] - line.y[size_t(a)];
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0)) continue;
        double farthest = 0;
        const int64_t candidate = search(a, b, epsilon * length, farthest);
        if (candidate == -1) continue;
        kept.push_back(candidate);
        spans.push_back({candidate, b});
        spans.push_back({a, candidate});
    }
    return kept;
}

bool sameNumber(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same selection through a tree's spans.
std::vector<int64_t> treeSelection(BRChartShapeTree& tree, double epsilon)
{
    const BRChartPixelLine& line = tree.line();
    std::vector<int64_t> kept;
    std::vector<BRChartShapeTree::NodeId> spans{BRChartShapeTree::root()};
    while (!spans.empty()) {
        const BRChartShapeTree::NodeId span = spans.back();
        spans.pop_back();
        const auto [a, b, chordDx, chordDy] = tree.chord(span);
        if (a == -1 || b == -1 || b - a < 2) continue;
        const double dx = line.x[size_t(b)] - line.x[size_t(a)], dy = line.y[size_t(b)] - line.y[size_t(a)];
        EXPECT_TRUE(sameNumber(chordDx, dx) && sameNumber(chordDy, dy)) << a << "-" << b;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0)) continue;
        double farthest = 0;
        const int64_t candidate = tree.farthestAbove(span, epsilon * length, farthest);
        if (candidate == -1) continue;
        kept.push_back(candidate);
        spans.push_back(tree.upperPart(span));
        spans.push_back(tree.lowerPart(span));
    }
    return kept;
}

} // namespace farthesttest

using farthesttest::Search;

TEST(BRChartFarthestPoint, FinderKeepsTheScansSelectionOnEveryLine)
{
    for (const farthesttest::Series& s : farthesttest::table()) {
        SCOPED_TRACE(s.name);
        const Search scan = [&](int64_t a, int64_t b, double threshold, double& farthest) {
            return BRChartFarthestPointByScan(s.line, a, b, threshold, farthest);
        };
        // Boxes from the first long span on, and as a thinning uses it: boxes once the scans
        // have cost enough, in the middle of a selection.
        for (double budget : {0.0, BRChartFarthestPointFinder::kDefaultScanBudget}) {
            SCOPED_TRACE(budget);
            BRChartFarthestPointFinder finder(budget);
            const Search boxes = [&](int64_t a, int64_t b, double threshold, double& farthest) {
                return finder.farthestPoint(a, b, threshold, farthest);
            };
            for (double epsilon : {0.0, 0.05, 0.5, 2.0, 20.0}) {
                SCOPED_TRACE(epsilon);
                finder.setLine(s.line);
                const std::vector<int64_t> expected = farthesttest::selection(s.line, epsilon, scan);
                EXPECT_EQ(farthesttest::selection(s.line, epsilon, boxes), expected);
            }
        }
    }
}

TEST(BRChartFarthestPoint, FinderAnswersEverySpanAsTheScan)
{
    for (const farthesttest::Series& s : farthesttest::table()) {
        SCOPED_TRACE(s.name);
        BRChartFarthestPointFinder finder(0); // boxes from the first long span on
        finder.setLine(s.line);
        std::vector<int64_t> anchors;
        for (size_t i = 0; i < s.line.anchor.size(); ++i)
            if (s.line.anchor[i]) anchors.push_back(int64_t(i));
        uint32_t state = 11;
        for (int question = 0; question < 3000; ++question) {
            int64_t a = anchors[farthesttest::nextNoise(state) % anchors.size()], b = anchors[farthesttest::nextNoise(state) % anchors.size()];
            if (a > b) std::swap(a, b);
            if (b - a < 2) continue;
            // Thresholds around the answer too, where a tie with the threshold decides.
            double largest = 0;
            BRChartFarthestPointByScan(s.line, a, b, 0.0, largest);
            for (double threshold : {0.0, largest * 0.5, largest, std::nextafter(largest, 0.0)}) {
                double expectedFarthest = -1, farthest = -2;
                const int64_t expected = BRChartFarthestPointByScan(s.line, a, b, threshold, expectedFarthest);
                const int64_t found = finder.farthestPoint(a, b, threshold, farthest);
                ASSERT_EQ(found, expected) << a << "-" << b << " above " << threshold;
                ASSERT_TRUE(farthesttest::sameNumber(farthest, expectedFarthest)) << farthest << " " << expectedFarthest;
            }
        }
    }
}

// A tree asked at one tolerance after another (finer, coarser, finer again) selects what a scan
// selects at each, searches each span at most twice, and needs no search for a tolerance no finer
// than one asked before.
TEST(BRChartFarthestPoint, TreeRemembersItsAnswersAndKeepsTheScansSelection)
{
    for (const farthesttest::Series& s : farthesttest::table()) {
        SCOPED_TRACE(s.name);
        const Search scan = [&](int64_t a, int64_t b, double threshold, double& farthest) {
            return BRChartFarthestPointByScan(s.line, a, b, threshold, farthest);
        };
        BRChartShapeTree tree(s.line, 0, int64_t(s.line.x.size()) - 1);
        double finest = std::numeric_limits<double>::infinity();
        for (double epsilon : {2.0, 0.5, 20.0, 0.05, 0.5, 2.0}) {
            SCOPED_TRACE(epsilon);
            const int64_t searches = tree.searchCount();
            EXPECT_EQ(farthesttest::treeSelection(tree, epsilon), farthesttest::selection(s.line, epsilon, scan));
            if (epsilon >= finest) { EXPECT_EQ(tree.searchCount(), searches); }
            EXPECT_LE(tree.searchCount(), 2 * int64_t(tree.nodeCount()));
            finest = std::min(finest, epsilon);
        }
    }
}
