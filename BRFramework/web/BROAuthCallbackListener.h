#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>

// Catches the browser's visit of the sign-in callback on this computer: an HTTP listener on
// 127.0.0.1 (never another interface) that serves one path. For a GET of that path it asks
// `decide` with the request target (path and query as sent) which page to answer, writes it, and
// then calls `deliver` with the target when the page was the accepting one; everything else gets
// 404. Requests are read up to kMaximumRequestBytes (then the connection is dropped).
//
// It stops listening at stop(); connections already answered finish writing. Main thread (the
// listener runs on the main event loop). Owned by the sign-in sheet controller.
class BROAuthCallbackListener {
public:
    enum class Page { Accepted, Rejected };
    static constexpr qsizetype kMaximumRequestBytes = 16 * 1024;

    BROAuthCallbackListener(QString path, std::function<Page(const QString& target)> decide,
                            std::function<void(const QString& target)> deliver);
    ~BROAuthCallbackListener();

    // Listens on 127.0.0.1 at the port (0: any free one); false when it cannot.
    bool listen(quint16 port);
    void stop();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    // The fixed pages. The accepting page's script asks once more with the fragment as query when
    // the address has a fragment and no query: browsers never send a fragment.
    static QByteArray acceptedPage();
    static QByteArray rejectedPage();

private:
    void readRequest(QTcpSocket* socket);

    QString m_path;
    std::function<Page(const QString&)> m_decide;
    std::function<void(const QString&)> m_deliver;
    QTcpServer m_server;
};
