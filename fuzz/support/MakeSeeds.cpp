// Writes the seed inputs of the fuzz targets with the program's own writers, so that fuzzing starts
// from what the program really stores. Run after a change of a stored form, from the repository root:
//   cmake --build build --target fuzz_make_seeds && build/fuzz/fuzz_make_seeds fuzz/corpus
// Seeds that are not written by the program (other programs' files, hand-made cases) are kept as
// files in fuzz/corpus/<target>/ and left alone here.
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/values/BinaryPlist.h"
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/collections/KesaEvents.h"
#include "src/core/peer/KesaNetworkMessage.h"
#include "src/core/peer/PeerArchiveClasses.h"
#include "platform/network/PeerSendQueue.h"
#include "platform/network/PeerWireFormat.h"
#include "src/core/store/KesaDataPackage.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "platform/keyring/SecretStore.h"
#include "tests/support/FitFileWriter.h"
#include "tests/support/FlatDocument.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QFile>
#include <cstdio>

using platform::Date;
using platform::Value;

namespace {

// Set once by main before the first save(), which builds every target's folder under it; while it
// is empty, a seed's path would start at the root of the file system.
QString g_root;

// Puts one seed at root/target/name, making the folder when it is missing and replacing a seed of
// that name. A failure ends the whole run with status 1, so a run that returns 0 has passed every
// seed through here without an error reported.
void save(const char* target, const char* name, const QByteArray& bytes)
{
    const QString folder = g_root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    // Opening for writing truncates, so a shorter seed leaves no tail of the old one. QFile::write
    // returns the number of bytes taken, or -1, and comparing it with the size catches a short
    // write as well as an error.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Points one second apart that all follow from their index: for i = 3 the time is 500000003, the
// latitude 47.0003, the distance 9.0 and the heart rate 133. The count must be at least 3, because
// points 1 and 2 are changed after the loop without a check.
TrackPointVector track(int count)
{
    TrackPointVector points;
    for (int i = 0; i < count; ++i) {
        const double t = 500000000.0 + i;
        points.push_back(TrackPoint::initWithGPSTime(Date(t), i, 47.0 + i * 1e-4, 8.0 + i * 1e-4, 400 + i, i * 3.0, 3.0,
                                                     18.5, int64_t(130 + i), 90, std::nullopt));
    }
    points[1].setIsSplitPoint(true);
    // Only this point gets a balance and gear numbers, so the stored track holds points with these
    // values next to points without them.
    points[2].setLeftRightBalance(51.0);
    points[2].setGearInfoFrontNumber(1, 50, 3, 17);
    return points;
}

// A new activity with most kinds of content filled in, so that the archives made from it reach the
// readers of notes, weather, laps and markers. The seeds depend on nothing random set here: every
// value is a constant.
ActivityPtr activity()
{
    auto a = Activity::activityWithTrack(track(4));
    a->setDate(Date(500000000.0));
    a->setTimeZoneName(QStringLiteral("Europe/Zurich"));
    a->setLocation(QStringLiteral("Hill"));
    a->setActivityTypeId(QStringLiteral("Running"));
    a->setTags(QStringList{QStringLiteral("hills")});
    a->setNotes(Value(platform::ObjectPtr(std::make_shared<platform::AttributedString>(QStringLiteral("Felt good")))));
    a->weatherData()->setTemperature(17.5);
    // The laps' numbers 0 to 3 and the marker's index 2 below are chosen for the four points of
    // track(4); a shorter track needs them changed too.
    a->setLaps(std::vector<LapMetricsPtr>{LapMetrics::lapMetricsWithActivity(a.get(), 0, 1, 1),
                                          LapMetrics::lapMetricsWithActivity(a.get(), 2, 3, 2)});
    auto marker = TrackPointMarker::markerWithIndex(2);
    marker->setTitle(QStringLiteral("Top"));
    a->setMarkers({marker});
    // These summary values are set by hand and not taken from the points, whose last distance is
    // 9.0 and whose mean heart rate is 131.5. A test that expects the summary to equal the track
    // cannot use this activity.
    a->setDistance(12.0);
    a->setAverageHeartrate(131);
    return a;
}

// FIT files as devices write them, made with the FIT writer of the tests: an activity with timer
// events, laps, compressed time stamps and R-R intervals; a pool swim; a weight-scale and blood-
// pressure file; and a file of protocol 2.0 with developer fields and big-endian definitions. They
// seed both the decoder's target and the reader's.
// The frames of messages as a peer sends them, behind the byte that chooses the reading pieces and
// the requests this side has sent.
void savePeerFrameSeeds(const QByteArray& archive)
{
    using namespace platform;
    // Turns messages into one run of frame bytes. It takes them by value because it writes the
    // numbers into them before they are encoded.
    auto frames = [](std::vector<PeerMessage> messages) {
        PeerSendQueue queue;
        uint32_t number = 0;
        for (PeerMessage& m : messages) {
            // Requests count up from 1 in the order given. A reply or an error carries the number
            // of the request it answers, here 1, so its seed must begin with a byte that tells the
            // target at least one request was sent.
            m.number = m.type == PeerMessageType::request ? ++number : 1;
            // The encoded message is dereferenced unchecked, so a seed may only use properties
            // that can be sent: keys that are not empty and a property block of at most 65535
            // bytes.
            queue.enqueue({m.number, peerMessageFlags(m), *peerEncodedMessage(m)});
        }
        // One message may take more than one frame, so the queue is drained until it is empty and
        // the frames are joined in the order it hands them out.
        QByteArray bytes;
        while (!queue.isEmpty()) bytes += queue.takeNextFrame();
        return bytes;
    };
    PeerMessage exchange;
    exchange.noReply = true;
    exchange.body = archive;
    PeerMessage bye;
    bye.meta = true;
    bye.properties = {{QStringLiteral("Profile"), QStringLiteral("Bye")}};
    // Equal bytes shrink well, so the frames stay small while the body read back is 5000 bytes,
    // far below the target's limit of 1 << 20.
    PeerMessage compressed;
    compressed.urgent = true;
    compressed.compressed = true;
    compressed.properties = {{QStringLiteral("Content-Type"), QStringLiteral("text/yaml")}, {QStringLiteral("Channel"), QStringLiteral("x")}};
    compressed.body = QByteArray(5000, 'c');
    // The target takes the piece size from the low five bits and the requests sent from the top
    // three: 0x07 gives pieces of 1 + 7 * 37 = 260 bytes and no request sent, which suits messages
    // that answer nothing.
    save("peer_frames", "exchange-and-close.frames", QByteArray(1, '\x07') + frames({exchange, bye, compressed}));
    PeerMessage reply;
    reply.type = PeerMessageType::reply;
    // The frame reader treats a body as plain bytes, so a cut archive serves as well as a whole
    // one and keeps the seed short.
    reply.body = archive.left(100);
    PeerMessage error;
    error.type = PeerMessageType::error;
    error.properties = peerErrorReplyProperties(PeerError::transport(kPeerNoHandler, QStringLiteral("No handler was found")));
    // 0x20 gives 1 + 0 * 37 = 1, so the reply arrives byte by byte, and 0x20 >> 5 = 1 request
    // awaits it. 0x21 in the next seed keeps the one request but makes the pieces 38 bytes.
    save("peer_frames", "reply.frames", QByteArray(1, '\x20') + frames({reply}));
    save("peer_frames", "error-reply.frames", QByteArray(1, '\x21') + frames({error}));
}

// Each seed is a bare archive with no choosing byte in front, because the target hands its whole
// input to networkMessageWithData. The seeds run from a message without a payload, through nested
// dictionaries, to the objects a peer delivers.
void savePeerMessageSeeds(const ActivityPtr& activity)
{
    save("peer_message", "control-handover.archive", KesaNetworkMessage::networkMessageWithType(kKNControlHandover)->data());
    const Value info(platform::ValueDictionary{{kesanetwork::kExchangableObjectTypeKey, kesanetwork::kObjectTypeActivityName},
                                               {kesanetwork::kUniqueIdExchangableObjectsKey, activity->uniqueId()},
                                               {kesanetwork::kModifiedExchangableObjectsKey, Value(Date(700000000.0))}});
    // A status entry stands in the same list as object entries and is told apart by its type; it
    // carries a dictionary with a set of ids in place of an id and a date of its own.
    const Value status(platform::ValueDictionary{
        {kesanetwork::kExchangableObjectTypeKey, kesanetwork::kObjectTypeStatusName},
        {kesanetwork::kExchangableObjectStatusInformationKey,
         platform::ValueDictionary{{kesanetwork::kStatusDeletedActivityIdsGlobalKey, Value::set({"gone"})}}}});
    // Nests both entries in an array beside the peer's own dictionary, so one archive has arrays,
    // dictionaries, a set, a date and strings inside each other.
    const Value offer(platform::ValueDictionary{
        {kesanetwork::kPairingObjectsKey, platform::ValueArray{info, status}},
        {kesanetwork::kPairingPeerInfoKey, platform::ValueDictionary{{kesanetwork::kPairingDocumentIdKey, "doc"}}}});
    save("peer_message", "offer.archive", KesaNetworkMessage::networkMessageWithType(kKNPairingAccepted, offer)->data());
    save("peer_message", "activity.archive",
         KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, Value(platform::ObjectPtr(activity)))->data());
    auto athlete = std::make_shared<KesaAthlete>();
    athlete->setName(QStringLiteral("Ada"));
    athlete->addNewItem(std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(700000000.0), 70.0, 50.0, 185.0, 52.0));
    save("peer_message", "athlete.archive",
         KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, Value(platform::ObjectPtr(athlete)))->data());
    save("peer_message", "equipment.archive",
         KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery,
                                                    Value(platform::ObjectPtr(Equipment::equipmentNamed(QStringLiteral("Bike")))))->data());
}

// Builds each file with a fresh writer. In FIT a data message is laid out by the latest definition
// of its local number, so every define() must come before the data() that uses the same number.
void saveFitSeeds()
{
    using namespace fitwriter;
    namespace F = KesaFitField;
    const int64_t t0 = 1000000000;
    const auto saveFit = [](const char* name, const QByteArray& bytes) {
        save("fit_decoder", name, bytes);
        save("fit_import", name, bytes);
    };
    {
        FitFileWriter w;
        w.define(0, KesaFitMesgFileId, profile::fileId()).data(0, {{F::FileId::type, int64_t(KesaFitValue::fileActivity)}});
        w.define(1, KesaFitMesgEvent, profile::event());
        w.define(2, KesaFitMesgRecord, profile::record());
        // This definition has no time stamp field because its message is written with a compressed
        // header, which carries the time itself. That header has two bits for the local number, so
        // 3 is the highest number that can be used here.
        w.define(3, KesaFitMesgRecord, {{F::Record::heartRate, 1, KesaFitBaseUInt8}, {F::Record::compressedSpeedDistance, 3, KesaFitBaseByte}});
        w.define(4, KesaFitMesgLap, profile::lap());
        // The 2 is the number of intervals the field holds and must agree with the two values, 810
        // and 820, given in the data message below.
        w.define(5, KesaFitMesgHrv, profile::hrv(2));
        w.data(1, {{F::timestamp, t0}, {F::Event::event, int64_t(0)}, {F::Event::eventType, int64_t(0)}});
        // Four records at t0 to t0 + 3 with raw distances 0, 300, 600 and 900; the last one agrees
        // with the total distance of 900 in the session message.
        for (int i = 0; i < 4; ++i)
            w.data(2, {{F::timestamp, t0 + i}, {F::Record::positionLat, int64_t(500000000 + i)}, {F::Record::heartRate, int64_t(120 + i)},
                       {F::Record::distance, int64_t(300 * i)}});
        // Only the low five bits of the time are stored. t0 is a multiple of 32, so the offset is
        // 5; the last full time stamp, t0 + 3, has offset 3, and since 5 is not below 3 the
        // decoder adds no 32 seconds and gets t0 + 5. The string needs its explicit length of 3
        // because its second byte is zero.
        w.compressedData(3, uint8_t((t0 + 5) & 0x1F), {{F::Record::heartRate, int64_t(130)}, {F::Record::compressedSpeedDistance, std::string("\xfa\x00\x10", 3)}});
        w.data(5, {{F::Hrv::time, std::vector<int64_t>{810, 820}}});
        w.data(1, {{F::timestamp, t0 + 6}, {F::Event::event, int64_t(0)}, {F::Event::eventType, int64_t(4)}});
        w.data(1, {{F::timestamp, t0 + 8}, {F::Event::event, int64_t(0)}, {F::Event::eventType, int64_t(0)}});
        w.data(1, {{F::timestamp, t0 + 9}, {F::Event::event, int64_t(43)}, {F::Event::data, int64_t(0x34020F05)}});
        w.data(4, {{F::timestamp, t0 + 9}, {F::Lap::startTime, t0}, {F::Lap::totalTimerTime, int64_t(8000)}, {F::Lap::swimStroke, int64_t(0)}});
        w.define(6, KesaFitMesgSession, profile::session());
        w.data(6, {{F::timestamp, t0 + 9}, {F::Session::startTime, t0}, {F::Session::sport, int64_t(2)}, {F::Session::totalDistance, int64_t(900)}});
        w.define(7, KesaFitMesgActivity, profile::activity()).data(7, {{F::timestamp, t0 + 10}});
        saveFit("activity.fit", w.bytes());
    }
    {
        // A 12-byte header is the short form, without the header's own CRC; the other files use
        // the writer's default.
        FitFileWriter w({.headerSize = 12});
        w.define(0, KesaFitMesgFileId, profile::fileId()).data(0, {{F::FileId::type, int64_t(KesaFitValue::fileActivity)}});
        w.define(1, KesaFitMesgLength, profile::length());
        // Each pass takes another stroke value, 0 to 2, and the time stamps are 30 seconds apart.
        // Three times 30000 is the session's 90000, and the session starts at t0 - 30 because the
        // first length's time stamp t0 marks its end.
        for (int i = 0; i < 3; ++i)
            w.data(1, {{F::timestamp, t0 + 30 * i}, {F::Length::totalTimerTime, int64_t(30000)}, {F::Length::totalStrokes, int64_t(15)},
                       {F::Length::swimStroke, int64_t(i)}, {F::Length::lengthType, int64_t(1)}});
        w.define(2, KesaFitMesgSession, profile::session());
        w.data(2, {{F::timestamp, t0 + 60}, {F::Session::startTime, t0 - 30}, {F::Session::sport, int64_t(5)},
                   {F::Session::subSport, int64_t(17)}, {F::Session::totalTimerTime, int64_t(90000)}});
        saveFit("pool-swim.fit", w.bytes());
    }
    {
        // This file has measurements alone, both stamped t0, and no record, lap or session, so a
        // reader must get by without an activity.
        FitFileWriter w;
        w.define(0, KesaFitMesgFileId, profile::fileId()).data(0, {{F::FileId::type, int64_t(KesaFitValue::fileWeight)}});
        w.define(1, KesaFitMesgWeightScale, profile::weightScale()).data(1, {{F::timestamp, t0}, {F::WeightScale::weight, int64_t(7000)}});
        w.define(2, KesaFitMesgBloodPressure, profile::bloodPressure())
            .data(2, {{F::timestamp, t0}, {F::BloodPressure::systolicPressure, int64_t(120)}, {F::BloodPressure::heartRateType, int64_t(0)}});
        saveFit("weight.fit", w.bytes());
    }
    {
        FitFileWriter w({.protocolVersion = 0x20});
        // The entry {0, 2, 0} announces one developer field of 2 bytes, so every data message of
        // this definition must end with exactly two more bytes, here 01 02. The protocol version
        // 0x20 has to be set for it, as developer fields came with 2.0.
        w.define(0, KesaFitMesgRecord, profile::record(), true, {{0, 2, 0}});
        w.data(0, {{F::timestamp, t0}, {F::Record::heartRate, int64_t(140)}, {F::Record::speed, int64_t(3000)}}, "\x01\x02");
        // The field size counts bytes and not characters: the name has five letters, but the
        // second takes two bytes in UTF-8, so it fills all 6 and leaves no room for a closing
        // zero.
        w.define(1, KesaFitMesgSport, profile::sport(6)).data(1, {{F::Sport::name, std::string("L\xC3\xA4ufe")}});
        saveFit("protocol-2-developer.fit", w.bytes());
    }
}

} // namespace

// A peer's messages as the exchange target takes them: the pairing choice, then each message's
// archive behind its 2-byte length.
QByteArray exchangeInput(bool paired, const std::vector<KesaNetworkMessagePtr>& messages)
{
    QByteArray input(1, paired ? '\x01' : '\x00');
    for (const auto& message : messages) {
        const QByteArray archive = message->data();
        // The length goes high byte first: an archive of 300 bytes is preceded by 01 2C. Two bytes
        // hold at most 65535, so each message must stay within that, or the messages after it
        // would be split at wrong places.
        input.append(char((archive.size() >> 8) & 0xFF)).append(char(archive.size() & 0xFF)).append(archive);
    }
    return input;
}

// Writes whole conversations where the peer message seeds hold single messages. The order within a
// list matters, since the messages are taken one after another and a later one meets the state the
// earlier ones left.
void savePeerExchangeSeeds(const ActivityPtr& activity)
{
    using M = KesaNetworkMessage;
    const Value entry(platform::ValueDictionary{{kesanetwork::kExchangableObjectTypeKey, kesanetwork::kObjectTypeActivityName},
                                                {kesanetwork::kUniqueIdExchangableObjectsKey, activity->uniqueId()},
                                                {kesanetwork::kModifiedExchangableObjectsKey, Value(Date(700000000.0))}});
    const Value types(platform::ValueDictionary{{kesanetwork::kExchangableObjectTypeKey, kesanetwork::kObjectTypeActivityTypesName}});
    const Value status(platform::ValueDictionary{
        {kesanetwork::kExchangableObjectTypeKey, kesanetwork::kObjectTypeStatusName},
        {kesanetwork::kExchangableObjectStatusInformationKey,
         platform::ValueDictionary{{kesanetwork::kStatusDeletedActivityIdsGlobalKey, Value::set({"gone"})}}}});
    const Value offer(platform::ValueDictionary{
        {kesanetwork::kPairingObjectsKey, platform::ValueArray{entry, status}},
        {kesanetwork::kPairingPeerInfoKey, platform::ValueDictionary{{kesanetwork::kPairingDocumentIdKey, "FUZZ-PEER"}}}});
    // Carries the same document id as the offer, so the pairing request and the delivered offer
    // speak for one and the same peer.
    const Value peerInfo(platform::ValueDictionary{{kesanetwork::kPairingDocumentIdKey, "FUZZ-PEER"}});
    // Unpaired: a peer that asks for objects, pushes one and asks to pair (denied).
    save("peer_exchange", "unpaired.input",
         exchangeInput(false, {M::networkMessageWithType(kKNExchangableObjectsRequest),
                               M::networkMessageWithType(kPNObjectDelivery, Value(platform::ObjectPtr(activity))),
                               M::networkMessageWithType(kKNPairingDocumentIdRequest), M::networkMessageWithType(kKNPairingRequest, peerInfo)}));
    // Paired: the peer fetches the types, hands over, delivers its offer and its object.
    save("peer_exchange", "paired-exchange.input",
         exchangeInput(true, {M::networkMessageWithType(kKNPeerDownloadInformation, platform::ValueArray{types}),
                              M::networkMessageWithType(kPNObjectRequest, types), M::networkMessageWithType(kKNControlHandover),
                              M::networkMessageWithType(kKNExchangableObjectsDelivery, offer),
                              M::networkMessageWithType(kPNObjectDelivery, Value(platform::ObjectPtr(activity))),
                              M::networkMessageWithType(kKNControlHandover)}));
}

// Sets up the root folder, the archive classes and the secret store before it builds anything,
// then writes the seeds target by target. It returns 2 for a wrong call, while a seed that cannot
// be written ends the run with 1.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <fuzz/corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // This program has its own main and does not go through the fuzz library's setUp(), so it
    // registers the archive classes itself, before the first archive is written.
    core_peer::registerArchiveClasses();
    // Secrets stay in memory for the run, so the documents made below do not reach into the user's
    // keyring. It must be in place before the first of them exists.
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());

    // One value of each plain kind, with cases that need wider forms: 1 << 40 does not fit 32
    // bits, and the arrow in the second text lies outside Latin-1.
    const Value values(platform::ValueDictionary{
        {"text", "Morning run"}, {"wide", QStringLiteral("Z\u00fcrich \u2192 Bern")}, {"int", int64_t(-42)},
        {"big", int64_t(1) << 40}, {"real", 0.5}, {"flag", true}, {"date", Value(Date(86400.0))},
        {"data", QByteArray("\x01\x02\x03", 3)}, {"list", platform::ValueArray{1, "two", 3.0}},
        {"set", Value::set({7, 9})}});
    // The UID is added for the property list seed only; the keyed archive below takes the values
    // without it, since there UIDs are the archive's own references between objects.
    platform::ValueDictionary withUid = values.toDictionary();
    withUid.insert(QStringLiteral("uid"), Value::uid(3));
    save("binary_plist", "values.bplist", platform::BinaryPlist::write(Value(withUid)));

    auto base = std::make_shared<platform::URL>(QStringLiteral("https://example.org/a/"));
    // The second entry is a relative address with its base, so the archive must keep both: the
    // base ends in a slash, and "b?c" resolves to a/b?c below its host.
    const platform::ValueArray objects{
        values, Value(std::make_shared<platform::URL>(QStringLiteral("b?c"), base)),
        Value(platform::UUID::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"))),
        Value(platform::DecimalNumber::fromString(QStringLiteral("-0.00125"))),
        Value(std::make_shared<platform::AttributedString>(QStringLiteral("abc")))};
    save("keyed_archive_any", "standard-classes.archive", platform::KeyedArchiver::archivedData(Value(objects), u"root"));

    auto preferences = std::make_shared<KesaDocumentPreferences>();
    preferences->addSearchFilter(QStringLiteral("run"));
    save("keyed_archive_settings", "new-document.archive", platform::KeyedArchiver::archivedData(Value(preferences), u"root"));

    const ActivityPtr a = activity();
    // Three forms of one summary: the default, the peer form, and the peer form in its legacy
    // variant, chosen by the two flags.
    save("keyed_archive_activity", "summary.archive", Activity::archivedSummary(a));
    save("keyed_archive_activity", "peer-summary.archive", Activity::archivedSummary(a, false, true));
    save("keyed_archive_activity", "legacy-peer-summary.archive", Activity::archivedSummary(a, true, true));

    save("compressed_track", "stored.bin", QByteArray(1, '\0') + a->compressedTrackData(false));
    save("compressed_track", "legacy-stored.bin", QByteArray(1, '\0') + a->compressedTrackData(true));
    // The inflated archive is a seed of its own, behind the byte 1, so that changed bytes reach
    // the archive reader and do not just break the zlib stream. Should inflating fail, the seed is
    // that single byte.
    const auto archive = platform::zlibInflate(a->compressedTrackData(false));
    save("compressed_track", "archive.bin", QByteArray(1, '\1') + archive.value_or(QByteArray()));

    // Region files: a country with a division with a hole, an island pair and a city, and its index.
    const auto at = [](double latitude, double longitude) {
        return BRMapCoordinate::mapCoordinateWithLatitude(latitude, longitude, 0);
    };
    auto country = BRMapCountry::countryWithCountryCode(QStringLiteral("XA"), {});
    // Outline and hole share one list of points: the first five close the outer ring at its start
    // (0, 0.5), and the next five run from (4, 4) back to (4, 4). The islands below are two lists
    // of three points each, not closed by a repeated start.
    country->addDivision(QStringLiteral("Big"), {{at(0, 0.5), at(0, 10), at(10, 10), at(10, 0.5), at(0, 0.5), at(4, 4),
                                                  at(6, 4), at(6, 6), at(4, 6), at(4, 4)}});
    country->addDivision(QStringLiteral("Islands"), {{at(20, 0), at(20, 1), at(21, 1)}, {at(20, 5), at(20, 6), at(21, 6)}});
    // The point (8, 8) lies within the outer ring and clear of the hole, which spans 4 to 6.
    country->divisionWithName(QStringLiteral("Big"))
        ->addCity(BRMapCity::cityWithName(QStringLiteral("M\u00fcnchen"), nullptr, at(8, 8), 0));
    auto regions = std::make_shared<BRMapCountryIndex>();
    // The country is added only when its divisions and its city are complete, so the index is made
    // from the same content as the country file.
    regions->addCountry(*country);
    save("keyed_archive_regions", "country.border", QByteArray(1, '\1') + country->archivedData());
    save("keyed_archive_regions", "world.index", QByteArray(1, '\0') + regions->archivedData());

    saveFitSeeds();
    savePeerMessageSeeds(activity());
    savePeerExchangeSeeds(activity());
    // The archive of a delivered activity becomes the body of the first frame seed, and its first
    // 100 bytes the body of the reply.
    savePeerFrameSeeds(KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, Value(platform::ObjectPtr(activity())))->data());

    // A flat document of an older version with one activity, under its newest key.
    {
        auto flat = std::make_shared<KesaData>();
        flat->addActivitiesNotUndoable({activity()});
        save("flat_document", "data20.kesalog", testsupport::flatDocumentArchive({{QStringLiteral("data20"), flat}}, true));
    }

    // A saved document: each of its files, in sorted order, behind the byte that chooses it.
    {
        // The package is written to disk and its files are read back from there; the folder is
        // removed when this block ends, so all reading has to happen inside it.
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/Seed.kesa");
        KesaData data;
        data.addActivitiesNotUndoable({a});
        // Equipment with a part, a picture and a maintenance check, so that the item, picture and
        // check readers are fuzzed.
        auto bike = Equipment::equipmentNamed(QStringLiteral("Bike"));
        auto wheel = Equipment::equipmentNamed(QStringLiteral("Wheel"));
        QImage wheelPicture(4, 4, QImage::Format_ARGB32);
        // A new QImage has undefined pixels; filling it gives the same picture in every run.
        wheelPicture.fill(Qt::black);
        wheel->setPicture(wheelPicture);
        // A part is linked by its id alone, so the wheel must also be added to the equipment below
        // for the link to lead anywhere.
        bike->setPartIds(QStringList{wheel->uniqueId()});
        bike->setWeight(8.5);
        bike->setTags(QStringList{QStringLiteral("road")});
        bike->undoableAddMaintenanceCheck(MaintenanceCheck::maintenanceCheckWithType(MaintenanceCheckUsages));
        data.equipment()->addEquipment(bike);
        data.equipment()->addEquipment(wheel);
        data.equipment()->setDeletedEquipmentIdsLocal(QSet<QString>{QStringLiteral("gone")});
        data.activityTypes()->addNewType()->setImage(QImage(4, 4, QImage::Format_ARGB32));
        auto event = std::make_shared<KesaEvent>(platform::Date(700000000.0));
        event->setName(QStringLiteral("Race"));
        data.events()->addEvent(event);
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(700000000.0), 70.0, 50.0, 185.0, 52.0);
        entry->setValue(KesaAthleteWeightHistoryItem::KeyBodyFatPercent, 15.0);
        data.athlete()->addNewItem(entry);
        // User-defined groups, one nested, one on a key path of an older version.
        auto group = data.activityGroups()->defaultCustomGroup();
        data.activityGroups()->addCustomGroup(group);
        group->addNode(data.activityGroups()->customGroupWithPredicate(platform::ComparisonPredicate::keyPathComparison(
            QStringLiteral("weather"), platform::ComparisonPredicate::Operator::Contains, QStringLiteral("rain"))));
        // Everything that should appear in the seeds must be set before this call, because the
        // files are taken as they are written here.
        data.package().writeToPackage(path);
        QStringList files;
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(QDir(path).relativeFilePath(it.next()));
        // The index becomes the choosing byte, and the target counts through a map sorted by
        // relative path, so the order must be the same here. The target takes the byte modulo its
        // number of files plus one: with ten files, 3 % 11 = 3 chooses the fourth. Both packages
        // need the same set of parts for a seed to land on its own part.
        files.sort();
        for (int i = 0; i < files.size(); ++i) {
            QFile file(path + QLatin1Char('/') + files[i]);
            // A file that cannot be opened is passed over while i still counts it, so the files
            // after it keep their right index.
            if (!file.open(QIODevice::ReadOnly)) continue;
            // A file in a folder is named after the outermost folder, so "a/b" gives "a.part".
            // This relies on one file per such folder, since a second one would take the same seed
            // name.
            const QString name = files[i].contains(QLatin1Char('/')) ? files[i].section(QLatin1Char('/'), 0, 0) : files[i];
            // The temporary holding the Latin-1 name lives until the call has returned, so the
            // pointer stays valid throughout save().
            save("store_package", (name + QStringLiteral(".part")).toLatin1().constData(), QByteArray(1, char(i)) + file.readAll());
        }
    }
    return 0;
}
