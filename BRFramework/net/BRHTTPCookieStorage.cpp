/*
 * Puts one mutex around Qt's cookie jar so that several threads can share its cookies. Each
 * override locks, then calls the base version by its qualified name.
 */
#include "BRFramework/net/BRHTTPCookieStorage.h"

#include <QMutexLocker>

BRHTTPCookieStorage& BRHTTPCookieStorage::shared()
{
    // Never destroyed: the network thread may still hold it while the process ends.
    static BRHTTPCookieStorage* storage = new BRHTTPCookieStorage;
    return *storage;
}

QList<QNetworkCookie> BRHTTPCookieStorage::cookiesForURL(const QUrl& url) const { return cookiesForUrl(url); }

int BRHTTPCookieStorage::deleteCookiesForURL(const QUrl& url)
{
    QMutexLocker lock(&m_mutex);
    int deleted = 0;
    // One lock spans lookup and removal, so no cookie changes in between. The lookup returns its
    // own list, which deleting leaves intact. Secure cookies are matched, and so deleted, only for
    // an encrypted URL.
    for (const QNetworkCookie& cookie : QNetworkCookieJar::cookiesForUrl(url))
        deleted += QNetworkCookieJar::deleteCookie(cookie) ? 1 : 0;
    return deleted;
}

void BRHTTPCookieStorage::deleteAllCookies()
{
    QMutexLocker lock(&m_mutex);
    setAllCookies({});
}

QList<QNetworkCookie> BRHTTPCookieStorage::cookiesForUrl(const QUrl& url) const
{
    QMutexLocker lock(&m_mutex);
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool BRHTTPCookieStorage::setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url)
{
    QMutexLocker lock(&m_mutex);
    // The base calls the virtual insertCookie for each accepted cookie, which locks again on this
    // thread, so m_mutex must be recursive.
    return QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
}

bool BRHTTPCookieStorage::insertCookie(const QNetworkCookie& cookie)
{
    QMutexLocker lock(&m_mutex);
    return QNetworkCookieJar::insertCookie(cookie);
}

bool BRHTTPCookieStorage::updateCookie(const QNetworkCookie& cookie)
{
    QMutexLocker lock(&m_mutex);
    return QNetworkCookieJar::updateCookie(cookie);
}

bool BRHTTPCookieStorage::deleteCookie(const QNetworkCookie& cookie)
{
    QMutexLocker lock(&m_mutex);
    return QNetworkCookieJar::deleteCookie(cookie);
}
