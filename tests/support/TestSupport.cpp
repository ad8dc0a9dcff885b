#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <list>

namespace testsupport {

bool runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    return true;
}

void runFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString fixturePath(const QString& relative)
{
    return QDir(QStringLiteral(BR_FIXTURES_DIR)).filePath(relative);
}

QString resourcesPath()
{
    return QStringLiteral(BR_RESOURCES_DIR);
}

QString temporaryFolder()
{
    static std::list<QTemporaryDir> folders;
    folders.emplace_back();
    return folders.back().path();
}

} // namespace testsupport
