#include "src/core/model/KesaDataTrackCoordinator.h"

#include "BRFramework/BRArchivedFileWrappers.h"
#include "platform/foundation/dispatch/Clock.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/Operation.h"
#include "src/core/model/Activity.h"

#include <mutex>
#include <unordered_map>

struct KesaDataTrackCoordinator::State {
    // One pending queued load. The activity is held weakly when it is owned by a shared pointer, so
    // that a load finishing after the activity went away installs nothing.
    struct Pending {
        platform::OperationPtr operation;
        platform::Clock::CallId wait = 0; // the wait before the read is queued; 0 once it has ended
        std::weak_ptr<platform::Object> weakActivity;
        bool shared = false;
        // The worker's result, handed over under the state's lock.
        std::optional<TrackPointVector> track;
    };

    mutable std::mutex mutex;
    std::unordered_map<const void*, Pending> index;

    // Removes and cancels the pending load of the key, if any.
    void withdraw(const void* key)
    {
        platform::OperationPtr operation;
        platform::Clock::CallId wait = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = index.find(key);
            if (it == index.end()) return;
            operation = std::move(it->second.operation);
            wait = it->second.wait;
            index.erase(it);
        }
        platform::Clock::cancel(wait);
        operation->cancel();
    }

    // Whether the operation is still the pending load of the key; with the lock held.
    bool isCurrent(const void* key, const platform::Operation* operation) const
    {
        auto it = index.find(key);
        return it != index.end() && it->second.operation.get() == operation;
    }
};

KesaDataTrackCoordinator::KesaDataTrackCoordinator(KesaTrackFileSource* trackFiles, double loadDelaySeconds)
    : m_trackFiles(trackFiles), m_loadDelay(loadDelaySeconds), m_state(std::make_shared<State>()),
      m_queue(QStringLiteral("KesaDataTrackCoordinator"))
{
    m_queue.setMaxConcurrentOperationCount(1);
}

KesaDataTrackCoordinator::~KesaDataTrackCoordinator()
{
    m_queue.setSuspended(true);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (const auto& [key, pending] : m_state->index) platform::Clock::cancel(pending.wait);
        m_state->index.clear();
    }
    m_queue.cancelAllOperations();
    // The queue's destructor waits for a running load; what it hands to the main thread finds no
    // state any more.
}

std::optional<KesaDataTrackCoordinator::LoadInfo> KesaDataTrackCoordinator::loadInfoForActivity(Activity& activity,
                                                                                                bool loadImmediately) const
{
    LoadInfo info;
    info.activity = &activity;
    info.loadImmediately = loadImmediately;
    info.storedPointCount = activity.numberOfTrackPoints();
    info.uniqueId = activity.uniqueId();
    info.source = m_trackFiles;
    if (activity.hasLegacyCompressedTrackCache()) {
        info.compressedCache = activity.compressedTrackCache();
        return info;
    }
    if (!m_trackFiles) return std::nullopt;
    KesaTrackFileSource::StoredTrack stored = m_trackFiles->storedTrackForUniqueId(activity.uniqueId());
    if (!stored.file) return std::nullopt;
    info.wrapper = std::move(stored.file);
    if (stored.takeSummary) {
        // The track is checked against the summary it was saved with.
        info.storedPointCount = stored.summaryPointCount;
        info.takeSummary = std::move(stored.takeSummary);
    }
    return info;
}

std::optional<TrackPointVector> KesaDataTrackCoordinator::loadTrackDataUndelayedWithInfo(const LoadInfo& info)
{
    QByteArray data = info.compressedCache;
    platform::Error error;
    if (info.wrapper) {
        const platform::Value value = objectByDecodingArchiveInFileWrapper(
            info.wrapper, QStringLiteral("compressedTrackCache"), {"NSData", "NSMutableData"}, &error);
        data = value.isData() ? value.toData() : QByteArray();
        if (data.isEmpty() && error.text.isEmpty()) error.text = QStringLiteral("The track file holds no compressed track");
    }
    std::optional<TrackPointVector> track;
    if (!data.isEmpty())
        track = Activity::trackFromCompressedData(data, &error,
                                                  info.storedPointCount >= 0 ? std::optional<int64_t>(info.storedPointCount) : std::nullopt);
    // A track file beside a summary that counts other points is another save's track (a save
    // interrupted between the two renames and then copied or damaged, say): never shown as this
    // activity's track.
    if (track && info.wrapper && info.storedPointCount > 0 && int64_t(track->size()) != info.storedPointCount) {
        error.text =
            QStringLiteral("its file holds %1 points where the activity's summary counts %2: the two were not saved "
                           "together")
                .arg(track->size())
                .arg(info.storedPointCount);
        track.reset();
    }
    if (track || (data.isEmpty() && !info.wrapper)) return track;
    BR_LOG("A track was not loaded: %s", qUtf8Printable(error.text));
    if (info.wrapper && info.source) info.source->trackFileCouldNotBeRead(info.uniqueId, error.text);
    return track;
}

void KesaDataTrackCoordinator::makeTrackAvailableForActivity(Activity& activity)
{
    const void* key = keyForActivity(activity);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->index.count(key)) return;
    }
    std::optional<LoadInfo> info = loadInfoForActivity(activity, false);
    if (!info) return;

    std::weak_ptr<State> weakState = m_state;
    auto operation = std::make_shared<platform::Operation>([weakState, key, info = std::move(*info)](
                                                               platform::Operation& op) {
        if (op.isCancelled()) return;
        std::optional<TrackPointVector> track = loadTrackDataUndelayedWithInfo(info);
        const platform::Operation* self = &op;
        {
            std::shared_ptr<State> state = weakState.lock();
            if (!state) return;
            std::lock_guard<std::mutex> lock(state->mutex);
            // Withdrawn meanwhile: nothing to hand over.
            if (!state->isCurrent(key, self)) return;
            state->index.find(key)->second.track = std::move(track);
        }
        platform::MainQueue::post([weakState, key, self, takeSummary = info.takeSummary] {
            std::shared_ptr<State> state = weakState.lock();
            if (!state) return;
            State::Pending pending;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                // Withdrawn, or replaced by a later request: this load installs nothing.
                if (!state->isCurrent(key, self)) return;
                auto it = state->index.find(key);
                pending = std::move(it->second);
                state->index.erase(it);
            }
            // A track that did not decode leaves the activity available for another try.
            if (!pending.track) return;
            std::shared_ptr<platform::Object> alive = pending.weakActivity.lock();
            if (pending.shared && !alive) return;
            auto* activity = static_cast<Activity*>(const_cast<void*>(key));
            // The summary saved with the track first, in the same turn: no view sees a mixed pair.
            if (takeSummary && !takeSummary(*activity)) return;
            activity->setTrack(std::move(pending.track));
        });
    });

    State::Pending pending;
    pending.operation = operation;
    pending.weakActivity = activity.weak_from_this();
    pending.shared = !pending.weakActivity.expired();
    // The wait runs on the interface clock, off the worker: a withdrawal during it cancels the
    // call and so spares the read, and waits of many requests run side by side instead of one
    // after another on the single worker. The call runs on the main thread, as does the
    // destructor, which cancels every wait: a call that finds its load still pending finds the
    // coordinator alive.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    pending.wait = platform::Clock::callAfter(m_loadDelay, [this, weakState, key, self = operation.get()] {
        std::shared_ptr<State> state = weakState.lock();
        if (!state) return;
        platform::OperationPtr ready;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            if (!state->isCurrent(key, self)) return;
            auto& current = state->index.find(key)->second;
            current.wait = 0;
            ready = current.operation;
        }
        m_queue.addOperation(ready);
    });
    m_state->index.emplace(key, std::move(pending));
}

void KesaDataTrackCoordinator::makeTrackAvailableForActivityImmediately(Activity& activity)
{
    m_state->withdraw(keyForActivity(activity));
    std::optional<LoadInfo> info = loadInfoForActivity(activity, true);
    if (!info) return;
    auto track = loadTrackDataUndelayedWithInfo(*info);
    if (!track || (info->takeSummary && !info->takeSummary(activity))) return;
    activity.setTrack(std::move(track));
}

std::optional<TrackPointVector> KesaDataTrackCoordinator::loadTrackForActivityImmediately(Activity& activity)
{
    // A pure read: a view's pending request stays in place and still installs its track.
    std::optional<LoadInfo> info = loadInfoForActivity(activity, true);
    if (!info) return std::nullopt;
    if (!info->takeSummary) return loadTrackDataUndelayedWithInfo(*info);
    // A track of a newer summary is no track of the activity until it takes that summary, which
    // only the main thread may do: there the read goes the display's way (the pair taken and
    // installed, or reported), elsewhere the caller loads it on the main thread.
    if (!platform::MainQueue::isMainThread()) return std::nullopt;
    m_state->withdraw(keyForActivity(activity));
    std::optional<TrackPointVector> track = loadTrackDataUndelayedWithInfo(*info);
    if (!track || !info->takeSummary(activity)) return std::nullopt;
    activity.setTrack(TrackPointVector(*track));
    return track;
}

void KesaDataTrackCoordinator::relinquishTrackForActivity(Activity& activity)
{
    m_state->withdraw(keyForActivity(activity));
}

bool KesaDataTrackCoordinator::isLoadPendingForActivity(const Activity& activity) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->index.count(keyForActivity(activity)) > 0;
}

int KesaDataTrackCoordinator::numberOfPendingLoads() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return int(m_state->index.size());
}
