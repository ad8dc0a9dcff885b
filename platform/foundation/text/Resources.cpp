/*
 * Finds the program's resource folder on first use and keeps it in one mutex-guarded string that
 * the override writes as well. An empty string means no result yet, so the next
 * resourcesDirectory() call searches again. resourcePath() joins a name onto that folder without
 * checking that the file exists.
 */
#include "platform/foundation/text/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex;
QString g_directory; // guarded by g_mutex; empty until first looked up or set

QString lookUpDirectory()
{
    // A value from the environment wins unchecked: it is not tested for being a folder.
    const QByteArray fromEnvironment = qgetenv("BR_RESOURCES_DIR");
    if (!fromEnvironment.isEmpty()) return QString::fromLocal8Bit(fromEnvironment);

    QStringList candidates;
    // applicationDirPath needs an application object; /proc/self/exe works without one.
    QString executableDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    executableDir = executableDir.isEmpty() ? QString() : QFileInfo(executableDir).absolutePath();
    if (!executableDir.isEmpty()) {
        candidates << executableDir + QStringLiteral("/resources")
                   << executableDir + QStringLiteral("/../share/traininglog/resources");
    }
#ifdef BR_SOURCE_RESOURCES_DIR
    candidates << QStringLiteral(BR_SOURCE_RESOURCES_DIR);
#endif
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
    }
    // When no candidate is a folder, the last one is returned anyway, so callers must be ready for
    // a path that does not exist.
    return candidates.isEmpty() ? QString() : QDir::cleanPath(candidates.last());
}

} // namespace

QString resourcesDirectory()
{
    std::lock_guard lock(g_mutex);
    if (g_directory.isEmpty()) g_directory = lookUpDirectory();
    return g_directory;
}

QString resourcePath(const QString& relative)
{
    return QDir(resourcesDirectory()).filePath(relative);
}

void setResourcesDirectory(const QString& path)
{
    std::lock_guard lock(g_mutex);
    g_directory = path;
}

} // namespace platform
