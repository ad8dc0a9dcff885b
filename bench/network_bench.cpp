// A download that makes its requests one after another: 200 sequential GETs of a small answer from
// a server on 127.0.0.1, through the process's one network thread and manager (connections kept
// and reused), against a new thread and manager for every request (how requests were sent before,
// kept here as the baseline). The server runs on a thread of its own and keeps connections open.
// Reports the process's CPU time (the network thread's work included) and the wall time; run with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians, pinned
// (taskset -c 2) and free.
#include "BRFramework/net/BRURLRequests.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRequests = 200;

// Answers every request on a connection with 200 and a 512-byte body, keeping the connection.
class KeepAliveServer {
public:
    KeepAliveServer()
    {
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server = new QTcpServer;
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                        auto pending = std::make_shared<QByteArray>();
                        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, pending] {
                            *pending += socket->readAll();
                            static const QByteArray body(512, 'x');
                            qsizetype end;
                            while ((end = pending->indexOf("\r\n\r\n")) >= 0) {
                                pending->remove(0, end + 4);
                                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 512\r\n\r\n" + body);
                            }
                        });
                    }
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~KeepAliveServer()
    {
        QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/activities").arg(m_port)); }

private:
    struct Context : QObject {
        explicit Context(QThread* thread) { moveToThread(thread); }
    };
    QThread m_thread;
    Context m_context{&m_thread};
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};

KeepAliveServer& server()
{
    static KeepAliveServer s;
    return s;
}

BRURLRequest request()
{
    BRURLRequest r;
    r.request = QNetworkRequest(server().url());
    r.timeoutInterval = 30;
    return r;
}

// The way requests were sent before: a thread with its own manager for each.
std::optional<QByteArray> sendWithNewManager(const BRURLRequest& request)
{
    std::optional<QByteArray> body;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request.request, request.method, request.body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) body = reply->readAll();
    }));
    thread->start();
    thread->wait();
    return body;
}

void BM_SequentialGetsSharedManager(benchmark::State& state)
{
    const BRURLRequest r = request();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            BRURLResponse response;
            platform::Error error;
            const auto body = sendSynchronousRequest(r, &response, &error);
            if (!body || body->size() != 512) state.SkipWithError("request failed");
        }
    }
}
BENCHMARK(BM_SequentialGetsSharedManager)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SequentialGetsManagerPerRequest(benchmark::State& state)
{
    const BRURLRequest r = request();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            const auto body = sendWithNewManager(r);
            if (!body || body->size() != 512) state.SkipWithError("request failed");
        }
    }
}
BENCHMARK(BM_SequentialGetsManagerPerRequest)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
