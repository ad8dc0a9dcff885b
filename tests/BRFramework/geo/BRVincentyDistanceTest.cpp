#include "BRFramework/geo/BRGeodesy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct VincentyPair {
    double latitude1, longitude1, latitude2, longitude2;
};

// The steps of a winding ride of one sample a second near 47 N 8 E, each both ways, and pairs
// spread over the globe from a fixed sequence: neighbours, far apart, across the antimeridian, on
// the equator, at the poles and nearly antipodal.
std::vector<VincentyPair> vincentyPairs()
{
    std::vector<VincentyPair> pairs;
    double latitude = 47.37, longitude = 8.54;
    for (int i = 0; i < 4000; ++i) {
        const double heading = std::sin(i / 300.0) * 3.0 + i / 5000.0;
        const double nextLatitude = latitude + std::cos(heading) * 3e-5;
        const double nextLongitude = longitude + std::sin(heading) * 4.4e-5;
        pairs.push_back({latitude, longitude, nextLatitude, nextLongitude});
        pairs.push_back({nextLatitude, nextLongitude, latitude, longitude});
        latitude = nextLatitude;
        longitude = nextLongitude;
    }
    uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&state](double low, double high) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return low + (high - low) * double(state >> 11) / double(uint64_t(1) << 53);
    };
    for (int i = 0; i < 3000; ++i) {
        const double lat = next(-90, 90), lon = next(-180, 180);
        const double reach = i % 3 == 0 ? 1e-4 : i % 3 == 1 ? 1.0 : 90.0;
        pairs.push_back({lat, lon, std::clamp(lat + next(-reach, reach), -90.0, 90.0), lon + next(-reach, reach)});
    }
    const VincentyPair special[] = {
        {0, 0, 0, 10},          {0, 179.9, 0, -179.9},   {89.999, 10, 89.999, -170}, {-90, 0, 90, 0},
        {0.5, 0.5, 0.5, 179.7}, {10, -180, 10.001, 180}, {47.5, 8.25, 47.5, 8.25},   {-33.9, 151.2, 51.5, -0.1},
    };
    pairs.insert(pairs.end(), std::begin(special), std::end(special));
    return pairs;
}

} // namespace

// The distances as they are, to the bit, whether worked out in one step or from points made once:
// a digest of every answer (nullopt counts as a marker of its own).
TEST(BRVincentyDistance, AnswersStayAsTheyWere)
{
    uint64_t digest = 0xcbf29ce484222325u;
    const auto add = [&digest](uint64_t bits) {
        for (int b = 0; b < 8; ++b) {
            digest ^= (bits >> (8 * b)) & 0xff;
            digest *= 0x100000001b3u;
        }
    };
    size_t unsettled = 0;
    for (const VincentyPair& p : vincentyPairs()) {
        const auto once = BRVincentyDistance(p.latitude1, p.longitude1, p.latitude2, p.longitude2);
        const auto twoSteps = BRVincentyDistanceBetweenPoints(BRVincentyPointWithLatitude(p.latitude1, p.longitude1),
                                                              BRVincentyPointWithLatitude(p.latitude2, p.longitude2));
        ASSERT_EQ(once.has_value(), twoSteps.has_value());
        if (once) {
            EXPECT_EQ(std::bit_cast<uint64_t>(*once), std::bit_cast<uint64_t>(*twoSteps));
            add(std::bit_cast<uint64_t>(*once));
        } else {
            add(0x5eedu);
            ++unsettled;
        }
    }
    EXPECT_EQ(unsettled, 1u); // the nearly antipodal pair
    EXPECT_EQ(digest, 969756339136212517u);
}
