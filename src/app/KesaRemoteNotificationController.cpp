/*
 * Turns the bytes of a downloaded notice into a web address and opens it in the browser. Both the
 * check of a download and its showing go through pageURLFromData, so they accept the same notices;
 * the page shown last is kept so that it can be opened again.
 */
#include "src/app/KesaRemoteNotificationController.h"

#include "platform/appkit/Workspace.h"
#include "platform/foundation/files/UserDefaults.h"

namespace {

// The notice's one line without its final line break; nothing when the bytes are not one line of
// printable ASCII of the allowed length.
std::optional<QString> noticeLine(QByteArray bytes)
{
    // Only one line break is taken off: in "a\n\n" the second one stays and fails the character
    // check below.
    if (bytes.endsWith("\r\n")) bytes.chop(2);
    else if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.isEmpty() || bytes.size() > KesaRemoteNotificationController::kMaximumTextLength) return std::nullopt;
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, they fail the second.
    for (const char c : bytes)
        if (c < 0x20 || c > 0x7e) return std::nullopt;
    return QString::fromLatin1(bytes);
}

} // namespace

QString KesaRemoteNotificationController::replaceURLParameters(const QString& text, const Parameters& parameters)
{
    QString result = text;
    // A later key is also replaced inside values put in by earlier keys.
    for (const auto& [key, value] : parameters)
        if (!key.isEmpty()) result.replace(key, value);
    return result;
}

std::optional<QUrl> KesaRemoteNotificationController::pageURLFromData(const QByteArray& data, const Parameters& parameters)
{
    const std::optional<QString> line = noticeLine(data);
    // Tested before the replacement, so a parameter cannot supply the scheme; the finished address
    // is tested again below.
    if (!line || !line->startsWith(QLatin1String("https://"))) return std::nullopt;
    const QUrl url(replaceURLParameters(*line, parameters), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

bool KesaRemoteNotificationController::checkDownloadedData(const QByteArray& data)
{
    return pageURLFromData(data, parameters()).has_value();
}

void KesaRemoteNotificationController::showNotificationWithData(const QByteArray& data)
{
    BRRemoteNotificationController::showNotificationWithData(data);
    const std::optional<QUrl> page = pageURLFromData(data, parameters());
    if (!page) return;
    m_pageURL = *page;
    platform::openURL(m_pageURL);
    userDefaults().setBool(true, showMenuDefaultsName());
}

void KesaRemoteNotificationController::orderFrontNotification()
{
    if (!m_pageURL.isEmpty()) platform::openURL(m_pageURL);
}
