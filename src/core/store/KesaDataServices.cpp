/*
 * Answers each question by asking the root for the collection concerned at the moment of the call,
 * so nothing is cached here and a collection replaced in the root is seen by the next question.
 * Where the root may have no collection yet, the answer falls back to a neutral value: null, an
 * empty string or list, 0 or false. Track file questions go straight to the package, and
 * background tasks are routed by their type to the collection that does the work.
 */
#include "src/core/store/KesaDataServices.h"

#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaDataTrackCoordinator.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/store/KesaDataZonesDistributionIndex.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/store/equipment/KesaEquipment.h"

KesaTrackCoordinator* KesaDataServices::trackCoordinator()
{
    return m_document.trackCoordinator();
}

std::shared_ptr<KesaActivityType> KesaDataServices::activityTypeForId(const QString& typeId) const
{
    const auto& types = m_document.activityTypes();
    // Without a type collection the answer is the same null a caller must expect for no type, so
    // callers need a single check.
    return types ? types->activityTypeForId(typeId) : nullptr;
}

std::shared_ptr<KesaActivityType> KesaDataServices::activityTypeForIdOrName(const QString& idOrName) const
{
    const auto& types = m_document.activityTypes();
    return types ? types->activityTypeForIdOrName(idOrName, false) : nullptr;
}

std::shared_ptr<KesaActivityType> KesaDataServices::defaultActivityType() const
{
    const auto& types = m_document.activityTypes();
    const auto type = types ? types->defaultActivityType() : nullptr;
    // A missing collection, a missing default and a default with an empty id all end as null.
    return type && !type->uniqueId().isEmpty() ? type : nullptr;
}

QString KesaDataServices::makeEquipmentListForIds(const QStringList& ids) const
{
    const auto& equipment = m_document.equipment();
    return equipment ? equipment->makeEquipmentListForIds(ids) : QString();
}

QStringList KesaDataServices::findPartsOf(const QStringList& ids) const
{
    const auto& equipment = m_document.equipment();
    return equipment ? equipment->findPartsOf(ids) : QStringList();
}

QStringList KesaDataServices::latestImportActivityIds() const
{
    const auto& ids = m_document.latestImportActivityIdSet();
    // The list takes the order in which the set iterates; a null set and an empty one look the
    // same to the caller.
    return ids ? QStringList(ids->begin(), ids->end()) : QStringList();
}

bool KesaDataServices::isLatestImportActivity(const Activity& activity) const
{
    const auto& ids = m_document.latestImportActivityIdSet();
    // Asks the set itself rather than latestImportActivityIds(), which would copy all the ids for
    // one lookup.
    return ids && ids->contains(activity.uniqueId());
}

KesaAthlete* KesaDataServices::athlete() const
{
    // The bare pointer carries no ownership; it is null while the root has no athlete.
    return m_document.athlete().get();
}

KesaDocumentPreferences* KesaDataServices::preferences() const
{
    return m_document.preferences().get();
}

double KesaDataServices::weightForEquipmentWithIds(const QStringList& ids) const
{
    const auto& equipment = m_document.equipment();
    return equipment ? equipment->weightForEquipmentWithIds(ids) : 0;
}

int32_t KesaDataServices::intensityAssignmentForActivity(const Activity& activity) const
{
    const auto& types = m_document.activityTypes();
    // 0 also stands for a document without activity types.
    return types ? types->intensityAssignmentForId(activity.activityTypeId()) : 0;
}

bool KesaDataServices::usesPaceForActivityType(const QString& typeId) const
{
    const auto& types = m_document.activityTypes();
    return types && types->usesPaceForActivityType(typeId);
}

platform::FileWrapperPtr KesaDataServices::trackWrapperForUniqueId(const QString& uniqueId) const
{
    return m_document.package().trackWrapperForUniqueId(uniqueId);
}

KesaTrackFileSource::StoredTrack KesaDataServices::storedTrackForUniqueId(const QString& uniqueId) const
{
    return m_document.package().storedTrack(uniqueId);
}

void KesaDataServices::trackFileCouldNotBeRead(const QString& uniqueId, const QString& why) const
{
    m_document.package().trackFileCouldNotBeRead(uniqueId, why);
}

ActivityPtr KesaDataServices::activityWithUniqueId(const QString& uniqueId) const
{
    return m_document.activityWithUniqueId(uniqueId);
}

const KesaAthlete* KesaDataServices::backgroundAthlete() const
{
    return m_document.athlete().get();
}

KesaBackgroundTaskTarget* KesaDataServices::backgroundTaskTarget(int32_t type)
{
    // Both segment kinds share one target. A kind not listed here gets null, so a new kind of task
    // needs its own case.
    switch (type) {
    case KesaBackgroundTaskTypeFindSegments:
    case KesaBackgroundTaskTypeUpdateSegmentMatches:
        return m_document.segments().get();
    case KesaBackgroundTaskTypeZonesIndexUpdate:
        return m_document.zonesDistributionIndex().get();
    default:
        return nullptr;
    }
}
