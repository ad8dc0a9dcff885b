#pragma once

#include "BRFramework/web/BRAuthorizationAccessController.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class BRCloudAccessController;

// Hears how a download goes, in this order: started (once), any number of steps and objects
// interleaved as the download reports them, finished (once, also after a stop). Everything but the
// objects arrives on the main thread; objects arrive on the download's worker. Not owned by the
// controller; the owner clears it when the end arrives.
class BRCloudAccessControllerDownloadDelegate {
public:
    virtual ~BRCloudAccessControllerDownloadDelegate() = default;
    virtual void BRCloudAccessControllerDidStartDownload(BRCloudAccessController& controller) = 0;
    virtual void BRCloudAccessControllerDidCompleteDownloadStep(BRCloudAccessController& controller) = 0;
    virtual void BRCloudAccessControllerDidFinishDownloadSuccess(BRCloudAccessController& controller, bool success) = 0;
    // One downloaded item (an import root: JSON data or a dictionary), on the worker. Answers
    // whether its import succeeded; only then does the controller count the item as downloaded.
    virtual bool BRCloudAccessControllerDidFinishDownloadOfObject(BRCloudAccessController& controller, const platform::Value& object) = 0;
};

// The base of the download controllers: a service name, the download limits, the download state
// kept in the document between syncs, progress, cancellation, and the frame that runs a download on
// the shared background queue (BRSharedOperationQueue).
//
// The frame: startDownload (main thread) queues the download and returns. On the worker the start
// reaches the delegate on the main thread while the worker waits; doDownload runs (requests are
// synchronous); its steps reach the delegate on the main thread while the worker waits, its objects
// on the worker; then the end is posted to the main thread without waiting, so it comes after every
// main-thread call the download made. The queued work keeps the controller alive until then.
//
// Threads: the properties a download writes while the main thread reads them (task name, step,
// total, output objects, download state, delegate) are read and written whole under a lock;
// `canceled` is atomic and only goes from false to true. Made with std::make_shared.
class BRCloudAccessController : public BRAuthorizationAccessController {
public:
    BRCloudAccessController(const QString& serviceName, int64_t downloadLimit, int64_t syncDays, const QString& consumerKey,
                            const QString& consumerSecret, BRAuthorizationAccessControllerDelegate* delegate,
                            const QString& callbackURLString, const QString& callbackParameterName, int32_t size);
    // The same with the moment the sync days count back from (tests).
    BRCloudAccessController(const QString& serviceName, int64_t downloadLimit, int64_t syncDays, platform::Date now,
                            const QString& consumerKey, const QString& consumerSecret,
                            BRAuthorizationAccessControllerDelegate* delegate, const QString& callbackURLString,
                            const QString& callbackParameterName, int32_t size);

    void startDownload();
    void stopDownload() { m_canceled.store(true); }

    // The whole download, on the worker; the base does nothing and answers false.
    virtual bool doDownload() { return false; }
    // The list cut to what one download may fetch: the first downloadLimit items when the limit is
    // above 0, else all.
    virtual QStringList limitDownloadedItems(const QStringList& items) const;

    // Helpers for downloads, callable on the worker.
    // Sets task, step and total (a total below 1: unknown), then tells the delegate on the main
    // thread and waits for it.
    void sendDownloadStepCompletedNotification(const QString& task, int64_t step, int64_t total);
    // Hands one item to the delegate on this thread; answers whether its import succeeded.
    bool sendDownloadedObjectOnBackgroundThread(const platform::Value& object);
    // Replaces the download state by a copy with key set (a one-key state when there was none).
    void updateDownloadStateWithKey(const QString& key, const platform::Value& object);
    // JSON readers: the top-level object or array, nullopt for anything else or broken text.
    static std::optional<platform::ValueDictionary> dictionaryFromJSONData(const QByteArray& json);
    // Only those of the keys the object has; nullopt when it has none of them.
    static std::optional<platform::ValueDictionary> dictionaryFromJSONDataForKeys(const QByteArray& json, const QStringList& keys);
    static std::optional<platform::ValueArray> arrayFromJSONData(const QByteArray& json);

    BRCloudAccessControllerDownloadDelegate* downloadDelegate() const;
    void setDownloadDelegate(BRCloudAccessControllerDownloadDelegate* delegate);
    QString serviceName() const;
    void setServiceName(const QString& name);
    int64_t downloadLimit() const { return m_downloadLimit; }
    // Items that began before it are not downloaded; none when the sync days are 0 or less.
    const std::optional<platform::Date>& cutOffDate() const { return m_cutOffDate; }
    // The present a download asks up to; by default the system clock. Set before a download starts
    // (tests give a fixed moment); read on the worker.
    void setClock(std::function<platform::Date()> now) { m_now = std::move(now); }
    platform::Date now() const { return m_now(); }
    QString currentTaskName() const;
    void setCurrentTaskName(const QString& name);
    int64_t progressStep() const;
    void setProgressStep(int64_t step);
    int64_t totalSteps() const;
    void setTotalSteps(int64_t total);
    bool canceled() const { return m_canceled.load(); }
    void setCanceled(bool canceled) { m_canceled.store(canceled); }
    platform::ValueArray outputDataObjects() const;
    void setOutputDataObjects(const platform::ValueArray& objects);
    // nullopt: no state yet.
    std::optional<platform::ValueDictionary> downloadState() const;
    void setDownloadState(std::optional<platform::ValueDictionary> state);
    bool resyncEverything() const { return m_resyncEverything.load(); }
    void setResyncEverything(bool on) { m_resyncEverything.store(on); }
    bool sendIndividualObjectsOnBackgroundThread() const { return m_sendIndividualObjects.load(); }
    // A service that signs on with the user's name and password answers true when the sign-on of its
    // last download failed (read after the end callback); false for every other service.
    virtual bool loginFailed() const { return false; }
    void setSendIndividualObjectsOnBackgroundThread(bool on) { m_sendIndividualObjects.store(on); }

private:
    void downloadInBackground();

    mutable std::mutex m_mutex; // guards the fields below it up to m_downloadState
    BRCloudAccessControllerDownloadDelegate* m_downloadDelegate = nullptr;
    QString m_serviceName;
    QString m_currentTaskName;
    int64_t m_progressStep = 0;
    int64_t m_totalSteps = 0;
    platform::ValueArray m_outputDataObjects;
    std::optional<platform::ValueDictionary> m_downloadState;

    const int64_t m_downloadLimit;
    std::optional<platform::Date> m_cutOffDate;
    std::function<platform::Date()> m_now = [] { return platform::Date::now(); };
    std::atomic<bool> m_canceled{false};
    std::atomic<bool> m_resyncEverything{false};
    std::atomic<bool> m_sendIndividualObjects{false};
};
