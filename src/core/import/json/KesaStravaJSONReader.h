#pragma once

#include "BRFramework/services/BRDownloadRootKeys.h"
#include "src/core/import/json/KesaJSONFormReader.h"

#include <QString>
#include <optional>

// The wrapper the download of the second activity service builds (its keys: BRDownloadRootKeys.h,
// where the download side writes them): under the root key an array of activities, each an object
// with the service's activity document, its laps and its streams.

// Reads the activities of that service: summary, laps and streams (parallel arrays, one element per
// sample, read up to the shortest). A run or ride becomes an activity with a track; a swim becomes
// a track-less activity whose lap data are the pool lengths made from its streams, as does an
// activity without usable streams.
class KesaStravaJSONReader final : public KesaJSONFormReader {
public:
    QString rootKey() const override { return QString::fromLatin1(kBRStravaRootJSONObjectName); }
    // Fails when the activity array is missing or no activity was read.
    bool importWrappedObject(KesaJSONImport& context, const platform::ValueDictionary& object) override;

    // The service's activity type as a type id of the document; nothing for an unknown type.
    static std::optional<QString> activityTypeIdFromStravaActivityType(const QString& type);
};
