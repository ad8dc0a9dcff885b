/*
 * Moves objects between two paired documents, one request at a time. An offer is checked and
 * filtered into m_peerExchangableObjects; downloadNextObjectOrFinalize then takes an entry, the
 * delivery is matched against m_requestedObject and stored, and the loop goes on, directly or from
 * a save's completion. When the list is empty, control is handed to the peer, which fetches in its
 * turn while this side serves it. The second handover ends the exchange, and the opening side then
 * applies the peer's deletions.
 */
#include "src/core/peer/KesaNetwork.h"

#include "platform/foundation/text/Format.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/peer/KesaNetworkDelegate.h"
#include "src/core/peer/KesaNetworkKeys.h"
#include "src/core/peer/KesaNetworkPayload.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <QSet>
#include <limits>

// Taking the peer's offer, filtering it, fetching object by object with saves between, serving the
// peer's requests, and the end of the exchange.

using kesanetwork::dateFor;
using kesanetwork::key;
using kesanetwork::stringFor;

namespace {

// The texts among a set's (or an array's) members.
QStringList idsOf(const platform::Value& value)
{
    // Members that are not strings are skipped, so a malformed entry does not spoil the rest of
    // the list.
    QStringList ids;
    for (const platform::Value& member : value.toArray())
        if (member.isString()) ids << member.toString();
    return ids;
}

// A passcode a peer hands over is kept only in a sane form (it goes into the keyring).
constexpr qsizetype kMaximumPasscodeLength = 256;

// What the ignore rule compares an offered object with.
struct LocalObject {
    QString uniqueId;
    // Empty when the local object has no modification date; the rule below then lets a dated offer
    // win.
    std::optional<platform::Date> modified;
};

// Whether an offered object is not to be fetched (first match wins): its id was deleted here; it
// started at or before the cut-off; or a local one (by id, else by import hash when an index is
// given) is as new or newer. *matchedByHash names the local object an import-hash match found.
template <class FindById, class FindByHash>
bool shouldIgnoreExchangableObject(const platform::ValueDictionary& entry, const QSet<QString>& deleted, FindById findById,
                                   std::optional<platform::Date> cutOff, FindByHash* findByHash, QString* matchedByHash)
{
    const QString uniqueId = stringFor(entry, kesanetwork::kUniqueIdExchangableObjectsKey);
    if (deleted.contains(uniqueId)) return true;
    const std::optional<platform::Date> objectDate = dateFor(entry, kesanetwork::kObjectDateExchangableObjectsKey);
    // The cut-off is inclusive, and an entry without an object date is not held back by it.
    if (cutOff && objectDate && *cutOff >= *objectDate) return true;
    std::optional<LocalObject> local = findById(uniqueId);
    // The hash is tried only after the id found nothing, so an object known under its own id is
    // never reported as a hash match.
    if (!local && findByHash) {
        const QString hash = stringFor(entry, kesanetwork::kImportHashExchangableObjectsKey);
        if (hash.isEmpty()) return false;
        local = (*findByHash)(hash);
        // Set before the dates are compared, so the name means something to the caller only when
        // the result is false.
        if (local) *matchedByHash = local->uniqueId;
    }
    if (!local) return false;
    const std::optional<platform::Date> modified = dateFor(entry, kesanetwork::kModifiedExchangableObjectsKey);
    // From here a local object exists. An undated offer cannot prove itself newer and is ignored.
    // Between two dates a tie keeps the local one: modified at 10:00 here, an offer of 10:00 is
    // ignored and one of 10:01 is fetched.
    if (!modified) return true;
    if (!local->modified) return false;
    return *local->modified >= *modified;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Taking the peer's offer

void KesaNetwork::handleObjectAndPeerInformation(int32_t type, const platform::Value& payload)
{
    if (!payload.isDictionary()) {
        sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: Peer sent invalid pairing reply"));
        closeConnection();
        return;
    }
    const platform::ValueDictionary& offer = payload.toDictionary();
    const platform::Value& objects = offer.value(key(kesanetwork::kPairingObjectsKey));
    const platform::Value& peerInfo = offer.value(key(kesanetwork::kPairingPeerInfoKey));
    const platform::Value& passcode = offer.value(key(kesanetwork::kGeneratedDocumentPasscodeKey));
    if (peerInfo.isDictionary()) {
        // The offer must come from the peer document this exchange paired with.
        const QString id = stringFor(peerInfo.toDictionary(), kesanetwork::kPairingDocumentIdKey);
        // A delivery after pairing has to match the bound id. A pairing acceptance is compared
        // only when an id is bound already; otherwise the id it carries becomes the bound one
        // below.
        if ((type == kKNExchangableObjectsDelivery || m_boundPeerDocumentId) && !isBoundPeer(peerInfo.toDictionary())) {
            refuse(QStringLiteral("KesaNetwork: Refusing an offer from another peer document"));
            return;
        }
        m_boundPeerDocumentId = id;
    }
    // Acceptance opens the second half of refusalOf's rules. Clearing m_objectsRequested uses up
    // the request, so another delivery is refused until this side asks again.
    if (type == kKNPairingAccepted) m_pairingAccepted = true;
    else m_objectsRequested = false;

    // Leftovers of an earlier offer must go, or its status and hash matches would be applied to
    // this one.
    m_peerObjectStatusInformation.reset();
    m_peerExchangableObjects.clear();
    m_currentPeerInfo.reset();
    m_replacedByImportHash.clear();
    // Without both parts nothing is queued, and the method runs on to the handover at its end
    // instead of failing.
    if (objects.isArray() && peerInfo.isDictionary()) {
        for (const platform::Value& entry : objects.toArray())
            if (entry.isDictionary()) m_peerExchangableObjects.push_back(entry.toDictionary());
        m_currentPeerInfo = peerInfo.toDictionary();
    }
    m_totalNumberOfPeerObjects = int64_t(m_peerExchangableObjects.size());
    m_currentPeerObjectIndex = 0;

    // A passcode is taken only along with a pairing acceptance and is stored under the peer's
    // document id, so an offer without that id stores none.
    if (type == kKNPairingAccepted && passcode.isString() && m_currentPeerInfo) {
        const QString peerId = stringFor(*m_currentPeerInfo, kesanetwork::kPairingDocumentIdKey);
        const QString text = passcode.toString();
        if (!peerId.isEmpty() && !text.isEmpty() && text.size() <= kMaximumPasscodeLength && m_data->preferences())
            m_data->preferences()->addReceivedNetworkSyncPasscode(text, peerId);
    }
    // Has to run before the announcement, so that the peer is told the number of objects that will
    // really be requested.
    filterExchangableObjects();
    if (!m_peerExchangableObjects.empty()) {
        // A copy, because the queue itself is still needed for the fetch loop.
        platform::ValueArray announced(m_peerExchangableObjects.begin(), m_peerExchangableObjects.end());
        sendRequestWithMessage(kKNPeerDownloadInformation, std::move(announced));
    }
    m_data->setClearLatestImportActivityIdsWithFirstNewActivity(true);
    downloadNextObjectOrFinalize();
}

void KesaNetwork::filterExchangableObjects()
{
    // In this mode nothing is fetched from the peer: the empty queue leads straight to the
    // handover, and the peer's status entry is not read either.
    if (m_networkMode == kSendPreselectedActivitiesNetworkMode) {
        m_peerExchangableObjects.clear();
        m_totalNumberOfPeerObjects = 0;
        return;
    }
    filterExchangableObjectsForNormalNetworkMode();
}

void KesaNetwork::filterExchangableObjectsForNormalNetworkMode()
{
    // The indexes are taken once for the whole pass. The finders below hold references to them, so
    // these locals must outlive the loop.
    const QHash<QString, ActivityPtr> activityIndex = m_data->activityIndex();
    const QHash<QString, ActivityPtr> importHashIndex = m_data->activityImportHashIndex();
    const QHash<QString, std::shared_ptr<Equipment>> equipmentIndex = m_data->equipment()->equipmentIndex();
    const QSet<QString> deletedActivities = m_data->allDeletedActivityIds().value_or(QSet<QString>());
    const QSet<QString> deletedEquipment = m_data->equipment()->allDeletedEquipmentIds();
    std::optional<platform::Date> cutOff;
    // A setting of 30 days puts the cut-off 2,592,000 seconds before the current date; zero or
    // less means no cut-off.
    if (const int64_t days = preferences().numberOfDaysToShareWithIPhoneSync(); days > 0)
        cutOff = currentDate().dateByAddingTimeInterval(-double(days) * 86400.0);

    const auto activity = [](const QHash<QString, ActivityPtr>& index) {
        return [&index](const QString& id) -> std::optional<LocalObject> {
            const ActivityPtr found = index.value(id);
            if (!found) return std::nullopt;
            return LocalObject{found->uniqueId(), found->modifiedDate()};
        };
    };
    const auto findActivity = activity(activityIndex);
    // Not const, since the ignore rule takes it through a pointer to the finder's own type.
    auto findActivityByHash = activity(importHashIndex);
    const auto findEquipment = [&equipmentIndex](const QString& id) -> std::optional<LocalObject> {
        const std::shared_ptr<Equipment> found = equipmentIndex.value(id);
        if (!found) return std::nullopt;
        return LocalObject{found->uniqueId(), found->modifiedDate()};
    };
    using NoIndex = decltype(findActivityByHash);

    int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t ignoredActivities = 0, ignoredEquipment = 0;
    std::deque<platform::ValueDictionary> kept;
    for (platform::ValueDictionary& entry : m_peerExchangableObjects) {
        const QString kind = stringFor(entry, kesanetwork::kExchangableObjectTypeKey);
        const bool identified = !stringFor(entry, kesanetwork::kUniqueIdExchangableObjectsKey).isEmpty();
        if (kind == key(kesanetwork::kObjectTypeActivityName)) {
            // An activity without an id can be neither compared nor matched to its delivery, so it
            // is dropped without being counted as ignored.
            if (limit < 1 || !identified) continue;
            QString matched;
            if (shouldIgnoreExchangableObject(entry, deletedActivities, findActivity, cutOff, &findActivityByHash, &matched)) {
                ++ignoredActivities;
                continue;
            }
            // Remembers, under the offered id, which local activity the fetched one will replace;
            // storeReceivedObject takes the entry out again.
            if (!matched.isEmpty()) m_replacedByImportHash.insert(stringFor(entry, kesanetwork::kUniqueIdExchangableObjectsKey), matched);
            if (--limit == 0)
                sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Limiting number of synced activities to %ld"),
                                                            long(std::numeric_limits<int64_t>::max())));
        } else if (kind == key(kesanetwork::kObjectTypeEquipmentName)) {
            QString unused;
            if (!identified) continue;
            // Equipment has no cut-off and no hash index. The null pointer needs the cast because
            // the template cannot deduce the finder's type from a bare nullptr.
            if (shouldIgnoreExchangableObject(entry, deletedEquipment, findEquipment, std::nullopt, static_cast<NoIndex*>(nullptr), &unused)) {
                ++ignoredEquipment;
                continue;
            }
        } else if (kind == key(kesanetwork::kObjectTypeStatusName)) {
            // The status travels as an entry of the offer but is no object to fetch. It is set
            // aside for finalizeDownload and does not count in the total.
            const platform::Value& status = entry.value(key(kesanetwork::kExchangableObjectStatusInformationKey));
            if (status.isDictionary()) m_peerObjectStatusInformation = status.toDictionary();
            continue;
        }
        // Kinds not tested above, such as the athlete log and the activity types, also arrive here
        // and are fetched without any comparison. Moving the entry out is fine, as the old queue
        // is replaced after the loop.
        kept.push_back(std::move(entry));
    }
    if (ignoredActivities > 0)
        sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Ignoring %ld activities"), long(ignoredActivities)));
    if (ignoredEquipment > 0)
        sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Ignoring %ld equipment items"), long(ignoredEquipment)));
    m_peerExchangableObjects = std::move(kept);
    m_totalNumberOfPeerObjects = int64_t(m_peerExchangableObjects.size());
}

// ---------------------------------------------------------------------------------------------
// The fetch loop

bool KesaNetwork::downloadNextObject()
{
    if (m_peerExchangableObjects.empty()) return false;
    platform::ValueDictionary entry = std::move(m_peerExchangableObjects.front());
    m_peerExchangableObjects.pop_front();
    // The index counts from 0: of three objects, the first is announced as 0 of 3.
    if (m_delegate)
        m_delegate->networkWillDownloadNextItem(*this, stringFor(entry, kesanetwork::kExchangableObjectDescriptionKey),
                                                m_currentPeerObjectIndex, m_totalNumberOfPeerObjects);
    // Copied before the entry is moved into the message. It marks a request as outstanding for
    // refusalOf and tells handleObjectDelivery what to expect.
    m_requestedObject = entry;
    sendRequestWithMessage(kPNObjectRequest, std::move(entry));
    return true;
}

void KesaNetwork::downloadNextObjectOrFinalize()
{
    if (downloadNextObject()) return;
    if (m_didHandoverControlToPeer) {
        finalizeDownload();
        return;
    }
    // Set before sending, so that the peer's handover in return is taken as the end of the
    // exchange and not as a new turn.
    m_didHandoverControlToPeer = true;
    sendRequestWithMessage(kKNControlHandover);
}

void KesaNetwork::handleObjectDelivery(const platform::Value& payload)
{
    // refusalOf has made sure a request is outstanding. Taking it out and resetting it means one
    // request admits one delivery.
    const platform::ValueDictionary requested = std::move(*m_requestedObject);
    m_requestedObject.reset();
    // The object must be the one asked for: of its kind and, for activities and equipment, its id.
    const QString kind = stringFor(requested, kesanetwork::kExchangableObjectTypeKey);
    const QString uniqueId = stringFor(requested, kesanetwork::kUniqueIdExchangableObjectsKey);
    // Stays false for a kind not listed below, so such an entry ends the connection when its
    // delivery arrives.
    bool expected = false;
    if (kind == key(kesanetwork::kObjectTypeActivityName)) {
        const auto activity = payload.toObject<Activity>();
        expected = activity && activity->uniqueId() == uniqueId;
    } else if (kind == key(kesanetwork::kObjectTypeEquipmentName)) {
        const auto item = payload.toObject<Equipment>();
        expected = item && item->uniqueId() == uniqueId;
    } else if (kind == key(kesanetwork::kObjectTypeAthleteLogName)) {
        // The athlete and the activity types are checked by class alone, as no id is compared for
        // them.
        expected = payload.toObject<KesaAthlete>() != nullptr;
    } else if (kind == key(kesanetwork::kObjectTypeActivityTypesName)) {
        expected = payload.toObject<KesaActivityTypes>() != nullptr;
    }
    if (!expected) {
        const platform::ObjectPtr object = payload.toObject();
        sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Error received object of unexpected class: %@"),
                                                    object ? QString::fromLatin1(object->className()) : QStringLiteral("(null)")));
        closeConnection();
        return;
    }
    storeReceivedObject(payload);
}

void KesaNetwork::storeReceivedObject(const platform::Value& payload)
{
    if (m_delegate) m_delegate->networkDidDownloadItemWithIndex(*this, m_currentPeerObjectIndex, m_totalNumberOfPeerObjects);
    // Raised after the delegate call, so the start and the end of a download report the same
    // index.
    ++m_currentPeerObjectIndex;
    if (const auto activity = payload.toObject<Activity>()) {
        m_data->addActivitiesFromNetworkSync({activity});
        // The peer's copy of an activity this document holds under another id replaces it.
        const QString replaced = m_replacedByImportHash.take(activity->uniqueId());
        // The new activity is added first, and the local one goes only if the document now holds
        // exactly the received object under its id. Had the addition not taken effect, the local
        // copy would stay.
        if (const ActivityPtr local = m_data->activityWithUniqueId(replaced);
            local && m_data->activityWithUniqueId(activity->uniqueId()) == activity)
            m_data->removeActivities({local}, false);
    } else if (const auto item = payload.toObject<Equipment>()) {
        m_data->equipment()->addEquipmentFromNetworkSync({item});
    } else if (const auto athlete = payload.toObject<KesaAthlete>()) {
        m_data->athlete()->updateAthleteWithDataFrom(*athlete);
    } else if (const auto types = payload.toObject<KesaActivityTypes>()) {
        m_data->activityTypes()->addUniqueTypesFrom(*types);
    }
    ++m_unsavedChanges;
    // With a maximum of 10, the first ten objects go straight on to the next request and the
    // eleventh triggers a save. The last object of the queue always does, so the handover waits
    // until the received data is saved.
    if (m_unsavedChanges <= m_maximumUnsavedChanges && !m_peerExchangableObjects.empty()) {
        downloadNextObjectOrFinalize();
        return;
    }
    saveThen([this] { downloadNextObjectOrFinalize(); });
}

void KesaNetwork::saveThen(std::function<void()> next)
{
    // Without a delegate nobody can save, so this counts as a failed save and next is not run.
    if (!m_delegate) {
        sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: Error saving document"));
        closeConnection();
        return;
    }
    // Keeps currentWait at nothing. Otherwise the waitFor that ends handleNetworkMessage would
    // start the silence timer while the save is still running.
    m_savePending = true;
    waitFor(Waiting::nothing);
    const std::weak_ptr<bool> alive = m_alive;
    const uint64_t serial = m_connectionSerial;
    auto answered = std::make_shared<bool>(false);
    m_delegate->networkSaveDataWithCompletionHandler(*this, [this, alive, serial, answered, next = std::move(next)](bool saved) {
        // The order matters: alive is tested before any member is read, since the network may be
        // gone by then. The serial turns away an answer meant for an earlier connection, and
        // answered a second call of the same handler.
        if (*answered || alive.expired() || serial != m_connectionSerial || !m_connection) return;
        *answered = true;
        m_savePending = false;
        if (!saved) {
            sendNetworkDelegateMessage(QStringLiteral("KesaNetwork: Error saving document"));
            closeConnection();
            return;
        }
        // Reset before next runs, so the objects it fetches are counted towards a new batch.
        m_unsavedChanges = 0;
        next();
        // No message handler is on the stack to arm the wait when the answer comes later, so it is
        // done here, unless next has closed the connection.
        if (m_connection && !m_closing) waitFor(currentWait());
    });
}

// ---------------------------------------------------------------------------------------------
// Serving the peer

void KesaNetwork::setPeerDownloadInformation(const platform::Value& payload)
{
    // Anything but an array is ignored and leaves the former counts standing. The numbers only
    // feed the progress given to the delegate.
    if (!payload.isArray()) return;
    m_currentPeerDownloadIndex = 0;
    m_numberOfObjectsPeerWillDownload = int64_t(payload.toArray().size());
}

void KesaNetwork::sendExchangeableObject(const platform::Value& payload)
{
    if (!payload.isDictionary()) return;
    const platform::ValueDictionary& request = payload.toDictionary();
    const QString kind = stringFor(request, kesanetwork::kExchangableObjectTypeKey);
    const QString uniqueId = stringFor(request, kesanetwork::kUniqueIdExchangableObjectsKey);
    platform::ObjectPtr object;
    // Activities and equipment are looked up among the offered ones, not in the whole document, so
    // an id outside the offer finds nothing and ends the connection.
    if (kind == key(kesanetwork::kObjectTypeActivityName)) object = m_exchangableActivities.value(uniqueId);
    else if (kind == key(kesanetwork::kObjectTypeEquipmentName)) object = m_exchangableEquipment.value(uniqueId);
    else if (kind == key(kesanetwork::kObjectTypeAthleteLogName) && m_offeredAthleteLog) object = m_data->athlete();
    else if (kind == key(kesanetwork::kObjectTypeActivityTypesName)) object = m_data->activityTypes();
    if (!object) {
        sendNetworkDelegateMessage(platform::format(QStringLiteral("KesaNetwork: Error - an object (%@) was requested that we did not share: %@"),
                                                    kind, uniqueId));
        closeConnection();
        return;
    }
    sendRequestWithMessage(kPNObjectDelivery, platform::Value(object));
    // Raised before the report, so this progress counts from 1, unlike the index used for this
    // side's own downloads.
    ++m_currentPeerDownloadIndex;
    if (m_delegate)
        m_delegate->networkPeerRequestedItem(*this, stringFor(request, kesanetwork::kExchangableObjectDescriptionKey),
                                             m_currentPeerDownloadIndex, m_numberOfObjectsPeerWillDownload);
}

// ---------------------------------------------------------------------------------------------
// The end

void KesaNetwork::finalizeDownload()
{
    // Only the opening side applies the peer's deletions (they flow from B to A).
    if (m_didInitiateConnection) applyPeerObjectStatusInformation();
    closeConnection();
}

void KesaNetwork::applyPeerObjectStatusInformation()
{
    // The status is also absent when the offer carried none; then there is nothing to delete or to
    // save here.
    if (m_networkMode == kSendPreselectedActivitiesNetworkMode || !m_peerObjectStatusInformation) return;
    const platform::ValueDictionary status = *m_peerObjectStatusInformation;
    const platform::Value& activities = status.value(key(kesanetwork::kStatusDeletedActivityIdsGlobalKey));
    const platform::Value& equipment = status.value(key(kesanetwork::kStatusDeletedEquipmentIdsGlobalKey));
    // A missing list is told apart from an empty one by its null value. Both lists together raise
    // the change count by one, and an empty list that is present raises it too.
    if (!activities.isNull()) m_data->removeActivitiesWithIds(idsOf(activities));
    if (!equipment.isNull()) m_data->equipment()->removeEquipmentWithIds(idsOf(equipment));
    if (!activities.isNull() || !equipment.isNull()) ++m_unsavedChanges;
    if (m_unsavedChanges < 1 || !m_delegate) return;
    // The close starts at once; the handler only resets the count.
    const std::weak_ptr<bool> alive = m_alive;
    const uint64_t serial = m_connectionSerial;
    m_delegate->networkSaveDataWithCompletionHandler(*this, [this, alive, serial](bool saved) {
        // Checks alive before reading the serial, because the handler may run after the network
        // object is gone or after a new connection has begun.
        if (saved && !alive.expired() && serial == m_connectionSerial) m_unsavedChanges = 0;
    });
}
