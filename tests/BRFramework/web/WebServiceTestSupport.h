#pragma once

// What the tests of the web services share: the user's browser played on the event loop, the
// sign-in sheet without a window that opens it, delegates that record how a sign-in and a download
// went, and a home folder of the test's own (for the debug copies).

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BROAuthAuthorizeUIController.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace webtest {

// The user's browser: visits an address on the main event loop as a browser would, following
// redirections, and keeps what it saw.
class FakeBrowser {
public:
    void visit(const QUrl& url)
    {
        opened << url;
        QNetworkReply* reply = m_network.get(QNetworkRequest(url));
        ++m_pending;
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            landed << reply->url();
            reply->deleteLater();
            --m_pending;
        });
    }
    bool idle() const { return m_pending == 0; }
    QList<QUrl> opened;
    QList<QUrl> landed;
    QList<int> statuses;

private:
    QNetworkAccessManager m_network;
    int m_pending = 0;
};

inline FakeBrowser* g_browser = nullptr;

// The sheet without a window, whose browser is the fake one.
class BrowserSheet : public BROAuthAuthorizeUIController {
public:
    using BROAuthAuthorizeUIController::BROAuthAuthorizeUIController;

protected:
    bool openAuthorizeAddress(const QUrl& url) override
    {
        if (!g_browser) return false;
        g_browser->visit(url);
        return true;
    }
};

// Installs the browser sheet with a fake browser for the scope.
class BrowserScope {
public:
    BrowserScope()
    {
        g_browser = &browser;
        BROAuthAuthorizeUIController::setFactory([](const QString& callback, const QString& parameter, int32_t size) {
            return std::make_unique<BrowserSheet>(callback, parameter, size);
        });
    }
    ~BrowserScope()
    {
        BROAuthAuthorizeUIController::setFactory({});
        g_browser = nullptr;
    }
    FakeBrowser browser;
};

// Hears how a sign-in ended.
class RecordingAuthorizationDelegate : public BRAuthorizationAccessControllerDelegate {
public:
    void authorizationAccessControllerDidFinishAuthorization(BRAuthorizationAccessController&) override { outcome = QStringLiteral("finished"); }
    void authorizationAccessControllerDidCancelAuthorization(BRAuthorizationAccessController&) override { outcome = QStringLiteral("cancelled"); }
    QString outcome;
};

// Waits for the end of a download.
class EndOfDownload : public BRCloudAccessControllerDownloadDelegate {
public:
    void BRCloudAccessControllerDidStartDownload(BRCloudAccessController&) override {}
    void BRCloudAccessControllerDidCompleteDownloadStep(BRCloudAccessController&) override {}
    void BRCloudAccessControllerDidFinishDownloadSuccess(BRCloudAccessController&, bool success) override { result = success; }
    bool BRCloudAccessControllerDidFinishDownloadOfObject(BRCloudAccessController&, const platform::Value&) override { return true; }
    std::optional<bool> result;
};

// Records a download: its steps ("task step/total"), the objects handed over (their import
// succeeds unless importSucceeds says otherwise) and the result.
class RecordingDownload : public BRCloudAccessControllerDownloadDelegate {
public:
    void BRCloudAccessControllerDidStartDownload(BRCloudAccessController&) override { started = true; }
    void BRCloudAccessControllerDidCompleteDownloadStep(BRCloudAccessController& controller) override
    {
        steps << QStringLiteral("%1 %2/%3").arg(controller.currentTaskName()).arg(controller.progressStep()).arg(controller.totalSteps());
    }
    void BRCloudAccessControllerDidFinishDownloadSuccess(BRCloudAccessController&, bool success) override { result = success; }
    bool BRCloudAccessControllerDidFinishDownloadOfObject(BRCloudAccessController&, const platform::Value& object) override
    {
        std::lock_guard lock(m_mutex);
        objects.push_back(object);
        return !importSucceeds || importSucceeds(object);
    }
    std::function<bool(const platform::Value&)> importSucceeds;
    bool started = false;
    QStringList steps;
    std::vector<platform::Value> objects;
    std::optional<bool> result;

private:
    std::mutex m_mutex;
};

// Runs a download to its end; its result (nullopt when it never ended).
inline std::optional<bool> runDownload(BRCloudAccessController& controller, RecordingDownload& recording)
{
    controller.setDownloadDelegate(&recording);
    controller.startDownload();
    if (!testsupport::runUntil([&] { return recording.result.has_value(); })) return std::nullopt;
    return recording.result;
}

// A home folder of the test's own for the scope (debug copies go below it).
class HomeScope {
public:
    HomeScope() : m_previous(qgetenv("HOME")), path(testsupport::temporaryFolder()) { qputenv("HOME", path.toUtf8()); }
    ~HomeScope() { qputenv("HOME", m_previous); }
    // Makes "<home>/Kesalog-Debug/<service>/" and gives its path with the trailing "/".
    QString makeDebugFolder(const QString& service) const
    {
        const QString folder = path + QStringLiteral("/Kesalog-Debug/") + service + QLatin1Char('/');
        QDir().mkpath(folder);
        return folder;
    }
    QStringList filesBelow() const;

private:
    QByteArray m_previous;

public:
    const QString path;
};

inline QStringList HomeScope::filesBelow() const
{
    QStringList files;
    QDir home(path);
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        QDir dir(folder);
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir()) walk(info.filePath());
            else files << home.relativeFilePath(info.filePath());
        }
    };
    walk(path);
    files.sort();
    return files;
}

// The query of a request target as items.
inline QUrlQuery queryOf(const QString& target) { return QUrlQuery(target.section(QLatin1Char('?'), 1)); }

} // namespace webtest
