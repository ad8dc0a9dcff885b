/*
 * Maps pasteboard types to MIME types and reads file names and image bytes out of Qt drag data.
 * The image list is shared by the type lookup and the byte reader, so both follow the same
 * preference order.
 */
#include "platform/appkit/PasteboardTypes.h"

#include <QImageReader>
#include <algorithm>
#include <QMimeData>
#include <QUrl>

namespace platform {

namespace {

// The image MIME types Qt can read here, PNG, TIFF and JPEG first (the common drag forms).
const QStringList& imageMimeTypes()
{
    // Built once, at the first call. If Qt reads BMP, JPEG and PNG, the list is PNG, JPEG, BMP:
    // the preferred types it can read, then the rest without repeats.
    static const QStringList types = [] {
        const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
        QStringList list;
        for (const char* preferred : {"image/png", "image/tiff", "image/jpeg"})
            if (readable.contains(preferred)) list.push_back(QString::fromLatin1(preferred));
        for (const QByteArray& type : readable)
            if (!list.contains(QString::fromLatin1(type))) list.push_back(QString::fromLatin1(type));
        return list;
    }();
    return types;
}

} // namespace

QStringList mimeTypesForPasteboardType(const QString& pasteboardType)
{
    if (pasteboardType == kFilenamesPasteboardType) return {QStringLiteral("text/uri-list")};
    // Qt's in-process image goes last and is appended only here, so imageBytesFromMimeData never
    // looks for it.
    if (pasteboardType == kImagePasteboardType) return imageMimeTypes() + QStringList{QStringLiteral("application/x-qt-image")};
    if (pasteboardType == kStringPasteboardType) return {QStringLiteral("text/plain")};
    return {pasteboardType};
}

bool mimeDataHasPasteboardType(const QMimeData& data, const QString& pasteboardType)
{
    // Having a URL list is not enough: a drag holding only web addresses must answer false.
    if (pasteboardType == kFilenamesPasteboardType) return !fileNamesFromMimeData(data).isEmpty();
    const QStringList types = mimeTypesForPasteboardType(pasteboardType);
    return std::any_of(types.begin(), types.end(), [&](const QString& type) { return data.hasFormat(type); });
}

QStringList fileNamesFromMimeData(const QMimeData& data)
{
    QStringList names;
    if (!data.hasUrls()) return names;
    for (const QUrl& url : data.urls()) {
        // A file URL that names another host is a network path: left out like any address.
        if (url.isLocalFile() && (url.host().isEmpty() || url.host() == QStringLiteral("localhost")))
            names.push_back(url.toLocalFile());
    }
    return names;
}

PasteboardImageBytes imageBytesFromMimeData(const QMimeData& data)
{
    for (const QString& type : imageMimeTypes()) {
        if (!data.hasFormat(type)) continue;
        QByteArray bytes = data.data(type);
        // A format can be announced and still deliver no bytes; the next type is then tried.
        if (!bytes.isEmpty()) return {type, std::move(bytes)};
    }
    return {};
}

} // namespace platform
