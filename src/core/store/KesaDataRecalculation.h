#pragma once

#include "platform/foundation/values/Value.h"
#include "src/core/model/Activity.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

class KesaActivityTypes;
class KesaData;
class KesaDocumentServices;

// Work on a document's whole activity list: its summary values, efforts and training thresholds
// computed again, the data of a document written by an older version brought up to date, region
// information and weather. The service keeps only the document (not owned, which must outlive it):
// make one where the work is asked for.
//
// Main thread, except where noted: the import runs calculatePropertiesForActivities and
// updateRegionInformation on its run's list on its worker, and the document's upgrade runs on a
// worker while nothing else uses the document.
class KesaDataRecalculation {
public:
    explicit KesaDataRecalculation(KesaData& document) : m_document(document) {}

    // Summary values of each activity, then (with the flag) the thresholds from all of them, then
    // the effort of each: so no effort is computed with a threshold that a later activity raises.
    // The athlete, settings and types are the given document's (a root's, or an import run's).
    // Each track is asked for when its activity is reached and released after its effort.
    static void calculatePropertiesForActivities(const std::vector<ActivityPtr>& activities,
                                                 const KesaDocumentServices& document, bool updatingTrainingThresholds);
    // The same over every activity of the document.
    void calculatePropertiesForAllActivitiesUpdatingTrainingThresholds(bool updatingTrainingThresholds);

    // Option bits of upgradeDataFromPreviousVersion.
    enum UpgradeOptions : int64_t {
        UpgradeRecalculateActivities = 1, // recompute the activities' values
        UpgradeTrainingThresholds = 2,    // update the athlete's thresholds
    };
    // Brings the data of a document written by an older version up to date; posts the step
    // notification (sender: the document, on the calling thread) before each activity. Changes made
    // meanwhile are not recorded for undo.
    void upgradeDataFromPreviousVersion(int64_t previousVersion, int64_t options);
    static constexpr int64_t kLastDataVersionWithoutDerivedValues = 3;

    // Activity type id -> region information of the newest activity of that type that has some.
    QHash<QString, platform::ValueDictionary> regionActivityTypeIndex() const;
    // Region information from each activity's start location (kept unless forced); with an index,
    // an activity without coordinates takes the region of its type's entry.
    static void updateRegionInformation(const std::vector<ActivityPtr>& activities, bool force,
                                        const QHash<QString, platform::ValueDictionary>* regionInfoIndex = nullptr);

    // Looks up the weather of every activity of the list whose record has no condition yet.
    static void gatherWeatherInformation(const std::vector<ActivityPtr>& activities);

    // A peer's activity before it joins the document: its track flags from its track, and, when it
    // lacks a start or an end location, its extents and locations from the track, its region
    // information and (when its record has none) its weather.
    static void completePeerActivity(Activity& activity);
    // Activities of a type whose intensity is assigned by power, without power in their track, use
    // estimated power (a change their observer records). Activities of unknown types are skipped.
    static void useEstimatedPowerWhereSuitable(const std::vector<ActivityPtr>& activities, const KesaActivityTypes& types);

private:
    // Raises (or lowers) the athlete's training threshold of the activity's intensity assignment
    // from its best efforts; nothing for an activity whose type has no assignment.
    void updateAthleteThresholdsForActivity(Activity& activity);
    // The activity's training load with the assignment of its type (0 for an unknown type).
    void updateEffortForActivity(Activity& activity);

    KesaData& m_document;
};
