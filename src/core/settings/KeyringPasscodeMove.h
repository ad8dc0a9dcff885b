#pragma once

#include "platform/keyring/SecretStore.h"

#include <functional>
#include <memory>

class KesaDocumentPreferences;

// Moves the peer passcodes a previous version filed in the keyring into a document's settings
// (KesaDocumentPreferences::keyringPasscodes), without making anyone wait for the keyring: it is
// read on a worker thread (a keyring that asks the user may take its whole time-out) and what it
// gave is taken into the settings on the main thread, which then store it with the document at
// its next save. Meanwhile a pairing uses what the settings hold. A keyring that cannot answer
// leaves the references in the settings, to be tried again at the next opening.
//
// Main thread. Does nothing when the settings refer to no keyring passcodes. The settings are kept
// alive until the move is done; done (when given) runs on the main thread after it.
void moveKeyringPasscodesIntoSettings(const std::shared_ptr<KesaDocumentPreferences>& settings,
                                      std::shared_ptr<platform::SecretStore> store = platform::SecretStore::shared(),
                                      std::function<void()> done = {});
