#pragma once

#include "platform/graphics/Color.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The application's named colour list (the colours of activity types and their categories), read
// from the resource file colors/BRColors.tsv: one colour a line, "name<TAB>red green blue [alpha]"
// with components 0 to 1 in calibrated RGB; '#' lines are comments. Lines that cannot be read are
// logged and skipped.
class BRColorList {
public:
    // The shared list, read from the resources folder on the first call and kept for the run.
    // Thread-safe; the list never changes afterwards.
    static const BRColorList& sharedColorList();

    // A list read from a file; a missing or unreadable file gives an empty list.
    explicit BRColorList(const QString& filePath);

    QString name() const { return QStringLiteral("BRColors"); }
    // The colour stored under exactly that name, or nothing.
    std::optional<platform::Color> colorWithName(const QString& name) const;
    QStringList allKeys() const { return m_keys; }

private:
    QHash<QString, platform::Color> m_colors;
    QStringList m_keys; // in file order
};
