/*
 * Drives a publishing run as a chain of short main-queue turns that pass prepared output to a
 * serial writer queue. start() checks the folder and posts the first turn; turn() prepares one
 * activity, queues its writing and posts the next turn, or leaves that to jobWritten() when the
 * writer is behind. Once the activities are used up or the run is cancelled, conclude() queues a
 * last step behind the jobs and finish() hands over the report. Writer closures touch no member of
 * the run: they carry their data and a weak pointer, and the results come back through the main
 * queue.
 */
#include "src/presentation/publishing/KesaPublishingRun.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"

#include <QFileInfo>

std::shared_ptr<KesaPublishingRun> KesaPublishingRun::create(std::unique_ptr<KesaPublishingGenerator> generator,
                                                             std::vector<ActivityPtr> activities, QString folder,
                                                             QString styleSheetSource)
{
    // The constructor is private, so std::make_shared cannot reach it. A run must be owned by a
    // shared pointer, else weak_from_this() gives an empty pointer and the posted work does
    // nothing.
    return std::shared_ptr<KesaPublishingRun>(
        new KesaPublishingRun(std::move(generator), std::move(activities), std::move(folder), std::move(styleSheetSource)));
}

KesaPublishingRun::KesaPublishingRun(std::unique_ptr<KesaPublishingGenerator> generator, std::vector<ActivityPtr> activities,
                                     QString folder, QString styleSheetSource)
    : m_generator(std::move(generator)), m_activities(std::move(activities)), m_folder(std::move(folder)),
      m_styleSheetSource(std::move(styleSheetSource)), m_dateFormatter(std::make_unique<platform::DateFormatter>())
{
    m_dateFormatter->setDateStyle(platform::DateFormatter::Style::Medium);
    m_dateFormatter->setTimeStyle(platform::DateFormatter::Style::Medium);
}

// The writer's queue runs what it holds to its end before it goes (its destructor).
KesaPublishingRun::~KesaPublishingRun() = default;

QString KesaPublishingRun::folderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.exists())
        return platform::format(platform::localized(QStringLiteral("Publish:Error:The folder %@ does not exist.")), folder);
    if (!info.isDir()) return platform::format(platform::localized(QStringLiteral("Publish:Error:%@ is not a folder.")), folder);
    if (!info.isWritable())
        return platform::format(platform::localized(QStringLiteral("Publish:Error:The folder %@ cannot be written to.")), folder);
    return QString();
}

QString KesaPublishingRun::progressNameForActivity(const Activity& activity, const platform::DateFormatter& formatter)
{
    const QString name = activity.locationAndRoute();
    if (!name.isEmpty()) return name;
    if (const auto date = activity.date()) return formatter.stringFromDate(*date);
    return QString();
}

void KesaPublishingRun::start()
{
    if (m_started) return;
    // Never reset: a run object serves for one run.
    m_started = true;
    m_report.stopMessage = folderProblem(m_folder);
    if (!m_report.stopMessage.isEmpty()) {
        std::weak_ptr<KesaPublishingRun> weak = weak_from_this();
        // The problem is reported through the queue like a normal end. No turn is posted, so
        // neither the activities nor the style-sheet step are reached.
        platform::MainQueue::post([weak] {
            if (auto run = weak.lock()) run->finish({});
        });
        return;
    }
    postTurn();
}

void KesaPublishingRun::postTurn()
{
    std::weak_ptr<KesaPublishingRun> weak = weak_from_this();
    platform::MainQueue::post([weak] {
        if (auto run = weak.lock()) run->turn();
    });
}

void KesaPublishingRun::turn()
{
    // Keeps a stray turn from queueing the conclusion twice.
    if (m_finished || m_concluding) return;
    if (m_cancelled || m_next >= m_activities.size()) {
        // A cancel counts only if it left something out. With three activities, a cancel after the
        // second was taken gives true (2 < 3), one after the third gives false.
        m_report.cancelled = m_cancelled && m_next < m_activities.size();
        conclude();
        return;
    }
    // The index moves on before the work, so an entry is taken once. A null entry skips the track
    // and the progress name but still becomes a job and is counted.
    const ActivityPtr activity = m_activities[m_next++];
    if (activity) {
        activity->makeTrackAvailableImmediately();
        if (m_delegate) m_delegate->publishingRunWillPublishActivity(*this, progressNameForActivity(*activity, *m_dateFormatter));
    }
    auto job = std::make_shared<KesaPublishingJob>(m_generator->prepareOutputForActivity(activity, m_folder));
    ++m_pending;
    std::weak_ptr<KesaPublishingRun> weak = weak_from_this();
    m_writer.async([job, weak] {
        std::vector<KesaPublishingFailure> failures;
        KesaPublishingGenerator::writeOutput(*job, failures);
        platform::MainQueue::post([weak, failures = std::move(failures)]() mutable {
            if (auto run = weak.lock()) run->jobWritten(std::move(failures));
        });
    });
    // With a limit of 2, the first turn leaves one job pending and posts another turn; if that
    // makes two, the chain pauses here. Either a turn is posted or the flag is set, so no two
    // turns are outstanding together.
    if (m_pending < kMaximumPendingJobs) postTurn();
    else m_waitingForWorker = true;
}

void KesaPublishingRun::jobWritten(std::vector<KesaPublishingFailure> failures)
{
    --m_pending;
    // Counts activities gone through, also those whose files had failures.
    ++m_report.published;
    m_report.failures.insert(m_report.failures.end(), failures.begin(), failures.end());
    if (m_delegate) m_delegate->publishingRunDidAdvance(*this, m_report.published);
    // Without the flag a turn is already posted or the run is concluding, and posting here would
    // start a second chain.
    if (m_waitingForWorker) {
        m_waitingForWorker = false;
        postTurn();
    }
}

void KesaPublishingRun::conclude()
{
    m_concluding = true;
    // Made on the main thread and copied into the closure, so the worker needs no access to
    // m_generator.
    const auto conclusion = m_generator->conclusionForFolder(m_folder, m_styleSheetSource);
    std::weak_ptr<KesaPublishingRun> weak = weak_from_this();
    // Behind every job on the worker: the report comes after the last activity's failures.
    m_writer.async([conclusion, weak] {
        std::vector<KesaPublishingFailure> failures;
        KesaPublishingGenerator::concludeOutput(conclusion, failures);
        platform::MainQueue::post([weak, failures = std::move(failures)]() mutable {
            if (auto run = weak.lock()) run->finish(std::move(failures));
        });
    });
}

void KesaPublishingRun::finish(std::vector<KesaPublishingFailure> failures)
{
    m_report.failures.insert(m_report.failures.end(), failures.begin(), failures.end());
    // Set before the delegate is told, so that isFinished() is already true in its callback. The
    // posting closure's locked pointer keeps the run alive until the call returns, even if the
    // delegate drops its own reference.
    m_finished = true;
    if (m_delegate) m_delegate->publishingRunDidFinish(*this, m_report);
}
