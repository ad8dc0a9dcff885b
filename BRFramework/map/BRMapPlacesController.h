#pragma once

#include "BRFramework/map/BRMapPlace.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class BRMap;
class BRMapController;

// The places of one map: which are known (keyed by their represented object's identity), how they
// cluster (places strictly closer than 15 view points merge; one member shows the cluster), and
// how they appear: new places are revealed in animated batches of ceil(n / 20), one batch every
// 0.05 s, each growing in 0.35 s, or all at once without animation. The place under the pointer
// is the active place.
//
// Delayed reveal steps run on the main queue (the interface clock) and are cancelled by a new
// reveal, removeAll and destruction. Main thread only; the owner is not retained.
class BRMapPlacesController : public BRMapObject {
public:
    static constexpr double kClusterEpsilon = 15.0;
    static constexpr double kRevealStepDelay = 0.05;
    static constexpr double kRevealGrowDuration = 0.35;

    BRMapPlacesController(BRMapController* owner, std::shared_ptr<BRMap> map, BRMapPreferencesPtr preferences,
                          platform::LayerPtr parentLayer);
    ~BRMapPlacesController() override;

    bool hasPlaces() const { return !m_places.empty(); }
    // In the order they became known.
    const std::vector<BRMapPlacePtr>& allPlaces() const { return m_places; }
    // The known place of the represented object (with its stored values), else a new place not
    // yet added.
    BRMapPlacePtr makePlaceAtCoordinate(BRMapCoordinatePtr coordinate, BRMapExtentsPtr extents, const QString& label,
                                        std::optional<platform::Color> color, std::shared_ptr<void> representedObject);
    // Makes the places the new set and shows them; places outside the extents are hidden.
    void revealPlaces(const std::vector<BRMapPlacePtr>& places, const BRMapExtents& extents, bool animated);
    // Rebuilds the clusters when asked for, then reveals what is new in view (places outside stay).
    void updatePlacesInExtents(const BRMapExtents& extents);
    void updateCoordinatesAndClusters(bool rebuildClusters);

    void setNeedsClusterUpdate(bool needs) { m_needsClusterUpdate = needs; }
    bool needsClusterUpdate() const { return m_needsClusterUpdate; }
    void updateClustersIfNeeded();
    void buildClusters();

    BRMapExtentsPtr fullExtentsForPlaces(const std::vector<BRMapPlacePtr>& places) const;
    // Activates the first place near the point (and deactivates the one before).
    void activatePlaceAtMapPoint(platform::Point point);
    void deactivatePlace();
    // Whether the active place lies under the point; then the represented objects of its cluster
    // (or its own).
    bool isActivePlaceAtPoint(platform::Point point, std::vector<std::shared_ptr<void>>* representedObjects) const;
    BRMapPlace* activePlace() const { return m_activePlace; }
    void removeAll();

    int64_t numberOfPlacesToRevealAtOnce() const { return m_numberOfPlacesToRevealAtOnce; }

private:
    void setNewPlaces(const std::vector<BRMapPlacePtr>& places);
    void revealNewPlaces(const std::vector<BRMapPlacePtr>& places, const BRMapExtents& extents,
                         bool removePlacesOutsideExtents, bool animated);
    void revealNextPlaces(bool animated);
    void scheduleRevealNextPlaces(double delay);
    void cancelPendingReveals();

    BRMapController* m_owner; // not owned
    std::shared_ptr<BRMap> m_map;
    platform::LayerPtr m_parentLayer;
    std::vector<BRMapPlacePtr> m_places;
    std::unordered_map<const void*, BRMapPlacePtr> m_placesByObject;
    std::vector<BRMapPlacePtr> m_revealQueue;
    int64_t m_numberOfPlacesToRevealAtOnce = 0;
    bool m_needsClusterUpdate = false;
    BRMapPlace* m_activePlace = nullptr; // one of m_places
    platform::CancellationToken m_pendingReveal;
};
