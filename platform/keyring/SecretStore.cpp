/*
 * Keeps the process-wide slot for the installed secret store, with a refusing fallback and an
 * in-memory store, and ties setting values to that slot. SecretValue archives a value to bytes,
 * files them through shared() under a reference and keeps just that reference; reading goes the
 * same way back. The store is looked up anew on each read or write, so setShared must come before
 * the first value to be kept, and replacing the store does not carry earlier secrets over.
 */
#include "platform/keyring/SecretStore.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/Uuid.h"

#include <iterator>

namespace platform {

namespace {

// Guards g_shared alone and is held while the pointer is copied or replaced, not while a store
// works, so a slow keyring does not hold up other callers of shared().
std::mutex g_sharedMutex;
std::shared_ptr<SecretStore> g_shared;

// Stands in while no store is installed: keeps nothing and says so.
class UnavailableSecretStore final : public SecretStore {
public:
    bool store(const QString&, const QByteArray&, Error* error) override { return refuse(error); }
    std::optional<QByteArray> read(const QString&, Error* error) override
    {
        refuse(error);
        return std::nullopt;
    }
    bool remove(const QString&, Error* error) override { return refuse(error); }

private:
    static bool refuse(Error* error)
    {
        return setError(error, kErrorDomain, Unavailable, QStringLiteral("no secret store is installed"));
    }
};

} // namespace

const QString SecretStore::kErrorDomain = QStringLiteral("KesaSecretStoreErrorDomain");

QString SecretStore::newReference()
{
    return uuidString();
}

// Returning an owning copy keeps the store alive for a caller even if setShared replaces it
// meanwhile. The result is never null, so callers use it unchecked.
std::shared_ptr<SecretStore> SecretStore::shared()
{
    std::lock_guard lock(g_sharedMutex);
    if (g_shared) return g_shared;
    static const auto unavailable = std::make_shared<UnavailableSecretStore>();
    return unavailable;
}

void SecretStore::setShared(std::shared_ptr<SecretStore> store)
{
    std::lock_guard lock(g_sharedMutex);
    g_shared = std::move(store);
}

bool InMemorySecretStore::store(const QString& reference, const QByteArray& secret, Error* error)
{
    // An empty reference means "nothing set" to SecretValue, so a secret filed under one could not
    // be found again through it.
    if (reference.isEmpty()) return setError(error, kErrorDomain, Failed, QStringLiteral("empty reference"));
    std::lock_guard lock(m_mutex);
    m_secrets.insert(reference, secret);
    return true;
}

std::optional<QByteArray> InMemorySecretStore::read(const QString& reference, Error* error)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_secrets.constFind(reference);
    if (it == m_secrets.constEnd()) {
        setError(error, kErrorDomain, NotFound, QStringLiteral("no secret under ") + reference);
        return std::nullopt;
    }
    // Copied while the lock is held. A stored empty byte array comes back as an empty value, not
    // as nullopt.
    return *it;
}

bool InMemorySecretStore::remove(const QString& reference, Error*)
{
    std::lock_guard lock(m_mutex);
    m_secrets.remove(reference);
    return true;
}

bool InMemorySecretStore::contains(const QString& reference) const
{
    std::lock_guard lock(m_mutex);
    return m_secrets.contains(reference);
}

int InMemorySecretStore::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_secrets.size());
}

QList<QByteArray> InMemorySecretStore::secrets() const
{
    std::lock_guard lock(m_mutex);
    return m_secrets.values();
}

// --- SecretValue ---

namespace {

// Secrets are plain property-list values: dictionaries of texts, numbers, dates, data and arrays.
const char* const kSecretValueClassesNames[] = {
    "NSDictionary", "NSMutableDictionary", "NSArray", "NSMutableArray", "NSString", "NSMutableString",
    "NSNumber", "NSDate", "NSData", "NSMutableData", "NSNull"};
// Consulted when decoding; encodeValue does not check a value against it.
const ArchiveClassList kSecretValueClasses(kSecretValueClassesNames, std::size(kSecretValueClassesNames));

// Encoding and decoding must use the same key, or decodeValue will not find the root object.
const QString kSecretRootKey = QStringLiteral("secret");

} // namespace

QByteArray SecretValue::encodeValue(const Value& value)
{
    return KeyedArchiver::archivedData(value, kSecretRootKey);
}

std::optional<Value> SecretValue::decodeValue(const QByteArray& bytes)
{
    return KeyedUnarchiver::unarchivedObjectOfClasses(kSecretValueClasses, bytes, kSecretRootKey);
}

Value SecretValue::value() const
{
    if (m_reference.isEmpty()) return {};
    Error error;
    const std::optional<QByteArray> bytes = SecretStore::shared()->read(m_reference, &error);
    if (!bytes) {
        BR_LOG("secret %s could not be read: %s", qPrintable(m_reference), qPrintable(error.description()));
        return {};
    }
    const std::optional<Value> value = decodeValue(*bytes);
    if (!value) {
        BR_LOG("secret %s does not hold a readable value", qPrintable(m_reference));
        return {};
    }
    return *value;
}

bool SecretValue::setValue(const Value& value)
{
    // Clearing a value that was never set succeeds without touching the store, even when none is
    // installed.
    if (value.isNull() && m_reference.isEmpty()) return true;
    const std::shared_ptr<SecretStore> store = SecretStore::shared();
    Error error;
    if (value.isNull()) {
        if (!m_reference.isEmpty() && !store->remove(m_reference, &error))
            BR_LOG("secret %s could not be removed: %s", qPrintable(m_reference), qPrintable(error.description()));
        m_reference.clear();
        return true;
    }
    // Reusing the reference lets settings archives that already hold it find the new value. A
    // fresh one stays local until the store has accepted the secret.
    const QString reference = m_reference.isEmpty() ? SecretStore::newReference() : m_reference;
    if (!store->store(reference, encodeValue(value), &error)) {
        BR_LOG("secret %s could not be stored: %s", qPrintable(reference), qPrintable(error.description()));
        m_reference.clear();
        return false;
    }
    m_reference = reference;
    return true;
}

} // namespace platform
