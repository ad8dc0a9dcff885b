/*
 * One function that strips a URL, but only when it has a query.
 */
#include "BRFramework/BRURLs.h"

QUrl URLByDeletingQuery(const QUrl& url)
{
    if (!url.hasQuery()) return url;
    QUrl result = url;
    result.setQuery(QString());
    result.setFragment(QString());
    result.setPassword(QString());
    return result;
}
