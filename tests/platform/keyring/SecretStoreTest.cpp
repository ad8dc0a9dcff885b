/*
 * Checks how secret values behave as the process-wide store is absent, installed, removed and
 * installed again. A value holds only a reference and goes through whichever store is shared at
 * that moment, so its secret disappears and returns with the store.
 */
#include "platform/keyring/SecretStore.h"

#include <gtest/gtest.h>

using platform::InMemorySecretStore;
using platform::SecretStore;
using platform::SecretValue;
using platform::Value;

namespace {

// The shared store outlives a test, so each test declares this first to leave none installed, also
// after a failed ASSERT.
struct StoreInstallation {
    ~StoreInstallation() { SecretStore::setShared(nullptr); }
};

} // namespace

// Nothing creates a store behind the program's back: until one is installed every call fails with
// its reason, and a secret-valued setting neither claims to be kept nor refers to anything.
TEST(SecretStoreTest, WithoutAnInstalledStoreEveryCallIsRefused)
{
    StoreInstallation restore;
    SecretStore::setShared(nullptr);
    const auto store = SecretStore::shared();
    ASSERT_TRUE(store);

    platform::Error error;
    EXPECT_FALSE(store->store(QStringLiteral("ref"), "secret", &error));
    EXPECT_EQ(error.code, SecretStore::Unavailable);
    // Cleared so that the next check cannot pass on the code left by the call before.
    error = {};
    EXPECT_FALSE(store->read(QStringLiteral("ref"), &error));
    EXPECT_EQ(error.code, SecretStore::Unavailable);
    error = {};
    EXPECT_FALSE(store->remove(QStringLiteral("ref"), &error));
    EXPECT_EQ(error.domain, SecretStore::kErrorDomain);

    SecretValue value;
    EXPECT_FALSE(value.setValue(Value(QStringLiteral("token"))));
    EXPECT_FALSE(value.isSet());
    EXPECT_TRUE(value.value().isNull());
}

TEST(SecretStoreTest, TheInstalledStoreKeepsSecretValuesUntilItIsUninstalled)
{
    StoreInstallation restore;
    const auto memory = std::make_shared<InMemorySecretStore>();
    SecretStore::setShared(memory);

    SecretValue value;
    ASSERT_TRUE(value.setValue(Value(QStringLiteral("token"))));
    ASSERT_TRUE(value.isSet());
    EXPECT_TRUE(memory->contains(value.reference()));
    EXPECT_EQ(value.value(), Value(QStringLiteral("token")));

    SecretStore::setShared(nullptr);
    EXPECT_TRUE(value.value().isNull()) << "the secret is not read from anywhere else";

    // The same store object is put back, still holding the entry, so that setting a null value can
    // be seen to remove it.
    SecretStore::setShared(memory);
    ASSERT_TRUE(value.setValue(Value()));
    EXPECT_FALSE(value.isSet());
    EXPECT_EQ(memory->count(), 0);
}
