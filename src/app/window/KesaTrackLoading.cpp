#include "src/app/window/KesaTrackLoading.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/model/TrackPoint.h"

#include <atomic>
#include <memory>
#include <optional>

// Work is shared out by an index that the workers and the main thread take from, so the list is
// finished even while every worker of the shared queue is busy; the main thread waits for the
// last decodes while still serving the queue's calls to it.
void KesaTrackLoading::loadBeforeDrawing(const std::vector<ActivityPtr>& activities)
{
    std::vector<Activity*> missing;
    for (const ActivityPtr& activity : activities) {
        if (!activity) continue;
        activity->keepTrackLoaded(); // shown: a save does not let it go
        if (activity->hasTrackAvailableForLoading()) missing.push_back(activity.get());
    }
    if (missing.empty()) return;
    if (missing.size() == 1) {
        missing.front()->makeTrackAvailableImmediately();
        return;
    }
    struct Shared {
        std::vector<Activity*> activities;
        std::vector<std::optional<TrackPointVector>> tracks;
        std::atomic<size_t> next{0};
        std::atomic<size_t> done{0};
        void work()
        {
            for (size_t i = next++; i < activities.size(); i = next++) {
                tracks[i] = activities[i]->trackOrLoadedTrackData();
                if (++done == activities.size()) platform::MainQueue::wakeMainThreadWaiter();
            }
        }
    };
    auto shared = std::make_shared<Shared>();
    shared->activities = std::move(missing);
    shared->tracks.resize(shared->activities.size());
    const size_t helpers = shared->activities.size() - 1;
    for (size_t i = 0; i < helpers; ++i) BRSharedOperationQueue().addOperation([shared] { shared->work(); });
    shared->work();
    platform::MainQueue::waitOnMainThread([&] { return shared->done.load() == shared->activities.size(); });
    for (size_t i = 0; i < shared->activities.size(); ++i) {
        Activity& activity = *shared->activities[i];
        activity.relinquishTrack(); // a view's pending load installs nothing over this one
        // None read: a track that could not be read, or one saved since beside a newer summary,
        // which only the main thread may let the activity take (the display's load does).
        if (shared->tracks[i])
            activity.setTrack(std::move(shared->tracks[i]));
        else
            activity.makeTrackAvailableImmediately();
    }
}
