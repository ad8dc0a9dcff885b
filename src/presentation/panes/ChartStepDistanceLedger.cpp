/*
 * Moves one activity's step lengths from cruncher to cruncher without copying them. lendTo belongs
 * before a cruncher's run and keepFrom after it; in between, the entry stays in the map with an
 * empty list, so a second lendTo would have nothing to hand over.
 */
#include "src/presentation/panes/ChartStepDistanceLedger.h"

#include "src/core/charts/KesaDataCruncher.h"
#include "src/core/model/Activity.h"

void ChartStepDistanceLedger::lendTo(KesaDataCruncher& cruncher, const Activity& activity)
{
    const auto found = m_entries.find(&activity);
    if (found == m_entries.end()) return;
    Entry& entry = found->second;
    // A difference in either the address or the count drops the entry, and the cruncher then
    // starts without lent lengths.
    if (entry.points != cruncher.activityTrack().data() || entry.trackChangeCounter != activity.trackChangeCounter()) {
        m_entries.erase(found);
        return;
    }
    cruncher.adoptStepDistances(std::move(entry.distances));
    entry.distances.clear();
}

void ChartStepDistanceLedger::keepFrom(KesaDataCruncher& cruncher, const Activity& activity)
{
    std::vector<double> distances = cruncher.takeStepDistances();
    // Returning here leaves an earlier entry as it was instead of replacing it with an empty one.
    if (distances.empty()) return;
    m_entries[&activity] = Entry{cruncher.activityTrack().data(), activity.trackChangeCounter(), std::move(distances)};
}
