#include "src/core/export/KesaTrackExport.h"

#include "BRFramework/BRDateArithmetic.h"
#include "src/core/export/KesaCSVTrackWriter.h"
#include "src/core/export/KesaGPXTrackWriter.h"
#include "src/core/export/KesaTCXTrackWriter.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/store/KesaData.h"

#include <QSaveFile>

#include <memory>

namespace {

// The writer of a format; none for a number that names no format.
std::unique_ptr<KesaTrackWriter> writerFor(KesaExportFormat format, QIODevice& stream, KesaData& data)
{
    switch (format) {
    case KesaExportFormatGPX: return std::make_unique<KesaGPXTrackWriter>(stream, data);
    case KesaExportFormatTCXActivities: return std::make_unique<KesaTCXActivityWriter>(stream, data);
    case KesaExportFormatTCXCourses: return std::make_unique<KesaTCXCourseWriter>(stream, data);
    case KesaExportFormatCSV: return std::make_unique<KesaCSVTrackWriter>(stream, data);
    }
    return nullptr;
}

} // namespace

QString encodedLocationAndActivityType(const KesaData& data, const Activity& activity)
{
    QString typeName;
    if (!activity.activityTypeId().isEmpty())
        if (const auto type = data.activityTypeForId(activity.activityTypeId())) typeName = type->localizedName();
    const QString location = activity.location();
    if (typeName.isEmpty()) return location.isEmpty() ? QString() : location;
    if (location.isEmpty()) return QStringLiteral("---- %1").arg(typeName);
    return QStringLiteral("%1 ---- %2").arg(location, typeName);
}

QString TCXCourseName(const Activity& activity)
{
    const QString name = activity.locationAndRoute();
    if (!name.isEmpty()) return name;
    return activity.date() ? GPSTimeStamp(*activity.date()) : QString();
}

bool exportActivitiesToStream(KesaData& data, const std::vector<ActivityPtr>& activities, QIODevice& stream,
                              KesaExportFormat format, platform::Error* error)
{
    const std::unique_ptr<KesaTrackWriter> writer = writerFor(format, stream, data);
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
    if (!exportActivitiesToStream(data, activities, file, format, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return platform::setError(error, platform::kCocoaErrorDomain, platform::kFileWriteUnknownError,
                                  QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}
