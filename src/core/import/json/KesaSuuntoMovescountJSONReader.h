#pragma once

#include "src/core/import/json/KesaJSONFormReader.h"

#include "platform/foundation/values/Date.h"
#include "platform/foundation/text/TimeZone.h"

#include <QString>
#include <optional>
#include <vector>

struct KesaSuuntoSampleRecord;

// Reads the moves the watch service's download handed over: under the root key the user's profile
// and the list of moves, each the service's move object to which the download added its track,
// samples and marks ("kl-node-track", "kl-node-samples", "kl-node-marks"). Times without a zone
// are wall-clock times of the user's zone: the profile's offset from UTC, else the default zone.
class KesaSuuntoMovescountJSONReader final : public KesaJSONFormReader {
public:
    QString rootKey() const override { return QStringLiteral("SuuntoMovescount"); }
    // Needs the array of moves; true when a move gave an activity.
    bool importWrappedObject(KesaJSONImport& context, const platform::ValueDictionary& object) override;

    // The zone of the moves: the profile's "LocalTimeOffsetFromUTC" (minutes), else the default zone.
    static platform::TimeZone timeZoneForSuuntoMovescountJSONData(const platform::ValueDictionary& object);

private:
    static bool importSuuntoMovescountJSONActivity(KesaJSONImport& context, const platform::ValueDictionary& move,
                                                   const platform::TimeZone& zone);
    static bool importSuuntoMovescountJSONActivityHeader(KesaJSONImport& context,
                                                         const platform::ValueDictionary& move,
                                                         std::optional<platform::Date>* start,
                                                         const platform::TimeZone& zone);
    static bool importSuuntoMovescountJSONSampleOrTrackpoint(const platform::ValueDictionary& object,
                                                             std::vector<KesaSuuntoSampleRecord>& records,
                                                             bool isTrackPoint, const platform::TimeZone& zone);
    static void importSuuntoMovescountJSONActivityMarks(KesaJSONImport& context, const platform::ValueArray& marks,
                                                        const platform::TimeZone& zone);
};
