#pragma once

#include "platform/foundation/dispatch/Clock.h"
#include "platform/network/PeerFrameReader.h"
#include "platform/network/PeerMessage.h"
#include "platform/network/PeerSendQueue.h"

#include <QHostAddress>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;

namespace platform {

class PeerConnection;

// The answer a request handler gives (PeerConnectionDelegate::connectionReceivedRequest). Left
// unanswered, a request that was taken gets an empty reply.
struct PeerReply {
    PeerProperties properties;
    QByteArray body;
    bool compressed = false;
    std::optional<PeerError> error; // set: an error reply instead

    void respond(PeerProperties p, QByteArray b) { properties = std::move(p), body = std::move(b); }
    void respondWithError(PeerError e) { error = std::move(e); }
};

// What a connection tells its owner, always on the main thread, one event at a time. The owner may
// destroy the connection from any of these calls; nothing of it is touched afterwards.
class PeerConnectionDelegate {
public:
    virtual ~PeerConnectionDelegate() = default;
    virtual void connectionDidOpen(PeerConnection&) {}
    virtual void connectionDidFailToOpen(PeerConnection&, const PeerError&) {}
    // A completed request (the close request excepted). True: it was taken, and the reply (or
    // nothing, for an empty reply) is in *reply; false: nobody takes it (error reply 404). A
    // handler that throws a std::exception gets the error reply 501 with the exception's text.
    // A no-reply request is never answered, whatever the handler does.
    virtual bool connectionReceivedRequest(PeerConnection&, const PeerMessage& request, PeerReply* reply) = 0;
    // The peer asks to close; false refuses with the error reply 403.
    virtual bool connectionShouldClose(PeerConnection&) { return true; }
    // The peer refused this side's close: the connection stays open.
    virtual void connectionCloseDidFail(PeerConnection&, const PeerError&) {}
    // The connection closed: error null after the close handshake or the peer's leaving.
    virtual void connectionDidClose(PeerConnection&, const PeerError* error) {}
};

// A connection's caps and waits (seconds of interface time).
struct PeerConnectionOptions {
    PeerFrameReader::Limits limits;
    int maxAwaitedReplies = 16;    // requests of this side awaiting a reply at once
    double firstFrameTimeout = 10; // an incoming connection's first complete frame
    double frameTimeout = 30;      // the rest of a started frame
    double replyTimeout = 120;     // a reply to a request of this side
    double closeAllowance = 60;    // TCP's close after the close handshake
};

// One connection of the peer exchange over plain TCP (no TLS), speaking the framed transport of
// PeerWireFormat.h: requests numbered 1, 2, 3... in the order they are sent, replies and error
// replies, dispatch of received requests to the delegate, and the close handshake (a meta request
// "Profile" = "Bye", its empty reply, then TCP's close with a 60 s allowance).
//
// Caps and waits, each failing the connection (awaited replies then fail with its error):
// - the reader's caps (PeerFrameReader::Limits: frame, message, requests being received);
// - at most Options::maxAwaitedReplies requests awaiting a reply (sendRequest refuses more);
// - an incoming connection that completes no frame within 10 s; a started frame not complete
//   within 30 s; a reply not received within 120 s of its request.
// Waits run on the interface clock (platform::Clock), so tests step them.
//
// A closed connection fails every awaited reply with "Connection closed before response was
// received" (kPeerClosedBeforeReply) unless it closed with an error of its own, which is then
// given. Main thread only; the delegate is not owned and must outlive the connection's events.
class PeerConnection {
public:
    enum class State { opening, open, closing, closed };
    using Options = PeerConnectionOptions;
    // A reply or an error reply arrived, or the request failed (the connection closed or timed out):
    // exactly one of reply and error is set.
    using ReplyHandler = std::function<void(const PeerMessage* reply, const PeerError* error)>;

    // Connects to the host (an address text or name) and port; opening until the delegate hears
    // connectionDidOpen or connectionDidFailToOpen.
    static std::unique_ptr<PeerConnection> connectToHost(const QString& host, uint16_t port,
                                                         PeerConnectionDelegate* delegate, Options options = {});
    // An accepted socket (from PeerListener), open at once; the connection takes it over.
    static std::unique_ptr<PeerConnection> adopt(QTcpSocket* socket, PeerConnectionDelegate* delegate, Options options = {});
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    void setDelegate(PeerConnectionDelegate* delegate) { m_delegate = delegate; }
    State state() const { return m_state; }
    bool isIncoming() const { return m_incoming; }
    QHostAddress peerAddress() const;
    uint16_t peerPort() const;
    // "address:port" for logs.
    QString description() const;
    // When the last frame arrived whole (Clock::now()); when the connection was made until one has.
    double lastFrameTime() const { return m_lastFrameTime; }

    // Queues a request (type, number and more-coming are set here); its number, or 0 with *error
    // when the connection is not open, too many replies are awaited or the properties cannot be
    // sent. onReply is called once unless the request is no-reply (then it is never called).
    uint32_t sendRequest(PeerMessage request, ReplyHandler onReply = {}, PeerError* error = nullptr);
    // Starts the close handshake; the delegate hears connectionDidClose or connectionCloseDidFail.
    void close();
    // Ends at once with the error (awaited replies fail with it); the delegate hears connectionDidClose.
    void fail(const PeerError& error);

private:
    struct Private {};

public:
    PeerConnection(Private, QTcpSocket* socket, bool incoming, PeerConnectionDelegate* delegate, Options options);

private:
    struct Awaited {
        ReplyHandler onReply;
        Clock::CallId timeout = 0;
    };

    void connectSocket();
    void socketConnected();
    void socketReadable();
    void socketDisconnected();
    void socketFailed();
    void writeFrames();
    void queueMessage(const PeerMessage& message, uint32_t number);
    void dispatch(PeerMessage message);
    void dispatchRequest(const PeerMessage& request);
    void answerClose(const PeerMessage& request);
    void deliverReply(const PeerMessage& reply);
    void sendReply(const PeerMessage& request, PeerReply reply);
    void sendErrorReply(const PeerMessage& request, const PeerError& error);
    void closeWhenWritten();
    void finishClose();
    void updateFrameTimer();
    void cancelTimers();
    // Guards a call into the delegate or a handler: false when the connection was destroyed by it.
    template <class F> bool callOut(F&& f);

    QTcpSocket* m_socket; // owned; deleted later on the loop
    bool m_incoming;
    PeerConnectionDelegate* m_delegate;
    Options m_options;
    State m_state = State::opening;
    PeerFrameReader m_reader;
    PeerSendQueue m_queue;
    uint32_t m_requestsSent = 0;
    std::map<uint32_t, Awaited> m_awaited;
    bool m_closeWhenWritten = false;  // the queue's last frames written, then TCP's close
    bool m_finished = false;
    std::optional<PeerError> m_closeError;
    uint64_t m_framesSeen = 0;
    double m_lastFrameTime = Clock::now();
    Clock::CallId m_firstFrameTimer = 0, m_frameTimer = 0, m_closeTimer = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace platform
