/*
 * Loads named colours from a text file with one colour per line: a name, a tab, then three or four
 * numbers separated by spaces. Lines that do not parse are logged and skipped, so one bad entry
 * does not cost the rest. An unreadable file leaves an empty list.
 */
#include "BRFramework/BRColorList.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/Resources.h"

#include <QFile>

using platform::Color;

const BRColorList& BRColorList::sharedColorList()
{
    // Built on the first call and kept; later changes to the file are not picked up.
    static const BRColorList list(platform::resourcePath(QStringLiteral("colors/BRColors.tsv")));
    return list;
}

BRColorList::BRColorList(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        BR_LOG("Colour list %s cannot be read: %s", qPrintable(filePath), qPrintable(file.errorString()));
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    int lineNumber = 0;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Requiring tab > 0 rejects both a missing tab (-1) and an empty name (0).
        const QString name = tab > 0 ? line.left(tab) : QString();
        const QStringList parts =
            tab > 0 ? line.mid(tab + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
        // Alpha starts at 1, so three numbers give an opaque colour.
        double components[4] = {0, 0, 0, 1};
        bool ok = !name.isEmpty() && (parts.size() == 3 || parts.size() == 4);
        for (qsizetype i = 0; ok && i < parts.size(); ++i) {
            components[i] = parts[i].toDouble(&ok); // QString::toDouble is locale-independent
            ok = ok && components[i] >= 0.0 && components[i] <= 1.0;
        }
        if (!ok) {
            BR_LOG("Colour list %s: line %d skipped", qPrintable(filePath), lineNumber);
            continue;
        }
        // For a repeated name the later colour wins, while the key keeps its first position and is
        // listed once.
        if (!m_colors.contains(name)) m_keys.append(name);
        m_colors.insert(name, Color::calibratedRGB(components[0], components[1], components[2], components[3]));
    }
}

std::optional<Color> BRColorList::colorWithName(const QString& name) const
{
    const auto it = m_colors.constFind(name);
    if (it == m_colors.constEnd()) return std::nullopt;
    return *it;
}
