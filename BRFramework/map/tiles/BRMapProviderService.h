#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <mutex>
#include <optional>

class BRMapPreferences;
class BRMapProvider;

// The address prefix and access token of the providers whose tiles need them, from the maker's
// provider service, as one tile cache holds them.
//
// An answer is kept for a day (86400 s on platform::Clock; asked again after that). After a failed
// request the service is not asked for five minutes: meanwhile the previous answer is used when
// there is one, and without one the tiles that need it fail at once. Requests go only to an https address (plain http only to the loopback host), carry
// the settings' User-Agent, are capped at 64 KB, and their prefix is taken only when it is an
// https address on a host the settings allow. Logs name the provider, never an address or token.
//
// Thread-safe: the tile cache's workers ask it; one request runs at a time in the whole process.
class BRMapProviderService {
public:
    struct Info {
        QString prefix; // "URL"
        QString token;  // "token"
        bool operator==(const Info&) const = default;
    };

    static constexpr double kAnswerLifetime = 86400.0;
    static constexpr double kPauseAfterFailure = 300.0;
    static constexpr qsizetype kMaximumAnswerBytes = 64 * 1024;
    static constexpr double kTimeout = 15.0;

    // The held answer when it is fresh, else a new one from the service (synchronously, on the
    // calling thread, which must not be the thread serving the service); nullopt without one.
    // userAgent is the settings' effective one, read on the main thread.
    std::optional<Info> currentRequestURLInfo(const BRMapPreferences& preferences, const BRMapProvider& provider,
                                              const QString& userAgent);
    // The held answer, whatever its age.
    std::optional<Info> heldInfo() const;

    // The body of an answer: more than 19 bytes of Base64 text of gzip data of a JSON object whose
    // "URL" and "token" are strings, inflated to at most 64 KB. nullopt for anything else.
    static std::optional<Info> decodeAnswer(const QByteArray& body);
    // An https address, or http to the loopback host.
    static bool isAllowedServiceAddress(const QUrl& url);
    // An https address on one of the hosts (or http to the loopback host when it is listed).
    static bool isAllowedPrefix(const QString& prefix, const QStringList& allowedHosts);
    // The request address from the settings; empty when a part is missing.
    static QString requestAddress(const BRMapPreferences& preferences, const BRMapProvider& provider);

private:
    mutable std::mutex m_lock;
    std::optional<Info> m_info;
    double m_infoTime = 0;
    std::optional<double> m_failureTime;
};
