#pragma once

#include "BRFramework/map/BRDBScan.h"
#include "BRFramework/geo/BRMapExtents.h"
#include "BRFramework/map/settings/BRMapObject.h"
#include "BRFramework/map/BRMapPlaceMarker.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class BRMap;
class BRMapPlace;
using BRMapPlacePtr = std::shared_ptr<BRMapPlace>;
// The places of one cluster, the one standing for it first.
using BRMapPlaceCluster = std::vector<BRMapPlace*>;

// A labelled, coloured point a client puts on the map for one object of its own (the represented
// object, which identifies the place by its identity, not by equality). Its view point follows the
// map (updateCoordinateWithMap) and is what clustering and the marker use. The marker exists only
// while the place is on the map. Main thread only.
class BRMapPlace : public BRMapObject, public BRDBScanPoint {
public:
    BRMapPlace(BRMapCoordinatePtr coordinate, BRMapExtentsPtr extents, QString label,
               std::optional<platform::Color> color, std::shared_ptr<void> representedObject,
               BRMapPreferencesPtr preferences, platform::LayerPtr parentLayer);
    ~BRMapPlace() override;

    const BRMapCoordinatePtr& coordinate() const { return m_coordinate; }
    const BRMapExtentsPtr& extents() const { return m_extents; }
    const QString& label() const { return m_label; }
    const std::optional<platform::Color>& color() const { return m_color; }
    const std::shared_ptr<void>& representedObject() const { return m_representedObject; }
    const std::shared_ptr<BRMapPlaceMarker>& marker() const { return m_marker; }
    platform::Point mapPoint() const { return m_mapPoint; }

    // The marker, made on first use with the label, colour and the cluster's count and colours;
    // neither moved nor shown here.
    const std::shared_ptr<BRMapPlaceMarker>& addToMap();
    void removeFromMap();
    bool isVisibleOnMap() const;
    void updateCoordinateWithMap(const BRMap& map);
    // Strictly within half the marker's diameter of its centre, and only while visible.
    bool isNearPoint(platform::Point point) const;
    void activate();
    void deactivate();

    // The cluster's colours and counts in first-seen order; empty with fewer than two colours.
    BRMapPlaceColorInfo clusterInfo() const;
    const BRMapPlaceCluster& cluster() const { return m_cluster; }
    bool representsCluster() const { return m_representsCluster; }
    // Empty for no cluster.
    void setCluster(BRMapPlaceCluster cluster, bool representsCluster);

    platform::Point dbscanPosition() const override { return m_mapPoint; }

private:
    BRMapCoordinatePtr m_coordinate;
    BRMapExtentsPtr m_extents;
    QString m_label;
    std::optional<platform::Color> m_color;
    std::shared_ptr<void> m_representedObject;
    platform::LayerPtr m_parentLayer;
    std::shared_ptr<BRMapPlaceMarker> m_marker;
    platform::Point m_mapPoint;
    BRMapPlaceCluster m_cluster;
    bool m_representsCluster = false;
};
