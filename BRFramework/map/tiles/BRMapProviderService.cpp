/*
 * Obtains the address prefix and token for providers with dynamic tile addresses and holds the
 * last good answer. currentRequestURLInfo looks first at the held answer and the last failure;
 * failing those it builds an address with requestAddress, sends it synchronously, and passes the
 * body through decodeAnswer and isAllowedPrefix before storing the result. The process-wide lock
 * is taken first and kept across the request, while the object's own lock guards just the held
 * fields and is released during network traffic, so heldInfo does not wait for the service.
 */
#include "BRFramework/map/tiles/BRMapProviderService.h"

#include "BRFramework/BRBase64.h"
#include "BRFramework/net/BRURLRequests.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/map/settings/BRMapProvider.h"
#include "platform/foundation/dispatch/Clock.h"
#include "platform/foundation/values/Compression.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/Log.h"

#include <QHostAddress>
#include <vector>

namespace {

// One service request at a time in the whole process.
std::mutex& serviceRequestLock()
{
    static std::mutex lock;
    return lock;
}

bool isLoopbackHost(const QString& host)
{
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

constexpr int kShortestAnswer = 19;
constexpr double kTimeTolerance = 1e-6;

} // namespace

std::optional<BRMapProviderService::Info> BRMapProviderService::decodeAnswer(const QByteArray& body)
{
    if (body.size() <= kShortestAnswer || body.size() > kMaximumAnswerBytes) return std::nullopt;
    // Base64 turns four characters into at most three bytes, so twice the body's size is ample
    // room. decodedLength goes in as the capacity and comes back as the number of bytes written.
    std::vector<uint8_t> decoded(size_t(body.size()) * 2);
    size_t decodedLength = decoded.size();
    if (!BRBase64Decode(body.constData(), size_t(body.size()), decoded.data(), decodedLength)) return std::nullopt;
    // The size limit is applied again to the inflated data, because a small gzip body can expand
    // to many times its length.
    const auto json = platform::gzipInflate(QByteArray(reinterpret_cast<const char*>(decoded.data()), qsizetype(decodedLength)),
                                            kMaximumAnswerBytes);
    if (!json) return std::nullopt;
    const auto value = platform::valueFromJson(*json, 8, kMaximumAnswerBytes);
    if (!value || !value->isDictionary()) return std::nullopt;
    const platform::ValueDictionary& answer = value->toDictionary();
    const platform::Value prefix = answer.value(QStringLiteral("URL"));
    const platform::Value token = answer.value(QStringLiteral("token"));
    if (!prefix.isString() || !token.isString()) return std::nullopt;
    return Info{prefix.toString(), token.toString()};
}

bool BRMapProviderService::isAllowedServiceAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

bool BRMapProviderService::isAllowedPrefix(const QString& prefix, const QStringList& allowedHosts)
{
    // Strict mode makes a malformed prefix invalid instead of having QUrl repair it into an
    // address other than the text that tiles will use.
    const QUrl url(prefix, QUrl::StrictMode);
    if (!isAllowedServiceAddress(url) || !url.userInfo().isEmpty()) return false;
    // Whole host names are compared: a listed "example.org" does not admit "tiles.example.org".
    return allowedHosts.contains(url.host(), Qt::CaseInsensitive);
}

QString BRMapProviderService::requestAddress(const BRMapPreferences& preferences, const BRMapProvider& provider)
{
    const QString format = preferences.mapInfoRequestURIFormat();
    const QString client = preferences.mapInfoRequestURIClient();
    const QString state = preferences.mapInfoRequestURIState();
    const QString version = preferences.mapInfoRequestURIVersion();
    if (format.isEmpty() || provider.name().isEmpty() || client.isEmpty() || state.isEmpty() || version.isEmpty())
        return QString();
    // Encoding keeps a name with reserved characters inside its own part of the address: "a/b"
    // becomes "a%2Fb". The state goes the other way and is percent-decoded before it is inserted.
    const auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    return platform::formatC(format, encoded(provider.name()), encoded(client),
                             QUrl::fromPercentEncoding(state.toUtf8()), encoded(version));
}

std::optional<BRMapProviderService::Info> BRMapProviderService::heldInfo() const
{
    std::lock_guard guard(m_lock);
    return m_info;
}

std::optional<BRMapProviderService::Info> BRMapProviderService::currentRequestURLInfo(const BRMapPreferences& preferences,
                                                                                      const BRMapProvider& provider,
                                                                                      const QString& userAgent)
{
    if (!provider.usesDynamicRequestURL()) return std::nullopt;
    // Workers that arrive during a request wait here and then find its answer or its failure time
    // in the check below, so one expiry does not set off a request per tile.
    std::lock_guard serial(serviceRequestLock());
    {
        std::lock_guard guard(m_lock);
        // An answer stored at 1000 s is used up to 87400 s. After a failure at 87500 s the next
        // request waits until 87800 s, and the expired answer is returned until then.
        const double now = platform::Clock::now();
        // Ages within a microsecond of a limit count as the limit: the sum of a time and a duration
        // is rounded to the time's precision.
        if (m_info && now - m_infoTime <= kAnswerLifetime + kTimeTolerance) return m_info;
        // Meanwhile an older answer, if any, is what there is.
        if (m_failureTime && now - *m_failureTime < kPauseAfterFailure - kTimeTolerance) return m_info;
    }
    const QString address = requestAddress(preferences, provider);
    const QUrl url(address);
    const QByteArray name = provider.name().toUtf8();
    if (address.isEmpty() || !isAllowedServiceAddress(url)) {
        BR_LOG("BRMap: No usable provider service address for \"%s\"", name.constData());
        std::lock_guard guard(m_lock);
        // An unusable address counts as a failure too, which spaces out this log line as well as
        // the retries.
        m_failureTime = platform::Clock::now();
        return m_info;
    }

    BRURLRequest request;
    request.request = QNetworkRequest(url);
    request.request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.timeoutInterval = kTimeout;
    request.maximumBodyBytes = kMaximumAnswerBytes;
    BRURLResponse response;
    platform::Error error;
    const auto body = sendSynchronousRequest(request, &response, &error);

    std::optional<Info> answer;
    if (!body || response.statusCode > 399) {
        BR_LOG("BRMap: Failed to get request URL for \"%s\"\nHTTP Status: %d", name.constData(), response.statusCode);
    } else {
        answer = decodeAnswer(*body);
        // A prefix on another host discards the token with it, and the answer is then handled like
        // a failed request.
        if (answer && !isAllowedPrefix(answer->prefix, preferences.mapInfoAllowedPrefixHosts())) answer.reset();
        BR_LOG("BRMap: %s map URLs for \"%s\"", answer ? "Successfully updated" : "Failed to update", name.constData());
    }
    std::lock_guard guard(m_lock);
    if (answer) {
        m_info = answer;
        m_infoTime = platform::Clock::now();
        m_failureTime.reset();
        return m_info;
    }
    m_failureTime = platform::Clock::now();
    // The previous answer stays.
    return m_info;
}
