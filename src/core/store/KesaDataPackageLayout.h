#pragma once

#include <QString>

// The file names of the package's parts (each also the archive key of its contents), and the copies
// of damaged parts kept beside them. Written by the save (KesaDataPackageSave), checked by its
// roll-forward list (KesaDataPackageJournal) and read by the document (KesaDataPackage.cpp).
namespace KesaDataPackagePart {
inline const QString core = QStringLiteral("core");
inline const QString activityIds = QStringLiteral("activityIds");
inline const QString activities = QStringLiteral("activities");
inline const QString tracks = QStringLiteral("tracks");
inline const QString athlete = QStringLiteral("athlete");
inline const QString equipment = QStringLiteral("equipment");
inline const QString events = QStringLiteral("events");
inline const QString segments = QStringLiteral("segments");
inline const QString zonesIndex = QStringLiteral("zdindex");
inline const QString preferences = QStringLiteral("preferences");

// "athlete.damaged" and so on: where the bytes of a part that could not be read are kept when the
// document writes the part anew.
inline QString damagedCopyName(const QString& part)
{
    return part + QStringLiteral(".damaged");
}

// Whether a name is such a copy of one of the parts that open at their defaults when damaged.
inline bool isDamagedCopyName(const QString& name)
{
    for (const QString* part : {&athlete, &equipment, &events, &segments, &zonesIndex, &preferences})
        if (name == damagedCopyName(*part)) return true;
    return false;
}
} // namespace KesaDataPackagePart
