/*
 * Looks up message properties and converts a PeerError to and from the properties of an error
 * reply. Both directions pass their texts through cutErrorText(), so neither side's input can
 * exceed the cap.
 */
#include "platform/network/PeerMessage.h"

namespace platform {

namespace {

// A text cut to at most kPeerMaxErrorTextBytes of UTF-8, never inside a character.
QString cutErrorText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= kPeerMaxErrorTextBytes) return text;
    // The text is longer than the cap here, so utf8[end] is a valid index. With 1023 ASCII bytes
    // and then a two-byte character, byte 1024 is a continuation byte, end steps back to 1023 and
    // the whole character is dropped.
    qsizetype end = kPeerMaxErrorTextBytes;
    while (end > 0 && (uchar(utf8[end]) & 0xC0) == 0x80) --end; // back to a character's first byte
    utf8.truncate(end);
    return QString::fromUtf8(utf8);
}

} // namespace

QString peerProperty(const PeerProperties& properties, const QString& key)
{
    for (const auto& [k, v] : properties)
        if (k == key) return v;
    return QString();
}

PeerError PeerError::transport(long long code, const QString& text)
{
    return PeerError{QString::fromLatin1(kPeerTransportErrorDomain), code,
                     {{QString::fromLatin1(kPeerLocalizedDescriptionKey), text}}};
}

PeerProperties peerErrorReplyProperties(const PeerError& error)
{
    PeerProperties properties{{QString::fromLatin1(kPeerErrorDomainKey), cutErrorText(error.domain)},
                              {QString::fromLatin1(kPeerErrorCodeKey), QString::number(error.code)}};
    // Entries without a key are left out because peerPropertiesBlock() refuses the whole block for
    // one empty key.
    for (const auto& [key, value] : error.info)
        if (!key.isEmpty()) properties.append({cutErrorText(key), cutErrorText(value)});
    return properties;
}

PeerError peerErrorFromReplyProperties(const PeerProperties& properties)
{
    const QString domainKey = QString::fromLatin1(kPeerErrorDomainKey);
    const QString codeKey = QString::fromLatin1(kPeerErrorCodeKey);
    PeerError error;
    error.domain = cutErrorText(peerProperty(properties, domainKey));
    // A missing or non-numeric code converts to 0 and so takes the fallback below, which replaces
    // domain and code together; the remaining texts are still kept in info.
    error.code = peerProperty(properties, codeKey).toLongLong();
    if (error.domain.isEmpty() || error.code == 0) {
        error.domain = QString::fromLatin1(kPeerTransportErrorDomain);
        error.code = kPeerUnknownRemoteError;
    }
    for (const auto& [key, value] : properties)
        if (key != domainKey && key != codeKey) error.info.append({cutErrorText(key), cutErrorText(value)});
    return error;
}

} // namespace platform
