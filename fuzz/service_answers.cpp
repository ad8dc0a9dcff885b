// What the web services answer, read by their controllers' readers: an activity service's list
// entry, details, laps, streams and segment search; a feed page and a user record; a body-log pair
// (the input as the weight answer and as the fat answer); a body-measure answer through its frame
// check and its parse; sign-on pages, search pages and summaries of the account-page service.
// Each reader takes any text without failing; what it gives keeps its shape.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/services/BRDownloadRootKeys.h"
#include "BRFramework/web/BRFitbitAccessController.h"
#include "BRFramework/web/BRGarminConnectAccessController.h"
#include "BRFramework/web/BRRunKeeperAccessController.h"
#include "BRFramework/web/BRStravaAccessController.h"
#include "BRFramework/web/BRWithingsAPI.h"

namespace {

class Measures : public BRWithingsAPIDelegate {
public:
    void BRWithingsAPIReceivedMeasures(BRWithingsAPI&, const platform::ValueDictionary& measures) override
    {
        fuzzsupport::require(measures.value(QStringLiteral("date")).isDate(), "every measure has its date");
        for (const auto& [key, value] : measures)
            if (key != QLatin1String("date")) fuzzsupport::require(value.isDouble() && value.toDouble() != 0.0, "values are non-zero doubles");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzzsupport::bytes(data, size);

    // The activity service: the text as every answer of one activity, and as each list entry.
    if (const std::optional<platform::ValueArray> entries = BRCloudAccessController::arrayFromJSONData(text))
        for (const platform::Value& entry : *entries) {
            const std::optional<platform::ValueDictionary> record = BRStravaAccessController::activityRecord(entry, text, text, text);
            fuzzsupport::require(record.has_value() == BRStravaAccessController::idOfEntry(entry).has_value(),
                                 "a record exactly for an entry with a numeric id");
            if (record)
                fuzzsupport::require(record->contains(QString::fromLatin1(kBRStravaActivityDetailsJSONObjectName)), "a record has its details");
        }
    if (const std::optional<platform::ValueArray> segments = BRStravaAccessController::segmentSummaries(text))
        (void)BRStravaAccessController::idsOfSummaries(*segments);

    // The fitness-log service.
    if (const std::optional<BRRunKeeperAccessController::UserRecord> user = BRRunKeeperAccessController::readUserRecord(text))
        fuzzsupport::require(!user->fitnessActivitiesPath.isEmpty() || !user->weightPath.isEmpty(), "a user record names a feed");
    if (const std::optional<BRRunKeeperAccessController::FeedPage> page = BRRunKeeperAccessController::readFeedPage(text))
        for (const platform::Value& item : page->items) fuzzsupport::require(item.isDictionary(), "feed items are objects");

    // The body logs, with and without a cut-off.
    for (const std::optional<platform::Date>& cutOff : {std::optional<platform::Date>(), std::optional<platform::Date>(platform::Date(0))}) {
        if (const std::optional<platform::ValueArray> history = BRFitbitAccessController::historyFromLogs(text, text, cutOff))
            for (const platform::Value& entry : *history)
                fuzzsupport::require(entry.toDictionary().value(QStringLiteral("date")).isDate(), "entries have dates");
        (void)BRFitbitAccessController::historyFromLogs(text, std::nullopt, cutOff);
    }

    // The account-page service: its sign-on pages, search pages and summaries; the wrapper of two
    // objects reads back with both.
    const QString page = QString::fromUtf8(text);
    (void)BRGarminConnectAccessController::loginTicketFromPage(page);
    (void)BRGarminConnectAccessController::serviceTicketFromAnswer(page);
    (void)BRGarminConnectAccessController::readSearchPage(text);
    (void)BRGarminConnectAccessController::childIdsFromSummary(text);
    // (The JSON reader takes a document that a NUL byte ends; inside the wrapper that byte is text.)
    if (!text.contains('\0') && BRCloudAccessController::dictionaryFromJSONData(text)) {
        const std::optional<platform::ValueDictionary> root =
            BRCloudAccessController::dictionaryFromJSONData(BRGarminConnectAccessController::wrapperText(text, text));
        fuzzsupport::require(root && root->value(QLatin1String(kBRGarminConnectRootJSONObjectName)).toDictionary().size() == 2,
                             "a wrapper of two objects holds both");
    }

    // The body measures.
    BRWithingsAPI api;
    Measures measures;
    if (const std::optional<platform::ValueDictionary> body = api.getUserMeasuresFromBody(text)) {
        fuzzsupport::require(api.status() == 0, "a body only with status 0");
        (void)api.parseMeasures(*body, measures);
    }
    return 0;
}
