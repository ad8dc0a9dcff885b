#pragma once

#include "platform/foundation/files/FileWrapper.h"
#include "platform/foundation/dispatch/OperationQueue.h"
#include "src/core/model/KesaTrackCoordinator.h"
#include "src/core/model/KesaTrackFileSource.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>

// Loads the tracks of a document's activities on demand: queued on one serial worker, with the
// result handed to the activity on the main thread, or at once on the calling thread.
//
// A track comes from the activity's compressed cache (activities read from an archive that carried
// the track inline) or from the document's track file for the activity's unique id. At most one
// queued load is pending per activity; a second request while it is pending is ignored. Each queued
// load waits a moment before it reads (scrolling views ask for many tracks and withdraw most of
// them again); the wait runs on platform::Clock, not on the worker, so the waits of many requests
// overlap. A load withdrawn before it reads never reads, and one withdrawn later installs nothing.
//
// Threads: queued requests, withdrawals, the end of each wait, the installation of queued loads
// and the destructor happen on the main thread. Immediate loads run on the calling thread; the bookkeeping of pending
// loads is guarded, so an immediate load may come from another thread. A load that only reads
// (loadTrackForActivityImmediately) leaves the bookkeeping and the activity alone, but for a track
// that belongs to a summary the activity has not taken yet: on the main thread the activity takes
// that summary and the track is installed, as a queued load does (or the activity is reported when
// it cannot take it); on another thread no track is handed out, and the caller loads it on the
// main thread (makeTrackAvailableForActivityImmediately).
class KesaDataTrackCoordinator : public KesaTrackCoordinator {
public:
    // What one load needs: where the compressed track comes from.
    struct LoadInfo {
        Activity* activity = nullptr;
        platform::FileWrapperPtr wrapper; // the package's track file
        QByteArray compressedCache;       // the activity's in-memory copy
        bool loadImmediately = false;     // deliver on the loading thread
        int64_t storedPointCount = -1;    // the activity's point count, bounding the inflation
        // Told when the track file cannot be read (from the loading thread).
        const KesaTrackFileSource* source = nullptr;
        QString uniqueId;
        // Set when the track file belongs to a summary read again (KesaTrackFileSource::StoredTrack):
        // the activity takes that summary on the main thread right before the track is installed.
        std::function<bool(Activity&)> takeSummary;
    };

    // The source supplies the track files (the document); it must outlive the coordinator. The
    // delay is how long a queued load waits before it reads.
    explicit KesaDataTrackCoordinator(KesaTrackFileSource* trackFiles, double loadDelaySeconds = 0.1);
    // Queued loads never start; one already running delivers nothing.
    ~KesaDataTrackCoordinator() override;
    KesaDataTrackCoordinator(const KesaDataTrackCoordinator&) = delete;
    KesaDataTrackCoordinator& operator=(const KesaDataTrackCoordinator&) = delete;

    void makeTrackAvailableForActivity(Activity& activity) override;
    void makeTrackAvailableForActivityImmediately(Activity& activity) override;
    std::optional<TrackPointVector> loadTrackForActivityImmediately(Activity& activity) override;
    void relinquishTrackForActivity(Activity& activity) override;

    // nullopt when there is nothing to load (no cache and no track file).
    std::optional<LoadInfo> loadInfoForActivity(Activity& activity, bool loadImmediately) const;
    // Decodes the track of the load information; touches no activity and no bookkeeping.
    static std::optional<TrackPointVector> loadTrackDataUndelayedWithInfo(const LoadInfo& info);
    static const void* keyForActivity(const Activity& activity) { return &activity; }

    bool isLoadPendingForActivity(const Activity& activity) const;
    int numberOfPendingLoads() const;

    struct State;

private:
    KesaTrackFileSource* m_trackFiles;
    double m_loadDelay;
    std::shared_ptr<State> m_state;
    platform::OperationQueue m_queue;
};
