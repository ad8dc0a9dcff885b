/*
 * Signs on to Garmin Connect with a name and password, lists the account's activities and fetches
 * the new ones as JSON for the importer. doDownload drives the run: loginCas establishes the
 * session, downloadActivityList gathers ids, the success log filters out those already taken, and
 * downloadActivities fetches the rest. Every GET goes through pacedGet, which reconfigures one
 * shared request controller, so a status or header has to be read before the next request replaces
 * it. The login-failed flag and canceled() are checked between the steps and end the run early.
 */
#include "BRFramework/web/BRGarminConnectAccessController.h"

#include "BRFramework/services/BRDownloadRootKeys.h"
#include "BRFramework/web/BRRequestPacer.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"

#include <QSet>

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

QString garminKey(const char* text) { return QString::fromLatin1(text); }

const QString kSearchPath = QStringLiteral("/proxy/activity-search-service-1.0/json/activities");
const QString kSummaryPath = QStringLiteral("/proxy/activity-service-1.3/json/activity/");
const QString kDetailsPath = QStringLiteral("/proxy/activity-service-1.3/json/activityDetails/");
const QString kTicketPath = QStringLiteral("/post-auth/login");

// The text after `after` (searched from `from`) up to the next `end`; nothing when either is missing.
std::optional<QString> textBetween(const QString& text, qsizetype from, const QString& after, const QString& end)
{
    // Qt counts a negative start from the end of the text, so a -1 from a failed indexOf would
    // search the tail instead of finding nothing.
    if (from < 0) return std::nullopt;
    const qsizetype start = text.indexOf(after, from);
    if (start < 0) return std::nullopt;
    const qsizetype first = start + after.size();
    const qsizetype last = text.indexOf(end, first);
    if (last < 0) return std::nullopt;
    return text.mid(first, last - first);
}

// The returned pointer owns nothing: callers keep the parsed object in a local for as long as they
// use it. A value of another type gives nullptr, so nested lookups can stop at the first level
// that does not fit.
const ValueDictionary* dictionaryIn(const ValueDictionary& object, const char* key)
{
    const Value& value = object.value(QLatin1String(key));
    return value.isDictionary() ? &value.toDictionary() : nullptr;
}

} // namespace

// The base class receives empty strings where an OAuth service would pass its client id, client
// secret, callback URL and callback parameter, and 0 as the sheet size.
BRGarminConnectAccessController::BRGarminConnectAccessController(int64_t downloadLimit, int64_t syncDays,
                                                                 const BRWebServiceConfiguration& configuration,
                                                                 BRAuthorizationAccessControllerDelegate* delegate)
    : BRCloudAccessController(garminKey(kServiceName), downloadLimit, syncDays, QString(), QString(), delegate, QString(), QString(), 0),
      m_configuration(configuration)
{
    oauthCtrl().setUseOAuth(false);
}

// The lock covers the copy being returned, so a caller never reads the string while a setter on
// another thread replaces it.
QString BRGarminConnectAccessController::loginName() const
{
    std::lock_guard lock(m_credentialsMutex);
    return m_loginName;
}

void BRGarminConnectAccessController::setLoginName(const QString& name)
{
    std::lock_guard lock(m_credentialsMutex);
    m_loginName = name;
}

QString BRGarminConnectAccessController::loginPassword() const
{
    std::lock_guard lock(m_credentialsMutex);
    return m_loginPassword;
}

void BRGarminConnectAccessController::setLoginPassword(const QString& password)
{
    std::lock_guard lock(m_credentialsMutex);
    m_loginPassword = password;
}

std::optional<ValueDictionary> BRGarminConnectAccessController::authorizationInfo() const
{
    const QString name = loginName();
    const QString password = loginPassword();
    if (name.isEmpty() || password.isEmpty()) return std::nullopt;
    return ValueDictionary{{garminKey(kBRGarminConnectAccessInfoNameKey), name}, {garminKey(kBRGarminConnectAccessInfoPasswordKey), password}};
}

// Replaces both fields: a value that is not text clears its field, after which authorizationInfo
// gives nothing. The setters take the mutex themselves, and it is not recursive, so it must not be
// held here.
void BRGarminConnectAccessController::setAuthorizationInfo(const ValueDictionary& info)
{
    const Value& name = info.value(garminKey(kBRGarminConnectAccessInfoNameKey));
    const Value& password = info.value(garminKey(kBRGarminConnectAccessInfoPasswordKey));
    setLoginName(name.isString() ? name.toString() : QString());
    setLoginPassword(password.isString() ? password.toString() : QString());
}

QString BRGarminConnectAccessController::loginPageURL() const { return m_configuration.siteURL(QStringLiteral("/sso/login")); }

// Scheme, host and port must all agree with either the service address or the sign-on address.
// port(-1) keeps a missing port distinct from a written one, so the same host on port 8443 does
// not match an address that names no port.
bool BRGarminConnectAccessController::isOnServiceHosts(const QUrl& url) const
{
    for (const QString& address : {serviceURL(QStringLiteral("/")), m_configuration.siteURL(QStringLiteral("/"))}) {
        const QUrl host(address);
        if (url.scheme() == host.scheme() && url.host() == host.host() && url.port(-1) == host.port(-1)) return true;
    }
    return false;
}

// Performs one GET on the shared controller and waits for the pacer first. Nothing means the
// request gave no data; an answer with an error status has to be recognised by the caller through
// lastHTTPResponseStatusCode.
std::optional<QString> BRGarminConnectAccessController::pacedGet(const QString& address, const QList<BRURLParameter>& parameters)
{
    BRRequestPacer::garminConnect().pace();
    BROAuthRequestController& ctrl = oauthCtrl();
    // The controller keeps its settings from one request to the next, so each one is set again
    // here. Without clearUserParameters the query of the previous call, such as the sign-on
    // ticket, would go along with this one. prepare comes last because it works from these
    // settings.
    ctrl.setUseOAuth(false);
    ctrl.setUseHTTPPost(false);
    ctrl.setUseBearerAuthorizationHeaderForRequest(false);
    ctrl.setAuthorizationCallbackURL(QString());
    ctrl.setURLString(address);
    ctrl.setReferer(m_configuration.referer.isEmpty() ? QString() : m_configuration.referer);
    ctrl.clearUserParameters();
    for (const BRURLParameter& parameter : parameters) ctrl.setUserParameter(parameter.name(), parameter.value());
    ctrl.prepare();
    return ctrl.requestData();
}

// The search for the value starts at the field's name, so the value of an earlier input is not
// picked up: in a page with value="a" followed by name="lt" value="b", the result is b. The value
// has to follow the name. A page without the field gives -1, which textBetween turns into nothing.
std::optional<QString> BRGarminConnectAccessController::loginTicketFromPage(const QString& page)
{
    return textBetween(page, page.indexOf(QStringLiteral("name=\"lt\"")), QStringLiteral("value=\""), QStringLiteral("\""));
}

// For the answer "ticket=ABCD'" the match is at 0, the text starts at 7 and the quote is at 11, so
// the four characters ABCD are returned. Without a closing quote there is no ticket.
std::optional<QString> BRGarminConnectAccessController::serviceTicketFromAnswer(const QString& answer)
{
    return textBetween(answer, 0, QStringLiteral("ticket="), QStringLiteral("'"));
}

// Each step needs the one before: the page supplies the lt value and the form's address, the
// form's answer supplies the ticket, and the ticket request completes the sign-on. False at any
// step makes doDownload set the login-failed flag.
bool BRGarminConnectAccessController::loginCas()
{
    BROAuthRequestController& ctrl = oauthCtrl();
    // Cookies of an earlier session, perhaps of another account, must be gone before the first
    // request. The answer to the root request that follows is ignored; if the service cannot be
    // reached, the login page request reports it.
    clearCookieStorageForURLString(serviceURL(QStringLiteral("/")));
    clearCookieStorageForURLString(loginPageURL());

    (void)pacedGet(serviceURL(QStringLiteral("/")));
    const QList<BRURLParameter> loginParameters{{QStringLiteral("service"), serviceURL(kTicketPath)},
                                                {QStringLiteral("clientId"), QStringLiteral("GarminConnect")},
                                                {QStringLiteral("consumeServiceTicket"), QStringLiteral("false")}};
    const std::optional<QString> page = pacedGet(loginPageURL(), loginParameters);
    if (!page) {
        BR_LOG("Garmin Connect Error: Loading the login page failed!");
        return false;
    }
    // The form is posted to the address the login page was loaded from, query included. It is read
    // now because the next pacedGet replaces the controller's address and parameters.
    const QUrl loginAddress = BROAuthRequestController::secureURL(QUrl(ctrl.requestURLStringWithParameters()));
    // The login ticket is a credential: only whether it was found is logged.
    const std::optional<QString> lt = loginTicketFromPage(*page);
    BR_LOG("Garmin Connect: lt value %s", lt ? "found" : "not found");
    if (!lt) {
        BR_LOG("Garmin Connect Error: No LT value found, login failed!");
        return false;
    }

    const QList<BRURLParameter> form{{QStringLiteral("username"), loginName()},
                                     {QStringLiteral("password"), loginPassword()},
                                     {QStringLiteral("_eventId"), QStringLiteral("submit")},
                                     {QStringLiteral("embed"), QStringLiteral("true")},
                                     {QStringLiteral("lt"), *lt}};
    // Built by hand because pacedGet only does GETs; it still runs through the same controller,
    // whose answer headers and status the later steps read.
    BRURLRequest post;
    post.request = QNetworkRequest(loginAddress);
    post.method = "POST";
    post.timeoutInterval = BROAuthRequestController::kTimeoutInterval;
    post.body = BROAuthRequestController::URLParametersWithParameters(form, true).toUtf8();
    // The length counts bytes of the encoded body, so it can only be set after the body.
    post.request.setRawHeader("Content-Length", QByteArray::number(post.body.size()));
    post.request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    const std::optional<QString> answer = ctrl.fetchDataUsingRequest(post);

    // A failed request and an answer without a ticket, as after a wrong password, end the same
    // way.
    const std::optional<QString> ticket = answer ? serviceTicketFromAnswer(*answer) : std::nullopt;
    BR_LOG("Garmin Connect: ticket %s", ticket ? "found" : "not found");
    if (!ticket) {
        BR_LOG("Garmin Connect Error: No ticket found, login failed!");
        return false;
    }
    const std::optional<QString> signedOn = pacedGet(serviceURL(kTicketPath), {{QStringLiteral("ticket"), *ticket}});
    // A body can arrive with an error status, so both are checked. Redirects count as success: 302
    // passes and its location is followed below, while 404 fails.
    if (!signedOn || ctrl.lastHTTPResponseStatusCode() > 399) {
        BR_LOG("Garmin Connect Error: %s with the ticket returned status %ld, login failed!", qPrintable(serviceURL(kTicketPath)),
               ctrl.lastHTTPResponseStatusCode());
        return false;
    }
    for (const auto& [name, value] : ctrl.responseHeaders()) {
        // HTTP header names are case-insensitive, so "Location" and "location" both match. Only
        // the first one is looked at.
        if (name.compare("location", Qt::CaseInsensitive) != 0) continue;
        // A location may be relative: "/a/b" is resolved against the service root, while a full
        // address stays as it is and then has to pass the host check. The outcome of following it
        // does not change the result, as the ticket has already been accepted.
        const QUrl location = QUrl(serviceURL(QStringLiteral("/"))).resolved(QUrl(QString::fromUtf8(value)));
        // The service's own pages only: an answer never sends the program elsewhere.
        if (isOnServiceHosts(location)) (void)pacedGet(location.toString());
        else BR_LOG("Garmin Connect: not following a location on another host");
        break;
    }
    return true;
}

// Nothing is returned only when the answer is no JSON dictionary or has no "results" dictionary. A
// missing page count stays 0 and a missing activity array gives an empty list, so the caller can
// tell an unreadable answer from an empty page. Malformed entries are skipped one by one without
// losing their neighbours.
std::optional<BRGarminConnectAccessController::SearchPage> BRGarminConnectAccessController::readSearchPage(const QByteArray& answer)
{
    const std::optional<ValueDictionary> object = dictionaryFromJSONData(answer);
    if (!object) return std::nullopt;
    const ValueDictionary* results = dictionaryIn(*object, "results");
    if (!results) return std::nullopt;
    SearchPage page;
    if (const ValueDictionary* search = dictionaryIn(*results, "search")) {
        const Value& total = search->value(QStringLiteral("totalPages"));
        // Given as text or, by some answers, as a number.
        if (total.isString()) page.totalPages = total.toString().trimmed().toLongLong();
        else if (total.isInt() || total.isDouble()) page.totalPages = total.toInt();
    }
    const Value& activities = results->value(QStringLiteral("activities"));
    if (!activities.isArray()) return page;
    for (const Value& element : activities.toArray()) {
        if (!element.isDictionary()) continue;
        const ValueDictionary* activity = dictionaryIn(element.toDictionary(), "activity");
        if (!activity) continue;
        const Value& id = activity->value(QStringLiteral("activityId"));
        // Only ids given as text are accepted here; an activity whose id has another type is left
        // out.
        if (!id.isString()) continue;
        SearchPage::Entry entry{id.toString(), std::nullopt};
        if (const ValueDictionary* begin = dictionaryIn(*activity, "beginTimestamp")) {
            const Value& millis = begin->value(QStringLiteral("millis"));
            bool ok = false;
            const double value = millis.isString() ? millis.toString().toDouble(&ok) : 0.0;
            if (ok && std::isfinite(value)) entry.begin = platform::Date::fromUnixTime(value / 1000.0);
        }
        page.activities.push_back(entry);
    }
    return page;
}

// An empty list means either no children or an unreadable answer; downloadActivityList then takes
// the activity's own id in both cases.
QStringList BRGarminConnectAccessController::childIdsFromSummary(const QByteArray& answer)
{
    QStringList ids;
    const std::optional<ValueDictionary> object = dictionaryFromJSONData(answer);
    const ValueDictionary* activity = object ? dictionaryIn(*object, "activity") : nullptr;
    if (!activity) return ids;
    const Value& children = activity->value(QStringLiteral("childIds"));
    if (!children.isArray()) return ids;
    for (const Value& child : children.toArray()) {
        // Doubles count only when whole and below 9e15, just under 2^53, where a double still
        // holds every integer exactly: 123.0 becomes "123", and 1.5 is dropped.
        if (child.isString()) ids << child.toString();
        else if (child.isInt()) ids << QString::number(child.toInt());
        else if (child.isDouble() && child.toDouble() == std::floor(child.toDouble()) && std::abs(child.toDouble()) < 9e15)
            ids << QString::number(int64_t(child.toDouble()));
    }
    return ids;
}

// Walks the search pages and returns the ids in the order found, without duplicates. Nothing is
// returned when the run was cancelled, the login failed or no id was left.
std::optional<QStringList> BRGarminConnectAccessController::downloadActivityList()
{
    QStringList ids;
    QSet<QString> seen;
    const auto take = [&](const QString& id) {
        // An id goes into request paths and file names: digits only.
        if (!BRDownloadDebugCopy::isDigitsOnly(id)) {
            BR_LOG("Garmin Connect: ignoring an activity id that is no number");
            return;
        }
        // The same id can turn up twice, for instance when the list shifts between two page
        // requests. The set makes the check fast, and the list keeps the order.
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    };
    int64_t totalPages = 0;
    for (int64_t start = 0;;) {
        const std::optional<QString> text =
            pacedGet(serviceURL(kSearchPath), {{QStringLiteral("start"), QString::number(start)}, {QStringLiteral("limit"), QString::number(kPageSize)}});
        // Read straight after the search request, because the summary requests below overwrite the
        // status.
        const long status = oauthCtrl().lastHTTPResponseStatusCode();
        if (status == 401 || status == 403) setLoginFailed(true);
        const std::optional<SearchPage> page = text ? readSearchPage(text->toUtf8()) : std::nullopt;
        if (page) {
            for (const SearchPage::Entry& entry : page->activities) {
                // The cut-off is tested before the summary is requested, which saves a paced
                // request per old activity. Skipping with continue rather than ending the loop
                // means the answer need not be sorted by time.
                if (const std::optional<platform::Date> cutOff = cutOffDate()) {
                    const double begin = entry.begin ? entry.begin->timeIntervalSinceReferenceDate : platform::Date::fromUnixTime(0).timeIntervalSinceReferenceDate;
                    if (begin < cutOff->timeIntervalSinceReferenceDate) continue;
                }
                // Checked before the id goes into the summary path below; take is called here only
                // to log that the id is ignored.
                if (!BRDownloadDebugCopy::isDigitsOnly(entry.id)) {
                    take(entry.id);
                    continue;
                }
                const std::optional<QString> summary = pacedGet(serviceURL(kSummaryPath + entry.id));
                // When the summary cannot be fetched, the list of children is empty and the
                // activity is taken under its own id.
                const QStringList children = summary ? childIdsFromSummary(summary->toUtf8()) : QStringList();
                if (children.isEmpty()) take(entry.id);
                for (const QString& child : children) take(child);
                if (canceled()) break;
            }
            // The first page that states a count fixes it for the rest of the loop.
            if (totalPages == 0) totalPages = page->totalPages;
        }
        if (canceled() || loginFailed()) break;
        // With 3 pages the starts are 0, 100 and 200, and 300 ends the loop. While the count is
        // still 0, as after an unreadable first answer, 100 >= 0 ends it after one request. Once
        // the count is known, an unreadable page is passed over and the next one is requested.
        start += kPageSize;
        if (start >= totalPages * kPageSize) break;
    }
    if (canceled() || loginFailed() || ids.isEmpty()) return std::nullopt;
    return ids;
}

QByteArray BRGarminConnectAccessController::wrapperText(const QByteArray& summary, const std::optional<QByteArray>& details)
{
    QByteArray text;
    // The extra 160 bytes are room for the names and braces; a wrong estimate would cost only a
    // reallocation.
    text.reserve(summary.size() + (details ? details->size() : 0) + 160);
    text += QByteArray("{ \"") + kBRGarminConnectRootJSONObjectName + "\" : { \"" + kBRGarminConnectActivitySummaryJSONObjectName + "\" : ";
    // Inserted without parsing, so the result is valid JSON only if the answers are. With root
    // name R, summary name S and the summary {"a":1} alone, the text is { "R" : { "S" : {"a":1} }
    // }.
    text += summary;
    if (details) {
        text += QByteArray(", \"") + kBRGarminConnectActivityDetailsJSONObjectName + "\" : ";
        text += *details;
    }
    text += " } }";
    return text;
}

// The id is appended to the paths unescaped, which relies on downloadActivityList letting only
// digits through. Without a summary there is no result, and the details are not requested.
std::optional<QByteArray> BRGarminConnectAccessController::downloadActivityJSONForId(const QString& id)
{
    const std::optional<QString> summary = pacedGet(serviceURL(kSummaryPath + id));
    if (!summary) return std::nullopt;
    const std::optional<QString> details = pacedGet(serviceURL(kDetailsPath + id), {{QStringLiteral("maxSize"), QStringLiteral("999999999")}});
    return wrapperText(summary->toUtf8(), details ? std::optional<QByteArray>(details->toUtf8()) : std::nullopt);
}

// Works in two modes. When objects are sent individually, each one goes to the importer at once
// and the returned array stays empty; otherwise the objects are collected and the success log
// changes only in memory, for doDownload to store. A failed item is logged and skipped, and stays
// out of the success log.
std::optional<ValueArray> BRGarminConnectAccessController::downloadActivities(const QStringList& ids, BRSuccessLog& successLog)
{
    const QString stepName = platform::localized(QStringLiteral("CLOUD:GC:DL_Activities"));
    const bool individually = sendIndividualObjectsOnBackgroundThread();
    const int64_t total = ids.size();
    ValueArray collected;
    for (qsizetype index = 0; index < ids.size(); ++index) {
        const QString& id = ids[index];
        // Reports the number of items finished so far, so the first call says 0; the call after
        // the loop reports the full total.
        sendDownloadStepCompletedNotification(stepName, index, total);
        if (const std::optional<QByteArray> data = downloadActivityJSONForId(id)) {
            BR_LOG("Downloaded item: %s", qPrintable(id));
            if (BRDownloadDebugCopy::isDigitsOnly(id))
                BRDownloadDebugCopy::write(m_debugFolder, id + QStringLiteral(".json"), *data, "Garmin Connect");
            if (individually) {
                // Recorded only once imported: a failed import comes again next time.
                if (sendDownloadedObjectOnBackgroundThread(Value(*data))) {
                    successLog.add(Value(id));
                    // Stored after every import, so a cancelled run keeps what it has already
                    // delivered.
                    updateDownloadStateWithKey(garminKey(kDownloadStateKey), successLog.toValue());
                }
            } else {
                successLog.add(Value(id));
                collected.push_back(Value(*data));
            }
        } else {
            BR_LOG("Error: Failed to download item: %s", qPrintable(id));
        }
        // Checked after the item is dealt with, so an imported item is already recorded. Returning
        // nothing makes doDownload drop the objects collected so far.
        if (canceled()) return std::nullopt;
    }
    sendDownloadStepCompletedNotification(stepName, total, total);
    return collected;
}

// True means that collected objects were set as output. With individual sending the collected
// array is empty, so the result stays false even though objects were delivered.
bool BRGarminConnectAccessController::doDownload()
{
    BR_LOG("Starting Garmin Connect download");
    bool result = false;
    // Every exit goes through here, so a login failure at any stage forces the result to false and
    // is logged once. The result is captured by reference and read at the time of the call.
    const auto finish = [&] {
        if (loginFailed()) {
            BR_LOG("Error: Login failed, use \"%s\" and check your user credentials.", "Login and Import from Garmin Connect…");
            result = false;
        }
        BR_LOG("Garmin Connect download finished");
        return result;
    };
    m_debugFolder = BRDownloadDebugCopy::folder(QStringLiteral("GarminConnect"));
    sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:GC:DL_User")), 0, 0);
    // An empty API host counts as a failed login, and the short circuit keeps loginCas from
    // sending anything.
    if (m_configuration.apiHost.isEmpty() || !loginCas()) {
        setLoginFailed(true);
        return finish();
    }
    if (canceled()) return finish();
    sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:GC:DL_List")), 0, 0);
    BRSuccessLog successLog;
    // On a full resync the log starts empty, so every listed id counts as new.
    if (!resyncEverything()) successLog = BRSuccessLog::fromState(downloadState(), garminKey(kDownloadStateKey));
    BR_LOG("Getting activity list");
    const std::optional<QStringList> listed = downloadActivityList();
    if (loginFailed()) return finish();
    QStringList remaining;
    // A missing list is treated as empty here, since the login failure has already been dealt with
    // and a cancellation is caught below.
    for (const QString& id : listed.value_or(QStringList()))
        if (!successLog.contains(Value(id))) remaining << id;
    // With 10 ids listed and 7 not yet taken, the values are 10, 3 and 7.
    BRLogDownloadFilter(listed ? listed->size() : 0, (listed ? listed->size() : 0) - remaining.size(), remaining.size());
    // Limited after filtering, so activities already taken do not use up the limit.
    remaining = limitDownloadedItems(remaining);
    if (canceled()) return finish();
    const bool individually = sendIndividualObjectsOnBackgroundThread();
    if (!remaining.isEmpty()) {
        const std::optional<ValueArray> collected = downloadActivities(remaining, successLog);
        if (!canceled() && collected) {
            setOutputDataObjects(*collected);
            result = !collected->empty();
        }
    }
    // Written once, after the objects have been handed over; a cancelled run leaves the stored
    // state as it was, so its items are fetched again. Individual sending has already stored its
    // state after each import.
    if (!canceled() && !individually) updateDownloadStateWithKey(garminKey(kDownloadStateKey), successLog.toValue());
    return finish();
}
