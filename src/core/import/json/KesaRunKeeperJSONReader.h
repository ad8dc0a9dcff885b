#pragma once

#include "src/core/import/json/KesaJSONFormReader.h"

#include "platform/foundation/values/Date.h"

#include <QString>
#include <map>
#include <optional>

// Reads what the download of the fitness-log service fetched: activities with their GPS path and
// time series, and the athlete's weight entries, which go into the import's athlete log.
//
// The service writes its times as "Sat, 1 Mar 2014 07:30:00" without a zone: they are read as wall
// clock time of the default time zone (the computer's, unless the application set another).
class KesaRunKeeperJSONReader final : public KesaJSONFormReader {
public:
    QString rootKey() const override { return QStringLiteral("RunKeeper"); }
    // True when an activity or a weight entry was read.
    bool importWrappedObject(KesaJSONImport& context, const platform::ValueDictionary& object) override;

    // The service's time text as a date; nothing when it does not read.
    static std::optional<platform::Date> dateFromRunKeeperDate(const QString& text);
    // The service's type as a type id of the document: "Other" gives none, a few names are mapped,
    // any other is kept as written.
    static std::optional<QString> activityTypeIdFromRunKeeperType(const QString& type);

private:
    // The time series merged by offset (seconds after the start); per offset the members of the
    // first element of each series, earlier series winning.
    using MergedRecords = std::map<double, platform::ValueDictionary>;

    static bool importRunKeeperActivity(KesaJSONImport& context, const platform::ValueDictionary& activity);
    static void mergeRunKeeperTimestampedItemList(const platform::ValueArray* list, MergedRecords& merged);
    static bool importRunKeeperTrackPoint(KesaJSONImport& context, double offset,
                                          const platform::ValueDictionary& record, platform::Date start);
    static bool importRunKeeperWeightHistoryItem(KesaJSONImport& context, const platform::ValueDictionary& item);
};
