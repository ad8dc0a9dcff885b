// The peer exchange handing one activity to a peer: a ten-hour activity (36,000 points) archived as
// the message that delivers it (its track inline, its thumbnails drawn fresh) and cut into frames,
// as the sending side does for each activity the peer asked for; the thumbnails' share of that; and
// the receiving side reading the frames back into the activity.
#include "bench/BenchMain.h"
#include "bench/BenchTracks.h"
#include "platform/network/PeerFrameReader.h"
#include "platform/network/PeerSendQueue.h"
#include "platform/network/PeerWireFormat.h"
#include "src/core/model/KesaTrackThumbnailRenderer.h"
#include "src/core/peer/KesaNetworkMessage.h"
#include "src/core/peer/PeerArchiveClasses.h"

#include <QGuiApplication>

using namespace platform;

namespace {

ActivityPtr tenHourActivity()
{
    static const ActivityPtr activity = [] {
        ActivityPtr a = Activity::activityWithTrack(benchtracks::windingTrack(benchtracks::kTenHourPoints, 1.0));
        a->setDate(Date(800000000));
        a->updateTrackFlags();
        a->recalculateExtentsAndStartEndLocation();
        return a;
    }();
    return activity;
}

// The frames of one exchange message (a no-reply request with an empty properties block).
QByteArray framesOf(const QByteArray& archive)
{
    PeerMessage message;
    message.noReply = true;
    message.body = archive;
    PeerSendQueue queue;
    queue.enqueue({1, peerMessageFlags(message), *peerEncodedMessage(message)});
    QByteArray frames;
    while (!queue.isEmpty()) frames += queue.takeNextFrame();
    return frames;
}

void BM_ActivityMessageArchivedAndFramed(benchmark::State& state)
{
    const auto message = KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, Value(ObjectPtr(tenHourActivity())));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray frames = framesOf(message->data());
        bytes = frames.size();
        benchmark::DoNotOptimize(frames.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ActivityMessageArchivedAndFramed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ActivityThumbnailsDrawn(benchmark::State& state)
{
    const ActivityPtr activity = tenHourActivity();
    for (auto _ : state) KesaTrackThumbnailRenderer::redrawTrackThumbnails(*activity);
}
BENCHMARK(BM_ActivityThumbnailsDrawn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ActivityMessageReadFromFrames(benchmark::State& state)
{
    const auto message = KesaNetworkMessage::networkMessageWithType(kPNObjectDelivery, Value(ObjectPtr(tenHourActivity())));
    const QByteArray frames = framesOf(message->data());
    for (auto _ : state) {
        PeerFrameReader reader;
        std::vector<PeerMessage> read;
        reader.read(frames, &read);
        const KesaNetworkMessagePtr received = KesaNetworkMessage::networkMessageWithData(read.at(0).body);
        benchmark::DoNotOptimize(received.get());
    }
}
BENCHMARK(BM_ActivityMessageReadFromFrames)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // the thumbnails are drawn
    QGuiApplication app(argc, argv);
    return benchmain::run(argc, argv, core_peer::registerArchiveClasses);
}
