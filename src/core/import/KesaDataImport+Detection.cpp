// Format detection: the collector's three entry points. File extensions are not trusted: every
// file and data object is offered to the registry's readers in their order until one recognises
// it. What nothing recognises, and files that cannot be read, are recorded in the import result.
// Points a reader did not hand over (a file that broke off) stay in that reader's call and are
// dropped with it, so that they never become part of the next file's activity.

#include "src/core/import/KesaDataImport.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The whole regular file, or nullopt with the reason it could not be read.
std::optional<QByteArray> readWholeFile(const QString& path, QString* reason)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = QStringLiteral("The file does not exist.");
        return std::nullopt;
    }
    // Only regular files: a pipe or a device would block the run or never end.
    if (!info.isFile() || info.isDir()) {
        *reason = QStringLiteral("Not a regular file.");
        return std::nullopt;
    }
    if (info.size() > KesaDataImport::kMaxImportFileBytes) {
        *reason = platform::formatC(QStringLiteral("The file is larger than %lld bytes."),
                                    (long long)KesaDataImport::kMaxImportFileBytes);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return std::nullopt;
    }
    // What was measured, then whatever the file grew by since, in pieces up to one byte past the
    // bound. (A read of the bound itself would take a buffer of the bound's size for every file.)
    QByteArray data = file.read(info.size());
    while (data.size() <= KesaDataImport::kMaxImportFileBytes && file.error() == QFileDevice::NoError) {
        constexpr qint64 kPiece = 64 * 1024;
        const QByteArray more = file.read(std::min(kPiece, KesaDataImport::kMaxImportFileBytes + 1 - data.size()));
        if (more.isEmpty()) break;
        data += more;
    }
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return std::nullopt;
    }
    if (data.size() > KesaDataImport::kMaxImportFileBytes) {
        *reason = platform::formatC(QStringLiteral("The file is larger than %lld bytes."),
                                    (long long)KesaDataImport::kMaxImportFileBytes);
        return std::nullopt;
    }
    return data;
}

} // namespace

bool KesaDataImport::importFromURL(const QString& path)
{
    QString reason;
    const std::optional<QByteArray> data = readWholeFile(path, &reason);
    if (!data) {
        platform::logText(platform::formatC(QStringLiteral("Could not read %@: %@"), path, reason));
        m_importResult.addOpenErrorURL(path, reason);
        m_importResult.setFileOpenErrors(true);
        return false;
    }
    m_refusal.clear();
    m_readInPart.clear();
    m_mended.clear();
    if (m_readers) {
        for (const auto& reader : m_readers->readers()) {
            if (!reader->importData(*this, *data, path)) continue;
            if (!m_readInPart.isEmpty()) m_importResult.addReadInPartURL(path, m_readInPart);
            if (!m_mended.isEmpty()) m_importResult.addMendedURL(path, m_mended);
            return true;
        }
    }
    // A file no reader knows says so in plain words; one a reader knew but refused, why.
    m_importResult.addUnknownFormatURL(
        path,
        m_refusal.isEmpty() ? platform::localized(QStringLiteral("Import:Not a file this program reads")) : m_refusal);
    m_importResult.setDataInUnknownFormat(true);
    return false;
}

bool KesaDataImport::importFromData(const QByteArray& data)
{
    if (m_readers) {
        for (const auto& reader : m_readers->readers()) {
            if (reader->importData(*this, data, QString())) return true;
        }
    }
    m_importResult.setDataInUnknownFormat(true);
    return false;
}

bool KesaDataImport::importFromObject(const platform::Value& object, KesaImportObjectOrigin origin)
{
    if (object.isData()) return importFromData(object.toData());
    if (object.isDictionary()) {
        if (m_readers) {
            for (const auto& reader : m_readers->readers()) {
                    if (reader->importDictionary(*this, object.toDictionary())) return true;
            }
        }
        // As for bytes: the service's download learns that this object was not taken.
        m_importResult.setDataInUnknownFormat(true);
        return false;
    }
    if (object.isString()) {
        if (origin == KesaImportObjectOrigin::LocalItem) return importFromURL(object.toString());
        // A text from a web service is data, never a path to open.
        platform::logText(QStringLiteral("Ignoring a text handed over as downloaded data"));
        return false;
    }
    return false;
}
