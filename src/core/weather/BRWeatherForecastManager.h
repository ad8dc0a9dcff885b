#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class BRMapCoordinate;
class QNetworkAccessManager;
class QNetworkReply;

// What came back from the server besides the body.
struct BRHTTPResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The client of the weather-forecast web service: builds the request address from a coordinate
// and a time, makes the GET and hands the decoded JSON answer or the error back on the main
// thread. The service's base address (its HTTPS host with the path "/forecast/") and the API key
// are configuration: nothing is built in, and without both no request is made. The key is part of
// the request path, so every text that might be logged or handed on (addresses, error texts) goes
// through redacted() first.
//
// Both are stored settings: the base address in the user defaults, the key in the system keyring
// (SecretStore) under a fixed reference, never in a settings file. The shared client reads them
// when it is made; configureFromSettings() reads them again after a change.
class BRWeatherForecastManager {
public:
    using Success = std::function<void(const platform::Value& answer)>;
    using Failure = std::function<void(const platform::Error& error, const std::optional<BRHTTPResponse>& response)>;

    // Error domain and codes of failures.
    static constexpr const char* kErrorDomain = "BRWeatherForecastManager";
    enum ErrorCode : int {
        ErrorNetwork = -1,          // transport failure (no route, refused, time-out...)
        ErrorCancelled = -999,      // the request was cancelled (invalidateAndCancel)
        ErrorBadStatus = -1011,     // an HTTP status outside 200-299
        ErrorCannotDecode = -1016,  // the answer is not JSON
        ErrorUnsupportedURL = -1002, // an address the key may not be sent to
    };

    BRWeatherForecastManager();
    ~BRWeatherForecastManager(); // cancels running requests without calling back
    BRWeatherForecastManager(const BRWeatherForecastManager&) = delete;
    BRWeatherForecastManager& operator=(const BRWeatherForecastManager&) = delete;

    // The shared client, made on first use (configured from the settings) and kept for the run.
    static BRWeatherForecastManager& sharedManager();

    // Where the configuration is stored.
    static constexpr const char* kServiceURLDefaultsKey = "BRWeatherForecastServiceURL";
    static constexpr const char* kAPIKeySecretReference = "BRWeatherForecastAPIKey";
    // Takes the base address and the key from the settings (an unset one clears it here). True
    // when both are set and the address may carry the key (see isUsableServiceURL).
    bool configureFromSettings();
    // Stores the base address (user defaults) and the key (keyring); a null or empty value removes
    // the setting. Then configures this client from them. False, with *error, when the keyring
    // refuses the key or the address is not usable; nothing is stored then.
    bool storeConfiguration(const QUrl& baseURL, const QString& apiKey, platform::Error* error = nullptr);
    // The key travels in the request path: only HTTPS addresses are used. Plain HTTP to this
    // computer (loopback addresses, "localhost") is taken only while a test allows it.
    static bool isUsableServiceURL(const QUrl& url);
    // For tests that serve answers from 127.0.0.1 without TLS; off unless a test switches it on.
    static void setAllowsPlainHTTPToLoopbackForTesting(bool allowed);

    QString APIKey() const { return m_apiKey; }
    void setAPIKey(const QString& key) { m_apiKey = key; }
    // E.g. "https://weather.example/forecast/"; a missing trailing "/" is added.
    QUrl baseURL() const { return m_baseURL; }
    void setBaseURL(const QUrl& url);

    // False (and a log line) when the key is missing: calling the service without one is a
    // programming error, not a failure to report through the failure callback.
    bool checkForAPIKey() const;

    // One name as it is; several joined with ","; none: a null text.
    static QString stringForExclusions(const QStringList& exclusions);
    // The request address relative to the base address: "<key>/<lat>,<lon>[,<time>]" and the
    // query (exclude, extend, lang, units=si). Numbers in the C locale.
    QString urlStringforLatitude(double latitude, double longitude, double time, const QStringList& exclusions,
                                 const QString& extend, const QString& language) const;

    // GET of the forecast at the coordinate and time (nullopt: now) in English; the callbacks run
    // on the main thread, exactly one of them per request sent. Returns false when no request was
    // made (no key or no base address), in which case neither callback is called.
    bool retrieveWeatherForCoordinate(const BRMapCoordinate& coordinate, std::optional<platform::Date> timestamp,
                                      const QStringList& exclusions, Success success, Failure failure);

    // Cancels every running request; each reports ErrorCancelled through its failure callback.
    void invalidateAndCancel();
    int runningRequestCount() const { return int(m_running.size()); }

    // The text with the API key replaced by "<redacted>".
    QString redacted(const QString& text) const { return redactedText(text, m_apiKey); }
    // The text with the secret (as it is and percent-encoded) replaced by "<redacted>".
    static QString redactedText(const QString& text, const QString& secret);

private:
    void send(const QUrl& url, Success success, Failure failure);
    void finished(QNetworkReply* reply, const Success& success, const Failure& failure);

    QString m_apiKey;
    QUrl m_baseURL;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<QNetworkReply*> m_running;
};
