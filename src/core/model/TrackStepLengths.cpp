#include "src/core/model/TrackStepLengths.h"

#include "BRFramework/geo/BRGeodesy.h"
#include "platform/foundation/dispatch/BlockWorkers.h"
#include "src/core/model/GeoCoordinate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>

namespace {

// What GeoCoordinate::distanceTo answers when the iteration does not settle.
constexpr double kStepLengthsUnsettledDistance = 3.4028234663852886e38;
constexpr size_t kStepLengthsPerBlock = 2048;
constexpr size_t kStepLengthsMaximumHelpers = 3;

// The step from point k - 1 to point k (0 < k < count): NaN when either end has no valid coordinate.
double measureStepLength(const TrackPointVector& points, size_t k)
{
    const GeoCoordinate a = points[k - 1].coordinate();
    const GeoCoordinate b = points[k].coordinate();
    if (!a.isValid() || !b.isValid()) return std::numeric_limits<double>::quiet_NaN();
    const auto d = BRVincentyDistanceBetweenPoints(BRVincentyPointWithLatitude(b.latitude(), b.longitude()),
                                                   BRVincentyPointWithLatitude(a.latitude(), a.longitude()));
    return d ? *d : kStepLengthsUnsettledDistance;
}

std::vector<double> measureStepLengths(const TrackPointVector& points)
{
    std::vector<double> lengths(points.size(), std::numeric_limits<double>::quiet_NaN());
    // Each point's reduced latitude serves the steps into and out of it; the steps are
    // independent, so stretches of them are measured on the block helpers.
    const auto fill = [&](size_t from, size_t to) {
        BRVincentyPoint previous;
        size_t previousIndex = SIZE_MAX; // none worked out in this stretch yet
        for (size_t k = from; k < to; ++k) {
            const GeoCoordinate a = points[k - 1].coordinate();
            const GeoCoordinate b = points[k].coordinate();
            if (!a.isValid() || !b.isValid()) continue;
            const BRVincentyPoint earlier =
                previousIndex == k - 1 ? previous : BRVincentyPointWithLatitude(a.latitude(), a.longitude());
            const BRVincentyPoint later = BRVincentyPointWithLatitude(b.latitude(), b.longitude());
            const auto d = BRVincentyDistanceBetweenPoints(later, earlier); // from point k back
            lengths[k] = d ? *d : kStepLengthsUnsettledDistance;
            previous = later;
            previousIndex = k;
        }
    };
    const size_t steps = points.size() - 1;
    const size_t blocks = (steps + kStepLengthsPerBlock - 1) / kStepLengthsPerBlock;
    platform::runBlocksOnHelpers(blocks, kStepLengthsMaximumHelpers, [&](size_t block) {
        const size_t from = 1 + block * kStepLengthsPerBlock;
        fill(from, std::min(from + kStepLengthsPerBlock, points.size()));
    });
    return lengths;
}

struct KeptStepLengths {
    const void* owner = nullptr;
    const TrackPoint* points = nullptr;
    size_t count = 0;
    int64_t trackChangeCounter = 0;
    std::shared_ptr<const std::vector<double>> lengths;
};

// Both live until the process ends, never destroyed: an activity held by another static object forgets
// its lengths while the program exits, after objects like these would have been destroyed.
std::mutex& keptStepLengthsMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// The track asked about last first; under keptStepLengthsMutex().
std::vector<KeptStepLengths>& keptStepLengthLists()
{
    static auto* kept = new std::vector<KeptStepLengths>;
    return *kept;
}

bool stepLengthsKeyOf(const void* owner, const TrackPointVector& points, int64_t trackChangeCounter,
                      KeptStepLengths& key)
{
    if (!owner || points.size() < 2) return false;
    key = KeptStepLengths{owner, points.data(), points.size(), trackChangeCounter, {}};
    return true;
}

// The kept entry of the owner's current points, moved to the front; a stale one is dropped.
KeptStepLengths* findKeptStepLengths(const KeptStepLengths& key)
{
    std::vector<KeptStepLengths>& kept = keptStepLengthLists();
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptStepLengths& k) { return k.owner == key.owner; });
    if (it == kept.end()) return nullptr;
    if (it->points != key.points || it->count != key.count || it->trackChangeCounter != key.trackChangeCounter) {
        kept.erase(it);
        return nullptr;
    }
    std::rotate(kept.begin(), it, it + 1);
    return &kept.front();
}

} // namespace

std::shared_ptr<const std::vector<double>> TrackStepLengths::of(const void* owner, const TrackPointVector& points,
                                                                int64_t trackChangeCounter)
{
    KeptStepLengths key;
    if (!stepLengthsKeyOf(owner, points, trackChangeCounter, key)) return nullptr;
    std::lock_guard lock(keptStepLengthsMutex());
    if (KeptStepLengths* found = findKeptStepLengths(key)) return found->lengths;
    std::vector<KeptStepLengths>& kept = keptStepLengthLists();
    if (kept.size() == kKeptTracks) kept.pop_back();
    key.lengths = std::make_shared<const std::vector<double>>(measureStepLengths(points));
    kept.insert(kept.begin(), key);
    return key.lengths;
}

std::shared_ptr<const std::vector<double>> TrackStepLengths::measured(const void* owner, const TrackPointVector& points,
                                                                      int64_t trackChangeCounter)
{
    KeptStepLengths key;
    if (!stepLengthsKeyOf(owner, points, trackChangeCounter, key)) return nullptr;
    std::lock_guard lock(keptStepLengthsMutex());
    const KeptStepLengths* found = findKeptStepLengths(key);
    return found ? found->lengths : nullptr;
}

void TrackStepLengths::forget(const void* owner)
{
    std::lock_guard lock(keptStepLengthsMutex());
    std::vector<KeptStepLengths>& kept = keptStepLengthLists();
    std::erase_if(kept, [&](const KeptStepLengths& k) { return k.owner == owner; });
}

void TrackStepLengths::measureAgainAt(const void* owner, const TrackPointVector& points, int64_t before, int64_t after,
                                      const std::vector<int64_t>& changedPoints)
{
    KeptStepLengths key;
    // Beyond a few points, measuring the whole list on the helpers when it is next asked for is cheaper.
    const bool few = changedPoints.size() <= kStepLengthsPerBlock;
    std::lock_guard lock(keptStepLengthsMutex());
    std::vector<KeptStepLengths>& kept = keptStepLengthLists();
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptStepLengths& k) { return k.owner == owner; });
    if (it == kept.end()) return;
    if (!few || !stepLengthsKeyOf(owner, points, before, key) || it->points != key.points || it->count != key.count
        || it->trackChangeCounter != before) {
        kept.erase(it);
        return;
    }
    // A new list: readers on other threads may still hold the old one.
    auto lengths = std::make_shared<std::vector<double>>(*it->lengths);
    for (const int64_t index : changedPoints) {
        if (index < 0 || size_t(index) >= points.size()) continue;
        for (const size_t k : {size_t(index), size_t(index) + 1})
            if (k > 0 && k < points.size()) (*lengths)[k] = measureStepLength(points, k);
    }
    it->lengths = std::move(lengths);
    it->trackChangeCounter = after;
}
