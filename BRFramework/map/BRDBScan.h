#pragma once

#include "platform/foundation/values/Geometry.h"

#include <vector>

// A point to cluster: its position in a plane (the map uses view points). Distances are Euclidean
// between positions, so they are symmetric.
class BRDBScanPoint {
public:
    virtual ~BRDBScanPoint() = default;
    virtual platform::Point dbscanPosition() const = 0;
    double distanceToPoint(const BRDBScanPoint& other) const;
};

// Density-based clustering with a minimum of one neighbour: two points are neighbours when they
// lie strictly closer than epsilon, every point with a neighbour is a core point, and so the
// clusters are the connected groups of the neighbour relation; points without a neighbour are
// left unclustered.
//
// Results are in input order: clusters ordered by their first point, each cluster's members in
// input order (the first member is the one that stands for the cluster), the unclustered points in
// input order. The points are not owned and must outlive the results' use.
//
// makeClustersWithEpsilon finds neighbours through a grid of epsilon-sized cells (near-linear
// time); makeClustersWithAllPairs is the plain walk over all pairs, kept as the reference the grid
// is checked against. Both give the same results. Any thread, one object per thread.
class BRDBScan {
public:
    explicit BRDBScan(std::vector<const BRDBScanPoint*> points) : m_points(std::move(points)) {}

    void makeClustersWithEpsilon(double epsilon);
    void makeClustersWithAllPairs(double epsilon);

    const std::vector<const BRDBScanPoint*>& points() const { return m_points; }
    const std::vector<std::vector<const BRDBScanPoint*>>& resultClusters() const { return m_clusters; }
    const std::vector<const BRDBScanPoint*>& resultUnclustered() const { return m_unclustered; }

private:
    // Fills the results from the neighbour lists (indexes into m_points).
    void collect(const std::vector<std::vector<size_t>>& neighbours);

    std::vector<const BRDBScanPoint*> m_points;
    std::vector<std::vector<const BRDBScanPoint*>> m_clusters;
    std::vector<const BRDBScanPoint*> m_unclustered;
};
