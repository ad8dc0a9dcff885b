#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace platform {

// The pasteboard types drag destinations register for, and the one table that says which MIME
// types of a Qt drag carry each:
//   kFilenamesPasteboardType  "text/uri-list"; only local files count (fileNamesFromMimeData)
//   kImagePasteboardType      every image MIME type Qt reads, and Qt's in-process image
//   kStringPasteboardType     "text/plain"
// Any other type is a program-private type and is carried under its own name as the MIME type
// (the chart's series drags, for example).
inline const QString kFilenamesPasteboardType = QStringLiteral("NSFilenamesPboardType");
inline const QString kImagePasteboardType = QStringLiteral("NSTIFFPboardType");
inline const QString kStringPasteboardType = QStringLiteral("NSStringPboardType");

// The MIME types that carry the pasteboard type, most preferred first.
QStringList mimeTypesForPasteboardType(const QString& pasteboardType);
// Whether the data carries the pasteboard type (for file names: at least one local file).
bool mimeDataHasPasteboardType(const QMimeData& data, const QString& pasteboardType);

// The local files named by the data's URL list, in order. Addresses of anything else (http, ftp,
// remote hosts) are left out: a drop never makes the program fetch something.
QStringList fileNamesFromMimeData(const QMimeData& data);

// The bytes of the first image MIME type (of those Qt reads) the data carries, with that type;
// empty when none. The caller decodes them through its capped reader.
struct PasteboardImageBytes {
    QString mimeType;
    QByteArray bytes;
};
PasteboardImageBytes imageBytesFromMimeData(const QMimeData& data);

} // namespace platform
