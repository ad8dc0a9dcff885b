/*
 * Keeps a program to one running instance per user and carries it from launch to exit.
 * becomePrimaryInstance first tries to pass its files to an instance that answers, and only when
 * none does it listen itself. Later requests arrive on that socket and end in readRequest, which
 * turns them into delegate calls or a reopen. Quitting runs from terminate, or from
 * lastDocumentClosed, through the document controller to the end of the main loop; endProcess
 * belongs after run has returned.
 */
#include "platform/appkit/Application.h"

#include "platform/appkit/DocumentController.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/foundation/values/Log.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

// Set by the first Application constructed and cleared by that same object's destructor, so it can
// be null.
Application* g_application = nullptr;

// A request is a first line "open" followed by one path a line, or "reopen". Larger requests are
// not read.
constexpr qint64 kMaxRequestBytes = 1 << 20;
// Limits the wait for the connection and the wait for the disconnect separately, so a hand-over
// can block for about twice this.
constexpr int kConnectTimeoutMs = 2000;

} // namespace

Application::Application(const QString& instanceName) : m_instanceName(instanceName)
{
    if (!g_application) {
        g_application = this;
        // The handler captures this, so the destructor has to clear it before the object goes.
        DocumentController::lastDocumentClosedHandler() = [this] { lastDocumentClosed(); };
    }
    // Takes effect only if the Qt application object already exists. Quitting then stays with
    // terminate, instead of Qt ending the loop when the last window closes.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->setQuitOnLastWindowClosed(false);
}

Application::~Application()
{
    if (g_application == this) {
        g_application = nullptr;
        DocumentController::lastDocumentClosedHandler() = nullptr;
    }
}

Application* Application::sharedApplication()
{
    return g_application;
}

QString Application::socketName(const QString& instanceName)
{
    // For example, instance name "Editor" and user id 1000 give "Editor-1000", so two users'
    // instances do not meet on one name.
    return QStringLiteral("%1-%2").arg(instanceName).arg(qulonglong(getuid()));
}

bool Application::handToRunningInstance(const QString& instanceName, const QStringList& files)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(instanceName));
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    QByteArray request = files.isEmpty() ? QByteArray("reopen\n") : QByteArray("open\n");
    // Paths are made absolute here because the receiving process may have another working
    // directory. Started in /home/a with b.txt, the request is "open", then "/home/a/b.txt", each
    // ended by a newline.
    for (const QString& file : files) request += QFileInfo(file).absoluteFilePath().toUtf8() + '\n';
    socket.write(request);
    socket.flush();
    socket.disconnectFromServer();
    // No event loop drives the socket here, so this wait is what lets pending bytes go out. It is
    // skipped when the socket has already disconnected.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

bool Application::becomePrimaryInstance(const QStringList& files)
{
    // Must come before removeServer below, which would otherwise take the socket away from a live
    // instance.
    if (handToRunningInstance(m_instanceName, files)) return false;
    const QString name = socketName(m_instanceName);
    // No instance answered: a socket file left by a program that ended without removing it goes.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    // Has to be set before listen, which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        BR_LOG("Could not listen for further starts: %s", qPrintable(m_server->errorString()));
        // Failing to listen does not stop the start: the process still runs as primary, but later
        // starts cannot reach it.
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting connections, hence the loop.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // The request carries no length; the sender's disconnect marks its end.
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] { readRequest(socket); });
            connect(socket, &QLocalSocket::readyRead, this, [socket] {
                if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
            });
        }
    });
    return true;
}

void Application::readRequest(QLocalSocket* socket)
{
    // Deletion is deferred because this runs inside a signal of the same socket.
    socket->deleteLater();
    const QByteArray request = socket->readAll();
    if (request.size() > kMaxRequestBytes) return;
    QList<QByteArray> lines = request.split('\n');
    if (lines.isEmpty()) return;
    const QByteArray kind = lines.takeFirst();
    if (kind == "reopen") {
        reopen();
        return;
    }
    if (kind != "open") return;
    QStringList files;
    // "open\n/a\n/b\n" splits into "open", "/a", "/b" and an empty last piece, which is skipped
    // here.
    for (const QByteArray& line : lines)
        if (!line.isEmpty()) files << QString::fromUtf8(line);
    if (files.isEmpty() || !m_delegate) return;
    m_delegate->applicationOpenFiles(files);
}

void Application::finishLaunching(const QStringList& files)
{
    m_launchFiles = files;
    // The delegate is tested again before each call, so one that unsets itself during a call gets
    // no further ones.
    if (m_delegate) m_delegate->applicationWillFinishLaunching();
    if (!files.isEmpty() && m_delegate) m_delegate->applicationOpenFiles(files);
    if (m_delegate) m_delegate->applicationDidFinishLaunching();
    m_launchFiles.clear();
}

int Application::run()
{
    return QCoreApplication::exec();
}

int Application::endProcess(int code)
{
    if (const DocumentController* controller = DocumentController::sharedDocumentController();
        controller && !controller->documents().empty())
        return code;
    // _exit runs no destructors or exit handlers and flushes no stdio buffers, so the settings,
    // the socket file and the output streams are dealt with by hand first.
    UserDefaults::standardUserDefaults().synchronize();
    if (m_server) m_server->close(); // removes the socket file
    std::fflush(nullptr);
    ::_exit(code);
}

void Application::reopen()
{
    bool visible = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() && !(widget->windowFlags() & Qt::Tool)) visible = true;
    if (m_delegate && !m_delegate->applicationShouldHandleReopen(visible)) return;
    if (!visible && (!m_delegate || m_delegate->applicationShouldOpenUntitledFile()))
        if (DocumentController* controller = DocumentController::sharedDocumentController()) controller->newDocument();
    // Bring the program's front window forward.
    if (QWidget* window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
    }
}

void Application::lastDocumentClosed()
{
    QPointer<Application> self(this);
    // Posted rather than done at once, so the conditions are read after the closing has unwound.
    // The QPointer covers an Application destroyed before the posted call runs.
    MainQueue::post([self] {
        if (!self || self->m_terminating || self->m_terminateRunning) return;
        if (!self->m_delegate || !self->m_delegate->applicationShouldTerminateAfterLastWindowClosed()) return;
        DocumentController* controller = DocumentController::sharedDocumentController();
        if (controller && (!controller->documents().empty() || controller->isOpeningDocuments())) return;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !(widget->windowFlags() & Qt::Tool) && widget->windowType() != Qt::Popup) return;
        self->terminate();
    });
}

void Application::terminate(std::function<void(bool terminating)> done)
{
    // Stays set until finish runs, which keeps the check posted by lastDocumentClosed from
    // starting a second quit.
    m_terminateRunning = true;
    const auto finish = [this, done](bool allClosed) {
        // Cleared before done is called, so done may call terminate again after a refusal. On
        // success the delegate is told before the loop is asked to exit.
        m_terminateRunning = false;
        if (allClosed) {
            m_terminating = true;
            if (m_delegate) m_delegate->applicationWillTerminate();
            QCoreApplication::exit(0);
        }
        if (done) done(allClosed);
    };
    DocumentController* controller = DocumentController::sharedDocumentController();
    if (!controller) {
        finish(true);
        return;
    }
    controller->closeAllDocuments(finish);
}

} // namespace platform
