/*
 * Groups points by closeness in two stages: a search lists the neighbours of each point by index,
 * then collect walks those lists into clusters. Both searches decide with the same distance test,
 * so the grid only narrows down which pairs are measured. Positions are asked for repeatedly
 * during a run and must not change until it ends.
 */
#include "BRFramework/map/BRDBScan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

double BRDBScanPoint::distanceToPoint(const BRDBScanPoint& other) const
{
    const platform::Point a = dbscanPosition(), b = other.dbscanPosition();
    return std::hypot(a.x - b.x, a.y - b.y);
}

namespace {

bool areNeighbours(const BRDBScanPoint& a, const BRDBScanPoint& b, double epsilon)
{
    return a.distanceToPoint(b) < epsilon;
}

} // namespace

void BRDBScan::makeClustersWithAllPairs(double epsilon)
{
    std::vector<std::vector<size_t>> neighbours(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i)
        for (size_t j = i + 1; j < m_points.size(); ++j)
            if (areNeighbours(*m_points[i], *m_points[j], epsilon)) {
                // Each pair is measured once and entered on both sides, since collect relies on
                // the lists being symmetric.
                neighbours[i].push_back(j);
                neighbours[j].push_back(i);
            }
    collect(neighbours);
}

void BRDBScan::makeClustersWithEpsilon(double epsilon)
{
    // Written as a negation so that NaN lands here too. No distance is below such an epsilon, so
    // every point ends up unclustered, as with all pairs.
    if (!(epsilon > 0.0)) {
        collect(std::vector<std::vector<size_t>>(m_points.size()));
        return;
    }
    // Neighbours lie strictly closer than one cell, so in the 3 × 3 cells around a point's cell.
    auto cellOf = [epsilon](platform::Point p) {
        // floor keeps cells one epsilon wide across zero: with epsilon 10, x = -3 falls in cell -1
        // and x = 3 in cell 0, where truncation would put both in cell 0.
        return std::pair<int64_t, int64_t>{int64_t(std::floor(p.x / epsilon)), int64_t(std::floor(p.y / epsilon))};
    };
    // Only the low 32 bits of each cell number are kept, so distant cells may share a key; that
    // merely costs extra distance tests. The nine cells around a point always get different keys,
    // so no neighbour is listed twice.
    auto key = [](int64_t cx, int64_t cy) { return (uint64_t(cx) << 32) ^ (uint64_t(cy) & 0xffffffffu); };
    std::unordered_map<uint64_t, std::vector<size_t>> cells;
    cells.reserve(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        const auto [cx, cy] = cellOf(m_points[i]->dbscanPosition());
        cells[key(cx, cy)].push_back(i);
    }
    std::vector<std::vector<size_t>> neighbours(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        const auto [cx, cy] = cellOf(m_points[i]->dbscanPosition());
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const auto found = cells.find(key(cx + dx, cy + dy));
                if (found == cells.end()) continue;
                for (size_t j : found->second)
                    if (j != i && areNeighbours(*m_points[i], *m_points[j], epsilon)) neighbours[i].push_back(j);
            }
    }
    collect(neighbours);
}

void BRDBScan::collect(const std::vector<std::vector<size_t>>& neighbours)
{
    m_clusters.clear();
    m_unclustered.clear();
    std::vector<bool> visited(m_points.size(), false);
    std::vector<size_t> pending, members;
    for (size_t start = 0; start < m_points.size(); ++start) {
        if (visited[start]) continue;
        visited[start] = true;
        if (neighbours[start].empty()) {
            m_unclustered.push_back(m_points[start]);
            continue;
        }
        members.assign(1, start);
        pending = neighbours[start];
        // Points are marked when queued, not when taken out, so each enters the queue once.
        for (size_t j : pending) visited[j] = true;
        while (!pending.empty()) {
            const size_t m = pending.back();
            pending.pop_back();
            members.push_back(m);
            for (size_t n : neighbours[m])
                if (!visited[n]) {
                    visited[n] = true;
                    pending.push_back(n);
                }
        }
        // The walk finds members out of order. For x = 0, 10, 5, 40 and epsilon 6, it starts at
        // index 0, reaches 2 and then 1; sorting gives 0, 1, 2, and index 3 stays unclustered.
        std::sort(members.begin(), members.end());
        std::vector<const BRDBScanPoint*> cluster;
        cluster.reserve(members.size());
        for (size_t m : members) cluster.push_back(m_points[m]);
        m_clusters.push_back(std::move(cluster));
    }
}
