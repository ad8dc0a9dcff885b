/*
 * Checks an address by scheme and content, then gives it to the replacement function when one is
 * set, otherwise to the desktop.
 */
#include "platform/appkit/Workspace.h"

#include <QDesktopServices>

namespace platform {

namespace {

std::function<bool(const QUrl&)>& handler()
{
    static std::function<bool(const QUrl&)> function;
    return function;
}

} // namespace

bool isOpenableURL(const QUrl& url)
{
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host; its recipient is the path, so "mailto:?subject=x" is refused.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openURL(const QUrl& url)
{
    if (!isOpenableURL(url)) return false;
    if (handler()) return handler()(url);
    return QDesktopServices::openUrl(url);
}

void setOpenURLHandlerForTesting(std::function<bool(const QUrl&)> function) { handler() = std::move(function); }

} // namespace platform
