/*
 * Exports activities through the writer that fits the chosen format, onto an open device or into a
 * file. The file variant opens a QSaveFile and passes it to the stream variant, so format choice
 * and write errors are handled in one place. Only an export that succeeded there is committed to
 * the path.
 */
#include "src/core/export/KesaTrackExport.h"

#include "src/core/export/KesaCSVTrackWriter.h"
#include "src/core/export/KesaGPXTrackWriter.h"
#include "src/core/export/KesaTCXTrackWriter.h"

#include <QSaveFile>

#include <memory>

namespace {

// The writer of a format; none for a number that names no format.
std::unique_ptr<KesaTrackWriter> writerFor(KesaExportFormat format, QIODevice& stream, KesaData& data)
{
    // The enum's underlying type is int, so a value such as 7 is legal; it matches no case and
    // reaches the null return.
    switch (format) {
    case KesaExportFormatGPX: return std::make_unique<KesaGPXTrackWriter>(stream, data);
    case KesaExportFormatTCXActivities: return std::make_unique<KesaTCXActivityWriter>(stream, data);
    case KesaExportFormatTCXCourses: return std::make_unique<KesaTCXCourseWriter>(stream, data);
    case KesaExportFormatCSV: return std::make_unique<KesaCSVTrackWriter>(stream, data);
    }
    return nullptr;
}

} // namespace

bool exportActivitiesToStream(KesaData& data, const std::vector<ActivityPtr>& activities, QIODevice& stream,
                              KesaExportFormat format, platform::Error* error)
{
    const std::unique_ptr<KesaTrackWriter> writer = writerFor(format, stream, data);
    // Decided before anything is written, so an unknown format leaves the stream untouched.
    if (!writer)
        return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                                  QStringLiteral("Unknown export format %1").arg(int(format)));
    if (writer->write(activities)) return true;
    return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError, writer->failure());
}

bool exportActivities(KesaData& data, const std::vector<ActivityPtr>& activities, const QString& path,
                      KesaExportFormat format, platform::Error* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                                  QStringLiteral("%1: %2").arg(path, file.errorString()));
    // The stream variant has already filled in the error, so only the temporary file remains to be
    // discarded.
    if (!exportActivitiesToStream(data, activities, file, format, error)) {
        file.cancelWriting();
        return false;
    }
    // Data may still be flushed here before the rename, so this step can fail although every
    // earlier write succeeded.
    if (!file.commit())
        return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                                  QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}
