#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// Where the secrets a document uses (web-service authorisation, social-service tokens, peer
// passcodes) are kept. A document stores only the reference under which a secret was filed: an
// opaque id string. Implementations never log a secret, only references.
//
// Calls are synchronous and bounded in time; they may be made from any thread.
//
// The store everyone uses is installed once, at start-up (the program installs the system keyring,
// KeychainSecretStore; tests an InMemorySecretStore). Until one is installed every call fails
// with Unavailable: nothing is kept, and nothing claims to be.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Files secret under reference, replacing what was there.
    virtual bool store(const QString& reference, const QByteArray& secret, Error* error = nullptr) = 0;
    // The secret under reference; nullopt when there is none or it could not be read (error says which).
    virtual std::optional<QByteArray> read(const QString& reference, Error* error = nullptr) = 0;
    // Removes the secret; removing a reference that holds nothing succeeds.
    virtual bool remove(const QString& reference, Error* error = nullptr) = 0;

    // A fresh reference (a UUID string).
    static QString newReference();

    // The installed store, or one that refuses every call (Unavailable) when none is installed.
    static std::shared_ptr<SecretStore> shared();
    // Installs the store used from now on; null uninstalls it.
    static void setShared(std::shared_ptr<SecretStore> store);

    // Error domain of the stores.
    static const QString kErrorDomain;
    enum ErrorCode { NotFound = 1, AccessDenied = 2, Unavailable = 3, TimedOut = 4, Failed = 5 };
};

// Keeps secrets in memory only (tests, and runs without a keyring).
class InMemorySecretStore : public SecretStore {
public:
    bool store(const QString& reference, const QByteArray& secret, Error* error = nullptr) override;
    std::optional<QByteArray> read(const QString& reference, Error* error = nullptr) override;
    bool remove(const QString& reference, Error* error = nullptr) override;

    bool contains(const QString& reference) const;
    int count() const;
    // Every stored secret, for checks that a secret is not also kept elsewhere.
    QList<QByteArray> secrets() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QByteArray> m_secrets;
};

// A secret-valued setting (a dictionary or a text) kept in the shared SecretStore under a reference
// that the settings archive holds. The value itself is never archived.
class SecretValue {
public:
    SecretValue() = default;

    const QString& reference() const { return m_reference; }
    // Adopts a reference read from an archive (the secret stays where it is).
    void setReference(const QString& reference) { m_reference = reference; }
    bool isSet() const { return !m_reference.isEmpty(); }

    // The secret, or null when none is set or the store cannot give it.
    Value value() const;
    // Files value in the store (under the current reference, or a new one); a null value removes the
    // secret and forgets the reference. False when the store refused: the reference is then left
    // empty, so that no stale secret is referred to.
    bool setValue(const Value& value);

    // Archived form of a secret value: plain property-list values only.
    static QByteArray encodeValue(const Value& value);
    static std::optional<Value> decodeValue(const QByteArray& bytes);

private:
    QString m_reference;
};

} // namespace platform
