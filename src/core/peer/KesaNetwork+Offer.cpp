/*
 * Builds the offer as an array of dictionaries, one for each object, and fills
 * m_exchangableActivities and m_exchangableEquipment in the same pass, so that the ids the peer
 * reads and the objects held here agree. The network mode decides how much goes in: a preselected
 * send is cut down to the chosen activities and the equipment they use.
 * sendObjectAndPeerInformationWithMessage() wraps the result with the peer information and sends
 * it, after setting the download counters back to zero.
 */
#include "src/core/peer/KesaNetwork.h"

#include "src/core/model/KesaAthlete.h"
#include "src/core/peer/KesaNetworkDescriptions.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "src/core/peer/KesaNetworkPayload.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaPeerSelection.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <QSet>

// The offer: what this side lists for the peer to fetch (activity types, equipment, activities, the
// athlete log and the deletion lists), and the objects it keeps at hand to serve the peer's requests.

using kesanetwork::dateFor;
using kesanetwork::key;
using kesanetwork::stringFor;

namespace {

// Picks the activities newer than the given number of days (KesaPeerSelection's option 3).
constexpr int64_t kSelectNewerThanDays = 3;

// An optional value that is empty leaves its key out, so a reader has to test for the key and not
// for an empty value. The activity types entry, for example, has just the type and description
// keys, while an activity with an id, both dates and an import hash has six.
platform::ValueDictionary exchangableObjectInformation(const char* kind, const QString& description, const QString& uniqueId = {},
                                                       std::optional<platform::Date> modified = std::nullopt,
                                                       std::optional<platform::Date> objectDate = std::nullopt,
                                                       const QString& importHash = {})
{
    platform::ValueDictionary entry{{key(kesanetwork::kExchangableObjectTypeKey), key(kind)},
                                    {key(kesanetwork::kExchangableObjectDescriptionKey), description}};
    if (!uniqueId.isEmpty()) entry.insert(key(kesanetwork::kUniqueIdExchangableObjectsKey), uniqueId);
    if (modified) entry.insert(key(kesanetwork::kModifiedExchangableObjectsKey), *modified);
    if (objectDate) entry.insert(key(kesanetwork::kObjectDateExchangableObjectsKey), *objectDate);
    if (!importHash.isEmpty()) entry.insert(key(kesanetwork::kImportHashExchangableObjectsKey), importHash);
    return entry;
}

// The members come from a QSet, so they are already distinct, as setOfDistinct() expects. QSet has
// no fixed iteration order, so nothing may depend on the order of the ids.
platform::Value setOfIds(const QSet<QString>& ids)
{
    platform::ValueArray members;
    members.reserve(size_t(ids.size()));
    for (const QString& id : ids) members.emplace_back(id);
    return platform::Value::setOfDistinct(std::move(members));
}

// The ids the document shares as deleted; empty when it shares none.
platform::ValueDictionary exchangableObjectStatusInformation(const KesaData& data)
{
    platform::ValueDictionary status;
    // Both tests are needed: the ids may be absent altogether or present but empty. Either way the
    // key is left out, so a key in the status means at least one id.
    if (const auto& ids = data.deletedActivityIdsGlobal(); ids && !ids->isEmpty())
        status.insert(key(kesanetwork::kStatusDeletedActivityIdsGlobalKey), setOfIds(*ids));
    if (const auto& ids = data.equipment()->deletedEquipmentIdsGlobal(); ids && !ids->isEmpty())
        status.insert(key(kesanetwork::kStatusDeletedEquipmentIdsGlobalKey), setOfIds(*ids));
    return status;
}

} // namespace

// Appends to the array it is given, in a fixed order: activity types, equipment, activities, then
// the athlete log and the deletion status. The caller passes an empty array, since nothing here
// clears it.
void KesaNetwork::assembleExchangeableObjectsInformation(platform::ValueArray& offer)
{
    // Cleared first, so that objects from an earlier offer cannot be looked up after they have
    // dropped out of the new one.
    m_exchangableActivities.clear();
    m_exchangableEquipment.clear();
    m_offeredAthleteLog = false;
    const bool preselected = m_networkMode == kSendPreselectedActivitiesNetworkMode;
    offer.push_back(exchangableObjectInformation(kesanetwork::kObjectTypeActivityTypesName, KesaNetworkDescriptions::activityTypesDescription()));

    // Equipment: all of it, or what the preselected activities use.
    QSet<QString> usedEquipment;
    // Collects the union of the ids the chosen activities use. With activities using {a, b} and
    // {b, c} and a document that holds a, b and d, the loop below offers a and b: d is unused, and
    // c has no item to offer.
    if (preselected)
        for (const ActivityPtr& activity : m_preselectedActivities)
            if (activity && activity->equipmentIds())
                for (const QString& id : *activity->equipmentIds()) usedEquipment.insert(id);
    for (const std::shared_ptr<Equipment>& item : m_data->equipment()->items()) {
        if (preselected && !usedEquipment.contains(item->uniqueId())) continue;
        // Recorded under the same id that goes into the entry, which ties an offered id to its
        // object.
        m_exchangableEquipment.insert(item->uniqueId(), item);
        offer.push_back(exchangableObjectInformation(kesanetwork::kObjectTypeEquipmentName, KesaNetworkDescriptions::equipmentDescription(*item),
                                                     item->uniqueId(), item->modifiedDate()));
    }

    // Activities: the preselected ones, all, or those of the last days the setting names.
    std::vector<ActivityPtr> activities;
    // The setting counts only outside the preselected mode. With 14, the selection runs with
    // option 3 and 14 days, counted from currentDate(); with 0 or a negative number every activity
    // of the document is taken. A selection that yields no value offers no activities, rather than
    // falling back to all of them.
    const int64_t days = preferences().numberOfDaysToShareWithIPhoneSync();
    if (preselected) activities = m_preselectedActivities;
    else if (days > 0)
        activities = KesaPeerSelection::activitiesMatchingSelectionOption(m_data->activities(), kSelectNewerThanDays,
                                                                          days, currentDate())
                         .value_or(std::vector<ActivityPtr>());
    else activities = m_data->activities();
    for (const ActivityPtr& activity : activities) {
        // A null activity is skipped, as the lines below dereference it.
        if (!activity) continue;
        m_exchangableActivities.insert(activity->uniqueId(), activity);
        offer.push_back(exchangableObjectInformation(kesanetwork::kObjectTypeActivityName,
                                                     KesaNetworkDescriptions::activityDescription(*activity, m_dateFormatter),
                                                     activity->uniqueId(), activity->modifiedDate(), activity->date(), activity->importHash()));
    }
    // A preselected send stops here: it carries neither the athlete log nor the deleted ids, and
    // m_offeredAthleteLog stays false.
    if (preselected) return;

    // The flag is set together with the entry, so it tells whether this offer listed the log. An
    // athlete without weight history gets neither.
    if (!m_data->athlete()->weightHistory().empty()) {
        m_offeredAthleteLog = true;
        offer.push_back(exchangableObjectInformation(kesanetwork::kObjectTypeAthleteLogName,
                                                     KesaNetworkDescriptions::athleteLogDescription(*m_data->athlete())));
    }
    if (platform::ValueDictionary status = exchangableObjectStatusInformation(*m_data); !status.isEmpty()) {
        // Put together by hand because this entry has a nested status dictionary where the others
        // have a description.
        offer.push_back(platform::ValueDictionary{{key(kesanetwork::kExchangableObjectTypeKey), key(kesanetwork::kObjectTypeStatusName)},
                                                  {key(kesanetwork::kExchangableObjectStatusInformationKey), std::move(status)}});
    }
}

void KesaNetwork::sendObjectAndPeerInformationWithMessage(int32_t type, const QString& generatedPasscode)
{
    platform::ValueArray offer;
    assembleExchangeableObjectsInformation(offer);
    platform::ValueDictionary payload{{key(kesanetwork::kPairingObjectsKey), std::move(offer)},
                                      {key(kesanetwork::kPairingPeerInfoKey), assemblePeerInfoWithPasscode(generatedPasscode)}};
    // A new passcode goes out twice: here at the top level and inside the peer information above.
    // When it is empty, both keys are missing.
    if (!generatedPasscode.isEmpty()) payload.insert(key(kesanetwork::kGeneratedDocumentPasscodeKey), generatedPasscode);
    m_offerSent = true;
    // The counters start again with each offer and are reset before the message goes out, so
    // progress on an earlier offer does not carry over.
    m_currentPeerDownloadIndex = 0;
    m_numberOfObjectsPeerWillDownload = 0;
    sendRequestWithMessage(type, std::move(payload));
}
