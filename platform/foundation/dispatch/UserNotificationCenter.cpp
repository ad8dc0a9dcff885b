/*
 * Holds the pointer to the installed notification centre and looks up sound names in the system's
 * sound themes. The name check runs before the folder search because the name becomes part of a
 * wildcard filter.
 */
#include "platform/foundation/dispatch/UserNotificationCenter.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {

namespace {
// Not owned: a centre must be removed here before it is destroyed.
UserNotificationCenter* g_center = nullptr;
} // namespace

UserNotificationCenter* UserNotificationCenter::defaultCenter()
{
    return g_center;
}

UserNotificationCenter* UserNotificationCenter::setDefaultCenter(UserNotificationCenter* center)
{
    UserNotificationCenter* previous = g_center;
    g_center = center;
    return previous;
}

bool isPlainSoundName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$"));
    // The pattern alone would let a..b through.
    return plain.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

bool isSystemSoundName(const QString& name)
{
    if (!isPlainSoundName(name)) return false;
    QStringList roots = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("sounds"),
                                                  QStandardPaths::LocateDirectory);
    // Added only when the search did not list it already, so that it is not scanned twice; a
    // missing folder just yields no entries.
    if (!roots.contains(QStringLiteral("/usr/share/sounds"))) roots.append(QStringLiteral("/usr/share/sounds"));
    for (const QString& root : roots) {
        const QDir sounds(root);
        for (const QString& theme : sounds.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir stereo(sounds.filePath(theme + QStringLiteral("/stereo")));
            // The name comes without its extension: bell finds bell.oga, while bell.oga would look
            // for bell.oga.*.
            if (!stereo.entryList({name + QStringLiteral(".*")}, QDir::Files).isEmpty()) return true;
        }
    }
    return false;
}

} // namespace platform
