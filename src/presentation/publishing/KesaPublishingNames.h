#pragma once

#include "platform/foundation/text/TimeZone.h"

#include <QSet>
#include <QString>
#include <cstdint>

class Activity;
class KesaDocumentPublishingPreferences;

// The file names of published activities. A base name is the activity's date ("yyyyMMdd-HHmmss",
// in the given time zone, the system's by default), then "_" and the location when the settings
// ask for it (baseFilenameKind 1) and the activity has one, with the settings' prefix in front (no
// separator of its own). Every file of the activity is the base name and a suffix ("_activity",
// "_lap01", "_chart") with its extension, in the output folder.
//
// Location and prefix come from outside (a document, a peer), so a name is made safe before it
// touches the disk: path separators, control characters and leading dots become "_" and the name
// is cut to kMaximumBaseBytes of UTF-8 (whole characters); then the path it resolves to must still
// lie directly inside the folder. Within one run a base name already given gets "-2", "-3", ...
// (claimUnique), so two activities of the same second do not overwrite each other; a page of an
// earlier run with the same name is replaced.
//
// Plain values; any thread (one Registry per run, on one thread).
class KesaPublishingNames {
public:
    // Leaves room for the longest suffix and extension within the usual 255-byte file-name limit.
    static constexpr int kMaximumBaseBytes = 200;

    // The base name as the settings make it, not yet safe; empty when the activity has no date.
    static QString baseName(const Activity& activity, const KesaDocumentPublishingPreferences& settings,
                            const platform::TimeZone& zone = platform::TimeZone::defaultZone());
    // The name with path separators, control characters and leading dots as "_", cut to
    // kMaximumBaseBytes.
    static QString safeName(const QString& name);
    // Whether folder/fileName resolves to a file directly inside folder.
    static bool staysInsideFolder(const QString& folder, const QString& fileName);
    // "_lap" and the lap number, at least two digits.
    static QString lapSuffix(int64_t lapNumber);
    static QString fileName(const QString& base, const QString& suffix, const QString& extension);

    // The base names given in one run.
    class Registry {
    public:
        // base itself the first time, then base-2, base-3, ...
        QString claimUnique(const QString& base);

    private:
        QSet<QString> m_taken;
    };
};
