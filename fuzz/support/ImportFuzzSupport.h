#pragma once

// What the import targets share: one collector for many inputs, and the walk over what an input
// left in it.

#include "src/core/import/KesaDataImport.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/KesaDataActivityProblems.h"
#include "fuzz/support/FuzzSupport.h"

#include <QSet>

#include <memory>

namespace fuzzsupport {

// An empty import collector, the same one for every input of the process, the way an import run
// uses its collector: cleared between inputs. Making one costs milliseconds (its activity types),
// far more than most inputs take. Clearing keeps the athlete log (a run's controller replaces it
// when it prepares the next run), so a collector that took log entries is replaced. The readers'
// working values live in each reader's call, so every input starts alike.
inline KesaDataImport& reusedCollector()
{
    static std::unique_ptr<KesaDataImport> collector;
    if (!collector || !collector->athlete()->weightHistory().empty()) collector = std::make_unique<KesaDataImport>();
    collector->clear();
    return *collector;
}

// Reads every value of every collected track, so that a point left half made is touched.
inline double walkCollectedTracks(const KesaDataImport& collector)
{
    double sum = 0;
    for (const ActivityPtr& activity : collector.activities()) {
        activity->makeTrackAvailableImmediately();
        for (const TrackPoint& point : activity->trackPoints())
            sum += point.latitude() + point.altitude() + point.distanceValue() + double(point.heartrateValue()) +
                   (point.isForcedStop() ? 1 : 0);
        sum += activity->duration().value_or(0);
    }
    return sum;
}

// What an import promises of what it collected: activities of valid, distinct ids, each holding
// as many track points as its summary says, whose summary archive reads back.
inline void requireConsistentImport(const KesaDataImport& collector)
{
    QSet<QString> ids;
    for (const ActivityPtr& activity : collector.activities()) {
        require(KesaDataActivityProblems::isAcceptableActivityId(activity->uniqueId()) && !ids.contains(activity->uniqueId()),
                "collected activities have valid, distinct ids");
        ids.insert(activity->uniqueId());
        activity->makeTrackAvailableImmediately();
        require(activity->numberOfTrackPoints() == int64_t(activity->trackPoints().size()),
                "an activity holds as many track points as its summary says");
        require(Activity::activityFromArchive(Activity::archivedSummary(activity)) != nullptr, "a collected activity's summary reads back");
    }
}

} // namespace fuzzsupport
