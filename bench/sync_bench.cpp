// A web-service sync into a large document: 500 activities (60 points each) delivered one by one by a
// download controller into a training log of 10,000 activities, each imported on the download's
// worker and added on the main thread inside the run's one undo step, with the sheet's progress
// reports and the notifications. The main thread's share per object (its CPU time over the run,
// divided by the objects: the step report, the addition with its group updates, the download state,
// the notification) is held against a 16 ms frame; the whole run is reported too (process CPU and
// wall time). Run pinned (taskset -c 7) and free.
#include "bench/BenchGoal.h"
#include "bench/BenchLargeDocument.h"
#include "bench/BenchMain.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "BRFramework/web/BRCloudAccessController.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/import/device/KesaImportControllerDeviceSync.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/sync/KesaSyncManager.h"
#include "tests/src/core/import/ImportTestSupport.h"

#include <QEventLoop>
#include <ctime>

namespace {

constexpr int kObjects = 500;
constexpr double kFrameMs = 16.0;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Hands over kObjects activities, one step report and one object each, as a service's download does.
class Delivery : public BRCloudAccessController {
public:
    explicit Delivery(BRAuthorizationAccessControllerDelegate* delegate)
        : BRCloudAccessController(QStringLiteral("Bench"), 0, 0, QString(), QString(), delegate, QString(), QString(), 0)
    {
    }
    bool doDownload() override
    {
        platform::ValueArray log;
        for (int i = 0; i < kObjects && !canceled(); ++i) {
            sendDownloadStepCompletedNotification(QStringLiteral("Activity"), i + 1, kObjects);
            const QByteArray object = importtest::activityLine(800000000.0 + i * 3600.0, 60);
            if (sendDownloadedObjectOnBackgroundThread(platform::Value(object))) {
                log.push_back(platform::Value(int64_t(i)));
                updateDownloadStateWithKey(QStringLiteral("log"), platform::Value(log));
            }
        }
        return true;
    }
};

class Controllers : public KesaSyncControllerFactory {
public:
    bool isConfigured(KesaSyncItemType) const override { return true; }
    std::shared_ptr<BRCloudAccessController> makeController(KesaSyncItemType, int64_t, int64_t,
                                                            BRAuthorizationAccessControllerDelegate* delegate) override
    {
        return std::make_shared<Delivery>(delegate);
    }
};

// The sheet's part of the main thread's work: it takes every report.
class Sheet : public KesaSyncManagerSheet {
public:
    void setInitialPage(KesaSyncManagerSheetPage) override {}
    void setInitialTask(const QString&) override {}
    void setIndeterminate(bool) override {}
    void displaySheetForWindow(QObject*) override { visible = true; }
    bool isWindowVisible() const override { return visible; }
    void hideSheet() override { visible = false; }
    void dismissSheet() override { visible = false; }
    bool isHiding() const override { return false; }
    void showPage(KesaSyncManagerSheetPage) override {}
    void showTable() override {}
    void showProgress(const QString& task, const QString& message, bool, double progress) override
    {
        shown = task + message + QString::number(progress);
    }
    void showResult(const std::shared_ptr<const KesaImportResult>&) override {}
    void showErrorAndReturn(const platform::Error&) override {}
    void syncStarted() override {}
    void syncStopping() override {}
    void syncFinished() override {}
    bool visible = false;
    QString shown;
};

class Interface : public KesaSyncUserInterface {
public:
    std::shared_ptr<KesaSyncManagerSheet> makeSyncManagerSheet(KesaSyncManager&) override { return std::make_shared<Sheet>(); }
    std::shared_ptr<KesaCloudLoginSheet> makeCloudLoginSheet(KesaSyncManager&, const KesaCloudLoginRequest&) override { return nullptr; }
    void chooseFolder(QObject*, std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
};

std::shared_ptr<KesaData> largeDocument(platform::UndoManager& undo)
{
    auto data = std::make_shared<KesaData>();
    std::vector<ActivityPtr> activities;
    activities.reserve(benchdocument::kActivities);
    for (int i = 0; i < benchdocument::kActivities; ++i) {
        const double start = 600000000.0 + i * 86400.0;
        ActivityPtr a = Activity::activityWithTrack(benchdocument::smallTrack(start));
        a->setDate(platform::Date(start));
        a->updateTrackFlags();
        activities.push_back(a);
    }
    data->addActivitiesNotUndoable(activities);
    data->setUndoManager(&undo);
    for (const KesaSyncItemPtr& item : data->preferences()->syncPreferences()->items()) item->setActive(false);
    const KesaSyncItemPtr strava = data->preferences()->syncPreferences()->itemForType(KesaSyncItemTypeStrava);
    strava->setInfo(platform::Value(platform::ValueDictionary{{QStringLiteral("token"), platform::Value(QStringLiteral("t"))}}));
    strava->setActive(true);
    return data;
}

void BM_SyncOf500ActivitiesInto10000(benchmark::State& state)
{
    platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
    platform::UndoManager undo;
    const std::shared_ptr<KesaData> document = largeDocument(undo);
    KesaSyncEnvironment environment;
    environment.userInterface = std::make_shared<Interface>();
    environment.controllers = std::make_shared<Controllers>();
    environment.makeImportController = [] {
        auto registry = std::make_shared<KesaImportReaderRegistry>();
        registry->addReader(std::make_unique<importtest::FakeReader>());
        auto controller = std::make_unique<KesaImportController>(registry);
        controller->mutableOptions().setRegionInfo = false;
        controller->mutableOptions().findLocations = false;
        controller->mutableOptions().obtainWeatherInformation = false;
        return controller;
    };
    auto manager = std::make_shared<KesaSyncManager>(document, environment);
    double mainCpu = 0.0;
    int64_t added = 0;
    benchgoal::StepGoal goal(state, kFrameMs * kObjects); // the run; the frame goal per object below
    for (auto _ : state) {
        QEventLoop loop;
        const auto token = platform::NotificationCenter::defaultCenter().addObserver(
            kKesaSyncManagerFinishedDataImportNotificationName, manager.get(), [&](const platform::Notification&) { loop.quit(); });
        const double mainStart = threadCpuSeconds();
        manager->syncAll();
        loop.exec();
        mainCpu += threadCpuSeconds() - mainStart;
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        added = manager->globalImportResult()->numberOfImportedActivities();
        goal.pauseTiming();
        BRSharedOperationQueue().waitUntilAllOperationsAreFinished();
        undo.undo(); // the next run adds the same activities again
        goal.resumeTiming();
    }
    if (added != kObjects) state.SkipWithError("activities missing");
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double perObjectMs = mainCpu * 1e3 / iterations / kObjects;
    state.counters["main_cpu_ms_per_object"] = perObjectMs;
    state.counters["frame_ms"] = kFrameMs;
    state.counters["main_over_frame"] = perObjectMs / kFrameMs;
}

} // namespace

BENCHMARK(BM_SyncOf500ActivitiesInto10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    return benchmain::inMetricSetting(argc, argv, core_store::registerArchiveClasses,
                                      [&] { return benchmain::run(argc, argv, [] {}); });
}
