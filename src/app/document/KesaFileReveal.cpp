/*
 * Reveals a file by trying a replacement handler first, then the file manager over D-Bus, then
 * opening the containing folder. A handler's answer is final, while a failed D-Bus call falls
 * through to the folder.
 */
#include "src/app/document/KesaFileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

std::function<bool(const QString&)>& testHandler()
{
    // Returned by reference, so the setter and revealFileInFileManager share this one function
    // object.
    static std::function<bool(const QString&)> handler;
    return handler;
}

bool showItemsOverDBus(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems expects a list of file URIs rather than plain paths, followed by a startup id.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // A short wait: a desktop without a file manager answers with an error at once.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    // An error or a timeout after 2000 ms is not a ReplyMessage, so the caller goes on to the
    // folder.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool revealFileInFileManager(const QString& path)
{
    if (path.isEmpty()) return false;
    if (testHandler()) return testHandler()(path);
    if (showItemsOverDBus(path)) return true;
    // The document's own folder, never an address from elsewhere.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void setRevealFileHandlerForTesting(std::function<bool(const QString&)> handler) { testHandler() = std::move(handler); }
