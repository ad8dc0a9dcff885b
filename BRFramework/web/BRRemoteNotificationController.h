#pragma once

#include "platform/foundation/dispatch/MainQueue.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
namespace platform {
class UserDefaults;
}

// Asks a notice server whether it has something to show: downloads a small text file and, when the
// answer is usable, hands it to the subclass, which shows it. An unusable answer (a status of 400 or
// more, an empty body, or one the subclass refuses) is tried again after the repeat interval; an
// attempt that gets no answer at all (no connection, a transfer that stood still past its time-out)
// ends silently without a retry. Once a notice was shown, a later check shows it again
// (orderFrontNotification) and downloads nothing.
//
// The file is fetched only from an https address (plain http only to 127.0.0.1, for fixture
// servers); any other address is refused without a request. The request bypasses every cache (no
// local cache is read or written, remote caches are asked not to answer) and gives up a transfer
// that stands still for kTransferTimeout seconds. An answer longer than kMaximumAnswerBytes is not
// read on and counts as unusable.
//
// Two boolean user defaults are named by the owner: the skip-check default (when true, a check that
// is not forced does nothing) and the show-menu default (subclasses set it when they show a notice).
//
// Main thread only: the download runs on a QNetworkAccessManager of the main thread and delivers
// there; the retry is a delayed call on the main queue (platform::Clock), cancelled by the next check
// and on destruction, which also abandons a download under way.
class BRRemoteNotificationController {
public:
    // Placeholder text → replacement text (see the subclass).
    using Parameters = std::map<QString, QString>;
    static constexpr double kTransferTimeout = 60.0;
    static constexpr qint64 kMaximumAnswerBytes = 4096;

    enum class State {
        Idle,        // made, or an attempt ended without a retry
        Downloading, // a request is under way
        Waiting,     // an unusable answer came; the retry is scheduled
        Shown,       // a notice was shown; later checks only show it again
    };

    // userDefaults: the standard defaults when null.
    BRRemoteNotificationController(QString skipCheckDefaultsName, QString showMenuDefaultsName,
                                   platform::UserDefaults* userDefaults = nullptr);
    virtual ~BRRemoteNotificationController();
    BRRemoteNotificationController(const BRRemoteNotificationController&) = delete;
    BRRemoteNotificationController& operator=(const BRRemoteNotificationController&) = delete;

    // Cancels a waiting retry; then shows the notice again when one was shown, else (unless not
    // forced and the skip-check default is true) stores the address, parameters and interval and
    // downloads the address. repeatInterval in seconds; 0 or less: no retry.
    void checkForRemoteNotification(const QString& urlString, const Parameters& parameters, bool force, double repeatInterval);

    State state() const { return m_state; }
    bool notificationShown() const { return m_notificationShown; }
    const QString& URLString() const { return m_URLString; }
    const Parameters& parameters() const { return m_parameters; }
    double repeatInterval() const { return m_repeatInterval; }
    // Status of the last answer; -1 before one or when the answer was not an HTTP one.
    qint64 httpStatus() const { return m_httpStatus; }
    const QString& skipCheckDefaultsName() const { return m_skipCheckDefaultsName; }
    const QString& showMenuDefaultsName() const { return m_showMenuDefaultsName; }

    // Whether the address may be fetched: https with a host, or http to 127.0.0.1; no user info.
    static bool isAllowedAddress(const QUrl& url);
    // The request sent for the address (cache bypassed, the transfer time-out set).
    QNetworkRequest requestForURL(const QUrl& url) const;
    // Tests shorten the transfer time-out (milliseconds).
    void setTransferTimeoutForTesting(int milliseconds) { m_transferTimeoutMs = milliseconds; }

protected:
    // Whether the downloaded bytes (not empty, status 1 to 399) are a notice; true in the base.
    virtual bool checkDownloadedData(const QByteArray& data);
    // Shows the notice; the base only records that one was shown. Subclasses call it first.
    virtual void showNotificationWithData(const QByteArray& data);
    // Brings the notice shown before to the front again; nothing in the base.
    virtual void orderFrontNotification();

    platform::UserDefaults& userDefaults() const { return *m_userDefaults; }

private:
    void downloadURL(const QString& urlString);
    void repeatDownload();
    void receiveData();
    void connectionDidFinish(QNetworkReply* reply);
    void finishWithAnswer(const QByteArray& data);
    void abandonDownload();
    void cancelRetry();

    QString m_skipCheckDefaultsName;
    QString m_showMenuDefaultsName;
    platform::UserDefaults* m_userDefaults;
    std::unique_ptr<QNetworkAccessManager> m_manager; // made on the first download
    QNetworkReply* m_reply = nullptr;                 // the download under way, owned by m_manager
    QByteArray m_receivedData;
    bool m_answerTooLong = false;
    qint64 m_httpStatus = -1;
    bool m_notificationShown = false;
    State m_state = State::Idle;
    platform::CancellationToken m_retry;
    QString m_URLString;
    Parameters m_parameters;
    double m_repeatInterval = 0;
    int m_transferTimeoutMs = int(kTransferTimeout * 1000);
};
