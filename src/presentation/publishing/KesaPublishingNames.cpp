/*
 * Composes, cleans and checks file names for an activity from its date and text settings. The
 * steps are separate and baseName's result is raw, so it has to go through safeName before it
 * reaches a path, and staysInsideFolder then judges the finished file name. Only the Registry
 * keeps state, the set of names it has handed out.
 */
#include "src/presentation/publishing/KesaPublishingNames.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Format.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"

#include <QDir>
#include <QFileInfo>

QString KesaPublishingNames::baseName(const Activity& activity, const KesaDocumentPublishingPreferences& settings,
                                      const platform::TimeZone& zone)
{
    const auto date = activity.date();
    if (!date) return QString();
    platform::DateFormatter formatter(platform::Locale::posix(), zone);
    formatter.setDateFormat(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = formatter.stringFromDate(*date);
    const QString location = activity.trimmedLocation();
    // With prefix "run-" and location "Park" the result looks like "run-20240305-071502_Park".
    if (settings.baseFilenameKind() == 1 && !location.isEmpty()) name += QLatin1Char('_') + location;
    if (!settings.filenamePrefix().isEmpty()) name.prepend(settings.filenamePrefix());
    return name;
}

QString KesaPublishingNames::safeName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    bool leading = true;
    int bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        QString piece(name.at(i));
        // A surrogate pair is taken as one piece, so the byte cut below cannot split a character.
        if (name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) piece += name.at(++i);
        const char16_t c = piece.at(0).unicode();
        const bool separator = c == u'/' || c == u'\\';
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
        const bool lone = piece.size() == 1 && piece.at(0).isSurrogate();
        if (separator || control || lone || (leading && c == u'.')) piece = QStringLiteral("_");
        // An underscore keeps the leading state, so "../run" becomes "___run" and a dot after
        // replaced characters is replaced too.
        leading = leading && piece == QLatin1String("_");
        const int pieceBytes = int(piece.toUtf8().size());
        if (bytes + pieceBytes > kMaximumBaseBytes) break;
        bytes += pieceBytes;
        safe += piece;
    }
    return safe;
}

bool KesaPublishingNames::staysInsideFolder(const QString& folder, const QString& fileName)
{
    if (fileName.isEmpty()) return false;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + fileName);
    // The parent comparison rejects "../x" and "a/b"; the name comparison rejects names that
    // cleaning changes, such as ".".
    return QFileInfo(path).absolutePath() == root && QFileInfo(path).fileName() == fileName;
}

QString KesaPublishingNames::lapSuffix(int64_t lapNumber) { return platform::formatC(QStringLiteral("_lap%.2ld"), lapNumber); }

QString KesaPublishingNames::fileName(const QString& base, const QString& suffix, const QString& extension)
{
    return base + suffix + QLatin1Char('.') + extension;
}

QString KesaPublishingNames::Registry::claimUnique(const QString& base)
{
    QString name = base;
    // Tries numbers until one is free: if "a" and "a-2" are taken, "a" yields "a-3".
    for (int n = 2; m_taken.contains(name); ++n) name = base + QLatin1Char('-') + QString::number(n);
    m_taken.insert(name);
    return name;
}
