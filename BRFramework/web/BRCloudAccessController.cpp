/*
 * Runs a service's download in the background and reports on it. startDownload queues
 * downloadInBackground, which tells the delegate of the start, runs the subclass's doDownload and
 * posts the result; the start, the steps and the end reach the delegate on the main thread,
 * downloaded objects on the calling thread. Progress, state and output are shared between these
 * threads under m_mutex, which is never held while the delegate is called. The JSON helpers give
 * subclasses a parsed answer only when its root has the expected kind.
 */
#include "BRFramework/web/BRCloudAccessController.h"

#include "BRFramework/BRDateArithmetic.h"
#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/JsonValue.h"

// Takes the present time as the end of the sync period; the constructor below accepts any moment,
// which makes the cut-off date repeatable.
BRCloudAccessController::BRCloudAccessController(const QString& serviceName, int64_t downloadLimit, int64_t syncDays,
                                                 const QString& consumerKey, const QString& consumerSecret,
                                                 BRAuthorizationAccessControllerDelegate* delegate,
                                                 const QString& callbackURLString, const QString& callbackParameterName,
                                                 int32_t size)
    : BRCloudAccessController(serviceName, downloadLimit, syncDays, platform::Date::now(), consumerKey, consumerSecret, delegate,
                              callbackURLString, callbackParameterName, size)
{
}

BRCloudAccessController::BRCloudAccessController(const QString& serviceName, int64_t downloadLimit, int64_t syncDays,
                                                 platform::Date now, const QString& consumerKey, const QString& consumerSecret,
                                                 BRAuthorizationAccessControllerDelegate* delegate,
                                                 const QString& callbackURLString, const QString& callbackParameterName,
                                                 int32_t size)
    : BRAuthorizationAccessController(consumerKey, consumerSecret, delegate, callbackURLString, callbackParameterName, size),
      m_serviceName(serviceName), m_downloadLimit(downloadLimit)
{
    // Only a positive syncDays sets a cut-off date; otherwise m_cutOffDate keeps its default.
    if (syncDays > 0)
        m_cutOffDate = dateBySubtractingUnits(now, BRDateUnitDay, -syncDays, currentCalendarWithCustomFirstWeekDay());
}

void BRCloudAccessController::startDownload()
{
    // Keeps the controller alive until the operation has run, even if its owner lets go of it. The
    // controller must therefore be held by a shared_ptr. The cast below is needed because
    // shared_from_this gives the base type.
    std::shared_ptr<BRAuthorizationAccessController> self = shared_from_this();
    BRSharedOperationQueue().addOperation([self] { static_cast<BRCloudAccessController&>(*self).downloadInBackground(); });
}

void BRCloudAccessController::downloadInBackground()
{
    // Waits, so the delegate has heard of the start before doDownload sends any step or object.
    // Capturing plain this is enough for a call that ends before this method goes on.
    platform::MainQueue::postAndWait([this] {
        if (BRCloudAccessControllerDownloadDelegate* delegate = downloadDelegate()) delegate->BRCloudAccessControllerDidStartDownload(*this);
    });
    const bool success = doDownload();
    // The end is posted without waiting, so the block needs its own hold on the controller. It
    // looks the delegate up when it runs, and thus respects one replaced or removed during the
    // download.
    std::shared_ptr<BRAuthorizationAccessController> self = shared_from_this();
    platform::MainQueue::post([self, success] {
        auto& controller = static_cast<BRCloudAccessController&>(*self);
        if (BRCloudAccessControllerDownloadDelegate* delegate = controller.downloadDelegate())
            delegate->BRCloudAccessControllerDidFinishDownloadSuccess(controller, success);
    });
}

// Keeps the front of the list: a limit of 25 leaves the first 25 of 40 items, so callers must put
// the items they want most first. Zero or less means no limit.
QStringList BRCloudAccessController::limitDownloadedItems(const QStringList& items) const
{
    if (m_downloadLimit <= 0 || items.size() <= m_downloadLimit) return items;
    return items.mid(0, qsizetype(m_downloadLimit));
}

void BRCloudAccessController::sendDownloadStepCompletedNotification(const QString& task, int64_t step, int64_t total)
{
    {
        // Released before the delegate is called: its handler reads the progress through getters
        // that take this mutex on the main thread, while this thread waits for that handler.
        // Holding it would block both.
        std::lock_guard lock(m_mutex);
        m_currentTaskName = task;
        m_progressStep = step;
        m_totalSteps = total;
    }
    platform::MainQueue::postAndWait([this] {
        if (BRCloudAccessControllerDownloadDelegate* delegate = downloadDelegate())
            delegate->BRCloudAccessControllerDidCompleteDownloadStep(*this);
    });
}

// Calls the delegate directly on the caller's thread. False also when there is no delegate, so an
// object nobody received does not count as delivered.
bool BRCloudAccessController::sendDownloadedObjectOnBackgroundThread(const platform::Value& object)
{
    BRCloudAccessControllerDownloadDelegate* delegate = downloadDelegate();
    return delegate && delegate->BRCloudAccessControllerDidFinishDownloadOfObject(*this, object);
}

void BRCloudAccessController::updateDownloadStateWithKey(const QString& key, const platform::Value& object)
{
    // One lock spans reading, changing and writing back, so two threads adding different keys do
    // not lose each other's entry. An unset state starts as an empty dictionary.
    std::lock_guard lock(m_mutex);
    platform::ValueDictionary state = m_downloadState.value_or(platform::ValueDictionary());
    state.insert(key, object);
    m_downloadState = std::move(state);
}

// Unreadable JSON and a root of another kind, such as [1, 2], both give nothing; {} gives an empty
// dictionary.
std::optional<platform::ValueDictionary> BRCloudAccessController::dictionaryFromJSONData(const QByteArray& json)
{
    const std::optional<platform::Value> value = platform::valueFromJson(json);
    if (!value || !value->isDictionary()) return std::nullopt;
    return value->toDictionary();
}

// Missing keys are skipped: asked for a and b, {"a": 1, "c": 2} gives only a. When none is present
// the result is nothing, not an empty dictionary, so {} gives nothing here.
std::optional<platform::ValueDictionary> BRCloudAccessController::dictionaryFromJSONDataForKeys(const QByteArray& json,
                                                                                              const QStringList& keys)
{
    const std::optional<platform::ValueDictionary> all = dictionaryFromJSONData(json);
    if (!all) return std::nullopt;
    platform::ValueDictionary some;
    for (const QString& key : keys)
        if (all->contains(key)) some.insert(key, all->value(key));
    if (some.isEmpty()) return std::nullopt;
    return some;
}

// The counterpart for a list at the root: [] gives an empty array, {} gives nothing.
std::optional<platform::ValueArray> BRCloudAccessController::arrayFromJSONData(const QByteArray& json)
{
    const std::optional<platform::Value> value = platform::valueFromJson(json);
    if (!value || !value->isArray()) return std::nullopt;
    return value->toArray();
}

// The lock covers reading the pointer only; the delegate is used after it is released and must
// outlive such calls.
BRCloudAccessControllerDownloadDelegate* BRCloudAccessController::downloadDelegate() const
{
    std::lock_guard lock(m_mutex);
    return m_downloadDelegate;
}

void BRCloudAccessController::setDownloadDelegate(BRCloudAccessControllerDownloadDelegate* delegate)
{
    std::lock_guard lock(m_mutex);
    m_downloadDelegate = delegate;
}

QString BRCloudAccessController::serviceName() const
{
    std::lock_guard lock(m_mutex);
    return m_serviceName;
}

void BRCloudAccessController::setServiceName(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_serviceName = name;
}

QString BRCloudAccessController::currentTaskName() const
{
    std::lock_guard lock(m_mutex);
    return m_currentTaskName;
}

void BRCloudAccessController::setCurrentTaskName(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_currentTaskName = name;
}

int64_t BRCloudAccessController::progressStep() const
{
    std::lock_guard lock(m_mutex);
    return m_progressStep;
}

// Changes the step alone; sendDownloadStepCompletedNotification sets task, step and total
// together, so that no reader sees a new step beside an old total between them.
void BRCloudAccessController::setProgressStep(int64_t step)
{
    std::lock_guard lock(m_mutex);
    m_progressStep = step;
}

int64_t BRCloudAccessController::totalSteps() const
{
    std::lock_guard lock(m_mutex);
    return m_totalSteps;
}

void BRCloudAccessController::setTotalSteps(int64_t total)
{
    std::lock_guard lock(m_mutex);
    m_totalSteps = total;
}

// Returns a copy, so the caller can go through it without the lock while a download replaces the
// list.
platform::ValueArray BRCloudAccessController::outputDataObjects() const
{
    std::lock_guard lock(m_mutex);
    return m_outputDataObjects;
}

void BRCloudAccessController::setOutputDataObjects(const platform::ValueArray& objects)
{
    std::lock_guard lock(m_mutex);
    m_outputDataObjects = objects;
}

std::optional<platform::ValueDictionary> BRCloudAccessController::downloadState() const
{
    std::lock_guard lock(m_mutex);
    return m_downloadState;
}

// Passing nothing clears the state, and the next updateDownloadStateWithKey starts a new one.
void BRCloudAccessController::setDownloadState(std::optional<platform::ValueDictionary> state)
{
    std::lock_guard lock(m_mutex);
    m_downloadState = std::move(state);
}
