/*
 * Signs a user in to the activity service through a browser sheet and downloads the user's moves
 * as JSON for the importer. Sign-in needs the e-mail address first, creates its own user key, and
 * ends when the sheet's callback arrives or is cancelled. A download then reads the member
 * profile, pages through the move list by date, drops ids already in the success log, and fetches
 * the rest one by one with their track, samples and marks. Sign-in and download share one request
 * controller, so each sets it up afresh, and the two credentials sit behind a mutex. Moves reach
 * the importer singly during the run or together as one root at its end, depending on the delivery
 * mode.
 */
#include "BRFramework/web/BRSuuntoMovescountAccessController.h"

#include "BRFramework/BRDateArithmetic.h"
#include "BRFramework/services/BRDownloadRootKeys.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/values/Uuid.h"

#include <QSet>

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

QString movesKey(const char* text) { return QString::fromLatin1(text); }

// Formats calendar days in the default time zone, the same zone in which start times are parsed,
// so the days sent to the service and the days derived from its answers agree.
platform::DateFormatter dayFormatter()
{
    return platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd"), platform::TimeZone::defaultZone());
}

// Accepts only a numeric "MoveID": an entry that is no object, or whose id is missing or text such
// as "123", gives nothing and is skipped by the list reader.
std::optional<int64_t> moveIdOf(const Value& element)
{
    if (!element.isDictionary()) return std::nullopt;
    const Value& id = element.toDictionary().value(QStringLiteral("MoveID"));
    if (!id.isInt() && !id.isDouble()) return std::nullopt;
    return id.toInt();
}

} // namespace

BRSuuntoMovescountAccessController::BRSuuntoMovescountAccessController(int64_t downloadLimit, int64_t syncDays,
                                                                       const BRWebServiceConfiguration& configuration,
                                                                       BRAuthorizationAccessControllerDelegate* delegate)
    : BRCloudAccessController(movesKey(kServiceName), downloadLimit, syncDays, configuration.clientId, QString(), delegate,
                              configuration.callbackURLString(), movesKey(kCallbackParameterName), kSheetSize),
      m_configuration(configuration)
{
    // Requests carry no OAuth signature; the service identifies the caller by plain parameters
    // (see serviceRequest).
    oauthCtrl().setUseOAuth(false);
    // Routes the sheet's found, not-found and cancel callbacks to the methods below.
    oauthAuthorizeController().setAuthorizationDelegate(this);
}

BRSuuntoMovescountAccessController::~BRSuuntoMovescountAccessController() = default;

// Returns a copy made under the lock, since a download reads the credentials from a worker thread
// while the sign-in sets them.
QString BRSuuntoMovescountAccessController::userEmail() const
{
    std::lock_guard lock(m_credentialsMutex);
    return m_userEmail;
}

void BRSuuntoMovescountAccessController::setUserEmail(const QString& email)
{
    std::lock_guard lock(m_credentialsMutex);
    m_userEmail = email;
}

QString BRSuuntoMovescountAccessController::userKey() const
{
    std::lock_guard lock(m_credentialsMutex);
    return m_userKey;
}

void BRSuuntoMovescountAccessController::setUserKey(const QString& key)
{
    std::lock_guard lock(m_credentialsMutex);
    m_userKey = key;
}

// A hyphenated UUID of 36 characters shrinks to 32 upper-case digits without its four hyphens;
// written twice, that gives a key of 64 characters.
QString BRSuuntoMovescountAccessController::generateUserkey()
{
    const QString half = platform::uuidString().remove(QLatin1Char('-')).toUpper();
    return half + half;
}

// Gives nothing until both parts are present, so a cancelled sign-in, which empties the key,
// leaves no authorisation to store.
std::optional<ValueDictionary> BRSuuntoMovescountAccessController::authorizationInfo() const
{
    const QString email = userEmail();
    const QString key = userKey();
    if (email.isEmpty() || key.isEmpty()) return std::nullopt;
    return ValueDictionary{{movesKey(kEmailKey), email}, {movesKey(kUserkeyKey), key}};
}

// Takes two kinds of dictionary: a stored authorisation with address and key, or the login sheet's
// answer with the address alone. The second leaves the key as it is; a dictionary with neither
// changes nothing.
void BRSuuntoMovescountAccessController::setAuthorizationInfo(const ValueDictionary& info)
{
    const Value& email = info.value(movesKey(kEmailKey));
    const Value& key = info.value(movesKey(kUserkeyKey));
    // Both must be strings, otherwise neither is taken from this pair.
    if (email.isString() && key.isString()) {
        setUserEmail(email.toString());
        setUserKey(key.toString());
        return;
    }
    // The login sheet's answer: the address for the sign-in that follows.
    const Value& sheetEmail = info.value(movesKey(kLoginSheetEmailKey));
    if (sheetEmail.isString()) setUserEmail(sheetEmail.toString());
}

void BRSuuntoMovescountAccessController::startAuthorization()
{
    BROAuthAuthorizeUIController& sheet = oauthAuthorizeController();
    // Listening starts last in this test, so a missing configuration or address cancels without
    // opening a listener. The address must therefore have been set through setAuthorizationInfo or
    // setUserEmail before this call.
    if (!m_configuration.isConfigured() || userEmail().isEmpty() || !sheet.startListening()) {
        reportCancelledAuthorization();
        return;
    }
    // The key is made here and sent along with the sign-in, not received from the site; every
    // attempt gets a new one.
    setUserKey(generateUserkey());
    BROAuthRequestController& ctrl = oauthCtrl();
    const QString signIn = m_configuration.siteURL(QStringLiteral("/auth"));
    const QString callback = sheet.callbackURLString();
    ctrl.setUseOAuth(false);
    ctrl.setURLString(signIn);
    ctrl.setAuthorizationCallbackURL(callback);
    ctrl.setUseHTTPPost(false);
    ctrl.setUsesJSONTokenResponse(false);
    ctrl.setUseBearerAuthorizationHeaderForRequest(false);
    ctrl.clearToken();
    ctrl.clearUserParameters();
    ctrl.setUserParameter(QStringLiteral("client_id"), ctrl.consumerKey());
    ctrl.setUserParameter(QStringLiteral("redirect_uri"), callback);
    // Removes the site's cookies so that the sheet does not start in a session left by an earlier
    // sign-in.
    clearCookieStorageForURLString(signIn);
    ctrl.setUserParameter(QStringLiteral("email"), userEmail());
    ctrl.setUserParameter(QStringLiteral("userkey"), userKey());
    // All parameters have to be set before this, because the sheet's address is read from the
    // prepared request.
    ctrl.prepare();
    sheet.setExpectedState(QString());
    sheet.displaySheetInWindow(sheetHost(), BROAuthRequestController::secureURL(ctrl.requestURL()));
    // The address has been handed to the sheet by now; clearing keeps the e-mail and key from
    // lingering in the shared controller.
    ctrl.clearUserParameters();
}

// The parameter's value is not used: the key was stored before the sheet opened, so the arrival of
// the expected name is what completes the sign-in. Other names are ignored and leave the sheet
// open.
void BRSuuntoMovescountAccessController::authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController& sheet,
                                                                                      const QString& name, const QString&)
{
    if (name != QLatin1String(kCallbackParameterName)) return;
    sheet.dismissSheet();
    reportFinishedAuthorization();
}

void BRSuuntoMovescountAccessController::authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController& sheet)
{
    // Only a callback with "code" finishes the sign-in: any other one cancels it.
    sheet.dismissSheet();
    authorizeWindowControllerDidCancel(sheet);
}

// Also reached from a callback without the expected parameter. The key was stored before the user
// answered, so it must be emptied here or authorizationInfo would report a sign-in that never
// finished. The address stays for another attempt.
void BRSuuntoMovescountAccessController::authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&)
{
    oauthCtrl().clearToken();
    oauthCtrl().clearUserParameters();
    setUserKey(QString());
    oauthAuthorizeController().stopListening();
    reportCancelledAuthorization();
}

// Turns an address from a move's header into a path for serviceRequest, which adds the leading
// slash itself: "/moves/12/track" becomes "moves/12/track". Anything that does not pass the checks
// gives nothing, and that part of the move is then not requested.
std::optional<QString> BRSuuntoMovescountAccessController::detailPath(const QString& uri) const
{
    QString path = uri;
    if (uri.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive) || uri.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive) ||
        uri.startsWith(QStringLiteral("//"))) {
        const QUrl url(uri);
        const QUrl api(m_configuration.apiURL(QStringLiteral("/")));
        // The request will carry the user's e-mail and key, so a full address must name the API's
        // own host and port. Ports are compared as written: an explicit one does not match an API
        // address without one.
        if (url.host() != api.host() || url.port(-1) != api.port(-1) || url.hasQuery()) return std::nullopt;
        path = url.path();
    }
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (path.isEmpty()) return std::nullopt;
    // Only ASCII letters, digits, "/", "-" and "_" may remain. A dot, "%" or "?" rejects the whole
    // path, so "moves/12/track?type=x" gives nothing; query parameters are passed separately.
    for (const QChar c : path)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('/') && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return std::nullopt;
    return path;
}

// Sends one GET below the API base with the credentials as parameters. Every setting is written
// again because the sign-in uses the same controller with other values. That shared state also
// means requests must run one after another.
std::optional<QByteArray> BRSuuntoMovescountAccessController::serviceRequest(const QString& path, const QList<BRURLParameter>& parameters)
{
    BROAuthRequestController& ctrl = oauthCtrl();
    ctrl.setUseOAuth(false);
    ctrl.setUseHTTPPost(false);
    ctrl.setUseBearerAuthorizationHeaderForRequest(false);
    ctrl.setAuthorizationCallbackURL(QString());
    ctrl.setAcceptHeader(QString());
    ctrl.setURLString(m_configuration.apiURL(QLatin1Char('/') + path));
    ctrl.clearUserParameters();
    ctrl.setUserParameter(QStringLiteral("appkey"), ctrl.consumerKey());
    ctrl.setUserParameter(QStringLiteral("email"), userEmail());
    ctrl.setUserParameter(QStringLiteral("userkey"), userKey());
    for (const BRURLParameter& parameter : parameters) ctrl.setUserParameter(parameter.name(), parameter.value());
    ctrl.prepare();
    const std::optional<QString> text = ctrl.requestData();
    // Done before the result is looked at, so the credentials are removed after a failed request
    // too.
    ctrl.clearUserParameters();
    if (!text) return std::nullopt;
    return text->toUtf8();
}

// Starts 24 hours before the cut-off: 2020-05-10 08:00 gives "2020-05-09". The surplus moves this
// brings in are removed by the exact time comparison in downloadMovesIds.
QString BRSuuntoMovescountAccessController::firstStartDate(const std::optional<platform::Date>& cutOff)
{
    if (!cutOff) return QStringLiteral("2000-01-01");
    return dayFormatter().stringFromDate(cutOff->dateByAddingTimeInterval(-86400));
}

// The range ends on the day before now: on 2020-05-10 this is "2020-05-09".
QString BRSuuntoMovescountAccessController::endDate(platform::Date now)
{
    return dayFormatter().stringFromDate(dateBySubtractingUnits(now, BRDateUnitDay, 1));
}

// Builds root, then an inner object with the list of moves and, when known, the profile. Single
// deliveries and the final batch use the same shape, so the importer reads both alike.
ValueDictionary BRSuuntoMovescountAccessController::rootWrapperDictionaryWithMoves(const ValueArray& moves,
                                                                                 const std::optional<ValueDictionary>& profile)
{
    ValueDictionary inner{{movesKey(kBRSuuntoMovescountActivitiesJSONObjectName), Value(moves)}};
    if (profile) inner.insert(movesKey(kBRSuuntoMovescountUserProfileJSONObjectName), Value(*profile));
    return ValueDictionary{{movesKey(kBRSuuntoMovescountRootJSONObjectName), Value(std::move(inner))}};
}

bool BRSuuntoMovescountAccessController::doDownload()
{
    BR_LOG("Starting Suunto Movescount download");
    bool result = false;
    if (needsAuthorization() || !m_configuration.isConfigured()) {
        BR_LOG("Error: Suunto Movescount download not authorized, use \"%s\" to authorize.", "Login and Import from Suunto Movescount…");
        return false;
    }
    // Set for each run before any move is fetched; downloadMoves writes copies only when it is not
    // empty.
    m_debugFolder = BRDownloadDebugCopy::folder(QStringLiteral("Movescount"));
    const std::optional<QByteArray> text = serviceRequest(QStringLiteral("members/private"));
    // A missing or unreadable profile does not stop the download; the moves are then delivered
    // without one.
    const std::optional<ValueDictionary> profile = text ? dictionaryFromJSONData(*text) : std::nullopt;
    result = downloadActivitiesWithProfile(profile);
    if (!result) BR_LOG("Error: Could not get user data");
    BR_LOG("Suunto Movescount download finished");
    return result;
}

// Lists, filters, limits and fetches the moves, then publishes the output. It returns false when
// cancelled or when the list gave no ids at all, but true with an empty list of moves when every
// listed id was already in the success log.
bool BRSuuntoMovescountAccessController::downloadActivitiesWithProfile(const std::optional<ValueDictionary>& profile)
{
    sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:SM:DL_List")), 0, 0);
    BRSuccessLog successLog;
    // On a full resync the log starts empty, so every listed move is fetched again.
    if (!resyncEverything()) successLog = BRSuccessLog::fromState(downloadState(), movesKey(kDownloadStateKey));
    std::optional<QList<int64_t>> ids;
    if (!canceled()) {
        BR_LOG("Getting activity list");
        if (const std::optional<QList<int64_t>> listed = downloadMovesIds()) {
            QList<int64_t> remaining;
            for (const int64_t id : *listed)
                if (!successLog.contains(Value(id))) remaining << id;
            BRLogDownloadFilter(listed->size(), listed->size() - remaining.size(), remaining.size());
            QStringList texts;
            for (const int64_t id : remaining) texts << QString::number(id);
            // Only the size of the limited list is used: if 25 of 40 texts come back, the first 25
            // ids are kept, in the order they were listed.
            ids = remaining.mid(0, limitDownloadedItems(texts).size());
        }
    }
    std::optional<ValueArray> moves;
    const bool individually = sendIndividualObjectsOnBackgroundThread();
    if (!canceled() && ids) {
        moves = downloadMoves(*ids, successLog, profile);
        // Batch mode saves the log once, here; with individual delivery downloadMoves has already
        // saved it after each imported move.
        if (!canceled() && !individually) updateDownloadStateWithKey(movesKey(kDownloadStateKey), successLog.toValue());
    }
    if (canceled()) return false;
    if (ids) sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:SM:DL_Activities")), ids->size(), ids->size());
    if (!moves) return false;
    // With individual delivery the list is empty here, as each move has already been handed over.
    setOutputDataObjects(ValueArray{Value(rootWrapperDictionaryWithMoves(*moves, profile))});
    return true;
}

// Pages by date: each request starts on the day of the latest move added by the previous one. If
// the first answer runs up to 20 May, the second starts on 20 May, so that day's moves come again
// and are dropped through "seen". The loop ends when an answer is missing, empty or adds nothing
// new.
std::optional<QList<int64_t>> BRSuuntoMovescountAccessController::downloadMovesIds()
{
    const std::optional<platform::Date> cutOff = cutOffDate();
    const QString end = endDate(now());
    const platform::DateFormatter day = dayFormatter();
    QString start = firstStartDate(cutOff);
    QList<int64_t> ids;
    QSet<int64_t> seen;
    while (!canceled()) {
        const std::optional<QByteArray> text =
            serviceRequest(QStringLiteral("moves/private"), {{QStringLiteral("startdate"), start}, {QStringLiteral("enddate"), end}});
        const std::optional<ValueArray> list = text ? arrayFromJSONData(*text) : std::nullopt;
        // Ends the paging but keeps the ids gathered from earlier answers.
        if (!list || list->empty()) {
            BR_LOG("Error: No activities found starting from %s", qPrintable(start));
            break;
        }
        int added = 0;
        std::optional<platform::Date> latest;
        for (const Value& element : *list) {
            const std::optional<int64_t> id = moveIdOf(element);
            if (!id || seen.contains(*id)) continue;
            const Value& startText = element.toDictionary().value(QStringLiteral("LocalStartTime"));
            const std::optional<platform::Date> begin =
                startText.isString() && !startText.toString().isEmpty()
                    ? dateWithGPSTimeStampInTimeZone(startText.toString(), platform::TimeZone::defaultZone(), true)
                    : std::nullopt;
            // A move without a readable start time is kept, as it cannot be compared with the
            // cut-off. Skipped moves do not count as added, so an answer holding only older ones
            // ends the loop.
            if (begin && cutOff && begin->timeIntervalSinceReferenceDate < cutOff->timeIntervalSinceReferenceDate) continue;
            ids << *id;
            seen.insert(*id);
            ++added;
            if (begin && (!latest || begin->timeIntervalSinceReferenceDate > latest->timeIntervalSinceReferenceDate)) latest = begin;
        }
        // Guarantees an end: every further round must have brought at least one unseen id.
        if (added == 0) break;
        // When no added move had a readable time the start stays the same; if the repeated request
        // brings nothing new, the loop stops.
        if (latest) start = day.stringFromDate(*latest);
    }
    if (ids.isEmpty()) return std::nullopt;
    return ids;
}

// The header is required; track, samples and marks are optional. Each part is fetched only if the
// header names a usable address, and its key is added only if the answer had the expected form, so
// an absent key means the part was not obtained.
std::optional<ValueDictionary> BRSuuntoMovescountAccessController::downloadMove(int64_t id)
{
    const std::optional<QByteArray> headerText = serviceRequest(QStringLiteral("moves/") + QString::number(id));
    std::optional<ValueDictionary> header = headerText ? dictionaryFromJSONData(*headerText) : std::nullopt;
    if (!header) return std::nullopt;
    const auto uri = [&](const char* key) -> std::optional<QString> {
        const Value& value = header->value(QLatin1String(key));
        return value.isString() ? detailPath(value.toString()) : std::nullopt;
    };
    std::optional<Value> track;
    std::optional<Value> samples;
    std::optional<Value> marks;
    if (const std::optional<QString> path = uri("TrackURI"))
        if (const std::optional<QByteArray> text = serviceRequest(*path, {{QStringLiteral("type"), QStringLiteral("trackpoints")}}))
            if (const std::optional<ValueDictionary> object = dictionaryFromJSONData(*text); object && object->contains(QStringLiteral("TrackPoints")))
                track = object->value(QStringLiteral("TrackPoints"));
    if (const std::optional<QString> path = uri("SamplesURI"))
        if (const std::optional<QByteArray> text = serviceRequest(*path))
            if (const std::optional<ValueDictionary> object = dictionaryFromJSONData(*text); object && object->contains(QStringLiteral("SampleSets")))
                samples = object->value(QStringLiteral("SampleSets"));
    // Unlike the track and the samples, which are taken out of a named field, the marks answer is
    // itself the array.
    if (const std::optional<QString> path = uri("MarksURI"))
        if (const std::optional<QByteArray> text = serviceRequest(*path))
            if (const std::optional<ValueArray> array = arrayFromJSONData(*text)) marks = Value(*array);
    if (track) header->insert(movesKey(kBRSuuntoMovescountTrackJSONObjectName), *track);
    if (samples) header->insert(movesKey(kBRSuuntoMovescountSamplesJSONObjectName), *samples);
    if (marks) header->insert(movesKey(kBRSuuntoMovescountMarksJSONObjectName), *marks);
    return header;
}

// Fetches the moves in order. A failed one is logged and passed over without entering the success
// log, so a later run can try it again.
std::optional<ValueArray> BRSuuntoMovescountAccessController::downloadMoves(const QList<int64_t>& ids, BRSuccessLog& successLog,
                                                                            const std::optional<ValueDictionary>& profile)
{
    const QString stepName = platform::localized(QStringLiteral("CLOUD:SM:DL_Activities"));
    const bool individually = sendIndividualObjectsOnBackgroundThread();
    ValueArray moves;
    for (qsizetype index = 0; index < ids.size(); ++index) {
        const int64_t id = ids[index];
        // Reports the number of moves already handled, so the first report is 0; the caller sends
        // the closing report with the full count.
        sendDownloadStepCompletedNotification(stepName, index, ids.size());
        std::optional<ValueDictionary> move = downloadMove(id);
        if (!move) {
            BR_LOG("Error: Failed to download item: %lld", static_cast<long long>(id));
        } else {
            BR_LOG("Downloaded item: %lld", static_cast<long long>(id));
            // Built from a copy, because batch mode moves the record away below while the debug
            // copy still needs the wrapper.
            const ValueDictionary wrapper = rootWrapperDictionaryWithMoves(ValueArray{Value(*move)}, profile);
            if (individually) {
                // Recorded only once imported: a failed import comes again next time.
                if (sendDownloadedObjectOnBackgroundThread(Value(wrapper))) {
                    successLog.add(Value(id));
                    // Saved after every import, so a later cancel does not lose what has already
                    // been delivered.
                    updateDownloadStateWithKey(movesKey(kDownloadStateKey), successLog.toValue());
                }
            } else {
                successLog.add(Value(id));
                moves.push_back(Value(std::move(*move)));
            }
            if (!m_debugFolder.isEmpty())
                BRDownloadDebugCopy::write(m_debugFolder, QString::number(id) + QStringLiteral(".json"), BRJSONText(Value(wrapper), true),
                                           "Suunto Movescount");
        }
        // Checked after the current move is dealt with. In batch mode a cancel drops the collected
        // moves, and the caller then leaves the log unsaved as well, so they are fetched again.
        if (canceled()) return std::nullopt;
    }
    return moves;
}
