#pragma once

#include <cstdint>
#include <map>
#include <vector>

class Activity;
class KesaDataCruncher;
class TrackPoint;

// The step lengths (geodesic distances between neighbouring samples) that one series' cruncher
// measured on an activity's track, lent to the crunchers of the activity's other series built in
// the same chart update: a chart of eight series measures each track once, not eight times.
// A ledger lives for one update, on the main thread, while the chart's activities are kept; a
// track whose points or change count differ from the measured ones is measured afresh.
class ChartStepDistanceLedger {
public:
    // Hands the lengths kept for the activity's current track to the cruncher (which measures only
    // what is still missing).
    void lendTo(KesaDataCruncher& cruncher, const Activity& activity);
    // Takes back what the cruncher holds after its run, unless it measured nothing.
    void keepFrom(KesaDataCruncher& cruncher, const Activity& activity);

private:
    struct Entry {
        const TrackPoint* points = nullptr;
        int64_t trackChangeCounter = -1;
        std::vector<double> distances;
    };
    std::map<const Activity*, Entry> m_entries;
};
