/*
 * Turns an exchange message, a type number and a payload, into a keyed archive and back. On the
 * way out, data() makes the archiver and encodeInto sets its peer flags, readies an activity's
 * track and thumbnails, and encodes the message through encodeWithCoder. On the way in,
 * networkMessageWithData decodes the root object and initWithCoder reads its fields, naming the
 * classes a payload may have. Both directions must keep the same keys: "data" for the message,
 * "type" and "payload" inside it.
 */
#include "src/core/peer/KesaNetworkMessage.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaCoderSyncFlags.h"
#include "src/core/model/KesaTrackThumbnailRenderer.h"

#include <array>
#include <exception>

namespace {

// Indexed by the type number, so the order must follow KesaNetworkMessageType: entry 7 is
// kPNObjectDelivery. A new type needs its name at the matching position.
constexpr std::array<const char*, 11> kTypeNames = {
    "kKNPairingRequest", "kKNPairingDenied", "kKNPairingAccepted", "kKNExchangableObjectsRequest",
    "kKNExchangableObjectsDelivery", "kKNPeerDownloadInformation", "kPNObjectRequest", "kPNObjectDelivery",
    "kKNControlHandover", "kKNPairingDocumentIdRequest", "kKNPairingDocumentIdResponse",
};

// What a payload may be: the objects a peer delivers and the plain values of the dictionaries.
const platform::ArchiveClassList& payloadClasses()
{
    static const platform::ArchiveClassList classes{
        "Activity", "Equipment", "KesaAthlete", "KesaActivityTypes", "NSDictionary", "NSMutableDictionary",
        "NSArray", "NSMutableArray", "NSSet", "NSMutableSet", "NSString", "NSMutableString", "NSDate", "NSNumber",
    };
    return classes;
}

// The peer flags of one archiver, switched off on every way out of the pass (a throw included).
class PeerEncoding {
public:
    explicit PeerEncoding(platform::KeyedArchiver& archiver) : m_archiver(archiver)
    {
        setEncodeForNetworkSyncing(m_archiver, true);
        setEncodeShouldGenerateThumbnails(m_archiver, true);
    }
    ~PeerEncoding()
    {
        setEncodeForNetworkSyncing(m_archiver, false);
        setEncodeShouldGenerateThumbnails(m_archiver, false);
    }
    PeerEncoding(const PeerEncoding&) = delete;
    PeerEncoding& operator=(const PeerEncoding&) = delete;

private:
    platform::KeyedArchiver& m_archiver;
};

// An activity's track held in memory for one write, given back afterwards (a throw included).
class HeldTrack {
public:
    // Whether the track was loaded is noted before anything is prepared, so the destructor gives
    // back only a track this object brought in. One that was already loaded stays loaded.
    explicit HeldTrack(Activity& activity) : m_activity(activity), m_wasLoaded(activity.isTrackLoaded())
    {
        if (!m_wasLoaded) m_activity.prepareForTrackEditing();
    }
    ~HeldTrack()
    {
        if (!m_wasLoaded) m_activity.finalizeTrackEdits();
    }
    HeldTrack(const HeldTrack&) = delete;
    HeldTrack& operator=(const HeldTrack&) = delete;

private:
    Activity& m_activity;
    bool m_wasLoaded;
};

QString payloadClassName(const platform::Value& payload)
{
    using Type = platform::Value::Type;
    switch (payload.type()) {
    case Type::Null: return QStringLiteral("(null)");
    case Type::Bool:
    case Type::Int:
    case Type::Double: return QStringLiteral("NSNumber");
    case Type::String: return QStringLiteral("NSString");
    case Type::Date: return QStringLiteral("NSDate");
    case Type::Data: return QStringLiteral("NSData");
    case Type::Array: return QStringLiteral("NSArray");
    case Type::Dictionary: return QStringLiteral("NSDictionary");
    case Type::Set: return QStringLiteral("NSSet");
    case Type::Uid: return QStringLiteral("NSObject");
    // An object value may hold a null pointer, so it is tested before its class name is read.
    case Type::Object: return payload.toObject() ? QString::fromLatin1(payload.toObject()->className()) : QStringLiteral("(null)");
    }
    return QStringLiteral("(null)");
}

} // namespace

KesaNetworkMessagePtr KesaNetworkMessage::networkMessageWithType(int32_t type, platform::Value payload)
{
    auto message = std::make_shared<KesaNetworkMessage>();
    message->m_type = type;
    message->m_payload = std::move(payload);
    return message;
}

KesaNetworkMessagePtr KesaNetworkMessage::networkMessageWithData(const QByteArray& data, platform::Error* error)
{
    const auto root = platform::KeyedUnarchiver::unarchivedObjectOfClasses({kClassName}, data, u"data", error);
    if (!root) return nullptr;
    auto message = root->toObject<KesaNetworkMessage>();
    if (!message) return nullptr; // no "data": no message
    // This is the size of the whole archive received, not of the payload alone.
    message->m_payloadSize = data.size();
    return message;
}

QByteArray KesaNetworkMessage::data() const
{
    platform::KeyedArchiver archiver;
    // When encoding throws, unwinding has already given back the track and cleared the flags
    // before the handler runs. The caller sees the failure as an empty array.
    try {
        encodeInto(archiver);
    } catch (const std::exception& e) {
        BR_LOG("KesaNetwork: could not archive %s: %s", qPrintable(description()), e.what());
        return QByteArray();
    }
    return archiver.encodedData();
}

void KesaNetworkMessage::encodeInto(platform::KeyedArchiver& archiver) const
{
    // Declared before the track holder, so it is destroyed after it: the track is given back
    // first, then the flags go off. Both last until encodeObject below has returned.
    PeerEncoding flags(archiver);
    auto activity = m_payload.toObject<Activity>();
    std::optional<HeldTrack> track;
    if (activity) {
        // The inline track and the thumbnails both need the points; they are read once.
        track.emplace(*activity);
        if (encodeShouldGenerateThumbnails(archiver)) KesaTrackThumbnailRenderer::redrawTrackThumbnails(*activity);
    }
    // shared_from_this needs the message to be owned by a shared_ptr, as the factory's make_shared
    // ensures. The cast drops const only because the archiver takes a non-const object.
    auto self = std::const_pointer_cast<Object>(shared_from_this());
    archiver.encodeObject(platform::Value(self), u"data");
}

void KesaNetworkMessage::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeInt32(m_type, u"type");
    coder.encodeObject(m_payload, u"payload");
}

bool KesaNetworkMessage::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The number is kept as read, without a range check, so code that uses it must cope with
    // unknown types.
    m_type = coder.decodeInt32ForKey(u"type");
    m_payload = coder.decodeObjectOfClasses(payloadClasses(), u"payload");
    return !coder.hasFailed();
}

QString KesaNetworkMessage::typeName(int32_t type)
{
    // A type read from a peer can be any 32-bit number: -1 or 11 gives a null string, which
    // description() prints as "(null)".
    if (type < 0 || size_t(type) >= kTypeNames.size()) return QString();
    return QString::fromLatin1(kTypeNames[size_t(type)]);
}

QString KesaNetworkMessage::description() const
{
    const QString name = typeName(m_type);
    return QStringLiteral("<%1: Type: %2; Payload: %3; Size: %4 >")
        .arg(QString::fromLatin1(kClassName), name.isNull() ? QStringLiteral("(null)") : name, payloadClassName(m_payload))
        .arg(m_payloadSize);
}
