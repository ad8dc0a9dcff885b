#include "src/core/settings/KeyringPasscodeMove.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/SerialQueue.h"
#include "src/core/settings/KesaDocumentPreferences.h"

void moveKeyringPasscodesIntoSettings(const std::shared_ptr<KesaDocumentPreferences>& settings,
                                      std::shared_ptr<platform::SecretStore> store, std::function<void()> done)
{
    if (!settings || !store || settings->keyringPasscodes().isEmpty()) return;
    // One worker for every document's move: keyring reads wait for one another, never for the
    // main thread. Never destroyed: the program's end does not wait for a keyring that hangs.
    static platform::SerialQueue* const keyringReads = new platform::SerialQueue(QStringLiteral("KeyringPasscodeMove"));
    keyringReads->async([settings, store = std::move(store), references = settings->keyringPasscodes(),
                         done = std::move(done)]() mutable {
        KesaDocumentPreferences::KeyringPasscodes read =
            KesaDocumentPreferences::readKeyringPasscodes(references, *store);
        platform::MainQueue::post([settings, read = std::move(read), done = std::move(done)] {
            settings->takeKeyringPasscodes(read);
            if (done) done();
        });
    });
}
