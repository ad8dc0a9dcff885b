/*
 * Checks that distances asked for while a memo is alive match the formula bit for bit, on first
 * asking and on repeats. BRVincentyDistance is handed no memo: constructing one makes it
 * current(), and leaving its scope hands that role back, so the tests steer it by object lifetime.
 */
#include "BRFramework/map/BRGeodesicDistanceMemo.h"
#include "BRFramework/map/BRGeodesy.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

struct MemoPair {
    const char* what;
    double latitude1, longitude1, latitude2, longitude2;
};
// The two longitude 0 rows are equal under == though their bits differ, and NaN is unequal even to
// itself, so the table covers inputs where comparing by value and comparing by bits disagree.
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

// Compares bits rather than values, so 0.0 and -0.0 would count as different. The ASSERT returns
// from this function when only one side has a value, which keeps the dereferences below valid.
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
    // Neighbouring steps share a point, yet the 200 pairs are all distinct, so none repeats within
    // a round.
    for (int i = 0; i < 200; ++i)
        track.push_back({"track step", 47 + i * 1e-5, 8 + i * 2e-5, 47 + (i + 1) * 1e-5, 8 + (i + 1) * 2e-5});
    for (int round = 0; round < 2; ++round)
        for (const MemoPair& p : track)
            expectSameDistance(BRVincentyDistance(p.latitude1, p.longitude1, p.latitude2, p.longitude2),
                               formulaDistance(p), p.what);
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
        // The first call runs compute and the second, with the same four numbers, must not, so the
        // counter stays at 1.
        inner.distance(p.latitude1, p.longitude1, p.latitude2, p.longitude2, compute);
        inner.distance(p.latitude1, p.longitude1, p.latitude2, p.longitude2, compute);
        EXPECT_EQ(computed, 1);
    }
    EXPECT_EQ(BRGeodesicDistanceMemo::current(), &outer);
}
