#pragma once

#include <QUrl>

// The URL without its query: scheme, user name, host, port and path are kept; query, fragment
// and password go (the result names a place, e.g. in a saved window frame, and must not carry
// a secret). A URL without a query is returned as it is.
QUrl URLByDeletingQuery(const QUrl& url);
