/*
 * Appends passes to the list and keeps the positions of the fastest and slowest current.
 */
#include "src/core/segments/KesaSegmentMatchInfoCollection.h"

void KesaSegmentMatchInfoCollection::addMatchInfo(const KesaSegmentMatchInfoPtr& info)
{
    if (!info) return;
    m_infos.push_back(info);
    const double duration = info->duration();
    // The negated test also turns NaN away; the pass stays listed.
    if (!(duration > 0)) return;
    const auto position = int64_t(m_infos.size()) - 1;
    if (duration < m_fastest) {
        m_fastest = duration;
        m_fastestIndex = position;
    }
    if (duration > m_slowest) {
        m_slowest = duration;
        m_slowestIndex = position;
    }
}
