/*
 * Downloads either the user's activities or segments, depending on whether map extents were set
 * beforehand. The activity path lists entries page by page, drops those already in the success
 * log, applies the limit and joins up to three answers into one record per activity. The segment
 * path tries the starred segments of an activity first and then explores the map area. Requests go
 * through one shared controller, one after another, and their results end in
 * setOutputDataObjects() or, for activities sent singly, in the background import.
 */
#include "BRFramework/web/BRStravaAccessController.h"

#include "BRFramework/BRDateArithmetic.h"
#include "BRFramework/services/BRDownloadRootKeys.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

QString stravaKey(const char* key) { return QString::fromLatin1(key); }

} // namespace

BRStravaAccessController::BRStravaAccessController(int64_t downloadLimit, int64_t syncDays,
                                                   const BRWebServiceConfiguration& configuration,
                                                   BRAuthorizationAccessControllerDelegate* delegate)
    : BRCloudAccessController(QString::fromLatin1(kServiceName), downloadLimit, syncDays, configuration.clientId,
                              configuration.clientSecret, delegate, configuration.callbackURLString(),
                              QString::fromLatin1(kCallbackParameterName), kSheetSize),
      m_configuration(configuration),
      m_signIn(*this, BROAuth2CodeSignIn::Service{configuration.siteURL(QStringLiteral("/oauth/authorize")),
                                                  configuration.siteURL(QStringLiteral("/oauth/token")),
                                                  {{QStringLiteral("scope"), QStringLiteral("view_private")}},
                                                  {},
                                                  {configuration.siteURL(QStringLiteral("/"))}})
{
}

void BRStravaAccessController::startAuthorization()
{
    // Without a configuration no sign-in is started; the base receives the explanation along with
    // the flag.
    if (!mayStartAuthorization(m_configuration.isConfigured(), QStringLiteral("Strava is not configured: no API host or client id")))
        return;
    m_signIn.startAuthorization();
}

std::optional<ValueDictionary> BRStravaAccessController::authorizationInfo() const
{
    return bearerTokenInfo(stravaKey(kAccessTokenKey));
}

void BRStravaAccessController::setAuthorizationInfo(const ValueDictionary& info)
{
    adoptBearerTokenInfo(info, stravaKey(kAccessTokenKey));
}

// Must be called before doDownload() to get segments; null extents select the activity download.
// The values stay in place for later downloads until this is called again. An absent id list skips
// the starred search, while an empty one finds nothing there; both lead on to the area search.
void BRStravaAccessController::prepareForDownloadingSegmentsForExtent(BRMapExtentsPtr extents, QList<int64_t> excludedIds,
                                                                      bool forRunning,
                                                                      std::optional<QList<int64_t>> activitySegmentIds)
{
    m_segmentExtents = std::move(extents);
    m_excludedIds = std::move(excludedIds);
    m_segmentsForRunning = forRunning;
    m_activitySegmentIds = std::move(activitySegmentIds);
}

bool BRStravaAccessController::doDownload()
{
    BR_LOG("Starting Strava download");
    bool result = false;
    if (needsAuthorization() || !m_configuration.isConfigured()) {
        BR_LOG("Error: Strava download not authorized, use \"%s\" to authorize.", "Login and Import from Strava…");
    } else {
        // Looked up at each download, so a debug folder the user creates takes effect with the
        // next run. While it is missing the text is empty and no copies are written.
        m_debugFolder = BRDownloadDebugCopy::folder(QStringLiteral("Strava"));
        result = m_segmentExtents ? downloadSegments() : downloadActivities();
    }
    BR_LOG("Strava download finished");
    return result;
}

// Sends one GET below the API root and returns the answer as UTF-8, or nothing when the request
// fails. The path is appended as it stands, so it must begin with a slash and already be escaped;
// query values go in through the parameters.
std::optional<QByteArray> BRStravaAccessController::apiRequest(const QString& path, const QList<BRURLParameter>& parameters)
{
    BROAuthRequestController& ctrl = oauthCtrl();
    ctrl.setURLString(m_configuration.siteURL(QStringLiteral("/api/v3")) + path);
    ctrl.setAuthorizationCallbackURL(QString());
    // The controller is reused, so without this the paging parameters of the activity list could
    // be carried into the detail requests that follow.
    ctrl.clearUserParameters();
    ctrl.setUseHTTPPost(false);
    ctrl.setUseBearerAuthorizationHeaderForRequest(true);
    ctrl.setAcceptHeader(QString());
    for (const BRURLParameter& parameter : parameters) ctrl.setUserParameter(parameter.name(), parameter.value());
    ctrl.prepare();
    const std::optional<QString> text = ctrl.requestData();
    if (!text) return std::nullopt;
    // The delegate gets the raw text before it is parsed, so it also sees answers that are later
    // rejected.
    if (delegate()) delegate()->authorizationAccessControllerDidLoadData(*this, *text);
    return text->toUtf8();
}

// The result is ignored on purpose: a copy that can't be written must not affect the download.
void BRStravaAccessController::writeDebugCopy(const QString& fileName, const QByteArray& bytes) const
{
    BRDownloadDebugCopy::write(m_debugFolder, fileName, bytes, "Strava");
}

// Activities ---------------------------------------------------------------------------------------

bool BRStravaAccessController::downloadActivities()
{
    sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:SV:DL_List")), 0, 0);
    BRSuccessLog successLog;
    // On a full resync the log stays empty, so nothing is filtered out below.
    if (!resyncEverything()) successLog = BRSuccessLog::fromState(downloadState(), stravaKey(kDownloadStateKey));

    std::optional<ValueArray> entries;
    if (!canceled()) {
        BR_LOG("Getting activity list");
        const std::optional<ValueArray> listed = downloadActivitiesSince(cutOffDate());
        if (listed) {
            ValueArray remaining;
            for (const Value& entry : *listed) {
                const std::optional<int64_t> id = idOfEntry(entry);
                // An entry without a usable id can't be looked up in the log. It stays in the list
                // and is reported as failed when its data is due.
                if (!id || !successLog.contains(Value(*id))) remaining.push_back(entry);
            }
            BRLogDownloadFilter(qsizetype(listed->size()), qsizetype(listed->size() - remaining.size()), qsizetype(remaining.size()));
            // The base's limit works on ids; the list is cut to as many entries.
            QStringList ids;
            // An entry without an id contributes "0", which keeps one text per entry; skipping it
            // would make the count below cut off an entry too many.
            for (const Value& entry : remaining) ids << QString::number(idOfEntry(entry).value_or(0));
            // Just the length of the limited list is used, so the first entries stay: 10 ids
            // returned for 40 entries keep the first 10. This relies on the limit keeping the
            // front of the list.
            remaining.resize(size_t(limitDownloadedItems(ids).size()));
            entries = std::move(remaining);
        }
    }
    const bool individually = sendIndividualObjectsOnBackgroundThread();
    std::optional<ValueArray> records;
    const int64_t total = entries ? int64_t(entries->size()) : 0;
    if (!canceled() && entries) {
        records = downloadDataForItems(*entries, successLog, total);
        // With individual sending the log has already been stored after each import.
        if (!canceled() && !individually) updateDownloadStateWithKey(stravaKey(kDownloadStateKey), successLog.toValue());
    }
    if (canceled()) return false;
    if (entries)
        sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:SV:DL_Activities")), total, total);
    // Objects sent individually have already been handed over, so false here means "no output to
    // import" and not a failure.
    if (individually || !records) return false;
    const std::optional<ValueDictionary> root = makeStravaJSONRootWithActivities(records);
    // If nothing new was found the records are an empty list, not an absent one: the output is
    // then a root with an empty activity list and the result is still true.
    setOutputDataObjects(root ? ValueArray{Value(*root)} : ValueArray());
    return true;
}

// Reads the list until a page comes back short. A page that fails or can't be parsed also ends it,
// keeping the entries read before; cancelling returns nothing instead of a partial list.
std::optional<ValueArray> BRStravaAccessController::downloadActivitiesSince(const std::optional<platform::Date>& cutOff)
{
    ValueArray all;
    for (int page = 0;; ++page) {
        // The service counts pages from 1, the loop from 0.
        QList<BRURLParameter> parameters{{QStringLiteral("page"), QString::number(page + 1)},
                                         {QStringLiteral("per_page"), QString::number(kPageSize)}};
        // Written as whole seconds without an exponent. QString::number() with its default of six
        // significant digits would turn 1393655400 into "1.39366e+09".
        if (cutOff) parameters.append({QStringLiteral("after"), QString::asprintf("%.0f", cutOff->timeIntervalSince1970())});
        const std::optional<QByteArray> text = apiRequest(QStringLiteral("/athlete/activities"), parameters);
        if (text)
            writeDebugCopy(cutOff ? QStringLiteral("activitylist-%1.json").arg(GPSTimeStamp(*cutOff).replace(QLatin1Char(':'), QLatin1Char('-')))
                                  : QStringLiteral("activitylist.json"),
                           *text);
        const std::optional<ValueArray> entries = text ? arrayFromJSONData(*text) : std::nullopt;
        if (entries) all.insert(all.end(), entries->begin(), entries->end());
        if (canceled()) return std::nullopt;
        // A full page may have a successor. If the number of entries is an exact multiple of the
        // page size, one more request is made and its empty answer ends the loop.
        if (!entries || entries->size() < size_t(kPageSize)) break;
    }
    return all;
}

// Fetches the data of each entry and either sends it at once or gathers it. Failed entries are
// logged and not recorded, so a later download can try them again. When cancelled the gathered
// records are dropped, but activities already imported individually remain in the stored state.
std::optional<ValueArray> BRStravaAccessController::downloadDataForItems(const ValueArray& items, BRSuccessLog& successLog,
                                                                         int64_t total)
{
    const QString stepName = platform::localized(QStringLiteral("CLOUD:SV:DL_Activities"));
    const bool individually = sendIndividualObjectsOnBackgroundThread();
    ValueArray records;
    for (size_t index = 0; index < items.size(); ++index) {
        // The index equals the number of entries handled before this one; the caller reports the
        // final total of total.
        sendDownloadStepCompletedNotification(stepName, int64_t(index), total);
        const Value& entry = items[index];
        const std::optional<int64_t> id = idOfEntry(entry);
        std::optional<ValueDictionary> record = id ? activityDataForActivitySummary(entry) : std::nullopt;
        if (record) {
            BR_LOG("Downloaded item: %lld", static_cast<long long>(*id));
            // Built from a copy of the record, before the record is moved into the list below. It
            // serves the debug copy and individual sending; gathered records get one common root
            // in downloadActivities(). A root exists here because a list is passed.
            const std::optional<ValueDictionary> root = makeStravaJSONRootWithActivities(ValueArray{Value(*record)});
            // The check avoids producing the indented text when there is nowhere to write it.
            if (!m_debugFolder.isEmpty()) writeDebugCopy(QString::number(*id) + QStringLiteral(".json"), BRJSONText(Value(*root), true));
            if (individually) {
                // Counted as downloaded only once its import succeeded: a failed one comes again.
                if (sendDownloadedObjectOnBackgroundThread(Value(*root))) {
                    successLog.add(Value(*id));
                    updateDownloadStateWithKey(stravaKey(kDownloadStateKey), successLog.toValue());
                }
            } else {
                successLog.add(Value(*id));
                records.push_back(Value(std::move(*record)));
            }
        } else {
            BR_LOG("Error: Failed to download item: %s", id ? qPrintable(QString::number(*id)) : "(no id)");
        }
        if (canceled()) return std::nullopt;
    }
    return records;
}

// Makes three requests per activity, which matters for the service's request limits. Each may fail
// on its own; activityRecord() decides what to do with the parts that arrived.
std::optional<ValueDictionary> BRStravaAccessController::activityDataForActivitySummary(const Value& summary)
{
    const std::optional<int64_t> id = idOfEntry(summary);
    if (!id) return std::nullopt;
    const QString base = QStringLiteral("/activities/") + QString::number(*id);
    const std::optional<QByteArray> details = apiRequest(base);
    const std::optional<QByteArray> laps = apiRequest(base + QStringLiteral("/laps"));
    // The stream types form a single path segment, so their commas are escaped: "a,b" becomes
    // "a%2Cb".
    const std::optional<QByteArray> streams =
        apiRequest(base + QStringLiteral("/streams/") + QString::fromLatin1(kStreamTypes).replace(QLatin1Char(','), QStringLiteral("%2C")));
    return activityRecord(summary, details, laps, streams);
}

std::optional<int64_t> BRStravaAccessController::idOfEntry(const Value& entry)
{
    if (!entry.isDictionary()) return std::nullopt;
    const Value& id = entry.toDictionary().value(QStringLiteral("id"));
    // JSON numbers may arrive as integers or doubles, and both are accepted; an id given as text
    // is not. Activity and segment summaries are read alike.
    if (!id.isInt() && !id.isDouble()) return std::nullopt;
    return id.toInt();
}

// Joins the parts of one activity. Just a summary without an id gives nothing; otherwise the
// details, laps and streams are each optional.
std::optional<ValueDictionary> BRStravaAccessController::activityRecord(const Value& summary, const std::optional<QByteArray>& details,
                                                                        const std::optional<QByteArray>& laps,
                                                                        const std::optional<QByteArray>& streams)
{
    if (!idOfEntry(summary)) return std::nullopt;
    ValueDictionary record;
    std::optional<ValueDictionary> detailObject = details ? dictionaryFromJSONData(*details) : std::nullopt;
    // The list entry takes the place of details that are missing or can't be read, so this key is
    // present in each record. Laps and streams have no substitute, and their keys are left out.
    record.insert(stravaKey(kBRStravaActivityDetailsJSONObjectName), detailObject ? Value(std::move(*detailObject)) : summary);
    if (std::optional<ValueArray> lapList = laps ? arrayFromJSONData(*laps) : std::nullopt)
        record.insert(stravaKey(kBRStravaActivityLapsJSONObjectName), Value(std::move(*lapList)));
    if (std::optional<ValueArray> streamList = streams ? arrayFromJSONData(*streams) : std::nullopt)
        record.insert(stravaKey(kBRStravaActivityStreamsJSONObjectName), Value(std::move(*streamList)));
    return record;
}

std::optional<ValueDictionary> BRStravaAccessController::makeStravaJSONRootWithActivities(const std::optional<ValueArray>& records)
{
    // An absent list gives no root, while an empty one gives a root with an empty activity array.
    if (!records) return std::nullopt;
    return ValueDictionary{{stravaKey(kBRStravaRootJSONObjectName),
                            Value(ValueDictionary{{stravaKey(kBRStravaActivitiesJSONObjectName), Value(*records)}})}};
}

// Segments -----------------------------------------------------------------------------------------

bool BRStravaAccessController::downloadSegments()
{
    sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:SV:DL_List")), 0, 0);
    std::optional<ValueArray> segments;
    // segmentDetails() returns nothing instead of an empty list, so an activity without starred
    // segments falls through to the area search.
    if (m_activitySegmentIds) segments = segmentDetails(*m_activitySegmentIds, true);
    if (!segments) {
        std::optional<ValueArray> summaries = exploreSegments(m_segmentsForRunning);
        // The retry drops the running filter. It is skipped when the first search already ran
        // without it, since that would repeat the same request.
        if (!summaries && m_segmentsForRunning) {
            BR_LOG("Strava Download: No segments found with running flag set, trying without");
            summaries = exploreSegments(false);
        }
        // Segments found by area are taken whether starred or not.
        if (summaries) segments = segmentDetails(idsOfSummaries(*summaries), false);
    }
    if (!segments) {
        BR_LOG("Strava Download: No segments available for requested area");
        return false;
    }
    // Segments are set as separate output objects, without the root dictionary that activities
    // get.
    setOutputDataObjects(*segments);
    BR_LOG("Strava Download: %ld segments available for requested activity or area", long(segments->size()));
    return true;
}

QString BRStravaAccessController::boundsText(const BRMapExtents& extents)
{
    const BRMapCoordinatePtr& sw = extents.southWest();
    const BRMapCoordinatePtr& ne = extents.northEast();
    if (!sw || !ne) return QString();
    // South-west corner first, latitude before longitude, for example
    // "47.100000,8.200000,47.300000,8.500000". The format does not follow the user's locale; a
    // decimal comma would blur the separation of the four numbers.
    return QString::asprintf("%.6f,%.6f,%.6f,%.6f", sw->latitude(), sw->longitude(), ne->latitude(), ne->longitude());
}

std::optional<ValueArray> BRStravaAccessController::exploreSegments(bool running)
{
    // The extents are dereferenced without a check: doDownload() takes the segment path just when
    // they are set.
    QList<BRURLParameter> parameters{{QStringLiteral("bounds"), boundsText(*m_segmentExtents)}};
    if (running) parameters.append({QStringLiteral("activity_type"), QStringLiteral("running")});
    const std::optional<QByteArray> text = apiRequest(QStringLiteral("/segments/explore"), parameters);
    if (!text) return std::nullopt;
    std::optional<ValueArray> summaries = segmentSummaries(*text);
    // An empty list found nothing either.
    if (summaries && summaries->empty()) return std::nullopt;
    return summaries;
}

// Nothing means that the answer has no "segments" array. An empty array is passed on as such, and
// exploreSegments() turns it into nothing.
std::optional<ValueArray> BRStravaAccessController::segmentSummaries(const QByteArray& answer)
{
    const std::optional<ValueDictionary> object = dictionaryFromJSONData(answer);
    if (!object) return std::nullopt;
    const Value& segments = object->value(QStringLiteral("segments"));
    if (!segments.isArray()) return std::nullopt;
    return segments.toArray();
}

// Summaries without a numeric id are skipped, so the result can be shorter than the input.
QList<int64_t> BRStravaAccessController::idsOfSummaries(const ValueArray& summaries)
{
    QList<int64_t> ids;
    for (const Value& summary : summaries)
        if (const std::optional<int64_t> id = idOfEntry(summary)) ids.append(*id);
    return ids;
}

// Loads the segments one by one in the order of the ids. Those that fail to load or can't be
// parsed are left out without ending the run.
std::optional<ValueArray> BRStravaAccessController::segmentDetails(const QList<int64_t>& ids, bool starredOnly)
{
    ValueArray details;
    for (const int64_t id : ids) {
        // Tested before the request, so an excluded segment costs no call to the service.
        if (m_excludedIds.contains(id)) {
            BR_LOG("Ignoring Strava segment %lld", static_cast<long long>(id));
            continue;
        }
        const std::optional<QByteArray> text = apiRequest(QStringLiteral("/segments/") + QString::number(id));
        std::optional<ValueDictionary> segment = text ? dictionaryFromJSONData(*text) : std::nullopt;
        if (!segment) continue;
        const Value& starred = segment->value(QStringLiteral("starred"));
        // The flag is read from the loaded segment, so even segments that are not starred cost one
        // request each.
        if (starredOnly && !(starred.isNumber() && starred.toBool())) continue;
        details.push_back(Value(std::move(*segment)));
    }
    // Nothing instead of an empty list is the signal on which downloadSegments() moves on to the
    // area search or reports that no segments are available.
    if (details.empty()) return std::nullopt;
    return details;
}
