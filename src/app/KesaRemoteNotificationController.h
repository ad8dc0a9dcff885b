#pragma once

#include "BRFramework/web/BRRemoteNotificationController.h"

#include <QUrl>
#include <optional>

// The program's notice checker: a notice file holds the address of a page, which is opened in the
// desktop's browser (platform::openURL) and shown again there by a later check, without a download.
// Showing a notice sets the show-menu default to true.
//
// A notice is one line of printable ASCII (a final line break allowed) of at most
// kMaximumTextLength characters that begins with "https://" and, with its parameters replaced,
// reads as an https address with a host. Anything else (plain http, another scheme, "https://"
// further in, an empty text, other bytes, more lines, a longer text) is refused, and the check is
// tried again after its interval.
//
// Main thread only (see the base class).
class KesaRemoteNotificationController : public BRRemoteNotificationController {
public:
    static constexpr int kMaximumTextLength = 2048;

    using BRRemoteNotificationController::BRRemoteNotificationController;

    // The text with every occurrence of each parameter's key replaced by its value, the keys taken
    // in sorted order; nothing else is changed.
    static QString replaceURLParameters(const QString& text, const Parameters& parameters);
    // The page a notice file names (see above); nothing when the bytes are no notice.
    static std::optional<QUrl> pageURLFromData(const QByteArray& data, const Parameters& parameters);

    // The page shown last; empty before.
    const QUrl& pageURL() const { return m_pageURL; }

protected:
    bool checkDownloadedData(const QByteArray& data) override;
    void showNotificationWithData(const QByteArray& data) override;
    void orderFrontNotification() override;

private:
    QUrl m_pageURL;
};
