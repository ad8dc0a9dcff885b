/*
 * Answers at most one request per connection. Bytes gather in the socket until the blank line that
 * ends the request head, then the request line alone decides between a 404 and asking m_decide.
 * The page is written before m_deliver runs, and the connection closes after it.
 */
#include "BRFramework/web/BROAuthCallbackListener.h"

#include <QPointer>
#include <QTcpSocket>

namespace {

// Content-Length counts bytes, so the page must arrive here already encoded. disconnectFromHost()
// still sends what is pending before it closes; abort() would drop it.
void answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& page)
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(page.size()) +
                  "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n" + page);
    socket->disconnectFromHost();
}

} // namespace

BROAuthCallbackListener::BROAuthCallbackListener(QString path, std::function<Page(const QString&)> decide,
                                                 std::function<void(const QString&)> deliver)
    : m_path(std::move(path)), m_decide(std::move(decide)), m_deliver(std::move(deliver))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readRequest(socket); });
        }
    });
}

BROAuthCallbackListener::~BROAuthCallbackListener()
{
    // The sockets are children of m_server and still exist here. Their readyRead handlers capture
    // this, so they are cut off before the members go.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) QObject::disconnect(socket, nullptr, nullptr, nullptr);
}

bool BROAuthCallbackListener::listen(quint16 port)
{
    if (m_server.isListening()) return true;
    return m_server.listen(QHostAddress::LocalHost, port);
}

void BROAuthCallbackListener::stop() { m_server.close(); }

void BROAuthCallbackListener::readRequest(QTcpSocket* socket)
{
    // Bytes that follow an answered request are drained, so one connection cannot deliver twice.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // peek() leaves a partial head in the buffer, so the next readyRead sees it from its start.
    // The extra byte shows when the limit is passed: 16384 bytes without a blank line wait for
    // more, 16385 abort.
    const QByteArray head = socket->peek(kMaximumRequestBytes + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > kMaximumRequestBytes) socket->abort();
        return;
    }
    socket->readAll();
    socket->setProperty("answered", true);
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    // "GET /page?code=7 HTTP/1.1" gives the target "/page?code=7", of which "/page" is compared
    // with m_path.
    const QString target = words.size() == 3 ? QString::fromLatin1(words[1]) : QString();
    if (words.value(0) != "GET" || target.section(QLatin1Char('?'), 0, 0) != m_path) {
        answer(socket, "404 Not Found", "<!DOCTYPE html><title>Not found</title>");
        return;
    }
    const Page page = m_decide(target);
    answer(socket, page == Page::Accepted ? "200 OK" : "400 Bad Request", page == Page::Accepted ? acceptedPage() : rejectedPage());
    if (page == Page::Accepted) m_deliver(target);
}

QByteArray BROAuthCallbackListener::acceptedPage()
{
    // After the replace the address has a query, so the script does not ask a third time.
    return QByteArrayLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Signed in</title>"
        "<script>if (location.hash.length > 1 && !location.search) location.replace(location.pathname + '?' + location.hash.substring(1));</script>"
        "</head><body><p>The sign-in is complete. You can close this page and return to the program.</p></body></html>");
}

QByteArray BROAuthCallbackListener::rejectedPage()
{
    return QByteArrayLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign-in not completed</title></head>"
        "<body><p>This address does not belong to the sign-in the program started. Start the sign-in again from the program.</p></body></html>");
}
