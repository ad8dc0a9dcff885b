/*
 * Maps a menu index to an export format and file extension through one constant table, and file
 * names back to an index. Lookups go through menuIndexForStoredIndex, so an index outside the
 * table reads the first row.
 */
#include "src/presentation/commands/KesaExportFormatMenu.h"

namespace KesaExportFormatMenu {

namespace {

struct Entry {
    const char* titleKey;
    KesaExportFormat format;
    const char* extension;
};

// The row number is what the setting stores, so reordering rows changes the meaning of saved
// choices.
constexpr Entry kEntries[kEntryCount] = {
    {"GPX", KesaExportFormatGPX, "gpx"},
    {"TCX (Track)", KesaExportFormatTCXActivities, "tcx"},
    {"TCX (Course)", KesaExportFormatTCXCourses, "tcx"},
    {"CSV", KesaExportFormatCSV, "csv"},
};

const Entry& entry(int64_t index) { return kEntries[menuIndexForStoredIndex(index)]; }

} // namespace

const QStringList& titleKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const Entry& e : kEntries) list.append(QString::fromLatin1(e.titleKey));
        return list;
    }();
    return keys;
}

KesaExportFormat formatForIndex(int64_t index) { return entry(index).format; }

QString extensionForIndex(int64_t index) { return QString::fromLatin1(entry(index).extension); }

// The range is checked before narrowing: 4294967297 gives 0, while a bare cast to int would make
// it 1.
int menuIndexForStoredIndex(int64_t stored) { return stored >= 0 && stored < kEntryCount ? int(stored) : 0; }

QString pathWithExtension(const QString& path, int64_t index)
{
    const QString suffix = QLatin1Char('.') + extensionForIndex(index);
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

int indexForTypedPath(const QString& path, int64_t chosen)
{
    const int current = menuIndexForStoredIndex(chosen);
    // Tested first because two rows share an extension: with entry 2 chosen, "ride.tcx" keeps 2,
    // where the loop alone would return 1.
    if (path.endsWith(QLatin1Char('.') + extensionForIndex(current), Qt::CaseInsensitive)) return current;
    for (int i = 0; i < kEntryCount; ++i)
        if (path.endsWith(QLatin1Char('.') + extensionForIndex(i), Qt::CaseInsensitive)) return i;
    return current;
}

} // namespace KesaExportFormatMenu
