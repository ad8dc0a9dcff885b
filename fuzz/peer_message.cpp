// A peer's message archive read as the exchange reads it (KesaNetworkMessage::networkMessageWithData:
// only the message, the objects a peer delivers and plain values, within the archive's bounds). A
// message read is written again as this side writes it and reads back with the same type and a
// payload of the same kind.
#include "fuzz/support/FuzzSupport.h"

#include "src/core/peer/KesaNetworkMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const KesaNetworkMessagePtr message = KesaNetworkMessage::networkMessageWithData(fuzzsupport::bytes(data, size));
    if (!message) return 0;
    fuzzsupport::require(message->payloadSize() == qsizetype(size), "the size is the archive's");
    const QByteArray written = message->data();
    const KesaNetworkMessagePtr again = KesaNetworkMessage::networkMessageWithData(written);
    fuzzsupport::require(again != nullptr, "a message written again reads");
    fuzzsupport::require(again->type() == message->type(), "the type survives");
    fuzzsupport::require(again->payload().type() == message->payload().type(), "the payload's kind survives");
    return 0;
}
