// A whole peer exchange between two networks of this process on 127.0.0.1: A, an empty document,
// opens to B, a document of 500 activities of 30 minutes (1,800 points each, with their tracks);
// B accepts at once; A fetches every activity (each archived with its track inline and its
// thumbnails drawn, framed, read, stored), hands over, B asks for A's offer and fetches only the
// activity types, and A closes. Saves answer at once (the store's save is measured elsewhere).
// Reported: the process's CPU time of the whole exchange (both sides run on this thread) and per
// fetched object (the round trip: request, archive, frames, read, store); and, beside it, the CPU
// time of drawing the 500 activities' thumbnails the sender draws, for their share of the whole.
#include "bench/BenchMain.h"
#include "bench/BenchTracks.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/model/KesaTrackThumbnailRenderer.h"
#include "src/core/peer/KesaNetwork.h"
#include "src/core/peer/KesaNetworkDelegate.h"
#include "src/core/peer/PeerArchiveClasses.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "tests/support/RecordingServiceDiscovery.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <ctime>

using namespace platform;

namespace {

constexpr int kActivities = 500;
constexpr int kPoints = 1800;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct AnsweringDelegate : KesaNetworkDelegate {
    int64_t downloaded = 0;
    void networkPerformPairingWith(KesaNetwork& network, const ValueDictionary&, const QString&, const QHostAddress&) override
    {
        network.acceptPairingRequestAndGeneratePasscode(false);
    }
    void networkDidDownloadItemWithIndex(KesaNetwork&, int64_t, int64_t) override { ++downloaded; }
    void networkSaveDataWithCompletionHandler(KesaNetwork&, std::function<void(bool)> handler) override { handler(true); }
};

std::unique_ptr<KesaNetwork> loopbackNetwork(AppPreferences& preferences)
{
    auto network = std::make_unique<KesaNetwork>(
        nullptr, KesaNetworkEnvironment{[] { return std::make_unique<testsupport::RecordingServiceDiscovery>(); },
                                        QHostAddress(QHostAddress::LocalHost), 0, &preferences});
    network->startup();
    return network;
}

const std::vector<ActivityPtr>& fixtureActivities()
{
    static const std::vector<ActivityPtr> activities = [] {
        std::vector<ActivityPtr> made;
        for (int i = 0; i < kActivities; ++i) {
            ActivityPtr a = Activity::activityWithTrack(benchtracks::windingTrack(kPoints, 1.0));
            a->setDate(Date(800000000.0 + i * 86400.0));
            a->updateTrackFlags();
            a->recalculateExtentsAndStartEndLocation();
            made.push_back(a);
        }
        return made;
    }();
    return activities;
}

void runUntil(const std::function<bool()>& done)
{
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void BM_ExchangeOf500ActivitiesWithTracks(benchmark::State& state)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
    AppPreferences preferences(defaults);
    preferences.setCurrentIPhoneSyncLimitIndex(0); // every activity is offered, not the last 30 days'
    AnsweringDelegate answering, fetching;
    const auto b = std::make_shared<KesaData>();
    b->addActivitiesNotUndoable(fixtureActivities());
    auto networkB = loopbackNetwork(preferences), networkA = loopbackNetwork(preferences);
    networkB->bind(b, &answering);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        networkA->bind(std::make_shared<KesaData>(), &fetching);
        fetching.downloaded = 0;
        state.ResumeTiming();
        const double start = processCpuSeconds();
        networkA->openConnectionToHost(QStringLiteral("127.0.0.1"), networkB->listeningPort());
        runUntil([&] { return !networkA->isConnected() && !networkB->isConnected() && fetching.downloaded > 0; });
        cpu += processCpuSeconds() - start;
    }
    const double iterations = double(state.iterations());
    state.counters["objects"] = double(fetching.downloaded);
    state.counters["cpu_ms_exchange"] = 1000.0 * cpu / iterations;
    state.counters["cpu_ms_per_object"] = 1000.0 * cpu / iterations / double(std::max<int64_t>(fetching.downloaded, 1));
}
BENCHMARK(BM_ExchangeOf500ActivitiesWithTracks)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_ThumbnailsOf500Activities(benchmark::State& state)
{
    const std::vector<ActivityPtr>& activities = fixtureActivities();
    for (auto _ : state)
        for (const ActivityPtr& activity : activities) KesaTrackThumbnailRenderer::redrawTrackThumbnails(*activity);
}
BENCHMARK(BM_ThumbnailsOf500Activities)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // the thumbnails are drawn
    QTemporaryDir config;
    qputenv("BR_CONFIG_HOME", config.path().toUtf8());
    QGuiApplication app(argc, argv);
    SecretStore::setShared(std::make_shared<InMemorySecretStore>());
    return benchmain::run(argc, argv, core_peer::registerArchiveClasses);
}
