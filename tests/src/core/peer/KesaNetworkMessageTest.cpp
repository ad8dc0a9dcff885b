/*
 * Checks how a peer message turns into archive bytes and back, writing with networkMessageWithType
 * and then data() or encodeInto, and reading with networkMessageWithData. A read has three
 * outcomes here: a message, null without an error, or null with the error set. The probe class
 * stands in for an object that must not get in, and its static fields are shared by the tests, so
 * their order of setting and resetting matters. Activities are built from made-up track samples,
 * which lets the thumbnail and track checks run without a document.
 */
#include "platform/foundation/values/ArchiveClassRegistry.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/model/KesaCoderSyncFlags.h"
#include "src/core/peer/KesaNetworkMessage.h"
#include "src/core/store/equipment/Equipment.h"
#include "tests/support/TrackSamples.h"

#include <gtest/gtest.h>
#include <stdexcept>

using platform::Value;

namespace {

// A class no peer message may carry: it counts the instances the unarchiver makes, records the
// coder's flags while it is written, and can fail its writing.
class PeerTestProbe : public platform::Object {
public:
    // Raised in the constructor, so an instance made during reading counts even if the read is
    // refused afterwards. Calling probe() raises it as well.
    static inline int made = 0;
    // Holds for the whole process: a test that sets it has to put it back to false, or the probes
    // written by later tests throw too.
    static inline bool failWriting = false;
    static inline bool sawNetworkSync = false, sawThumbnails = false;
    PeerTestProbe() { ++made; }
    const char* className() const override { return "PeerTestProbe"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const
    {
        // Both flags are read from the coder before the throw below, so they are recorded even
        // when the writing fails.
        sawNetworkSync = encodeForNetworkSyncing(coder);
        sawThumbnails = encodeShouldGenerateThumbnails(coder);
        if (failWriting) throw std::runtime_error("the probe cannot be written");
        coder.encodeInt32(1, u"probe");
    }
    // Reads nothing and always agrees, so a refused archive cannot be the probe's own doing.
    bool initWithCoder(platform::KeyedUnarchiver&) { return true; }
};

void registerProbe()
{
    // The initialiser of a function-local static runs once, at the first call, so any test may
    // call this without registering the class again.
    static const bool done = [] {
        platform::ArchiveClassRegistry::registerClass<PeerTestProbe>("PeerTestProbe");
        return true;
    }();
    (void)done;
}

Value probe()
{
    registerProbe();
    return Value(platform::ObjectPtr(std::make_shared<PeerTestProbe>()));
}

ActivityPtr activityWithTrack()
{
    std::vector<testsupport::Sample> samples;
    // The 200 samples are the count the inline track test expects back. East grows by 3 at each
    // step while north starts over every 50 samples: i = 49 gives 98 and i = 50 gives 0.
    for (int i = 0; i < 200; ++i) samples.push_back({.t = double(i), .east = i * 3.0, .north = (i % 50) * 2.0});
    ActivityPtr activity = testsupport::activityOfSamples(samples, 800000000);
    activity->setLocation(QStringLiteral("Zurich"));
    return activity;
}

} // namespace

TEST(KesaNetworkMessage, AControlHandoverRoundTripsWithItsArchiveLength)
{
    const QByteArray data = KesaNetworkMessage::networkMessageWithType(kKNControlHandover)->data();
    // Opened with a plain unarchiver first, to fix the layout itself: the message sits under the
    // key "data" and carries its class name.
    platform::KeyedUnarchiver coder(data);
    const Value root = coder.decodeAnyObject(u"data");
    ASSERT_FALSE(coder.hasFailed());
    ASSERT_TRUE(root.isObject());
    EXPECT_STREQ(root.toObject()->className(), "KesaNetworkMessage");

    const KesaNetworkMessagePtr read = KesaNetworkMessage::networkMessageWithData(data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type(), kKNControlHandover);
    EXPECT_TRUE(read->payload().isNull());
    // The size is that of the whole archive, not of the payload: this message has no payload and
    // still reports data.size().
    EXPECT_EQ(read->payloadSize(), data.size());
}

TEST(KesaNetworkMessage, AnArchiveWithoutDataIsNoMessage)
{
    platform::Error error;
    // A sound archive whose value lies under "root" instead of "data". The reader finds no message
    // and returns null, but leaves the error unset.
    const QByteArray other = platform::KeyedArchiver::archivedData(Value(QStringLiteral("x")), u"root");
    EXPECT_FALSE(KesaNetworkMessage::networkMessageWithData(other, &error));
    EXPECT_FALSE(error.isSet());
    // Here the decoding itself fails, so the error is set. Reusing the error object is fine
    // because the call before left it unset.
    EXPECT_FALSE(KesaNetworkMessage::networkMessageWithData(QByteArray("not an archive"), &error));
    EXPECT_TRUE(error.isSet());
}

TEST(KesaNetworkMessage, AnArchiveNamingAnotherClassIsRefusedBeforeItsObjectIsMade)
{
    platform::KeyedArchiver asPayload;
    // Three places for a wrong class: the probe as payload of a real message, the probe where the
    // message belongs, and Equipment in that same place. The last shows that even one of the
    // program's own classes is refused at the root.
    KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, probe())->encodeInto(asPayload);
    const QByteArray inPayload = asPayload.encodedData();
    const QByteArray atRoot = platform::KeyedArchiver::archivedData(probe(), u"data");
    const QByteArray equipmentAtRoot =
        platform::KeyedArchiver::archivedData(Value(platform::ObjectPtr(std::make_shared<Equipment>())), u"data");
    // Reset only after the archives are built, since probe() made instances for them; from here on
    // only reading can raise the count.
    PeerTestProbe::made = 0;
    for (const QByteArray& data : {inPayload, atRoot, equipmentAtRoot}) {
        platform::Error error;
        EXPECT_FALSE(KesaNetworkMessage::networkMessageWithData(data, &error));
        EXPECT_TRUE(error.isSet());
        EXPECT_TRUE(error.text.contains(QStringLiteral("not accepted"))) << qPrintable(error.text);
    }
    EXPECT_EQ(PeerTestProbe::made, 0);
}

TEST(KesaNetworkMessage, ThePeerFlagsHoldWhileWritingAndAreClearedAfterAFailure)
{
    registerProbe();
    platform::KeyedArchiver archiver;
    PeerTestProbe::failWriting = true;
    // encodeInto lets the exception through, and the archiver outlives it, so the flags can be
    // asked of the same archiver again below.
    EXPECT_THROW(KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, probe())->encodeInto(archiver),
                 std::runtime_error);
    PeerTestProbe::failWriting = false;
    EXPECT_TRUE(PeerTestProbe::sawNetworkSync);
    EXPECT_TRUE(PeerTestProbe::sawThumbnails);
    EXPECT_FALSE(encodeForNetworkSyncing(archiver));
    EXPECT_FALSE(encodeShouldGenerateThumbnails(archiver));

    PeerTestProbe::failWriting = true;
    // data() meets the same exception but does not pass it on: its caller gets an empty byte
    // array.
    EXPECT_TRUE(KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, probe())->data().isEmpty());
    PeerTestProbe::failWriting = false;
}

TEST(KesaNetworkMessage, AnActivityTravelsWithItsTrackInlineAndFreshThumbnails)
{
    const ActivityPtr activity = activityWithTrack();
    // A value that is no image, so its replacement shows that the thumbnail was made anew while
    // the message was written. The sender's own activity changes too, not just the bytes.
    activity->setTrackThumbnailPhone_png(QByteArray("stale"));
    const auto message = KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, Value(platform::ObjectPtr(activity)));
    const QByteArray data = message->data();
    EXPECT_NE(activity->trackThumbnailPhone_png(), QByteArray("stale"));
    // The hex escape ends at P, which is no hex digit, so the literal is the four bytes that open
    // a PNG file.
    EXPECT_TRUE(activity->trackThumbnailPhone_png().startsWith("\x89PNG"));

    const KesaNetworkMessagePtr read = KesaNetworkMessage::networkMessageWithData(data);
    ASSERT_TRUE(read);
    const auto received = read->payload().toObject<Activity>();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->uniqueId(), activity->uniqueId());
    EXPECT_EQ(received->trackThumbnailPhone_png(), activity->trackThumbnailPhone_png());
    EXPECT_EQ(received->trackThumbnailPad_png(), activity->trackThumbnailPad_png());
    // The track came inline: the received activity holds it without any document.
    const auto track = Activity::trackFromCompressedData(received->compressedTrackCache());
    ASSERT_TRUE(track);
    EXPECT_EQ(track->size(), 200u);
    EXPECT_EQ(read->description(),
              QStringLiteral("<KesaNetworkMessage: Type: kPNObjectDelivery; Payload: Activity; Size: %1 >").arg(data.size()));
}

TEST(KesaNetworkMessage, DictionaryPayloadsRoundTrip)
{
    platform::ValueDictionary info;
    info.insert(QStringLiteral("kKesaNetworkExchangableObjectTypeKey"), Value(QStringLiteral("kKesaNetworkExchangableObjectTypeActivityName")));
    // The half second would be lost if dates travelled as whole seconds, and the comparison of the
    // whole payload below would then fail.
    info.insert(QStringLiteral("kKesaNetworkModifiedExchangableObjectsKey"), Value(platform::Date(123456.5)));
    platform::ValueDictionary offer;
    offer.insert(QStringLiteral("kKesaNetworkPairingObjectsKey"), Value(platform::ValueArray{Value(info)}));
    const auto message = KesaNetworkMessage::networkMessageWithType(kKNExchangableObjectsDelivery, Value(offer));
    const KesaNetworkMessagePtr read = KesaNetworkMessage::networkMessageWithData(message->data());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type(), kKNExchangableObjectsDelivery);
    EXPECT_EQ(read->payload(), Value(offer));
}

TEST(KesaNetworkMessage, DescriptionsNameTypeAndPayload)
{
    auto message = KesaNetworkMessage::networkMessageWithType(kKNPairingDenied);
    EXPECT_EQ(message->description(), QStringLiteral("<KesaNetworkMessage: Type: kKNPairingDenied; Payload: (null); Size: 0 >"));
    // 42 lies outside the named types and reads as (null), while an empty array still counts as a
    // payload and is described by its class.
    message->setType(42);
    message->setPayload(Value(platform::ValueArray{}));
    message->setPayloadSize(77);
    EXPECT_EQ(message->description(), QStringLiteral("<KesaNetworkMessage: Type: (null); Payload: NSArray; Size: 77 >"));
    // The index is the type's number, so names[8] is kKNControlHandover. A new type needs an entry
    // here, a higher loop bound and a new upper value in the last check, which tests the first
    // number past the end.
    const char* names[] = {"kKNPairingRequest", "kKNPairingDenied", "kKNPairingAccepted", "kKNExchangableObjectsRequest",
                           "kKNExchangableObjectsDelivery", "kKNPeerDownloadInformation", "kPNObjectRequest",
                           "kPNObjectDelivery", "kKNControlHandover", "kKNPairingDocumentIdRequest",
                           "kKNPairingDocumentIdResponse"};
    for (int32_t type = 0; type < 11; ++type) EXPECT_EQ(KesaNetworkMessage::typeName(type), QLatin1StringView(names[type]));
    EXPECT_TRUE(KesaNetworkMessage::typeName(-1).isNull());
    EXPECT_TRUE(KesaNetworkMessage::typeName(11).isNull());
}
