#pragma once

#include <QString>

// The context info of a clicked map coordinate, and its notice (a Ctrl+Shift click on the map
// pane). The notice's sender is the document's settings object (KesaDocumentPreferences) of the
// map's document: receivers act only on their own document's notices.
inline const QString kTrackViewControllerContextInfoNotificationName = QStringLiteral("kTrackViewControllerContextInfoNotificationName");
inline const QString kTrackViewControllerCoordinateContextInfoKey = QStringLiteral("kTrackViewControllerCoordinateContextInfoKey");
inline const QString kTrackViewControllerWindowFrameContextInfoKey = QStringLiteral("kTrackViewControllerWindowFrameContextInfoKey");
inline const QString kTrackViewControllerRegionCountryCodeContextInfoKey =
    QStringLiteral("kTrackViewControllerRegionCountryCodeContextInfoKey");
inline const QString kTrackViewControllerRegionDivisionContextInfoKey =
    QStringLiteral("kTrackViewControllerRegionDivisionContextInfoKey");
inline const QString kTrackViewControllerRegionCityContextInfoKey = QStringLiteral("kTrackViewControllerRegionCityContextInfoKey");
inline const QString kTrackViewControllerRegionDisplayNameContextInfoKey =
    QStringLiteral("kTrackViewControllerRegionDisplayNameContextInfoKey");
inline const QString kTrackViewControllerRegionStatusTextContextInfoKey =
    QStringLiteral("kTrackViewControllerRegionStatusTextContextInfoKey");
// The document the notice comes from (its document id).
inline const QString kTrackViewControllerDocumentIdContextInfoKey = QStringLiteral("kTrackViewControllerDocumentIdContextInfoKey");
