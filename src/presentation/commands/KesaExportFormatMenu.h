#pragma once

#include "src/core/export/KesaTrackExport.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The format menu of the export panel: four entries whose index is the application setting
// exportFormatSelectionIndex. Each entry names the exporter's format and the one file extension the
// panel allows while it is chosen (both TCX entries write "tcx").
namespace KesaExportFormatMenu {

inline constexpr int kEntryCount = 4;

// The text keys of the entries, in menu order.
const QStringList& titleKeys();
// The exporter's format of an entry; an index outside the menu exports GPX.
KesaExportFormat formatForIndex(int64_t index);
// The file extension of an entry; an index outside the menu gives the GPX one.
QString extensionForIndex(int64_t index);
// The entry a panel opens on for a stored index: the index itself, or the first entry when the
// stored one is outside the menu.
int menuIndexForStoredIndex(int64_t stored);
// The path the export writes: path with the entry's extension added unless it already ends with it
// (compared ignoring case), so that a name typed without it still gets the chosen format's.
QString pathWithExtension(const QString& path, int64_t index);
// The entry a name typed with the extension of a format chooses (compared ignoring case): the user
// named the format with it. "tcx" keeps a chosen TCX entry and otherwise chooses "TCX (Track)". A
// name without such an extension keeps the entry chosen.
int indexForTypedPath(const QString& path, int64_t chosen);

} // namespace KesaExportFormatMenu
