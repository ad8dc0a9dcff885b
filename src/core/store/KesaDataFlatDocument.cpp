/*
 * Turns the activity archive of an old flat document into activities with current data.
 * decodeActivities yields the list; upgrade passes such a list through the steps its flags ask
 * for, and these change the activities, the equipment and the types in place. The steps report
 * nothing: an activity that gives a step nothing to work on is passed over and stays as decoded.
 */
#include "src/core/store/KesaDataFlatDocument.h"

#include "platform/foundation/values/ArchiveDecoding.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/KesaEquipment.h"

std::vector<ActivityPtr> KesaDataFlatDocument::decodeActivities(platform::KeyedUnarchiver& coder)
{
    if (!coder.decodeBoolForKey(u"activitiesStoredSeparately"))
        return platform::decodeArrayOfObjects<Activity>(coder, "Activity", u"activities");
    std::vector<ActivityPtr> activities;
    const int64_t count = coder.decodeInt64ForKey(u"numberOfActivities");
    // A decoder that has failed ends the loop, so a large stored count is not walked to its end;
    // the activities read up to then are still returned.
    for (int64_t i = 0; i < count && !coder.hasFailed(); ++i) {
        const QByteArray data = platform::decodeData(coder, QStringLiteral("act%1").arg(i));
        if (data.isEmpty()) continue;
        if (ActivityPtr activity = Activity::activityFromArchive(data)) activities.push_back(activity);
    }
    return activities;
}

void KesaDataFlatDocument::upgrade(const std::vector<ActivityPtr>& activities, KesaEquipment& equipment,
                                   KesaActivityTypes& types, Upgrades upgrades)
{
    if (upgrades.activityTypes) upgradeActivityTypes(activities, types);
    if (upgrades.equipment) updateEquipment(activities, equipment);
    if (upgrades.energy) updateEnergy(activities);
}

void KesaDataFlatDocument::updateEquipment(const std::vector<ActivityPtr>& activities, KesaEquipment& equipment)
{
    for (const ActivityPtr& activity : activities) {
        const QString text = activity->equipmentOld().trimmed();
        if (text.isEmpty()) continue;
        const QStringList byComma = text.split(QLatin1Char(','));
        const QStringList bySemicolon = text.split(QLatin1Char(';'));
        // "Shoes, blue; Bike; Helmet" gives 2 parts by comma and 3 by semicolon, so the semicolon
        // wins and "Shoes, blue" stays one name. Empty parts count in this comparison and are
        // dropped only afterwards.
        for (const QString& part : bySemicolon.size() > byComma.size() ? bySemicolon : byComma)
            if (const QString name = part.trimmed(); !name.isEmpty()) equipment.assignEquipmentNamed(name, *activity);
    }
}

void KesaDataFlatDocument::updateEnergy(const std::vector<ActivityPtr>& activities)
{
    const KesaDataCalculations& calculations = KesaDataCalculations::shared();
    for (const ActivityPtr& activity : activities) {
        // An activity that already has its energy is skipped whole, so its laps are not filled in
        // either.
        if (!activity->hasPowerInformation() || activity->totalEnergy()) continue;
        activity->makeTrackAvailableImmediately(); // from the archive's inline track: nothing observes it yet
        const TrackPointVector* track = activity->track();
        if (!track || track->empty()) continue;
        // Index of the final point: 500 points give 0 to 499. The check for an empty track above
        // keeps it from becoming -1.
        const int64_t last = int64_t(track->size()) - 1;
        activity->setTotalEnergy(calculations.quickStatsInTrack(*activity, *track, 0, last, false, nullptr).totalEnergy);
        if (!activity->laps()) continue;
        for (const LapMetricsPtr& lap : *activity->laps())
            if (!lap->totalEnergy())
                lap->setTotalEnergy(calculations
                                        .quickStatsInTrack(*activity, *track, lap->trackStartIndex(), lap->trackEndIndex(),
                                                           false, nullptr)
                                        .totalEnergy);
    }
}

void KesaDataFlatDocument::upgradeActivityTypes(const std::vector<ActivityPtr>& activities, KesaActivityTypes& types)
{
    // When the lookup gives no type, the stored text stays as it is.
    for (const ActivityPtr& activity : activities)
        if (const KesaActivityTypePtr type = types.activityTypeForIdOrName(activity->activityTypeId(), true))
            activity->setActivityTypeId(type->uniqueId());
}
