#pragma once

#include "BRFramework/services/BRDownloadRootKeys.h"
#include "src/core/import/json/KesaJSONFormReader.h"

#include "platform/foundation/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>

// The wrapper the activity-service download builds (its keys: BRDownloadRootKeys.h, where the
// download side writes them): under the root key an object holding the service's activity
// document and, when it could be fetched, its activity-details document.

// A value converted from the service's unit (uom) to the stored one (metres, seconds, metres per
// second, degrees Celsius): a non-finite value gives 0; without a unit or without convert the
// value as it is; an unknown unit leaves it unchanged.
double KesaGarminConnectConvertedValue(const QString& unit, bool convert, double value);
// The text of the service's stroke number (0 freestyle … 4 drill; anything else: none).
QString KesaGarminConnectSwimStrokeName(int64_t stroke);

// Reads one activity of the service: the summary with its laps or pool-swim lengths, and the
// per-second samples of the details document. A pool swim, an activity without details and one
// whose samples carry no time become a track-less activity with the summary's totals.
class KesaGarminConnectJSONReader final : public KesaJSONFormReader {
public:
    QString rootKey() const override { return QString::fromLatin1(kBRGarminConnectRootJSONObjectName); }
    // Fails without an activity summary or without its start time.
    bool importWrappedObject(KesaJSONImport& context, const platform::ValueDictionary& object) override;

    // The service's activity-type key as a type id of the document; nothing for an unknown key.
    static std::optional<QString> activityTypeIdFromGarminConnectActivityType(const QString& key);

private:
    static bool importGarminConnectJSONSummary(KesaJSONImport& context, const platform::ValueDictionary& summary,
                                               bool isLap, std::optional<platform::Date>* timestamp);
    static void importGarminConnectJSONActivityInfo(const platform::ValueDictionary& activity,
                                                    ImportedActivityInfo& info);
    static void importGarminConnectJSONLapData(KesaJSONImport& context, const platform::ValueArray& laps);
    static void importGarminConnectJSONSwimLength(KesaJSONImport& context, const platform::ValueDictionary& length);
    // The samples as track points; the number of points imported.
    static int importGarminConnectJSONActivityDetails(KesaJSONImport& context,
                                                      const platform::ValueDictionary& details);
};
