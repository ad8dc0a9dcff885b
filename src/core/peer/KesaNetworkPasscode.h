#pragma once

#include <QString>

// The passcodes by which a document accepts a peer document without asking: 64 lowercase
// hexadecimal characters, the SHA-256 digest of the UTF-8 text of a new UUID (36 characters, upper
// case) made from the system's secure random source. Any thread.
class KesaNetworkPasscode {
public:
    KesaNetworkPasscode() = delete;

    static QString generatePasscode();
    // Whether the two texts are equal, in a time that does not depend on where they differ (only on
    // their lengths); two empty texts never match.
    static bool passcodesMatch(const QString& issued, const QString& received);
};
