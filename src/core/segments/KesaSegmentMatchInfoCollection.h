#pragma once

#include "src/core/segments/KesaSegmentMatchInfo.h"

#include <cstdint>
#include <limits>
#include <vector>

// The passes of one segment within one activity, in the order added, with the positions of the
// fastest and the slowest pass (by duration; passes of duration 0 are neither). On equal durations
// the earlier pass keeps its place. A plain value of the segment views, made on the main thread.
class KesaSegmentMatchInfoCollection {
public:
    void addMatchInfo(const KesaSegmentMatchInfoPtr& info);

    const std::vector<KesaSegmentMatchInfoPtr>& infos() const { return m_infos; }
    // 0 while no pass has a positive duration.
    int64_t fastestIndex() const { return m_fastestIndex; }
    int64_t slowestIndex() const { return m_slowestIndex; }
    double fastest() const { return m_fastest; }
    double slowest() const { return m_slowest; }
    // The first pass's start index; the largest int64 for an empty collection.
    int64_t startIndex() const
    {
        return m_infos.empty() ? std::numeric_limits<int64_t>::max() : m_infos.front()->startIndex();
    }

private:
    std::vector<KesaSegmentMatchInfoPtr> m_infos;
    int64_t m_fastestIndex = 0;
    int64_t m_slowestIndex = 0;
    double m_fastest = std::numeric_limits<double>::max();
    double m_slowest = 0;
};
