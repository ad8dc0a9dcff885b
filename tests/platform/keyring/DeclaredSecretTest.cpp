/*
 * Checks that a secret-valued property reaches an archive as a reference into the shared store,
 * and that a secret found in the clear can be moved into that store. One property table drives
 * both encode and decode, and the archive's bytes and keys are then inspected directly. A store
 * has to be installed before a value is set, since the secret is kept there and not in the object.
 */
#include "platform/keyring/DeclaredSecret.h"

#include <gtest/gtest.h>

using platform::Archived;
using platform::SecretValue;
using platform::Value;

namespace {

class Account : public platform::Object {
public:
    const char* className() const override { return "DeclaredSecretAccount"; }
    struct Declared;
    SecretValue token;
};

struct Account::Declared {
    // A clear value is looked up under the first name, while the reference is archived under the
    // last, so the two forms cannot be mistaken for each other.
    static constexpr platform::DeclaredProperty<Account, SecretValue> token{"token", &Account::token, Archived::As,
                                                                           "tokenReference"};
    static constexpr platform::DeclaredProperties all{token};
};

const platform::ArchiveClassList kPlainValues{"NSDictionary", "NSString"};

// The destructor uninstalls the store even when an ASSERT returns early, so a later test does not
// find it.
struct SecretStoreInstallation {
    std::shared_ptr<platform::InMemorySecretStore> store = std::make_shared<platform::InMemorySecretStore>();
    SecretStoreInstallation() { platform::SecretStore::setShared(store); }
    ~SecretStoreInstallation() { platform::SecretStore::setShared(nullptr); }
};

QByteArray encoded(const Account& account)
{
    platform::KeyedArchiver archiver;
    Account::Declared::all.encode(account, archiver);
    return archiver.encodedData();
}

} // namespace

// The archive keeps the reference, never the secret; an unset secret writes nothing; a secret an
// older archive kept in the clear moves to the store and is written back as a reference.
TEST(DeclaredSecret, ArchivesTheReferenceOnly)
{
    SecretStoreInstallation installed;
    Account unset;
    EXPECT_TRUE(platform::KeyedUnarchiver(encoded(unset)).allKeys().isEmpty());

    Account account;
    ASSERT_TRUE(account.token.setValue(Value(QStringLiteral("token-8611"))));
    const QByteArray bytes = encoded(account);
    EXPECT_FALSE(bytes.contains("token-8611"));
    platform::KeyedUnarchiver reader(bytes);
    EXPECT_EQ(reader.allKeys(), QStringList{"tokenReference"});
    Account back;
    Account::Declared::all.decode(back, reader);
    EXPECT_EQ(back.token.reference(), account.token.reference());
    EXPECT_EQ(back.token.value(), Value(QStringLiteral("token-8611")));

    platform::KeyedArchiver older;
    older.encodeObject(Value(platform::ValueDictionary{{"oauth", "clear-5531"}}), u"token");
    platform::KeyedUnarchiver olderReader(older.encodedData());
    Account moved;
    Account::Declared::all.decode(moved, olderReader);
    // Decoding reads no secret from the clear value; moving it is a separate step on the same
    // reader.
    EXPECT_FALSE(moved.token.isSet());
    platform::moveClearSecret(olderReader, moved.token, kPlainValues, Account::Declared::token.key);
    EXPECT_FALSE(olderReader.hasFailed());
    EXPECT_EQ(moved.token.value().toDictionary().value("oauth"), Value(QStringLiteral("clear-5531")));
    EXPECT_FALSE(encoded(moved).contains("clear-5531"));
    // One entry is account's and one is moved's: back shares account's reference, and unset stored
    // nothing.
    EXPECT_EQ(installed.store->count(), 2);
}
