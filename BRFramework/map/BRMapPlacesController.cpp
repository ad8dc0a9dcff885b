/*
 * Keeps one place per represented object, groups places that lie close together in the view, and
 * shows the lone ones and one for each group. A new set is merged with the known places, gets its
 * view points, is clustered, and is then compared with what is visible; newcomers go through
 * m_revealQueue, which revealNextPlaces empties at once or in timed steps. The order matters:
 * clustering reads the view points, and the choice of what to show reads the clusters. Clusters
 * and m_activePlace are raw pointers to places that m_places keeps alive, so they are reset when
 * places are dropped.
 */
#include "BRFramework/map/BRMapPlacesController.h"

#include "BRFramework/map/BRMap.h"
#include "platform/layers/Transaction.h"

#include <cmath>
#include <limits>
#include <unordered_set>

BRMapPlacesController::BRMapPlacesController(BRMapController* owner, std::shared_ptr<BRMap> map,
                                             BRMapPreferencesPtr preferences, platform::LayerPtr parentLayer)
    : BRMapObject(std::move(preferences)), m_owner(owner), m_map(std::move(map)), m_parentLayer(std::move(parentLayer))
{
}

// The delayed reveal step captures this, so it has to be cancelled before the object goes;
// removeAll does that first.
BRMapPlacesController::~BRMapPlacesController() { removeAll(); }

BRMapPlacePtr BRMapPlacesController::makePlaceAtCoordinate(BRMapCoordinatePtr coordinate, BRMapExtentsPtr extents,
                                                           const QString& label, std::optional<platform::Color> color,
                                                           std::shared_ptr<void> representedObject)
{
    // The key is the object's address, so equal but separate objects get separate places, while
    // null objects all share one.
    if (auto found = m_placesByObject.find(representedObject.get()); found != m_placesByObject.end())
        return found->second;
    return std::make_shared<BRMapPlace>(std::move(coordinate), std::move(extents), label, std::move(color),
                                        std::move(representedObject), preferences(), m_parentLayer);
}

void BRMapPlacesController::setNewPlaces(const std::vector<BRMapPlacePtr>& places)
{
    // Cleared first, because the place it points to may be released when m_places is replaced.
    m_activePlace = nullptr;
    std::unordered_set<const BRMapPlace*> kept;
    std::vector<BRMapPlacePtr> ordered;
    // Known places keep their order; new ones follow in the given order.
    std::unordered_map<const void*, BRMapPlacePtr> byObject;
    // The first place given for an object wins over later duplicates, and a known place wins over
    // both. With A and B known, the input C, B', A (B' for the same object as B) ends as A, B, C
    // with the stored B.
    for (const BRMapPlacePtr& place : places) {
        const void* key = place->representedObject().get();
        if (byObject.count(key)) continue;
        auto known = m_placesByObject.find(key);
        byObject[key] = known != m_placesByObject.end() ? known->second : place;
    }
    for (const BRMapPlacePtr& place : m_places) {
        if (byObject.count(place->representedObject().get())) {
            ordered.push_back(place);
            kept.insert(place.get());
        } else {
            place->removeFromMap();
            // A client may still hold the dropped place, so it must not keep raw pointers to its
            // former neighbours.
            place->setCluster({}, false);
        }
    }
    for (const BRMapPlacePtr& place : places) {
        const BRMapPlacePtr& stored = byObject[place->representedObject().get()];
        // The insert fails for places already taken over above and for repeated input, so each
        // place is added once.
        if (kept.insert(stored.get()).second) ordered.push_back(stored);
    }
    m_places = std::move(ordered);
    m_placesByObject = std::move(byObject);
    // The scan in buildClusters works on these view points, so they must be current before it
    // runs.
    for (const BRMapPlacePtr& place : m_places) place->updateCoordinateWithMap(*m_map);
    buildClusters();
}

void BRMapPlacesController::revealPlaces(const std::vector<BRMapPlacePtr>& places, const BRMapExtents& extents,
                                         bool animated)
{
    // The queue may hold places of the old set, so it is emptied before the set changes.
    cancelPendingReveals();
    setNewPlaces(places);
    // Passes m_places and not the argument, since a known place may have replaced the instance the
    // caller gave.
    revealNewPlaces(m_places, extents, true, animated);
}

void BRMapPlacesController::updatePlacesInExtents(const BRMapExtents& extents)
{
    if (!hasPlaces()) return;
    updateClustersIfNeeded();
    revealNewPlaces(m_places, extents, false, true);
}

void BRMapPlacesController::updateCoordinatesAndClusters(bool rebuildClusters)
{
    if (!hasPlaces()) return;
    for (const BRMapPlacePtr& place : m_places) place->updateCoordinateWithMap(*m_map);
    if (rebuildClusters) buildClusters();
}

void BRMapPlacesController::updateClustersIfNeeded()
{
    if (m_needsClusterUpdate) buildClusters();
}

void BRMapPlacesController::buildClusters()
{
    std::vector<const BRDBScanPoint*> points;
    points.reserve(m_places.size());
    for (const BRMapPlacePtr& place : m_places) points.push_back(place.get());
    BRDBScan scan(std::move(points));
    scan.makeClustersWithEpsilon(kClusterEpsilon);
    for (const auto& found : scan.resultClusters()) {
        BRMapPlaceCluster cluster;
        cluster.reserve(found.size());
        // The cast back is valid because each scanned point was taken from a BRMapPlace above.
        for (const BRDBScanPoint* point : found) cluster.push_back(const_cast<BRMapPlace*>(static_cast<const BRMapPlace*>(point)));
        // Each member gets the whole list, but only the first stands for it: for A, B, C all three
        // hold {A, B, C} and only A is shown.
        for (size_t i = 0; i < cluster.size(); ++i) cluster[i]->setCluster(cluster, i == 0);
    }
    // Places now alone must lose the cluster of an earlier scan, or they would stay hidden behind
    // its representative.
    for (const BRDBScanPoint* point : scan.resultUnclustered())
        const_cast<BRMapPlace*>(static_cast<const BRMapPlace*>(point))->setCluster({}, false);
    m_needsClusterUpdate = false;
}

void BRMapPlacesController::revealNewPlaces(const std::vector<BRMapPlacePtr>& places, const BRMapExtents& extents,
                                            bool removePlacesOutsideExtents, bool animated)
{
    if (places.empty()) return;
    std::vector<BRMapPlacePtr> reveal;
    for (const BRMapPlacePtr& place : places) {
        // A place may show if it is alone or stands for its cluster. Others are hidden wherever
        // they are; one that may show but lies outside the extents is hidden only when the caller
        // asks for it.
        const bool rep = place->cluster().empty() || place->representsCluster();
        const bool inside = extents.containsCoordinate(*place->coordinate());
        const bool visible = place->isVisibleOnMap();
        if (!visible && rep && inside) reveal.push_back(place);
        else if (visible && inside && !rep) place->removeFromMap();
        else if (visible && !inside && (!rep || removePlacesOutsideExtents)) place->removeFromMap();
    }
    if (m_activePlace && !m_activePlace->isVisibleOnMap()) m_activePlace = nullptr;
    if (reveal.empty()) return;
    if (animated) {
        // A reveal still running takes the new places into its queue.
        std::unordered_set<const BRMapPlace*> queued;
        for (const BRMapPlacePtr& place : m_revealQueue) queued.insert(place.get());
        for (const BRMapPlacePtr& place : reveal)
            if (queued.insert(place.get()).second) m_revealQueue.push_back(place);
        // Counted over the whole queue, including what an earlier reveal left: 45 places go 3 at a
        // time in 15 steps, and up to 20 go one by one.
        m_numberOfPlacesToRevealAtOnce = int64_t(std::ceil(double(m_revealQueue.size()) / 20.0));
        // With a step already pending no second timer is started; that step picks up the
        // additions.
        if (!m_pendingReveal.isValid() || m_pendingReveal.isCancelled()) scheduleRevealNextPlaces(kRevealStepDelay);
    } else {
        // Nothing queued is lost: the callers pass all places, so one still waiting and still
        // eligible is in reveal again.
        cancelPendingReveals();
        m_revealQueue = std::move(reveal);
        m_numberOfPlacesToRevealAtOnce = std::numeric_limits<int64_t>::max();
        revealNextPlaces(false);
    }
}

void BRMapPlacesController::revealNextPlaces(bool animated)
{
    // At least one place is taken per step, so a queue that is scheduled again always shrinks.
    const int64_t batch = std::max<int64_t>(m_numberOfPlacesToRevealAtOnce, 1);
    std::vector<std::shared_ptr<BRMarker>> markers;
    int64_t taken = 0;
    while (!m_revealQueue.empty() && taken < batch) {
        BRMapPlacePtr place = m_revealQueue.front();
        m_revealQueue.erase(m_revealQueue.begin());
        // Counted before the check below, so a skipped place also uses up its share of the batch.
        ++taken;
        // A place forgotten or hidden by clustering since it was queued is skipped.
        if (!m_placesByObject.count(place->representedObject().get()) || place->isVisibleOnMap()) continue;
        const auto& marker = place->addToMap();
        marker->setAnchorOrigin(place->mapPoint());
        if (animated) markers.push_back(marker);
        else marker->moveIntoPlaceWithAnimation(false);
    }
    if (!animated) return;
    if (!markers.empty()) {
        // New layers animate only once the transaction that made them is committed.
        platform::Transaction::flush();
        BRMarker::revealMultipleMarkers(markers, kRevealGrowDuration, kRevealGrowDuration);
    }
    if (!m_revealQueue.empty()) scheduleRevealNextPlaces(kRevealStepDelay);
}

void BRMapPlacesController::scheduleRevealNextPlaces(double delay)
{
    m_pendingReveal = platform::MainQueue::after(delay, [this] {
        // Cleared before the step runs, because the step may store the token of the next one here.
        m_pendingReveal = {};
        revealNextPlaces(true);
    });
}

void BRMapPlacesController::cancelPendingReveals()
{
    m_pendingReveal.cancel();
    m_pendingReveal = {};
    m_revealQueue.clear();
}

BRMapExtentsPtr BRMapPlacesController::fullExtentsForPlaces(const std::vector<BRMapPlacePtr>& places) const
{
    std::vector<BRMapExtentsPtr> extents;
    for (const BRMapPlacePtr& place : places)
        if (place->extents()) extents.push_back(place->extents());
    return BRMapExtents::mapExtentsWithExtents(extents);
}

void BRMapPlacesController::activatePlaceAtMapPoint(platform::Point point)
{
    BRMapPlace* found = nullptr;
    // Where markers overlap, the place known longest wins.
    for (const BRMapPlacePtr& place : m_places)
        if (place->isNearPoint(point)) {
            found = place.get();
            break;
        }
    if (found == m_activePlace) return;
    // Must come before the assignment: it acts on m_activePlace and resets it, so afterwards it
    // would switch off the new place.
    deactivatePlace();
    m_activePlace = found;
    if (m_activePlace) m_activePlace->activate();
}

void BRMapPlacesController::deactivatePlace()
{
    if (m_activePlace) m_activePlace->deactivate();
    m_activePlace = nullptr;
}

bool BRMapPlacesController::isActivePlaceAtPoint(platform::Point point,
                                                 std::vector<std::shared_ptr<void>>* representedObjects) const
{
    if (!m_activePlace || !m_activePlace->isNearPoint(point)) return false;
    if (representedObjects) {
        representedObjects->clear();
        // A cluster's list already contains the active place, so its own object is added only when
        // there is no cluster.
        if (m_activePlace->cluster().empty()) representedObjects->push_back(m_activePlace->representedObject());
        for (const BRMapPlace* member : m_activePlace->cluster()) representedObjects->push_back(member->representedObject());
    }
    return true;
}

void BRMapPlacesController::removeAll()
{
    cancelPendingReveals();
    for (const BRMapPlacePtr& place : m_places) {
        place->removeFromMap();
        place->setCluster({}, false);
    }
    m_places.clear();
    m_placesByObject.clear();
    m_activePlace = nullptr;
}
