/*
 * Runs exchanges between two sides, each with its own data, network and delegate, and then looks
 * at what they hold. A opens the connection in exchange(a, b): it pairs, fetches what it lacks,
 * and hands control over so that B can fetch in turn. The delegates record announced downloads,
 * requests, saves and log lines, which show steps that the stored data alone would not. Where a
 * test needs to see the exact message order or break it, a ScriptedPeer takes the place of one
 * side.
 */
#include "src/core/store/collections/KesaActivityTypes.h"
#include "tests/src/core/peer/PeerExchangeHarness.h"
#include "tests/support/SteppedClock.h"

#include "platform/foundation/values/Uuid.h"

#include <gtest/gtest.h>

using namespace peerexchange;
using testsupport::runUntil;

// The test framework builds a new fixture for each test, so the clock starts afresh every time,
// and secrets are switched to memory before a test body creates its first side.
class KesaNetworkExchange : public ::testing::Test {
protected:
    void SetUp() override { useMemorySecrets(); }
    testsupport::SteppedClock clock;
};

namespace {

platform::Date at(double days)
{
    return daysAgo(days);
}

} // namespace

TEST_F(KesaNetworkExchange, EachSideFetchesWhatItLacksAndOnlyTheOpeningSideAppliesDeletions)
{
    Side a(QStringLiteral("A")), b(QStringLiteral("B"));
    const ActivityPtr onlyB = activityAt(at(2)), onlyA = activityAt(at(4)), deletedByB = activityAt(at(6)), deletedByA = activityAt(at(8));
    a.data->addActivitiesNotUndoable({onlyA, deletedByB});
    b.data->addActivitiesNotUndoable({onlyB, deletedByA});
    // Each side lists as deleted an activity that the other still holds. The setup is the same in
    // both directions, so a different outcome can only come from the roles.
    b.data->setDeletedActivityIdsGlobal(QSet<QString>{deletedByB->uniqueId()});
    a.data->setDeletedActivityIdsGlobal(QSet<QString>{deletedByA->uniqueId()});
    const auto shoe = Equipment::equipmentNamed(QStringLiteral("Trail shoe"));
    b.data->equipment()->addEquipment(shoe);
    b.data->athlete()->setName(QStringLiteral("Robin"));
    b.data->athlete()->addItemToHistoryForDate(at(1), 71.5, 48, 190, std::nullopt, false);

    ASSERT_TRUE(exchange(a, b));

    EXPECT_TRUE(a.data->activityWithUniqueId(onlyB->uniqueId()));
    EXPECT_TRUE(b.data->activityWithUniqueId(onlyA->uniqueId()));
    EXPECT_FALSE(a.data->activityWithUniqueId(deletedByB->uniqueId())) << "A applies B's deletions";
    EXPECT_TRUE(b.data->activityWithUniqueId(deletedByA->uniqueId())) << "B never applies A's";
    EXPECT_TRUE(a.data->equipment()->findEquipmentWithId(shoe->uniqueId()));
    EXPECT_EQ(a.data->athlete()->weightHistory().size(), 1u);
    EXPECT_TRUE(a.delegate.willDownload.contains(QStringLiteral("Athlete Log of Robin")));
    // Each download that A announces matches one request seen by B.
    EXPECT_EQ(b.delegate.peerRequested, int(a.delegate.willDownload.size()));
}

TEST_F(KesaNetworkExchange, TheFilterFetchesOnlyWhatIsNewerHere)
{
    // What A already knows about the offered activity: nothing, its id as deleted, the same id, or
    // another activity with the same import hash.
    enum class Local { none, deletedId, sameIdOlder, sameIdEqual, hashLater, hashEqual, hashEarlier };
    const platform::Date modified = at(5);
    const struct {
        const char* name;
        Local local;
        bool fetched;
        int activitiesAfter; // on A
    } cases[] = {
        {"unknown", Local::none, true, 1},
        {"deleted id", Local::deletedId, false, 0},
        {"known id, older here", Local::sameIdOlder, true, 1},
        {"known id, equal here", Local::sameIdEqual, false, 1},
        {"import hash, later here", Local::hashLater, false, 1},
        {"import hash, equal here", Local::hashEqual, false, 1},
        {"import hash, earlier here: replaced", Local::hashEarlier, true, 1},
    };
    for (const auto& c : cases) {
        Side a(QStringLiteral("A")), b(QStringLiteral("B"));
        const ActivityPtr offered = activityAt(at(10), modified, QStringLiteral("HASH-1"));
        b.data->addActivitiesNotUndoable({offered});
        ActivityPtr local;
        switch (c.local) {
        case Local::none: break;
        case Local::deletedId: a.data->setDeletedActivityIdsLocal(QSet<QString>{offered->uniqueId()}); break;
        case Local::sameIdOlder:
        case Local::sameIdEqual:
            // The copy keeps the id, so only the modification date decides. An equal date counts
            // as up to date and nothing is fetched.
            local = copyOf(offered);
            local->setModifiedDate(c.local == Local::sameIdOlder ? modified.dateByAddingTimeInterval(-60) : modified);
            break;
        case Local::hashLater:
        case Local::hashEqual:
        case Local::hashEarlier: {
            // The local activity is made separately and shares just the import hash with the
            // offered one. The shift of 60 s either way decides: only an earlier local date lets
            // the offered one in.
            const double shift = c.local == Local::hashLater ? 60 : c.local == Local::hashEqual ? 0 : -60;
            local = activityAt(at(10), modified.dateByAddingTimeInterval(shift), QStringLiteral("HASH-1"));
            break;
        }
        }
        if (local) a.data->addActivitiesNotUndoable({local});
        // A's own offer is empty for B apart from the types: B fetches nothing of interest.
        testsupport::LogCapture log;
        ASSERT_TRUE(exchange(a, b)) << c.name;

        // The activity types are downloaded too, under the text "Activity Types". Filtering on the
        // colon leaves them out.
        const bool fetched = a.delegate.willDownload.filter(QStringLiteral("Activity: ")).size() > 0;
        EXPECT_EQ(fetched, c.fetched) << c.name;
        // In the replaced case the count stays 1 while the offered id is found below, so the local
        // activity has made way for it.
        EXPECT_EQ(a.data->countOfActivities(), c.activitiesAfter) << c.name;
        if (c.fetched) {
            EXPECT_TRUE(a.data->activityWithUniqueId(offered->uniqueId())) << c.name;
        }
        if (c.local == Local::deletedId) {
            EXPECT_TRUE(a.delegate.logged(QStringLiteral("KesaNetwork: Ignoring 1 activities"))) << c.name;
        }
    }
}

TEST_F(KesaNetworkExchange, TheDaysToShareLimitOfferAndFilter)
{
    Side a(QStringLiteral("A")), b(QStringLiteral("B"));
    // Both sides limit here, so a missing old activity does not show which of them held it back.
    // The boundary test that follows separates the two.
    a.shareLastThirtyDays();
    b.shareLastThirtyDays();
    const ActivityPtr recentB = activityAt(at(10)), oldB = activityAt(at(40)), recentA = activityAt(at(12)), oldA = activityAt(at(45));
    b.data->addActivitiesNotUndoable({recentB, oldB});
    a.data->addActivitiesNotUndoable({recentA, oldA});
    ASSERT_TRUE(exchange(a, b));
    EXPECT_TRUE(a.data->activityWithUniqueId(recentB->uniqueId()));
    EXPECT_FALSE(a.data->activityWithUniqueId(oldB->uniqueId()));
    EXPECT_TRUE(b.data->activityWithUniqueId(recentA->uniqueId()));
    EXPECT_FALSE(b.data->activityWithUniqueId(oldA->uniqueId()));
}

// At the limit itself: an activity that started exactly 30 days before the present date is neither
// offered nor fetched; one a second younger is both. The limit of the side that offers and that of
// the side that fetches, each alone.
TEST_F(KesaNetworkExchange, TheDaysToShareLimitAtItsBoundary)
{
    for (const bool offerLimited : {true, false}) {
        SCOPED_TRACE(offerLimited ? "the offering side limits" : "the fetching side limits");
        Side a(QStringLiteral("A")), b(QStringLiteral("B"));
        (offerLimited ? b : a).shareLastThirtyDays();
        // Each side has its own present date. They are made equal because the two activities lie
        // only one second apart, and a small difference could move the limit past one of them.
        b.today = a.today;
        // 30 days of 86400 s are 2592000 s.
        const platform::Date limit = a.today.dateByAddingTimeInterval(-30 * 86400.0);
        const ActivityPtr atLimit = activityAt(limit), inside = activityAt(limit.dateByAddingTimeInterval(1.0));
        b.data->addActivitiesNotUndoable({atLimit, inside});
        ASSERT_TRUE(exchange(a, b));
        EXPECT_FALSE(a.data->activityWithUniqueId(atLimit->uniqueId()));
        EXPECT_TRUE(a.data->activityWithUniqueId(inside->uniqueId()));
    }
}

TEST_F(KesaNetworkExchange, SavesAreAskedAfterEveryElevenObjectsAndAfterTheLast)
{
    Side a(QStringLiteral("A")), b(QStringLiteral("B"));
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < 24; ++i) activities.push_back(activityAt(at(1 + i)));
    b.data->addActivitiesNotUndoable(activities); // with the activity types: 25 objects
    ASSERT_TRUE(exchange(a, b));
    EXPECT_EQ(a.delegate.downloaded, 25);
    // Saves follow objects 11 and 22, and the last three get one of their own.
    EXPECT_EQ(a.delegate.savesAfter, (std::vector<int>{11, 22, 25}));
}

TEST_F(KesaNetworkExchange, AFailedSaveEndsTheExchange)
{
    Side a(QStringLiteral("A")), b(QStringLiteral("B"));
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < 12; ++i) activities.push_back(activityAt(at(1 + i)));
    b.data->addActivitiesNotUndoable(activities);
    // A holds something that B lacks, so B would end up with 13 activities if it got its turn.
    a.data->addActivitiesNotUndoable({activityAt(at(30))});
    a.delegate.saveSucceeds = false;
    // This holds although the save fails, so a true result means that the exchange ended, not that
    // it succeeded.
    ASSERT_TRUE(exchange(a, b));
    EXPECT_TRUE(a.delegate.logged(QStringLiteral("KesaNetwork: Error saving document")));
    EXPECT_EQ(a.delegate.savesAfter, (std::vector<int>{11}));
    // Eleven objects arrived before the failed save: the activity types and ten activities. With
    // the one A had before, that makes 11.
    EXPECT_EQ(a.data->countOfActivities(), 1 + 10) << "what was stored stays";
    EXPECT_EQ(b.data->countOfActivities(), 12) << "B never got its turn";
}

TEST_F(KesaNetworkExchange, SendingPreselectedActivitiesOffersTheirEquipmentAndFetchesNothing)
{
    Side a(QStringLiteral("A")), b(QStringLiteral("B"));
    const auto used = Equipment::equipmentNamed(QStringLiteral("Road bike")), unused = Equipment::equipmentNamed(QStringLiteral("Skis"));
    a.data->equipment()->addEquipment(used);
    a.data->equipment()->addEquipment(unused);
    const ActivityPtr chosen = activityAt(at(3)), other = activityAt(at(4));
    // The link from the chosen activity to the bike is what brings the bike into the offer;
    // nothing chosen refers to the skis.
    chosen->setEquipmentIds(QStringList{used->uniqueId()});
    a.data->addActivitiesNotUndoable({chosen, other});
    // A lacks this activity and would fetch it in a normal exchange. The count of 2 below shows
    // that this mode leaves it alone.
    b.data->addActivitiesNotUndoable({activityAt(at(5))});
    // Mode and selection are set before the connection opens, since the offer goes out during
    // pairing.
    a.network.setNetworkMode(KesaNetwork::kSendPreselectedActivitiesNetworkMode);
    a.network.setPreselectedActivities({chosen});

    ASSERT_TRUE(exchange(a, b));
    EXPECT_EQ(a.data->countOfActivities(), 2) << "nothing fetched";
    EXPECT_TRUE(b.data->activityWithUniqueId(chosen->uniqueId()));
    EXPECT_FALSE(b.data->activityWithUniqueId(other->uniqueId()));
    EXPECT_TRUE(b.data->equipment()->findEquipmentWithId(used->uniqueId()));
    EXPECT_FALSE(b.data->equipment()->findEquipmentWithId(unused->uniqueId()));
}

TEST_F(KesaNetworkExchange, AnEmptyFilteredListHandsOverAtOnce)
{
    Side a(QStringLiteral("A"));
    ScriptedPeer peer;
    // The peer plays the listening side: it answers the id request with its own document id, then
    // accepts the pairing with an empty object list.
    peer.onMessage = [](ScriptedPeer& p, const KesaNetworkMessage& message) {
        const platform::ValueDictionary info{{key(kesanetwork::kPairingDocumentIdKey), QStringLiteral("B-DOCUMENT")}};
        if (message.type() == kKNPairingDocumentIdRequest) p.send(kKNPairingDocumentIdResponse, info);
        if (message.type() == kKNPairingRequest)
            p.send(kKNPairingAccepted, platform::ValueDictionary{{key(kesanetwork::kPairingObjectsKey), platform::ValueArray{}},
                                                                 {key(kesanetwork::kPairingPeerInfoKey), info}});
    };
    a.network.openConnectionToHost(QStringLiteral("127.0.0.1"), peer.listen());
    ASSERT_TRUE(peer.waitForType(kKNControlHandover));
    // The whole sequence is compared, so an object request between pairing and handover would fail
    // the test.
    EXPECT_EQ(peer.types(), (std::vector<int32_t>{kKNPairingDocumentIdRequest, kKNPairingRequest, kKNControlHandover}));
}

TEST_F(KesaNetworkExchange, ARequestOrAnObjectOutsideTheExchangeEndsIt)
{
    const struct {
        const char* name;
        int32_t type;
        bool unofferedRequest;
    } cases[] = {{"a request for an object not offered", kPNObjectRequest, true},
                 {"an object nobody asked for", kPNObjectDelivery, false}};
    for (const auto& c : cases) {
        Side b(QStringLiteral("B"));
        b.data->addActivitiesNotUndoable({activityAt(at(2))});
        ScriptedPeer peer;
        // Here the scripted peer opens the connection and the real side listens.
        peer.pairWith(b.network.listeningPort());
        ASSERT_TRUE(peer.waitForType(kKNPairingAccepted)) << c.name;
        if (c.unofferedRequest) {
            // A newly made id cannot be among the objects that B offered.
            peer.send(kPNObjectRequest, platform::ValueDictionary{{key(kesanetwork::kExchangableObjectTypeKey), key(kesanetwork::kObjectTypeActivityName)},
                                                                  {key(kesanetwork::kUniqueIdExchangableObjectsKey), platform::uuidString()}});
        } else {
            // B has requested nothing at this point, so even a well-formed activity must be
            // refused.
            peer.send(kPNObjectDelivery, platform::Value(activityAt(at(9))));
        }
        EXPECT_TRUE(peer.waitForClose()) << c.name;
        EXPECT_EQ(b.data->countOfActivities(), 1) << c.name;
        // B sends nothing after accepting the pairing: it closes the connection without an answer,
        // and its store is unchanged.
        EXPECT_EQ(peer.types(), (std::vector<int32_t>{kKNPairingDocumentIdResponse, kKNPairingAccepted})) << c.name;
    }
    // The same refusal once more with a fixed id, so that the full log line with object type and
    // id can be compared.
    Side b(QStringLiteral("B2"));
    ScriptedPeer peer;
    peer.pairWith(b.network.listeningPort());
    ASSERT_TRUE(peer.waitForType(kKNPairingAccepted));
    peer.send(kPNObjectRequest, platform::ValueDictionary{{key(kesanetwork::kExchangableObjectTypeKey), key(kesanetwork::kObjectTypeActivityName)},
                                                          {key(kesanetwork::kUniqueIdExchangableObjectsKey), QStringLiteral("NOT-OFFERED")}});
    EXPECT_TRUE(peer.waitForClose());
    EXPECT_TRUE(b.delegate.logged(QStringLiteral("KesaNetwork: Error - an object (kKesaNetworkExchangableObjectTypeActivityName) was "
                                                 "requested that we did not share: NOT-OFFERED")));
}
