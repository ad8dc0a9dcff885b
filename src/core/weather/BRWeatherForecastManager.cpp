/*
 * Fetches a forecast over HTTPS and reports the decoded JSON or an error through callbacks. A
 * request passes the key and address checks on the caller's thread, then moves to the main thread,
 * where the network manager and the list of running replies are used without a lock. The size
 * limit and cancellation don't report for themselves: they mark the reply and abort it, and the
 * one completion handler turns the mark into an error. Configuration comes from the user defaults
 * and the keyring, and has to be in place before a request is accepted.
 */
#include "src/core/weather/BRWeatherForecastManager.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/DebugLog.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/keyring/SecretStore.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <atomic>
#include <mutex>

using platform::Value;

namespace {

// The answer of the service is a small dictionary; anything far larger or deeper is not one.
constexpr qint64 kMaximumForecastAnswerBytes = 4 * 1024 * 1024;
// Limits the nesting the JSON decoder accepts; an answer it refuses is reported as
// ErrorCannotDecode.
constexpr int kMaximumForecastAnswerDepth = 64;
// What the platform's HTTP sessions use when the caller sets no time-out of its own.
constexpr int kDefaultForecastTransferTimeoutMs = 60000;
// Both marks are dynamic properties set on a reply before abort(). Qt reports an aborted reply as
// a cancelled operation whatever the reason, so finished() needs them to tell a cancellation from
// an oversized answer.
const char* const kForecastCancelledProperty = "brForecastCancelled";
const char* const kForecastTooLargeProperty = "brForecastTooLarge";

platform::Error forecastError(int code, const QString& text)
{
    return platform::Error(QString::fromLatin1(BRWeatherForecastManager::kErrorDomain), code, text);
}

} // namespace

BRWeatherForecastManager::BRWeatherForecastManager() = default;

BRWeatherForecastManager::~BRWeatherForecastManager()
{
    // Works on a copy and disconnects each reply before aborting it, since abort() emits finished
    // at once and would otherwise call back into an object being destroyed.
    const QList<QNetworkReply*> running = m_running;
    m_running.clear();
    for (QNetworkReply* reply : running) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        delete reply;
    }
}

BRWeatherForecastManager& BRWeatherForecastManager::sharedManager()
{
    static BRWeatherForecastManager* shared = nullptr;
    static std::once_flag once;
    // Configuring inside call_once makes other threads wait, so none of them gets a client whose
    // settings are not read yet.
    std::call_once(once, [] {
        shared = new BRWeatherForecastManager(); // kept for the run
        shared->configureFromSettings();
    });
    return *shared;
}

namespace {
// Atomic because the address check reads it on whichever thread starts a request.
std::atomic<bool> g_allowsPlainHTTPToLoopback{false};
}

void BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(bool allowed)
{
    g_allowsPlainHTTPToLoopback = allowed;
}

bool BRWeatherForecastManager::isUsableServiceURL(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return true;
    if (scheme != u"http" || !g_allowsPlainHTTPToLoopback) return false;
    const QString host = url.host();
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool BRWeatherForecastManager::configureFromSettings()
{
    const QString address =
        platform::UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(kServiceURLDefaultsKey));
    const QUrl url(address, QUrl::StrictMode);
    // An unusable stored address is logged and then treated like an unset one; an empty setting is
    // normal and stays silent.
    if (!address.isEmpty() && !isUsableServiceURL(url)) {
        platform::logText(QStringLiteral("BRWeatherForecastManager: the stored address of the weather service is not "
                                         "an HTTPS address; it is not used"));
        setBaseURL(QUrl());
    } else {
        setBaseURL(address.isEmpty() ? QUrl() : url);
    }
    // Without a service there is nothing to ask the keyring for (which may have to ask the user).
    if (m_baseURL.isEmpty()) {
        setAPIKey(QString());
        return false;
    }
    platform::Error error;
    const std::optional<QByteArray> key =
        platform::SecretStore::shared()->read(QString::fromLatin1(kAPIKeySecretReference), &error);
    // A key that was never stored is an ordinary state, so only other keyring errors are logged.
    // In both cases the key ends up empty and the result is false.
    if (!key && error.isSet() && error.code != platform::SecretStore::NotFound)
        platform::logText(QStringLiteral("BRWeatherForecastManager: the API key could not be read from the keyring: %1")
                              .arg(error.text));
    setAPIKey(key ? QString::fromUtf8(*key) : QString());
    return !m_apiKey.isEmpty() && !m_baseURL.isEmpty();
}

bool BRWeatherForecastManager::storeConfiguration(const QUrl& baseURL, const QString& apiKey, platform::Error* error)
{
    // An empty address skips the check because it asks for the setting to be removed.
    if (!baseURL.isEmpty() && !isUsableServiceURL(baseURL))
        return platform::setError(error, QString::fromLatin1(kErrorDomain), ErrorUnsupportedURL,
                                  QStringLiteral("The address of the weather service must be an HTTPS address"));
    const QString reference = QString::fromLatin1(kAPIKeySecretReference);
    // The keyring comes first because it can refuse: on failure the method returns before the user
    // defaults are touched, so the old address stays in place.
    const bool stored = apiKey.isEmpty() ? platform::SecretStore::shared()->remove(reference, error)
                                         : platform::SecretStore::shared()->store(reference, apiKey.toUtf8(), error);
    if (!stored) return false;
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const QString defaultsKey = QString::fromLatin1(kServiceURLDefaultsKey);
    if (baseURL.isEmpty())
        defaults.removeObjectForKey(defaultsKey);
    else
        defaults.setObject(Value(baseURL.toString()), defaultsKey);
    // Its result is dropped on purpose: true here means that the settings were stored, even if
    // they were just cleared and the client can make no request.
    configureFromSettings();
    return true;
}

void BRWeatherForecastManager::setBaseURL(const QUrl& url)
{
    m_baseURL = url;
    if (!m_baseURL.isEmpty() && !m_baseURL.path().endsWith(u'/')) m_baseURL.setPath(m_baseURL.path() + u'/');
}

bool BRWeatherForecastManager::checkForAPIKey() const
{
    if (!m_apiKey.isEmpty()) return true;
    // Without a key every activity's look-up stops here: said once a run, not once an activity, and
    // as a note only (a fresh installation has no key: a setting left empty, not a fault).
    static std::atomic<bool> said{false};
    // exchange() returns the old value, so just one of several threads arriving together writes
    // the note.
    if (!said.exchange(true))
        BR_DEBUG_LOG(
            "BRWeatherForecastManager: the API key of the weather service is not set; no weather is looked up");
    return false;
}

QString BRWeatherForecastManager::stringForExclusions(const QStringList& exclusions)
{
    if (exclusions.isEmpty()) return QString();
    return exclusions.join(u',');
}

QString BRWeatherForecastManager::urlStringforLatitude(double latitude, double longitude, double time,
                                                       const QStringList& exclusions, const QString& extend,
                                                       const QString& language) const
{
    // The key becomes one path segment whatever it holds.
    const QString key = QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey));
    // Six decimals are always written: latitude 52.5 and longitude 13.4 give "52.500000,13.400000"
    // after the key. A time of 0 means none and adds no third number.
    QString url = platform::formatC(QStringLiteral("%@/%.6f,%.6f"), key, latitude, longitude);
    if (time != 0) url += platform::formatC(QStringLiteral(",%.0f"), time);
    bool query = false;
    // The first parameter is joined with "?", later ones with "&". Commas are left unencoded so
    // that a joined list of exclusions keeps its separators.
    const auto parameter = [&url, &query](const char* name, const QString& value) {
        url += query ? u'&' : u'?';
        url += QString::fromLatin1(name) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value, ","));
        query = true;
    };
    if (!exclusions.isEmpty()) parameter("exclude", stringForExclusions(exclusions));
    if (!extend.isEmpty()) parameter("extend", extend);
    if (!language.isEmpty()) parameter("lang", language);
    parameter("units", QStringLiteral("si"));
    return url;
}

QString BRWeatherForecastManager::redactedText(const QString& text, const QString& secret)
{
    // Replacing an empty search text would insert the marker between all characters, so without a
    // secret the text is returned as it is.
    if (secret.isEmpty()) return text;
    QString out = text;
    out.replace(secret, QStringLiteral("<redacted>"));
    // Request addresses carry the key percent-encoded while other texts may show it raw, so both
    // forms are replaced; the second pass is skipped when encoding changes nothing.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    if (encoded != secret) out.replace(encoded, QStringLiteral("<redacted>"));
    return out;
}

bool BRWeatherForecastManager::retrieveWeatherForCoordinate(const BRMapCoordinate& coordinate,
                                                            std::optional<platform::Date> timestamp,
                                                            const QStringList& exclusions, Success success,
                                                            Failure failure)
{
    if (!checkForAPIKey()) return false;
    if (!m_baseURL.isValid() || m_baseURL.isEmpty()) {
        platform::logText(QStringLiteral("BRWeatherForecastManager: no address of the weather service is configured"));
        return false;
    }
    // Checked again here because setBaseURL() accepts any address, and the key would travel in the
    // path.
    if (!isUsableServiceURL(m_baseURL)) {
        platform::logText(QStringLiteral("BRWeatherForecastManager: the address of the weather service is not an "
                                         "HTTPS address; no request is made"));
        return false;
    }
    const double time = timestamp.value_or(platform::Date::now()).timeIntervalSince1970();
    const QString relative = urlStringforLatitude(coordinate.latitude(), coordinate.longitude(), time, exclusions,
                                                  QString(), QStringLiteral("en"));
    const QUrl url = m_baseURL.resolved(QUrl(relative, QUrl::StrictMode));
    // The URL is complete before the thread changes, so a later change of key or address doesn't
    // affect this request. A result of true says only that the request was handed on; its outcome
    // comes through the callbacks.
    if (platform::MainQueue::isMainThread()) {
        send(url, std::move(success), std::move(failure));
    } else {
        platform::MainQueue::post([this, url, success = std::move(success), failure = std::move(failure)]() mutable {
            send(url, std::move(success), std::move(failure));
        });
    }
    return true;
}

void BRWeatherForecastManager::send(const QUrl& url, Success success, Failure failure)
{
    // Created on the first request, which makes it belong to the main thread; a
    // QNetworkAccessManager may be used only from its own thread.
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setTransferTimeout(kDefaultForecastTransferTimeoutMs);
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = m_network->get(request);
    m_running.append(reply);
    QObject::connect(reply, &QNetworkReply::downloadProgress, m_network.get(), [reply](qint64 received, qint64) {
        // Counts bytes as they arrive, so it doesn't depend on an announced length. Exactly 4 MiB
        // (4194304 bytes) still passes.
        if (received <= kMaximumForecastAnswerBytes) return;
        // Must be set before abort(), which runs finished() before it returns.
        reply->setProperty(kForecastTooLargeProperty, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, m_network.get(),
                     [this, reply, success = std::move(success), failure = std::move(failure)] {
                         finished(reply, success, failure);
                     });
}

void BRWeatherForecastManager::finished(QNetworkReply* reply, const Success& success, const Failure& failure)
{
    m_running.removeOne(reply);
    // Deletion is deferred because this runs inside a signal of the reply itself; the reply also
    // stays readable for the rest of the method.
    reply->deleteLater();

    std::optional<BRHTTPResponse> response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, as when the connection is refused, and the failure
    // callback gets an empty response.
    if (status.isValid()) {
        response = BRHTTPResponse{status.toInt(), reply->rawHeaderPairs()};
    }
    // Logs with the key redacted even when the caller passed no failure callback.
    const auto fail = [&](const platform::Error& error) {
        platform::logText(QStringLiteral("BRWeatherForecastManager: request %1 failed: %2")
                              .arg(redacted(reply->url().toString()), error.text));
        if (failure) failure(error, response);
    };

    // The order of the checks decides which error is reported. Cancellation wins even if a status
    // had already arrived.
    if (reply->property(kForecastCancelledProperty).toBool()) {
        fail(forecastError(ErrorCancelled, QStringLiteral("The request was cancelled")));
        return;
    }
    // Comes before the general error check because Qt also flags statuses such as 404 as reply
    // errors, which would turn ErrorBadStatus into ErrorNetwork.
    if (response && (response->statusCode < 200 || response->statusCode > 299)) {
        fail(forecastError(ErrorBadStatus,
                           platform::formatC(QStringLiteral("The server answered with HTTP status %d"),
                                             response->statusCode)));
        return;
    }
    // Also ahead of the general check, as the abort for size leaves an error on the reply as well.
    if (reply->property(kForecastTooLargeProperty).toBool()) {
        fail(forecastError(ErrorCannotDecode, QStringLiteral("The answer is too large")));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(forecastError(ErrorNetwork, redacted(reply->errorString())));
        return;
    }
    const QByteArray body = reply->readAll();
    const std::optional<Value> answer = platform::valueFromJson(body, kMaximumForecastAnswerDepth);
    if (!answer) {
        fail(forecastError(ErrorCannotDecode, QStringLiteral("The answer is not valid JSON")));
        return;
    }
    if (success) success(*answer);
}

void BRWeatherForecastManager::invalidateAndCancel()
{
    // Iterates over a copy because each abort() runs finished(), which removes the reply from
    // m_running during the loop.
    const QList<QNetworkReply*> running = m_running;
    for (QNetworkReply* reply : running) {
        reply->setProperty(kForecastCancelledProperty, true);
        reply->abort(); // reports through finished()
    }
}
