/*
 * Keeps a place's marker in step with its coordinate and its cluster. The marker is created when
 * the place is first added to the map and dropped on removal, while the projected point and the
 * cluster stay in the place, so a marker made later starts from the current state. Methods that
 * need the marker do nothing, or answer false, without one.
 */
#include "BRFramework/map/BRMapPlace.h"

#include "BRFramework/map/BRMap.h"

#include <algorithm>
#include <cmath>

BRMapPlace::BRMapPlace(BRMapCoordinatePtr coordinate, BRMapExtentsPtr extents, QString label,
                       std::optional<platform::Color> color, std::shared_ptr<void> representedObject,
                       BRMapPreferencesPtr preferences, platform::LayerPtr parentLayer)
    : BRMapObject(std::move(preferences))
    , m_coordinate(std::move(coordinate))
    , m_extents(std::move(extents))
    , m_label(std::move(label))
    , m_color(std::move(color))
    , m_representedObject(std::move(representedObject))
    , m_parentLayer(std::move(parentLayer))
{
}

BRMapPlace::~BRMapPlace() { removeFromMap(); }

// Text, tint and position are set only on creation; the cluster's colours and count are refreshed
// on every call.
const std::shared_ptr<BRMapPlaceMarker>& BRMapPlace::addToMap()
{
    if (!m_marker) {
        m_marker = std::make_shared<BRMapPlaceMarker>(preferences(), m_parentLayer.get());
        m_marker->setMarkerText(m_label);
        m_marker->setTintColor(m_color);
        m_marker->setAnchorOrigin(m_mapPoint);
    }
    m_marker->setColorInfo(m_cluster.size() >= 2 ? clusterInfo() : BRMapPlaceColorInfo());
    m_marker->setNumberOfRepresentingPlaces(int64_t(m_cluster.size()));
    return m_marker;
}

void BRMapPlace::removeFromMap()
{
    if (!m_marker) return;
    m_marker->removeLayer();
    m_marker.reset();
}

bool BRMapPlace::isVisibleOnMap() const { return m_marker && !m_marker->isHidden(); }

void BRMapPlace::updateCoordinateWithMap(const BRMap& map)
{
    // Stored even without a marker, because addToMap() places a new marker at this point.
    m_mapPoint = map.devicePointForCoordinate(*m_coordinate);
    if (m_marker) {
        m_marker->setAnchorOrigin(m_mapPoint);
        m_marker->moveIntoPlaceWithAnimation(false);
    }
}

bool BRMapPlace::isNearPoint(platform::Point point) const
{
    if (!isVisibleOnMap()) return false;
    const platform::Point position = m_marker->layerPosition();
    const platform::Size size = m_marker->layerSize();
    const double dx = point.x - (position.x + size.width / 2), dy = point.y - (position.y + size.height / 2);
    return std::hypot(dx, dy) < m_marker->diameter() / 2;
}

void BRMapPlace::activate()
{
    if (m_marker && !m_marker->isActive()) m_marker->activate();
}

void BRMapPlace::deactivate()
{
    if (m_marker && m_marker->isActive()) m_marker->deactivate();
}

// Counts members by colour, in order of first appearance. Two red, one blue and one uncoloured
// place give red 2, blue 1. A single colour gives an empty list, as there is nothing to divide.
BRMapPlaceColorInfo BRMapPlace::clusterInfo() const
{
    BRMapPlaceColorInfo info;
    for (const BRMapPlace* member : m_cluster) {
        if (!member->m_color) continue;
        auto found = std::find_if(info.begin(), info.end(), [&](const auto& e) { return e.color == *member->m_color; });
        if (found == info.end()) info.push_back({*member->m_color, 1});
        else ++found->count;
    }
    if (info.size() < 2) info.clear();
    return info;
}

// The cluster holds plain pointers that clusterInfo() follows later, so its members must outlive
// it or be replaced here first.
void BRMapPlace::setCluster(BRMapPlaceCluster cluster, bool representsCluster)
{
    m_cluster = std::move(cluster);
    m_representsCluster = representsCluster;
    if (m_marker) {
        m_marker->setColorInfo(representsCluster ? clusterInfo() : BRMapPlaceColorInfo());
        m_marker->setNumberOfRepresentingPlaces(int64_t(m_cluster.size()));
    }
}
