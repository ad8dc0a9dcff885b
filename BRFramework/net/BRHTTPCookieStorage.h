#pragma once

#include <QList>
#include <QMutex>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

// The process's one store of HTTP cookies: every request sent through sendSynchronousRequest
// (BRURLRequests.h) takes part in it, so a cookie that an answer sets is sent again with later
// requests to the same site. It is the program's own jar (in memory, for the run); the desktop
// browser's cookies are neither read nor changed.
//
// Thread-safe: the network thread reads and fills it while any thread lists or deletes cookies.
// Made on first use and kept for the run.
class BRHTTPCookieStorage : public QNetworkCookieJar {
public:
    static BRHTTPCookieStorage& shared();

    // The cookies that a request to the address would carry.
    QList<QNetworkCookie> cookiesForURL(const QUrl& url) const;
    // Deletes every cookie a request to the address would carry; answers how many went.
    int deleteCookiesForURL(const QUrl& url);
    void deleteAllCookies();

    // QNetworkCookieJar, each under the lock.
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url) override;
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool updateCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;

private:
    BRHTTPCookieStorage() = default;
    mutable QRecursiveMutex m_mutex;
};
