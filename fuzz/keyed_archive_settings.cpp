// The keyed unarchiver reading a document's settings (the "preferences" part of a package), with
// the secrets they may carry going to a store in memory. What was read is written as a document
// save would write it, and reads back as the same settings (written once more, the same bytes).
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "platform/keyring/SecretStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
        return true;
    }();
    (void)ready;
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaDocumentPreferences"}, fuzzsupport::bytes(data, size), u"root");
    if (!value || value->isNull()) return 0;
    const QByteArray written = platform::KeyedArchiver::archivedData(*value, u"root");
    const auto again = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaDocumentPreferences"}, written, u"root");
    fuzzsupport::require(again && !again->isNull(), "settings as saved read back");
    fuzzsupport::require(platform::KeyedArchiver::archivedData(*again, u"root") == written,
                         "settings read back are the settings saved");
    return 0;
}
