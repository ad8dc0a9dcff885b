#include "BRFramework/geo/BRGeodesicDistanceMemo.h"
#include "BRFramework/geo/BRGeodesy.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

struct MemoPair {
    const char* what;
    double latitude1, longitude1, latitude2, longitude2;
};
const MemoPair kMemoPairs[] = {
    {"a step of a track", 47.5, 8.25, 47.50001, 8.25002},
    {"the same step backwards", 47.50001, 8.25002, 47.5, 8.25},
    {"coincident points", 47.5, 8.25, 47.5, 8.25},
    {"nearly antipodal, never settling", 0.5, 0.5, 0.5, 179.7},
    {"longitude 0 written as -0", 10, -0.0, 10.001, 0.0},
    {"longitude 0 written as +0", 10, 0.0, 10.001, 0.0},
    {"not a number", std::nan(""), 8, 47, 8},
};

// The distance without any memo: the two-step form, which gives the same bits.
std::optional<double> formulaDistance(const MemoPair& p)
{
    return BRVincentyDistanceBetweenPoints(BRVincentyPointWithLatitude(p.latitude1, p.longitude1),
                                           BRVincentyPointWithLatitude(p.latitude2, p.longitude2));
}

void expectSameDistance(std::optional<double> got, std::optional<double> want, const char* what)
{
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(*want)) << what;
    }
}

} // namespace

TEST(BRGeodesicDistanceMemo, AnswersEveryPairAsTheFormulaWouldWhetherRememberedOrNot)
{
    EXPECT_EQ(BRGeodesicDistanceMemo::current(), nullptr);
    BRGeodesicDistanceMemo memo(4);
    ASSERT_EQ(BRGeodesicDistanceMemo::current(), &memo);
    for (int round = 0; round < 2; ++round) // the first round fills the memo, the second reads it
        for (const MemoPair& p : kMemoPairs)
            expectSameDistance(BRVincentyDistance(p.latitude1, p.longitude1, p.latitude2, p.longitude2),
                               formulaDistance(p), p.what);

    // Far more pairs than it has room for: those beyond its room are worked out each time.
    std::vector<MemoPair> track;
    for (int i = 0; i < 200; ++i)
        track.push_back({"track step", 47 + i * 1e-5, 8 + i * 2e-5, 47 + (i + 1) * 1e-5, 8 + (i + 1) * 2e-5});
    for (int round = 0; round < 2; ++round)
        for (const MemoPair& p : track)
            expectSameDistance(BRVincentyDistance(p.latitude1, p.longitude1, p.latitude2, p.longitude2),
                               formulaDistance(p), p.what);
}

// Walks over one track as the calculations make them, in any order and in several directions: each
// distinct pair is worked out once, and every answer is the formula's for its own pair (a pair
// found next to the last one found is still compared in full).
TEST(BRGeodesicDistanceMemo, WalksWorkOutEachPairOnce)
{
    std::vector<MemoPair> steps;
    for (int i = 0; i < 300; ++i)
        steps.push_back({"step", 47 + i * 1e-5, 8 + i * 2e-5, 47 + (i + 1) * 1e-5, 8 + (i + 1) * 2e-5});
    const auto backwards = [](MemoPair p) {
        std::swap(p.latitude1, p.latitude2);
        std::swap(p.longitude1, p.longitude2);
        return p;
    };
    std::vector<std::vector<MemoPair>> walks;
    walks.push_back(steps);                                  // along the track
    walks.emplace_back();                                    // each step from its later end
    for (const MemoPair& p : steps) walks.back().push_back(backwards(p));
    walks.push_back(steps);                                  // along it again
    walks.emplace_back(steps.rbegin(), steps.rend());       // from the end to the start
    walks.emplace_back();                                    // every other step, then all of them
    for (size_t i = 0; i < steps.size(); i += 2) walks.back().push_back(steps[i]);
    walks.push_back(steps);

    BRGeodesicDistanceMemo memo(2 * steps.size());
    int computed = 0;
    for (const auto& walk : walks) {
        for (const MemoPair& p : walk) {
            const auto compute = [&] {
                ++computed;
                return formulaDistance(p);
            };
            expectSameDistance(memo.distance(p.latitude1, p.longitude1, p.latitude2, p.longitude2, compute),
                               formulaDistance(p), p.what);
        }
    }
    EXPECT_EQ(computed, int(2 * steps.size()));
}

TEST(BRGeodesicDistanceMemo, NestedScopesServeTheInnermostAndEndInOrder)
{
    BRGeodesicDistanceMemo outer(100);
    {
        BRGeodesicDistanceMemo inner(100);
        EXPECT_EQ(BRGeodesicDistanceMemo::current(), &inner);
        const MemoPair& p = kMemoPairs[0];
        int computed = 0;
        const auto compute = [&] { ++computed; return formulaDistance(p); };
        inner.distance(p.latitude1, p.longitude1, p.latitude2, p.longitude2, compute);
        inner.distance(p.latitude1, p.longitude1, p.latitude2, p.longitude2, compute);
        EXPECT_EQ(computed, 1);
    }
    EXPECT_EQ(BRGeodesicDistanceMemo::current(), &outer);

    // A detached memo is in scope only inside its scopes, and keeps what it learnt between them.
    BRGeodesicDistanceMemo kept(100, BRGeodesicDistanceMemo::Detached{});
    EXPECT_EQ(BRGeodesicDistanceMemo::current(), &outer);
    const MemoPair& p = kMemoPairs[0];
    int computed = 0;
    const auto compute = [&] { ++computed; return formulaDistance(p); };
    for (int operation = 0; operation < 2; ++operation) {
        BRGeodesicDistanceMemo::Scope use(kept);
        EXPECT_EQ(BRGeodesicDistanceMemo::current(), &kept);
        kept.distance(p.latitude1, p.longitude1, p.latitude2, p.longitude2, compute);
    }
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(BRGeodesicDistanceMemo::current(), &outer);
}

// Steps measured up front on the block helpers (several blocks, a point recorded twice, a jump
// that never settles): walks along the track and back find every step remembered, answered as
// the formula would; without the backward steps only those are worked out by the walk.
TEST(BRGeodesicDistanceMemo, RememberedStepsAreFoundByWalksEitherWay)
{
    std::vector<double> latitudes, longitudes;
    for (int i = 0; i < 5000; ++i) {
        latitudes.push_back(47 + i * 1e-5);
        longitudes.push_back(8 + (i % 7) * 2e-5 + i * 1e-6);
    }
    latitudes[100] = latitudes[99];
    longitudes[100] = longitudes[99];
    latitudes[3000] = 0.5, longitudes[3000] = 0.5;
    latitudes[3001] = 0.5, longitudes[3001] = 179.7;
    const size_t steps = latitudes.size() - 1;
    for (bool alsoBackwards : {true, false}) {
        SCOPED_TRACE(alsoBackwards ? "both ways" : "forwards only");
        BRGeodesicDistanceMemo memo(2 * latitudes.size());
        BRVincentyRememberSteps(memo, latitudes, longitudes, alsoBackwards);
        int computed = 0;
        for (bool backwards : {false, true}) {
            for (size_t k = 0; k < steps; ++k) {
                MemoPair p{"step", latitudes[k], longitudes[k], latitudes[k + 1], longitudes[k + 1]};
                if (backwards) p = {"step backwards", latitudes[k + 1], longitudes[k + 1], latitudes[k], longitudes[k]};
                const auto compute = [&] {
                    ++computed;
                    return formulaDistance(p);
                };
                expectSameDistance(memo.distance(p.latitude1, p.longitude1, p.latitude2, p.longitude2, compute),
                                   formulaDistance(p), p.what);
            }
        }
        // The point recorded twice makes one step that is the same both ways.
        EXPECT_EQ(computed, alsoBackwards ? 0 : int(steps) - 1);
    }
}
