#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"
#include "src/core/peer/KesaNetworkKeys.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

class KesaNetworkMessage;
using KesaNetworkMessagePtr = std::shared_ptr<KesaNetworkMessage>;

// One step of a peer exchange: a type (KesaNetworkMessageType) and a payload, travelling as a keyed
// archive in the body of one no-reply request of the transport (platform/network).
//
// The archive's root is the message under "data"; the message writes "type" (integer) and
// "payload" (the null reference when there is none). While a message is archived, the archiver's
// network-sync and thumbnail flags are on, so that an Activity payload goes with its compressed
// track inline and freshly drawn track thumbnails; both flags are off again when the archive is
// written, also when writing fails.
//
// Reading accepts only this class at the root and, for the payload, the objects a peer delivers
// (Activity, Equipment, KesaAthlete, KesaActivityTypes, each reading its own members as a
// document does) and plain values (dictionaries, arrays, sets, texts, numbers, dates); any other
// class is refused before an object of it is made, and the keyed archive's bounds hold. The
// payload is read, never trusted: ids and names in it are checked where they are used.
// Main thread (an Activity payload's thumbnails and track are the model's).
class KesaNetworkMessage : public platform::Object {
public:
    static constexpr const char* kClassName = "KesaNetworkMessage";

    static KesaNetworkMessagePtr networkMessageWithType(int32_t type, platform::Value payload = {});
    // Reads an archive: the message under "data" with payloadSize set to the archive's length;
    // nullptr (and *error) for a damaged or refused archive, and nullptr for one without "data".
    static KesaNetworkMessagePtr networkMessageWithData(const QByteArray& data, platform::Error* error = nullptr);

    // The archive (empty, and logged, when writing failed).
    QByteArray data() const;
    // Writes the message under "data" into the archiver with the flags above; what a payload's
    // writing throws is passed on, the flags cleared.
    void encodeInto(platform::KeyedArchiver& archiver) const;

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    const char* className() const override { return kClassName; }

    int32_t type() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    const platform::Value& payload() const { return m_payload; }
    void setPayload(platform::Value payload) { m_payload = std::move(payload); }
    // The byte length of the archive a received message was read from (never archived).
    int64_t payloadSize() const { return m_payloadSize; }
    void setPayloadSize(int64_t size) { m_payloadSize = size; }

    // "<KesaNetworkMessage: Type: kPNObjectDelivery; Payload: Activity; Size: 1234 >"; an unknown
    // type and a missing payload read "(null)".
    QString description() const;
    // The type's name ("kKNPairingRequest"...); a null text for an unknown type.
    static QString typeName(int32_t type);

private:
    int32_t m_type = 0;
    platform::Value m_payload;
    int64_t m_payloadSize = 0;
};
