#include "BRFramework/map/tracks/BRMapTrackArena.h"

#include "BRFramework/geo/BRMapCoordinate.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Counts its instances; larger than a block, for the block of its own.
struct Large {
    static inline int alive = 0;
    Large() { ++alive; }
    ~Large() { --alive; }
    std::byte payload[BRMapTrackArena::kBlockSize + 100];
};

} // namespace

TEST(BRMapTrackArena, ObjectsKeepTheirIdentityCountsAndTheirMemoryUntilTheLastIsGone)
{
    std::vector<BRMapCoordinatePtr> made;
    std::weak_ptr<BRMapCoordinate> firstWeak;
    BRMapCoordinatePtr kept;
    {
        BRMapTrackArena arena;
        for (int i = 0; i < 2000; ++i) made.push_back(arena.make<BRMapCoordinate>(47.0 + i * 1e-4, 8.5, 400.0 + i));
        const auto big = arena.make<Large>();
        EXPECT_EQ(Large::alive, 1);
        // Distinct objects, normalised as on creation, each with its own count and shared_from_this.
        EXPECT_NE(made[0].get(), made[1].get());
        EXPECT_EQ(arena.make<BRMapCoordinate>(10.0, 190.0, 0.0)->longitude(), -170.0);
        EXPECT_EQ(made[1].use_count(), 1);
        EXPECT_EQ(made[1]->shared_from_this().get(), made[1].get());
        firstWeak = made[0];
        kept = made[1999];
    }
    EXPECT_EQ(Large::alive, 0) << "released with its last pointer, the arena gone";
    made[0].reset();
    EXPECT_TRUE(firstWeak.expired());
    // The rest released on another thread; the one kept still reads its values afterwards (the
    // sanitizer build would see a block given back too early).
    std::thread releaser([objects = std::move(made)]() mutable {
        objects.erase(objects.begin(), objects.end() - 1);
    });
    releaser.join();
    EXPECT_DOUBLE_EQ(kept->altitude(), 2399.0);
    kept->setAltitude(1.0);
    EXPECT_EQ(kept->altitude(), 1.0);
    kept.reset();

    // An arena that made nothing, and one whose objects all went before it ended.
    { BRMapTrackArena empty; }
    {
        BRMapTrackArena arena;
        arena.make<BRMapCoordinate>(1.0, 2.0, 3.0).reset();
    }
}
