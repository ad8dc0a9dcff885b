/*
 * Writes bytes into a debug folder under the home directory. Both names are checked before a path
 * is built from them, then the folder, and only then are the bytes written; a refusal looks the
 * same to the caller as a failed write.
 */
#include "src/presentation/publishing/KesaDeveloperCopy.h"

#include "platform/foundation/files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A name that stays one entry inside its folder.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

bool debugDumpToFilename(const QByteArray& data, const QString& fileName, const std::optional<QString>& subDir)
{
    const bool inSubFolder = subDir && !subDir->isEmpty(); // an empty name: the folder itself
    if (!isPlainName(fileName) || (inSubFolder && !isPlainName(*subDir))) return false;
    const QString folder =
        QDir::homePath() + QStringLiteral("/Kesalog-Debug/") + (inSubFolder ? *subDir + QLatin1Char('/') : QString());
    // False for a missing path and for a plain file alike, so one test covers both.
    if (!QFileInfo(folder).isDir()) return false;
    return platform::writeFileAtomically(folder + fileName, data);
}
