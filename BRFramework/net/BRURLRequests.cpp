/*
 * Turns Qt's asynchronous network calls into one blocking call. sendSynchronousRequest puts a copy
 * of the request in a shared Exchange, posts it to the network thread and sleeps until the
 * exchange is done. On that thread send starts one hop and replyFinished judges its end: a
 * redirection that may be followed rewrites the exchange's request and goes back to send, every
 * other end settles the outcome and calls finish. The outcome is written without the exchange's
 * mutex, so the caller may touch the exchange only before posting it and after the wait.
 */
#include "BRFramework/net/BRURLRequests.h"

#include "BRFramework/net/BRHTTPCookieStorage.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Asked only when a reply ended without an HTTP status; an answer such as 404 has one and never
// gets here.
long long urlErrorCode(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return kBRURLErrorTimedOut; // only the transfer timeout cancels
    case QNetworkReply::HostNotFoundError: return kBRURLErrorCannotFindHost;
    case QNetworkReply::ConnectionRefusedError: return kBRURLErrorCannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError: return kBRURLErrorNetworkConnectionLost;
    case QNetworkReply::SslHandshakeFailedError: return kBRURLErrorSecureConnectionFailed;
    case QNetworkReply::ProtocolUnknownError: return kBRURLErrorUnsupportedURL;
    default: return kBRURLErrorUnknown;
    }
}

platform::Error urlError(long long code, const QString& text)
{
    return platform::Error(QString::fromLatin1(kBRURLErrorDomain), code, text);
}

// One exchange, from the caller's thread to the network thread and back. The network thread
// fills the outcome and sets done; the caller waits for it.
struct Exchange {
    // The caller's copy; followRedirect rewrites it in place, so each hop starts from the request
    // the last one left.
    BRURLRequest request;
    int redirects = 0;

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // Set even for an empty answer: its absence is what tells sendSynchronousRequest that the
    // exchange failed.
    std::optional<QByteArray> body;
    BRURLResponse response;
    platform::Error error;

    // Must come after the last write to the outcome, since setting done under the mutex is what
    // makes those writes visible to the caller. The caller may return before notify_all has run;
    // the network thread's own shared_ptr keeps the condition variable alive until then.
    void finish()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }
};

// The thread every exchange runs on, with the one manager (kept connections, the cookie jar). Made
// on first use and never destroyed (the process may end while it is waiting); it stops when the
// application object goes, after which requests fail at once.
class NetworkThread : public QThread {
public:
    static NetworkThread& shared()
    {
        // The initialiser runs once, and other threads calling shared() meanwhile wait for it. It
        // returns only after run() has published the manager, so a first post() is not mistaken
        // for one after shutdown.
        static NetworkThread* thread = [] {
            auto* made = new NetworkThread;
            made->start();
            std::unique_lock lock(made->m_mutex);
            made->m_ready.wait(lock, [made] { return made->m_started; });
            if (QCoreApplication::instance()) qAddPostRoutine([] { NetworkThread::shared().stop(); });
            return made;
        }();
        return *thread;
    }

    // Runs fn on the network thread with its manager; false when the thread has stopped.
    bool post(std::function<void(QNetworkAccessManager&)> fn)
    {
        // Held until the call is queued: run() needs the same lock to clear m_manager, so the
        // manager cannot be destroyed between the test and invokeMethod.
        std::lock_guard lock(m_mutex);
        if (!m_manager) return false;
        QNetworkAccessManager* manager = m_manager;
        // The manager lives on the network thread, so the queued call runs in that thread's event
        // loop. A true result means queued, not sent.
        QMetaObject::invokeMethod(manager, [manager, fn = std::move(fn)] { fn(*manager); }, Qt::QueuedConnection);
        return true;
    }

private:
    void run() override
    {
        // Made inside run() so that it belongs to the network thread; the NetworkThread object
        // itself belongs to the thread that created it.
        QNetworkAccessManager manager;
        BRHTTPCookieStorage& jar = BRHTTPCookieStorage::shared();
        manager.setCookieJar(&jar);
        // The jar outlives the manager (it is the process's); the manager adopts it only when both
        // live on this thread.
        if (jar.parent() == &manager) jar.setParent(nullptr);
        manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        {
            std::lock_guard lock(m_mutex);
            m_manager = &manager;
            m_started = true;
        }
        m_ready.notify_all();
        exec();
        // Locals go in reverse order: the pointer is cleared and the lock released before the
        // manager is destroyed.
        std::lock_guard lock(m_mutex);
        m_manager = nullptr;
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_manager) return;
        }
        // The lock is released by now; holding it across wait() would deadlock, as run() takes it
        // once more before it ends.
        quit();
        wait();
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_started = false;
    QNetworkAccessManager* m_manager = nullptr;
};

// Declared ahead because send and replyFinished call each other, once per hop.
void send(QNetworkAccessManager& manager, const std::shared_ptr<Exchange>& exchange);

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Turns the request into the one for the redirection's target; false (with the error set) when
// the target may not be followed.
bool followRedirect(Exchange& exchange, const QUrl& from, int status, const QByteArray& location)
{
    // Location may be relative: "c" in an answer from path /a/b leads to /a/c.
    const QUrl target = from.resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme().toLower();
    if (!BRMayFollowRedirect(from, target)) {
        exchange.error = urlError(kBRURLErrorRedirectToNonExistentLocation, QStringLiteral("A redirection to an address that is not followed"));
        return false;
    }
    // Counted over the whole chain: the 16th redirection is still followed, the 17th makes the
    // count 17 and fails.
    if (++exchange.redirects > kMaximumRedirects) {
        exchange.error = urlError(kBRURLErrorHTTPTooManyRedirects, QStringLiteral("Too many redirections"));
        return false;
    }
    QNetworkRequest& request = exchange.request.request;
    request.setUrl(target);
    // port() is -1 when the address names none, so going from no port to an explicit 443 counts as
    // a change and drops the headers too.
    if (target.host().compare(from.host(), Qt::CaseInsensitive) != 0 || target.port() != from.port() ||
        scheme != from.scheme().toLower()) {
        // A null value removes the header rather than sending it empty.
        request.setRawHeader("Authorization", QByteArray());
        request.setRawHeader("Cookie", QByteArray());
    }
    const bool post = exchange.request.method == "POST";
    // A PUT becomes a GET on 303 but stays a PUT with its body on 301 or 302; a HEAD stays a HEAD;
    // 307 and 308 change neither method nor body.
    if (status == 303 ? exchange.request.method != "HEAD" : ((status == 301 || status == 302) && post)) {
        exchange.request.method = "GET";
        exchange.request.body.clear();
        request.setRawHeader("Content-Type", QByteArray());
        request.setRawHeader("Content-Length", QByteArray());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }
    return true;
}

void replyFinished(QNetworkAccessManager& manager, const std::shared_ptr<Exchange>& exchange, QNetworkReply* reply,
                   bool tooLarge)
{
    Exchange& out = *exchange;
    out.response.url = reply->url();
    // Tested first because the abort leaves the reply with OperationCanceledError, which
    // urlErrorCode would report as a timeout.
    if (tooLarge) {
        out.error = urlError(kBRURLErrorDataLengthExceedsMaximum, QStringLiteral("The answer is larger than expected"));
        out.finish();
        return;
    }
    // No status means that no HTTP answer came, so the reply's own error tells why.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        out.error = urlError(urlErrorCode(reply->error()), reply->errorString());
        out.finish();
        return;
    }
    const QByteArray location = reply->rawHeader("Location");
    // A redirect status without a Location has nowhere to go and is handed to the caller as an
    // ordinary answer.
    if (isRedirect(status.toInt()) && !location.isEmpty()) {
        // When another hop starts, the exchange stays unfinished and the caller keeps waiting for
        // that hop's replyFinished.
        if (followRedirect(out, reply->url(), status.toInt(), location)) send(manager, exchange);
        else out.finish();
        return;
    }
    // An answer arrived: HTTP errors are answers too, their body and status go to the caller.
    out.body = reply->readAll();
    out.response.statusCode = status.toInt();
    // Keeps the part before the parameters: "text/html; charset=utf-8" becomes "text/html".
    out.response.mimeType = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0).trimmed();
    out.response.headers = reply->rawHeaderPairs();
    out.finish();
}

void send(QNetworkAccessManager& manager, const std::shared_ptr<Exchange>& exchange)
{
    const BRURLRequest& request = exchange->request;
    QNetworkRequest networkRequest = request.request;
    // Set on the request too, as its attribute would override the manager's policy; with Qt
    // following redirections itself, followRedirect's checks would be skipped.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Seconds to milliseconds: 60.0 becomes 60000. The cap of 2.0e9 keeps the conversion within
    // int.
    if (networkRequest.transferTimeout() <= 0 && request.timeoutInterval > 0)
        networkRequest.setTransferTimeout(int(std::min(request.timeoutInterval * 1000.0, 2.0e9)));
    QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
                               ? manager.get(networkRequest)
                               : manager.sendCustomRequest(networkRequest, request.method, request.body);
    // Shared by the two handlers below, which outlive this call.
    auto tooLarge = std::make_shared<bool>(false);
    if (request.maximumBodyBytes > 0)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, tooLarge, limit = request.maximumBodyBytes](qint64 received, qint64) {
                             // A limit of 1000 lets 1000 bytes pass and trips at 1001. The limit
                             // holds for each hop, redirect answers included.
                             if (received <= limit || *tooLarge) return;
                             *tooLarge = true;
                             // abort() makes the reply emit finished, so the flag has to be set
                             // before it.
                             reply->abort();
                         });
    // The handler's copy of the pointer keeps the exchange alive during the hop. deleteLater,
    // because a reply must not be deleted inside its own signal; replyFinished can still read it.
    QObject::connect(reply, &QNetworkReply::finished, reply, [&manager, exchange, reply, tooLarge] {
        reply->deleteLater();
        replyFinished(manager, exchange, reply, *tooLarge);
    });
}

} // namespace

// Expects a resolved target: a bare path has neither scheme nor host and is refused.
bool BRMayFollowRedirect(const QUrl& from, const QUrl& to)
{
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
    return !(from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"));
}

// Either pointer may be null. *response is also written after a transport failure, but not when
// the network is shut down; *error is left alone on success. Must not run on the network thread,
// which would then wait for itself.
std::optional<QByteArray> sendSynchronousRequest(const BRURLRequest& request, BRURLResponse* response,
                                                 platform::Error* error, bool /*indicateNetworkUse*/)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->request = request;
    if (!NetworkThread::shared().post([exchange](QNetworkAccessManager& manager) { send(manager, exchange); })) {
        if (error) *error = urlError(kBRURLErrorUnknown, QStringLiteral("The network is shut down"));
        return std::nullopt;
    }
    std::unique_lock lock(exchange->mutex);
    // The predicate covers an exchange that finished before the wait began, as well as spurious
    // wake-ups.
    exchange->finished.wait(lock, [&] { return exchange->done; });
    if (response) *response = exchange->response;
    if (!exchange->body) {
        if (error) *error = exchange->error;
        return std::nullopt;
    }
    return exchange->body;
}
