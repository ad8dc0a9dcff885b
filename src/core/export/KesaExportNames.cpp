/*
 * Builds the names for exported tracks and courses from an activity's own texts, falling back step
 * by step when a part is missing.
 */
#include "src/core/export/KesaExportNames.h"

#include "BRFramework/BRDateArithmetic.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"

QString encodedLocationAndActivityType(const KesaData& data, const Activity& activity)
{
    QString typeName;
    // A type id that the document can't resolve leaves typeName empty, so the activity is named as
    // if it had no type.
    if (!activity.activityTypeId().isEmpty())
        if (const auto type = data.activityTypes()->activityTypeForId(activity.activityTypeId())) typeName = type->localizedName();
    const QString location = activity.location();
    if (typeName.isEmpty()) return location.isEmpty() ? QString() : location;
    if (location.isEmpty()) return QStringLiteral("---- %1").arg(typeName);
    // For example, "Berlin" and "Running" give "Berlin ---- Running".
    return QStringLiteral("%1 ---- %2").arg(location, typeName);
}

QString TCXCourseName(const Activity& activity)
{
    const QString name = activity.locationAndRoute();
    if (!name.isEmpty()) return name;
    return activity.date() ? GPSTimeStamp(*activity.date()) : QString();
}
