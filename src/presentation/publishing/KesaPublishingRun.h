#pragma once

#include "platform/foundation/dispatch/SerialQueue.h"
#include "src/presentation/publishing/KesaPublishingGenerator.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class DateFormatter;
}
class KesaPublishingRun;

// How a run ended: the message that stopped it before anything was written (the folder is
// missing, no folder or read-only), the failures (file and reason) of what it could not write,
// how many activities it went through and whether it was cancelled.
struct KesaPublishingReport {
    QString stopMessage;
    std::vector<KesaPublishingFailure> failures;
    int64_t published = 0;
    bool cancelled = false;
};

// Told on the main thread.
class KesaPublishingRunDelegate {
public:
    virtual ~KesaPublishingRunDelegate() = default;
    // An activity is about to be published; the name to show (location and route, else the date,
    // else empty).
    virtual void publishingRunWillPublishActivity(KesaPublishingRun& run, const QString& progressName) = 0;
    // The files of one more activity are written (done counts them).
    virtual void publishingRunDidAdvance(KesaPublishingRun& run, int64_t done) = 0;
    virtual void publishingRunDidFinish(KesaPublishingRun& run, const KesaPublishingReport& report) = 0;
};

// Publishes activities into a folder with one generator. Each main-loop turn takes one activity:
// when the run was cancelled it stops taking them, else it loads the activity's track, tells the
// delegate its progress name and has the generator make its images and page content (all on the
// main thread, where the model lives, one activity a turn so that the sheet stays responsive);
// a worker of the run's own (a serial queue) encodes and writes the files in order. At most
// kMaximumPendingJobs activities wait for the worker; the next turn waits for it. After the last
// activity (also after a cancel: what was taken is still written) the worker copies the style
// sheet and the map library and the delegate hears the report.
//
// A folder that is missing, no folder or not writable stops the run at start with a message,
// nothing written; an empty list ends at once after the style-sheet step.
//
// Lifetime: made with create(), held by its client (the progress sheet); posted work holds it
// weakly, so a run dropped early does nothing more on the main thread; dropping it waits for the
// files being written. Main thread, except the worker's writing.
class KesaPublishingRun : public std::enable_shared_from_this<KesaPublishingRun> {
public:
    using ActivityPtr = std::shared_ptr<Activity>;
    static constexpr int kMaximumPendingJobs = 2;

    static std::shared_ptr<KesaPublishingRun> create(std::unique_ptr<KesaPublishingGenerator> generator,
                                                      std::vector<ActivityPtr> activities, QString folder,
                                                      QString styleSheetSource);
    ~KesaPublishingRun();

    KesaPublishingRunDelegate* delegate() const { return m_delegate; }
    void setDelegate(KesaPublishingRunDelegate* delegate) { m_delegate = delegate; }
    const std::vector<ActivityPtr>& activities() const { return m_activities; }
    const QString& folder() const { return m_folder; }

    // Checks the folder and posts the first turn (nothing when started already).
    void start();
    // No further activity is taken; the one under way and those waiting are still written.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    const KesaPublishingReport& report() const { return m_report; }

    // Why the folder cannot take the pages (empty: it can).
    static QString folderProblem(const QString& folder);
    // Location and route; else the date by the formatter; else empty.
    static QString progressNameForActivity(const Activity& activity, const platform::DateFormatter& formatter);

private:
    KesaPublishingRun(std::unique_ptr<KesaPublishingGenerator> generator, std::vector<ActivityPtr> activities, QString folder,
                      QString styleSheetSource);
    void postTurn();
    void turn();
    void jobWritten(std::vector<KesaPublishingFailure> failures);
    void conclude();
    void finish(std::vector<KesaPublishingFailure> failures);

    std::unique_ptr<KesaPublishingGenerator> m_generator;
    std::vector<ActivityPtr> m_activities;
    QString m_folder;
    QString m_styleSheetSource;
    KesaPublishingRunDelegate* m_delegate = nullptr;
    std::unique_ptr<platform::DateFormatter> m_dateFormatter;
    std::atomic<bool> m_cancelled{false};
    bool m_started = false;
    bool m_finished = false;
    bool m_concluding = false;
    bool m_waitingForWorker = false;
    size_t m_next = 0;
    int m_pending = 0;
    KesaPublishingReport m_report;
    platform::SerialQueue m_writer{QStringLiteral("KesaPublishingRun writer")};
};
