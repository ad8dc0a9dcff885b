#pragma once

// Secret-valued settings as declared properties. The archive holds only the reference under which
// the secret is filed in the SecretStore, written only while one is set; the secret itself is never
// archived. A row names the reference's archive key:
//
//     static constexpr Row<platform::SecretValue> twitterAuthorizationInfo{
//         "twitterAuthorizationInfo", &C::m_twitterAuthorizationInfo, Archived::As,
//         "twitterAuthorizationInfoReference"};
//
// A secret that an older version kept in the clear is moved to the store after the rows are read
// (moveClearSecret), typically from under the row's key.

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/keyring/SecretStore.h"

namespace platform {

template <>
struct DeclaredArchiveForm<SecretValue> {
    static void encode(KeyedArchiver& coder, const SecretValue& secret, const char* key)
    {
        if (secret.isSet()) coder.encodeObject(Value(secret.reference()), QLatin1StringView(key));
    }
    // The reference only; the secret stays in the store until asked for.
    static SecretValue decode(KeyedUnarchiver& coder, const char* key)
    {
        SecretValue secret;
        secret.setReference(decodeText(coder, QLatin1StringView(key)));
        return secret;
    }
};

// Moves a secret stored in the clear under key (a value of the given classes) into the secret
// store; an archive without one leaves the secret as it is. A class not listed fails the decode.
inline void moveClearSecret(KeyedUnarchiver& coder, SecretValue& secret, const ArchiveClassList& classes,
                            const char* key)
{
    const Value clear = coder.decodeObjectOfClasses(classes, QLatin1StringView(key));
    if (!clear.isNull()) secret.setValue(clear);
}

} // namespace platform
