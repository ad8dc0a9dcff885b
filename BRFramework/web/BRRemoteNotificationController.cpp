/*
 * Fetches one small file and decides from its status, size and content whether to show it, try
 * again later or stop. checkForRemoteNotification() leads to downloadURL(), the bytes gather in
 * m_receivedData, and connectionDidFinish() passes them to finishWithAnswer(), which picks the
 * next state. m_reply marks the current download, so signals from any other reply are ignored.
 */
#include "BRFramework/web/BRRemoteNotificationController.h"

#include "platform/foundation/dispatch/MainThread.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/foundation/values/DebugLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <utility>

namespace {

// No answer came: no HTTP status arrived, or the transport failed (connection, time-out, proxy,
// secure channel) after it did. Any status with its body is an answer, 4xx and 5xx included.
bool isTransportFailure(const QNetworkReply& reply)
{
    const int code = int(reply.error());
    // Qt numbers connection errors from 1 and proxy errors from 101, both below 200, while content
    // errors start at 201. A 404 arrives as error 203 and so counts as an answer.
    return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || (code >= 1 && code < 200);
}

} // namespace

BRRemoteNotificationController::BRRemoteNotificationController(QString skipCheckDefaultsName, QString showMenuDefaultsName,
                                                               platform::UserDefaults* userDefaults)
    : m_skipCheckDefaultsName(std::move(skipCheckDefaultsName)),
      m_showMenuDefaultsName(std::move(showMenuDefaultsName)),
      m_userDefaults(userDefaults ? userDefaults : &platform::UserDefaults::standardUserDefaults())
{
}

// The retry and the reply's handlers capture a bare this, so both must be stopped before the
// object goes.
BRRemoteNotificationController::~BRRemoteNotificationController()
{
    cancelRetry();
    abandonDownload();
}

void BRRemoteNotificationController::checkForRemoteNotification(const QString& urlString, const Parameters& parameters,
                                                                bool force, double repeatInterval)
{
    Q_ASSERT(platform::isMainThread());
    // This comes before the skip-check test, so a check that is then skipped still ends the wait
    // for a retry.
    cancelRetry();
    if (m_notificationShown) {
        orderFrontNotification();
        return;
    }
    if (!force && m_userDefaults->boolForKey(m_skipCheckDefaultsName)) return;
    m_URLString = urlString;
    m_parameters = parameters;
    m_repeatInterval = repeatInterval;
    downloadURL(urlString);
}

bool BRRemoteNotificationController::isAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    // The host is compared as text and not resolved, so plain http to "localhost" is refused.
    return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

QNetworkRequest BRRemoteNotificationController::requestForURL(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setTransferTimeout(m_transferTimeoutMs);
    return request;
}

void BRRemoteNotificationController::downloadURL(const QString& urlString)
{
    // Done before the address is examined, so even a refused address ends the download under way.
    abandonDownload();
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(urlString, QUrl::StrictMode);
    if (!isAllowedAddress(url)) {
        platform::debugLog("Remote notice: address refused (https only)");
        m_state = State::Idle;
        return;
    }
    if (!m_manager) m_manager = std::make_unique<QNetworkAccessManager>();
    m_receivedData.clear();
    m_answerTooLong = false;
    m_httpStatus = -1;
    m_state = State::Downloading;
    QNetworkReply* reply = m_manager->get(requestForURL(url));
    m_reply = reply;
    QObject::connect(reply, &QNetworkReply::readyRead, m_manager.get(), [this, reply] {
        if (reply == m_reply) receiveData();
    });
    QObject::connect(reply, &QNetworkReply::finished, m_manager.get(), [this, reply] { connectionDidFinish(reply); });
}

void BRRemoteNotificationController::repeatDownload()
{
    // The delayed call has just fired, so its token is dropped and cancelRetry() finds nothing to
    // cancel.
    m_retry = {};
    downloadURL(m_URLString);
}

void BRRemoteNotificationController::receiveData()
{
    // Reads at most one byte past the limit, which is enough to prove the answer too long: with
    // 4000 bytes held, up to 97 more are taken, 4097 in all.
    m_receivedData += m_reply->read(kMaximumAnswerBytes + 1 - m_receivedData.size());
    if (m_receivedData.size() <= kMaximumAnswerBytes) return;
    // Not read on: finished comes at once from abort().
    m_answerTooLong = true;
    // connectionDidFinish() runs inside this call and sets m_reply to null, so nothing may use
    // m_reply afterwards.
    m_reply->abort();
}

void BRRemoteNotificationController::connectionDidFinish(QNetworkReply* reply)
{
    if (reply != m_reply) return;
    m_reply = nullptr;
    // The reply is still emitting its signal and is read below, so it must not be deleted
    // directly.
    reply->deleteLater();
    // Picks up bytes that no readyRead has delivered yet.
    if (!m_answerTooLong && reply->isOpen()) m_receivedData += reply->read(kMaximumAnswerBytes + 1 - m_receivedData.size());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_httpStatus = status.isValid() ? status.toLongLong() : -1;
    // Our own abort() also leaves an error below 200. Testing the flag first keeps an overlong
    // answer out of this branch, so it can still be retried.
    if (!m_answerTooLong && isTransportFailure(*reply)) {
        // No answer at all: the attempt ends without a retry.
        m_receivedData.clear();
        m_state = State::Idle;
        return;
    }
    const QByteArray data = std::exchange(m_receivedData, QByteArray());
    // An overlong answer is passed on as empty, which finishWithAnswer() treats as unusable.
    if (m_answerTooLong || data.size() > kMaximumAnswerBytes) finishWithAnswer(QByteArray());
    else finishWithAnswer(data);
}

void BRRemoteNotificationController::finishWithAnswer(const QByteArray& data)
{
    // The subclass is asked last and so never sees an empty body or an error page. A 404 with text
    // goes on to the retry: an interval of 3600 waits an hour, 0 ends in Idle.
    if (m_httpStatus > 0 && m_httpStatus <= 399 && !data.isEmpty() && checkDownloadedData(data)) {
        m_state = State::Shown;
        showNotificationWithData(data);
        return;
    }
    if (m_repeatInterval <= 0) {
        m_state = State::Idle;
        return;
    }
    m_state = State::Waiting;
    m_retry = platform::MainQueue::after(m_repeatInterval, [this] { repeatDownload(); });
}

void BRRemoteNotificationController::abandonDownload()
{
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    if (!reply) return;
    // Disconnected first, because abort() emits finished at once. The state is left as it was;
    // downloadURL() sets it next.
    QObject::disconnect(reply, nullptr, m_manager.get(), nullptr);
    reply->abort();
    reply->deleteLater();
}

void BRRemoteNotificationController::cancelRetry()
{
    if (!m_retry.isValid()) return;
    m_retry.cancel();
    m_retry = {};
    // Only a wait is turned back to Idle; a download under way or a shown notice keeps its state.
    if (m_state == State::Waiting) m_state = State::Idle;
}

bool BRRemoteNotificationController::checkDownloadedData(const QByteArray&)
{
    return true;
}

void BRRemoteNotificationController::showNotificationWithData(const QByteArray&)
{
    // Later checks look at this flag, not at m_state. An override that skips the base call would
    // make the next check download again.
    m_notificationShown = true;
}

void BRRemoteNotificationController::orderFrontNotification()
{
}
