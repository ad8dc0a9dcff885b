#pragma once

#include "platform/keyring/SecretStore.h"

namespace platform {

// Secrets in the system keyring (the desktop's secret service, through QtKeychain). Each call runs
// the keyring job in a local event loop and gives up after the timeout, so a keyring that does not
// answer never blocks the caller for longer. The program installs one at start-up:
//     platform::SecretStore::setShared(std::make_shared<platform::KeychainSecretStore>());
class KeychainSecretStore : public SecretStore {
public:
    // service: the keyring's service name (the application name when empty).
    explicit KeychainSecretStore(QString service = QString(), int timeoutMs = 30000);

    bool store(const QString& reference, const QByteArray& secret, Error* error = nullptr) override;
    std::optional<QByteArray> read(const QString& reference, Error* error = nullptr) override;
    bool remove(const QString& reference, Error* error = nullptr) override;

    const QString& service() const { return m_service; }

private:
    QString m_service;
    int m_timeoutMs;
};

} // namespace platform
