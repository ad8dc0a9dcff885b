/*
 * Runs one peer link over a TCP socket. Received bytes pass through m_reader, which yields whole
 * messages; dispatch then gives requests to the delegate and replies to the handler stored in
 * m_awaited. Outgoing messages are encoded, put in m_queue and fed to the socket by writeFrames,
 * which runs again whenever the socket has written something. Errors, timeouts and the peer's
 * leaving all end in finishClose, which m_finished lets run only once. Handlers and the delegate
 * may destroy the connection, so code that continues after calling them first checks a weak
 * pointer to m_alive.
 */
#include "platform/network/PeerConnection.h"

#include "platform/foundation/values/Log.h"
#include "platform/network/PeerWireFormat.h"

#include <QTcpSocket>
#include <exception>

namespace platform {

namespace {

// Stands in when the connection ends without an error of its own, so that reply handlers still
// receive a non-null error.
PeerError closedBeforeReply()
{
    return PeerError::transport(kPeerClosedBeforeReply, QStringLiteral("Connection closed before response was received"));
}

} // namespace

std::unique_ptr<PeerConnection> PeerConnection::connectToHost(const QString& host, uint16_t port,
                                                              PeerConnectionDelegate* delegate, Options options)
{
    // The constructor connects the socket's signals, so it has to run before connectToHost for no
    // early signal to be missed.
    auto connection = std::make_unique<PeerConnection>(Private{}, new QTcpSocket, false, delegate, options);
    connection->m_socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    return connection;
}

std::unique_ptr<PeerConnection> PeerConnection::adopt(QTcpSocket* socket, PeerConnectionDelegate* delegate, Options options)
{
    // The connection deletes the socket itself; a parent left in place would delete it a second
    // time or too early.
    socket->setParent(nullptr);
    auto connection = std::make_unique<PeerConnection>(Private{}, socket, true, delegate, options);
    PeerConnection* self = connection.get();
    // The socket is connected already and will not signal it again, so the state is set here and
    // connectionDidOpen is not called.
    self->m_state = State::open;
    // A peer that connects and says nothing would hold the connection for ever.
    self->m_firstFrameTimer = Clock::callAfter(options.firstFrameTimeout, [self] {
        // The call has fired, so its id is forgotten before fail reaches cancelTimers. The raw
        // self pointer holds because the destructor cancels this timer.
        self->m_firstFrameTimer = 0;
        self->fail(PeerError::transport(kPeerTimedOut, QStringLiteral("No frame arrived within %1 s of connecting")
                                                           .arg(self->m_options.firstFrameTimeout)));
    });
    return connection;
}

PeerConnection::PeerConnection(Private, QTcpSocket* socket, bool incoming, PeerConnectionDelegate* delegate, Options options)
    : m_socket(socket), m_incoming(incoming), m_delegate(delegate), m_options(options), m_reader(options.limits)
{
    connectSocket();
}

// Ends the connection silently: neither the delegate nor the handlers of awaited replies are
// called. The signals are disconnected before the abort, which would otherwise report the
// disconnection to an object being destroyed.
PeerConnection::~PeerConnection()
{
    cancelTimers();
    for (auto& [number, awaited] : m_awaited) Clock::cancel(awaited.timeout);
    QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
    m_socket->abort();
    // Deleted later because the destructor may be running inside one of this socket's own signals,
    // when the delegate drops the connection from a callback.
    m_socket->deleteLater();
}

void PeerConnection::connectSocket()
{
    // The lambdas capture this but have the socket as their context, so disconnecting everything
    // from m_socket, as the ending paths do, is enough to stop them all.
    QObject::connect(m_socket, &QTcpSocket::connected, m_socket, [this] { socketConnected(); });
    QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [this] { socketReadable(); });
    QObject::connect(m_socket, &QTcpSocket::bytesWritten, m_socket, [this] { writeFrames(); });
    QObject::connect(m_socket, &QTcpSocket::disconnected, m_socket, [this] { socketDisconnected(); });
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, m_socket, [this] { socketFailed(); });
}

QHostAddress PeerConnection::peerAddress() const
{
    return m_socket->peerAddress();
}

uint16_t PeerConnection::peerPort() const
{
    return m_socket->peerPort();
}

QString PeerConnection::description() const
{
    return QStringLiteral("%1:%2").arg(peerAddress().toString()).arg(peerPort());
}

// The weak pointer lives on the stack and m_alive is the only owner of its flag, so the check
// works without touching a member of a connection that f may have destroyed.
template <class F> bool PeerConnection::callOut(F&& f)
{
    const std::weak_ptr<bool> alive = m_alive;
    f();
    return !alive.expired();
}

// Checks and encodes first, then commits: a refused request uses up no number. That matters
// because a receiving PeerFrameReader accepts new requests only in unbroken sequence. After 4 sent
// requests, a refused one leaves the counter at 4 and the next accepted one is number 5.
uint32_t PeerConnection::sendRequest(PeerMessage request, ReplyHandler onReply, PeerError* error)
{
    auto refuse = [error](long long code, const QString& text) {
        if (error) *error = PeerError::transport(code, text);
        return 0u;
    };
    if (m_state != State::open) return refuse(kPeerNotOpen, QStringLiteral("The connection is not open"));
    // No-reply requests are exempt, since they take no place in m_awaited. With the default of 16,
    // the 17th request awaiting a reply is refused while the connection stays open.
    if (!request.noReply && int(m_awaited.size()) >= m_options.maxAwaitedReplies)
        return refuse(kPeerLimitExceeded, QStringLiteral("%1 replies are awaited already").arg(m_awaited.size()));
    request.type = PeerMessageType::request;
    request.number = m_requestsSent + 1;
    auto encoded = peerEncodedMessage(request);
    if (!encoded) return refuse(kPeerProtocolError, QStringLiteral("The request's properties cannot be sent"));
    const uint32_t number = ++m_requestsSent;
    // The reader must know the number before any reply comes in, because it treats a reply to an
    // unknown higher number as a protocol error.
    m_reader.noteRequestSent(number, !request.noReply);
    if (!request.noReply) {
        Awaited& awaited = m_awaited[number];
        awaited.onReply = std::move(onReply);
        // Captures the number, not a reference to the entry. The entry is sure to exist when the
        // timer fires, as deliverReply cancels the timer when it erases the entry.
        awaited.timeout = Clock::callAfter(m_options.replyTimeout, [this, number] {
            m_awaited[number].timeout = 0;
            fail(PeerError::transport(kPeerTimedOut, QStringLiteral("No reply to request %1 within %2 s")
                                                         .arg(number).arg(m_options.replyTimeout)));
        });
    }
    m_queue.enqueue({number, peerMessageFlags(request), std::move(*encoded)});
    writeFrames();
    return number;
}

// Sends the close request and waits for the answer; a second call while closing does nothing. An
// empty reply leads to TCP's close, an error reply puts the connection back to open.
void PeerConnection::close()
{
    if (m_state != State::open) return;
    PeerMessage bye;
    bye.meta = true;
    bye.properties = {{QStringLiteral("Profile"), QStringLiteral("Bye")}};
    const uint32_t number = sendRequest(std::move(bye), [this](const PeerMessage* reply, const PeerError* error) {
        if (m_finished) return; // the connection ended before the answer came
        if (reply) {
            closeWhenWritten();
            return;
        }
        m_state = State::open;
        BR_LOG("Peer connection %s: the peer refused to close (%s)", qPrintable(description()), qPrintable(error->text()));
        if (m_delegate) m_delegate->connectionCloseDidFail(*this, *error);
    });
    // Set only after sending, because sendRequest accepts requests in the open state alone. From
    // here on new requests are refused, while received ones are still answered.
    if (number != 0) m_state = State::closing;
}

// The error is stored before finishClose, which hands it to the awaited replies and the delegate.
// Signals are cut before the abort so that it cannot re-enter finishClose. The connection may be
// gone when this returns, so callers must not touch it afterwards.
void PeerConnection::fail(const PeerError& error)
{
    if (m_finished) return;
    BR_LOG("Peer connection %s failed: %s", qPrintable(description()), qPrintable(error.text()));
    m_closeError = error;
    QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
    m_socket->abort();
    finishClose();
}

void PeerConnection::socketConnected()
{
    if (m_state != State::opening) return;
    m_state = State::open;
    if (m_delegate) m_delegate->connectionDidOpen(*this);
}

void PeerConnection::socketReadable()
{
    if (m_finished) return;
    std::vector<PeerMessage> completed;
    const bool ok = m_reader.read(m_socket->readAll(), &completed);
    // Done before dispatching, since a handler may destroy the connection, and so that the time
    // spent in handlers does not count against a frame already completed.
    updateFrameTimer();
    const std::weak_ptr<bool> alive = m_alive;
    for (PeerMessage& message : completed) {
        dispatch(std::move(message));
        if (alive.expired() || m_finished) return;
    }
    // Messages completed ahead of a bad frame in the same read are delivered first; only then does
    // the reader's error end the connection.
    if (!ok) fail(m_reader.error());
}

// No error is set here, so on an open connection the delegate hears of a plain close with a null
// error.
void PeerConnection::socketDisconnected()
{
    finishClose();
}

void PeerConnection::socketFailed()
{
    // The peer's leaving also raises the disconnected signal, which ends the connection without an
    // error; failing here would turn a normal close into a failure.
    if (m_finished || m_socket->error() == QAbstractSocket::RemoteHostClosedError) return;
    const PeerError error = PeerError::transport(kPeerSocketFailed, m_socket->errorString());
    // Takes the same steps as fail but without its log line. The state is still opening, so
    // finishClose reports connectionDidFailToOpen.
    if (m_state == State::opening) {
        m_closeError = error;
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        m_socket->abort();
        finishClose();
        return;
    }
    fail(error);
}

void PeerConnection::writeFrames()
{
    // About one frame in the socket's buffer at a time: the queue, not the buffer, decides the order,
    // so an urgent message queued now goes out soon.
    while (!m_queue.isEmpty() && m_socket->bytesToWrite() < kPeerMaxFrameSize) m_socket->write(m_queue.takeNextFrame());
    // An empty queue means that the last frame was handed to the socket. The m_closeTimer test
    // keeps later bytesWritten signals from starting the close again.
    if (m_queue.isEmpty() && m_closeWhenWritten && !m_closeTimer && !m_finished) {
        // Started before disconnectFromHost, which may finish the connection at once and let the
        // delegate destroy it. If the allowance runs out, the socket is aborted, yet the close
        // counts as a normal one because no error is set.
        m_closeTimer = Clock::callAfter(m_options.closeAllowance, [this] {
            m_closeTimer = 0;
            QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
            m_socket->abort();
            finishClose();
        });
        m_socket->disconnectFromHost(); // may report the close at once
    }
}

// Shared by both sides of the handshake: the one whose close request was answered and the one that
// answered it. With nothing queued, the TCP close begins within this call.
void PeerConnection::closeWhenWritten()
{
    m_state = State::closing;
    m_closeWhenWritten = true;
    writeFrames();
}

void PeerConnection::dispatch(PeerMessage message)
{
    if (message.type == PeerMessageType::request) dispatchRequest(message);
    else deliverReply(message);
}

void PeerConnection::dispatchRequest(const PeerMessage& request)
{
    // Meta requests belong to the transport and never reach connectionReceivedRequest; those other
    // than the close request get the no-handler error.
    if (request.meta) {
        if (request.property(QStringLiteral("Profile")) == QLatin1StringView("Bye")) answerClose(request);
        else if (!request.noReply) sendErrorReply(request, PeerError::transport(kPeerNoHandler, QStringLiteral("No handler was found")));
        return;
    }
    PeerReply reply;
    bool taken = false;
    const std::weak_ptr<bool> alive = m_alive;
    std::optional<QString> thrown;
    try {
        taken = m_delegate && m_delegate->connectionReceivedRequest(*this, request, &reply);
    } catch (const std::exception& e) {
        thrown = QString::fromUtf8(e.what());
    } catch (...) {
        thrown = QStringLiteral("The request's handler failed");
    }
    // The alive test comes first, because m_finished may be read only if the handler left the
    // connection in existence.
    if (alive.expired() || m_finished || request.noReply) return;
    if (thrown) sendErrorReply(request, PeerError::transport(kPeerHandlerFailed, *thrown));
    else if (!taken) sendErrorReply(request, PeerError::transport(kPeerNoHandler, QStringLiteral("No handler was found")));
    else if (reply.error) sendErrorReply(request, *reply.error);
    else sendReply(request, std::move(reply));
}

void PeerConnection::answerClose(const PeerMessage& request)
{
    bool allowed = true;
    if (m_delegate && !callOut([&] { allowed = m_delegate->connectionShouldClose(*this); })) return;
    if (m_finished) return;
    if (!allowed) {
        if (!request.noReply) sendErrorReply(request, PeerError::transport(kPeerCloseDenied, QStringLiteral("Close request denied")));
        return;
    }
    // Queued before closeWhenWritten, so the empty reply goes out ahead of TCP's close.
    if (!request.noReply) sendReply(request, PeerReply());
    closeWhenWritten();
}

void PeerConnection::deliverReply(const PeerMessage& reply)
{
    auto it = m_awaited.find(reply.number);
    if (it == m_awaited.end()) return;
    // Taken out of the map before the handler runs, so the handler may send requests or end the
    // connection without being called a second time by finishClose.
    Awaited awaited = std::move(it->second);
    m_awaited.erase(it);
    Clock::cancel(awaited.timeout);
    if (!awaited.onReply) return;
    if (reply.type == PeerMessageType::error) {
        const PeerError error = peerErrorFromReplyProperties(reply.properties);
        awaited.onReply(nullptr, &error);
    } else {
        awaited.onReply(&reply, nullptr);
    }
}

void PeerConnection::sendReply(const PeerMessage& request, PeerReply reply)
{
    PeerMessage message;
    message.type = PeerMessageType::reply;
    message.number = request.number;
    // The reply inherits the request's urgency, and its number is the peer's own, unrelated to
    // m_requestsSent.
    message.urgent = request.urgent;
    message.compressed = reply.compressed;
    message.properties = std::move(reply.properties);
    message.body = std::move(reply.body);
    auto encoded = peerEncodedMessage(message);
    if (!encoded) {
        sendErrorReply(request, PeerError::transport(kPeerHandlerFailed, QStringLiteral("The reply's properties cannot be sent")));
        return;
    }
    m_queue.enqueue({message.number, peerMessageFlags(message), std::move(*encoded)});
    writeFrames();
}

void PeerConnection::sendErrorReply(const PeerMessage& request, const PeerError& error)
{
    PeerMessage message;
    message.type = PeerMessageType::error;
    message.number = request.number;
    message.urgent = request.urgent;
    message.properties = peerErrorReplyProperties(error);
    // Texts are cut to 1 KiB each, so the block fits unless a peer's error has hundreds of entries.
    auto encoded = peerEncodedMessage(message);
    // If the full error cannot be encoded, it is reduced to its domain and code and encoded again.
    if (!encoded) {
        message.properties = peerErrorReplyProperties(PeerError{error.domain, error.code, {}});
        encoded = peerEncodedMessage(message);
    }
    m_queue.enqueue({message.number, peerMessageFlags(message), std::move(*encoded)});
    writeFrames();
}

void PeerConnection::finishClose()
{
    if (m_finished) return;
    // Read before the state is overwritten, as it decides which delegate call ends the connection.
    const bool failedToOpen = m_state == State::opening;
    m_finished = true;
    m_state = State::closed;
    cancelTimers();
    // Copied to the stack because handlers below may destroy the connection while they hold a
    // pointer to this error.
    const std::optional<PeerError> closeError = m_closeError;
    const PeerError replyFailure = closeError ? *closeError : closedBeforeReply();
    // Handlers run on a local map, so nothing they do to the connection can disturb the loop.
    std::map<uint32_t, Awaited> awaited = std::move(m_awaited);
    m_awaited.clear();
    const std::weak_ptr<bool> alive = m_alive;
    for (auto& [number, waiting] : awaited) {
        Clock::cancel(waiting.timeout);
        if (waiting.onReply) waiting.onReply(nullptr, &replyFailure);
        if (alive.expired()) return;
    }
    if (!m_delegate) return;
    if (failedToOpen) m_delegate->connectionDidFailToOpen(*this, replyFailure);
    else m_delegate->connectionDidClose(*this, closeError ? &*closeError : nullptr);
}

// Called after every read. Each frame gets its own allowance, which more bytes of the same frame
// do not extend. With 30 s, a frame begun at 0 s must be whole by 30 s; if it completes at 20 s
// and the same read starts another, that one has until 50 s.
void PeerConnection::updateFrameTimer()
{
    const uint64_t frames = m_reader.framesRead();
    if (frames > 0 && m_firstFrameTimer) {
        Clock::cancel(m_firstFrameTimer);
        m_firstFrameTimer = 0;
    }
    if (frames != m_framesSeen) m_lastFrameTime = Clock::now();
    if (frames != m_framesSeen || !m_reader.isWithinFrame()) {
        Clock::cancel(m_frameTimer);
        m_frameTimer = 0;
    }
    m_framesSeen = frames;
    if (m_reader.isWithinFrame() && !m_frameTimer) {
        m_frameTimer = Clock::callAfter(m_options.frameTimeout, [this] {
            m_frameTimer = 0;
            fail(PeerError::transport(kPeerTimedOut, QStringLiteral("A frame was not completed within %1 s")
                                                         .arg(m_options.frameTimeout)));
        });
    }
}

// Covers the connection's own three timers; reply timeouts sit in m_awaited and are cancelled
// where entries are removed.
void PeerConnection::cancelTimers()
{
    for (Clock::CallId* timer : {&m_firstFrameTimer, &m_frameTimer, &m_closeTimer}) {
        Clock::cancel(*timer);
        *timer = 0;
    }
}

} // namespace platform
