/*
 * Fetches the activities and weight entries of a signed-in user and hands them on as JSON roots.
 * The user record supplies two feed paths, which are kept in members; each feed is then listed
 * page by page, filtered against the success log and the download limit, and resolved into detail
 * objects. Details go out one by one through the base's background sending or are gathered for
 * setOutputDataObjects(). The requests share the base's request controller, so they run one after
 * another. Cancelling is checked between the steps and turns the result into nothing or false.
 */
#include "BRFramework/web/BRRunKeeperAccessController.h"

#include "BRFramework/services/BRDownloadRootKeys.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

QString rkKey(const char* text) { return QString::fromLatin1(text); }

// Gives a null text when the entry is no dictionary or its "uri" is no text. Callers treat that as
// "no path": filterItems() keeps such an entry and downloadDetails() logs it as failed.
QString uriOf(const Value& entry)
{
    if (!entry.isDictionary()) return QString();
    const Value& uri = entry.toDictionary().value(QStringLiteral("uri"));
    return uri.isString() ? uri.toString() : QString();
}

} // namespace

// The empty braces after the token URL stand where extra parameters of the authorisation page go;
// "grant_type" belongs to the token request and so sits in the list after it.
BRRunKeeperAccessController::BRRunKeeperAccessController(int64_t downloadLimit, int64_t syncDays,
                                                         const BRWebServiceConfiguration& configuration,
                                                         BRAuthorizationAccessControllerDelegate* delegate)
    : BRCloudAccessController(rkKey(kServiceName), downloadLimit, syncDays, configuration.clientId, configuration.clientSecret,
                              delegate, configuration.callbackURLString(), rkKey(kCallbackParameterName), kSheetSize),
      m_configuration(configuration),
      m_signIn(*this, BROAuth2CodeSignIn::Service{configuration.siteURL(QStringLiteral("/apps/authorize")),
                                                  configuration.siteURL(QStringLiteral("/apps/token")),
                                                  {},
                                                  {{QStringLiteral("grant_type"), QStringLiteral("authorization_code")}},
                                                  {configuration.siteURL(QStringLiteral("/")), configuration.apiURL(QStringLiteral("/"))}}),
      m_dateFormatter(platform::DateFormatter::posix(QStringLiteral("EEE, d MMM yyyy HH:mm:ss"), platform::TimeZone::defaultZone()))
{
}

void BRRunKeeperAccessController::startAuthorization()
{
    // Without a configuration no sign-in is started; the base receives the explanation along with
    // the flag.
    if (!mayStartAuthorization(m_configuration.isConfigured(), QStringLiteral("RunKeeper is not configured: no API host or client id")))
        return;
    m_signIn.startAuthorization();
}

std::optional<ValueDictionary> BRRunKeeperAccessController::authorizationInfo() const
{
    return bearerTokenInfo(rkKey(kAccessTokenKey));
}

void BRRunKeeperAccessController::setAuthorizationInfo(const ValueDictionary& info)
{
    adoptBearerTokenInfo(info, rkKey(kAccessTokenKey));
}

// Empty and unreadable texts both give nothing. The feed listing takes that as "date unknown" and
// keeps the entry, so a changed time format leads to more downloads rather than lost ones.
std::optional<platform::Date> BRRunKeeperAccessController::decodeDateFromRunKeeperDate(const QString& text) const
{
    if (text.isEmpty()) return std::nullopt;
    return m_dateFormatter.dateFromString(text);
}

// An empty list still gets its key; nothing comes back solely when both lists are absent. Callers
// that pass one list therefore dereference the result without a check.
std::optional<ValueDictionary> BRRunKeeperAccessController::makeRunKeeperJSONRootWithActivities(const std::optional<ValueArray>& activities,
                                                                                               const std::optional<ValueArray>& weights)
{
    if (!activities && !weights) return std::nullopt;
    ValueDictionary inner;
    if (activities) inner.insert(rkKey(kBRRunKeeperActivitiesJSONObjectName), Value(*activities));
    if (weights) inner.insert(rkKey(kBRRunKeeperWeightJSONObjectName), Value(*weights));
    return ValueDictionary{{rkKey(kBRRunKeeperRootJSONObjectName), Value(std::move(inner))}};
}

std::optional<BRRunKeeperAccessController::UserRecord> BRRunKeeperAccessController::readUserRecord(const QByteArray& answer)
{
    const std::optional<ValueDictionary> record =
        dictionaryFromJSONDataForKeys(answer, {QStringLiteral("fitness_activities"), QStringLiteral("weight")});
    if (!record) return std::nullopt;
    UserRecord user;
    // A path that is no text counts as absent, the same as an empty one.
    if (const Value& path = record->value(QStringLiteral("fitness_activities")); path.isString()) user.fitnessActivitiesPath = path.toString();
    if (const Value& path = record->value(QStringLiteral("weight")); path.isString()) user.weightPath = path.toString();
    // One path is enough. A user with activities but no weight feed keeps an empty weight path,
    // and downloadPagedItemsForPath() answers that with an empty list instead of a request.
    if (user.fitnessActivitiesPath.isEmpty() && user.weightPath.isEmpty()) return std::nullopt;
    return user;
}

std::optional<BRRunKeeperAccessController::FeedPage> BRRunKeeperAccessController::readFeedPage(const QByteArray& answer)
{
    const std::optional<ValueDictionary> page = dictionaryFromJSONDataForKeys(answer, {QStringLiteral("size"), QStringLiteral("items")});
    if (!page) return std::nullopt;
    FeedPage feed;
    const Value& size = page->value(QStringLiteral("size"));
    // JSON numbers may arrive as integers or doubles. With any other kind the size stays 0, and
    // the listing ends after the first page.
    if (size.isInt() || size.isDouble()) feed.size = size.toInt();
    const Value& items = page->value(QStringLiteral("items"));
    // Entries that are no dictionary are dropped here, which lets the cut-off check in
    // downloadPagedItemsForPath() call toDictionary() without testing the type again.
    if (items.isArray())
        for (const Value& item : items.toArray())
            if (item.isDictionary()) feed.items.push_back(item);
    return feed;
}

// True means that output objects were set. False covers missing authorisation, a failed user
// request, cancelling and an empty result, but also a successful run with individual sending,
// whose objects have already been handed over.
bool BRRunKeeperAccessController::doDownload()
{
    BR_LOG("Starting RunKeeper download");
    bool result = false;
    if (needsAuthorization() || !m_configuration.isConfigured()) {
        BR_LOG("Error: RunKeeper download not authorized, use \"%s\" to authorize.", "Login and Import from RunKeeper…");
    } else {
        sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:RK:DL_User")), 0, 0);
        const std::optional<QByteArray> text = apiRequest(QStringLiteral("/user/"));
        const std::optional<UserRecord> user = text ? readUserRecord(*text) : std::nullopt;
        if (!user) {
            BR_LOG("Error: Could not get user data");
        } else {
            // Both members are replaced together, before the listing that reads them, so paths of
            // an earlier run or another user do not linger.
            m_fitnessActivitiesPath = user->fitnessActivitiesPath;
            m_weightPath = user->weightPath;
            result = downloadActivitiesAndWeight();
        }
    }
    BR_LOG("RunKeeper download finished");
    return result;
}

// Sends one GET and returns the answer as UTF-8. Nothing is returned both for a refused path and
// for a failed request, and callers can't tell the two apart. A path with two leading slashes is
// refused because URL syntax reads what follows them as a host name.
std::optional<QByteArray> BRRunKeeperAccessController::apiRequest(const QString& path, const QList<BRURLParameter>& parameters)
{
    BROAuthRequestController& ctrl = oauthCtrl();
    // A path from the service must stay on its host: only absolute paths are taken.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//"))) return std::nullopt;
    // The controller outlives the request and is also the one the base works with, so each setting
    // is made anew before prepare(). Without clearing the parameters, "page" and "pageSize" of a
    // feed request could be carried into the following detail request.
    ctrl.setURLString(m_configuration.apiURL(path));
    ctrl.setAuthorizationCallbackURL(QString());
    ctrl.clearUserParameters();
    ctrl.setUseHTTPPost(false);
    ctrl.setUseBearerAuthorizationHeaderForRequest(true);
    ctrl.setAcceptHeader(QString());
    for (const BRURLParameter& parameter : parameters) ctrl.setUserParameter(parameter.name(), parameter.value());
    ctrl.prepare();
    const std::optional<QString> text = ctrl.requestData();
    if (!text) return std::nullopt;
    // The delegate gets the raw text before any reader has looked at it, so it also sees answers
    // that are later rejected.
    if (delegate()) delegate()->authorizationAccessControllerDidLoadData(*this, *text);
    return text->toUtf8();
}

// Collects the entries of one feed. A page that fails or can't be read ends the listing and the
// entries so far are returned, whereas cancelling returns nothing, so that a caller does not take
// a cut-off list for a result.
std::optional<ValueArray> BRRunKeeperAccessController::downloadPagedItemsForPath(const QString& path)
{
    ValueArray items;
    if (path.isEmpty()) return items;
    int64_t total = 0;
    for (int64_t page = 0;;) {
        const std::optional<QByteArray> text =
            apiRequest(path, {{QStringLiteral("pageSize"), QString::number(kPageSize)}, {QStringLiteral("page"), QString::number(page)}});
        const std::optional<FeedPage> feed = text ? readFeedPage(*text) : std::nullopt;
        if (!feed) break;
        // The first page fixes the number of pages; sizes reported by later pages are ignored.
        if (page == 0) total = feed->size;
        for (const Value& item : feed->items) {
            const std::optional<platform::Date> cutOff = cutOffDate();
            if (cutOff) {
                const Value& start = item.toDictionary().value(QStringLiteral("start_time"));
                const std::optional<platform::Date> date = start.isString() ? decodeDateFromRunKeeperDate(start.toString()) : std::nullopt;
                // An entry dated exactly at the cut-off stays, as does one without a readable
                // date.
                if (date && date->timeIntervalSinceReferenceDate < cutOff->timeIntervalSinceReferenceDate) continue;
            }
            items.push_back(item);
        }
        ++page;
        if (canceled()) return std::nullopt;
        // The page number has already been advanced, so this compares the entries requested so far
        // with the total. A size of 60 gives 25, 50 and 75, hence three requests; a size of 50
        // stops after two, without asking for an empty page.
        if (page * kPageSize >= total) break;
    }
    return items;
}

// Drops the entries whose path is in the log, then applies the download limit. The order matters:
// if the limit came first, entries already downloaded would use up places of new ones.
ValueArray BRRunKeeperAccessController::filterItems(const ValueArray& items, const BRSuccessLog& log) const
{
    ValueArray remaining;
    for (const Value& item : items) {
        const QString uri = uriOf(item);
        // An entry without a path can't be looked up in the log, so it stays in the list.
        if (uri.isEmpty() || !log.contains(Value(uri))) remaining.push_back(item);
    }
    // These counts are taken before the limit is applied.
    BRLogDownloadFilter(qsizetype(items.size()), qsizetype(items.size() - remaining.size()), qsizetype(remaining.size()));
    QStringList uris;
    for (const Value& item : remaining) uris << uriOf(item);
    // The limit works on texts, and just the length of its result is used: if 10 of 40 paths come
    // back, the first 10 entries stay. This relies on the limit keeping the front of the list.
    remaining.resize(size_t(limitDownloadedItems(uris).size()));
    return remaining;
}

// A failed entry is logged and skipped, and the rest go on. The log passed in grows along the way;
// without individual sending, storing it is left to the caller. When cancelled the gathered
// details are dropped, but entries already imported individually remain recorded.
std::optional<ValueArray> BRRunKeeperAccessController::downloadDetails(const ValueArray& items, BRSuccessLog& successLog,
                                                                       const QString& stepName, int64_t offset, int64_t total,
                                                                       bool sendIndividually, const QString& stateKey)
{
    ValueArray details;
    for (size_t index = 0; index < items.size(); ++index) {
        // Reports the entries handled before this one. The offset lets the weights continue where
        // the activities ended.
        sendDownloadStepCompletedNotification(stepName, offset + int64_t(index), total);
        const QString uri = uriOf(items[index]);
        const std::optional<QByteArray> text = uri.isEmpty() ? std::nullopt : apiRequest(uri);
        if (text) {
            BR_LOG("Downloaded item: %s", qPrintable(uri));
            // A detail that is no object is not imported and so not counted as downloaded: it
            // comes again next time.
            if (std::optional<ValueDictionary> detail = dictionaryFromJSONData(*text)) {
                if (sendIndividually) {
                    const std::optional<ValueDictionary> root = makeRunKeeperJSONRootWithActivities(ValueArray{Value(*detail)}, std::nullopt);
                    if (sendDownloadedObjectOnBackgroundThread(Value(*root))) {
                        successLog.add(Value(uri));
                        // Stored after each import, so that cancelling later in the run does not
                        // bring back what has already been imported.
                        if (!stateKey.isEmpty()) updateDownloadStateWithKey(stateKey, successLog.toValue());
                    }
                } else {
                    successLog.add(Value(uri));
                    details.push_back(Value(std::move(*detail)));
                }
            } else {
                BR_LOG("Error: Item is no JSON object: %s", qPrintable(uri));
            }
        } else {
            BR_LOG("Error: Failed to download item: %s", qPrintable(uri));
        }
        if (canceled()) return std::nullopt;
    }
    return details;
}

// Lists both feeds before fetching any detail, because the progress total needs both counts. A
// feed that was cancelled leaves its list unset, and the steps below skip it.
bool BRRunKeeperAccessController::downloadActivitiesAndWeight()
{
    sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:RK:DL_List")), 0, 0);
    BRSuccessLog activityLog;
    BRSuccessLog weightLog;
    // A full resync starts with empty logs: nothing is filtered out, and the logs stored
    // afterwards hold the paths of this run.
    if (!resyncEverything()) {
        activityLog = BRSuccessLog::fromState(downloadState(), rkKey(kActivitiesStateKey));
        weightLog = BRSuccessLog::fromState(downloadState(), rkKey(kWeightsStateKey));
    }
    std::optional<ValueArray> activityItems;
    std::optional<ValueArray> weightItems;
    if (!canceled()) {
        BR_LOG("Getting activity list");
        if (const std::optional<ValueArray> listed = downloadPagedItemsForPath(m_fitnessActivitiesPath)) activityItems = filterItems(*listed, activityLog);
    }
    if (!canceled()) {
        BR_LOG("Getting weight list");
        if (const std::optional<ValueArray> listed = downloadPagedItemsForPath(m_weightPath)) weightItems = filterItems(*listed, weightLog);
    }
    const int64_t activityCount = activityItems ? int64_t(activityItems->size()) : 0;
    // With 12 activities and 3 weights the total is 15: the activities report 0 to 11, the weights
    // 12 to 14, and the closing notification 15 of 15.
    const int64_t total = activityCount + (weightItems ? int64_t(weightItems->size()) : 0);
    const bool individually = sendIndividualObjectsOnBackgroundThread();
    std::optional<QString> lastStep;
    std::optional<ValueArray> activities;
    std::optional<ValueArray> weights;
    if (!canceled() && activityItems && !activityItems->empty()) {
        lastStep = platform::localized(QStringLiteral("CLOUD:RK:DL_Activities"));
        activities = downloadDetails(*activityItems, activityLog, *lastStep, 0, total, individually, rkKey(kActivitiesStateKey));
        // With individual sending downloadDetails() has already stored the log after each import.
        if (!canceled() && !individually) updateDownloadStateWithKey(rkKey(kActivitiesStateKey), activityLog.toValue());
    }
    if (!canceled() && weightItems && !weightItems->empty()) {
        lastStep = platform::localized(QStringLiteral("CLOUD:RK:DL_Weight"));
        // downloadDetails() records each weight as soon as it is fetched, before it has been
        // handed over. The additions go to this copy, which reaches the state in the branches
        // below.
        BRSuccessLog fetched = weightLog;
        // Weights are gathered even when activities go out singly, hence the fixed false and the
        // empty state key.
        weights = downloadDetails(*weightItems, fetched, *lastStep, activityCount, total, false, QString());
        if (!canceled()) {
            if (!individually) {
                updateDownloadStateWithKey(rkKey(kWeightsStateKey), fetched.toValue());
            } else if (weights && !weights->empty()) {
                // The weights go as one root; recorded once it was imported.
                const std::optional<ValueDictionary> root = makeRunKeeperJSONRootWithActivities(std::nullopt, weights);
                if (sendDownloadedObjectOnBackgroundThread(Value(*root))) updateDownloadStateWithKey(rkKey(kWeightsStateKey), fetched.toValue());
            }
        }
    }
    if (canceled()) return false;
    if (lastStep) sendDownloadStepCompletedNotification(*lastStep, total, total);
    // The objects have already gone to the background import, so there is no output left for the
    // caller.
    if (individually) return false;
    const std::optional<ValueDictionary> root = makeRunKeeperJSONRootWithActivities(activities, weights);
    // Without new activities or weights neither list is set, so no root exists and the output
    // objects are left as they were.
    if (!root) return false;
    setOutputDataObjects(ValueArray{Value(*root)});
    return true;
}
