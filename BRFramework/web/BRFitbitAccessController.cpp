/*
 * Fetches Fitbit's weight and fat logs and merges them into one list of health-log entries.
 * doDownload drives the run on the worker: it asks for the weight log, then the fat log, through
 * the same request controller, so the two requests must follow one another. historyFromLogs then
 * joins the answers by "logId", and the result is left in outputDataObjects for the end of the
 * download. That merging step is static and uses no controller state, so it can be run on any pair
 * of answers. Sign-in is handed to m_signIn, and the token's stored form to inherited helpers.
 */
#include "BRFramework/web/BRFitbitAccessController.h"

#include "BRFramework/BRDateArithmetic.h"
#include "BRFramework/BRFirstWeekday.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/Log.h"

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

QString fitbitKey(const char* text) { return QString::fromLatin1(text); }

// A JSON text read as the service's logs are: a bare scalar is not taken.
std::optional<Value> readLog(const QByteArray& text)
{
    std::optional<Value> value = platform::valueFromJson(text);
    if (!value || !(value->isDictionary() || value->isArray())) return std::nullopt;
    return value;
}

// The "fat" value of the last entry of the fat log's "fat" list whose "logId" equals the id.
Value fatFromLog(const ValueDictionary& fatLog, const Value& logId)
{
    // A missing list or an id that is no number gives an empty value, which the caller treats as
    // no fat reading.
    const Value& list = fatLog.value(QStringLiteral("fat"));
    if (!list.isArray() || !logId.isNumber()) return Value();
    Value fat;
    for (const Value& entry : list.toArray()) {
        if (!entry.isDictionary()) continue;
        const Value& id = entry.toDictionary().value(QStringLiteral("logId"));
        // The loop does not stop at a match, so the last one wins: two entries with id 7 and fat
        // 20.1 and then 19.8 give 19.8. A later match without a numeric fat value also replaces an
        // earlier good one, and the entry then gets no "fatpct".
        if ((id.isInt() || id.isDouble()) && id == logId) fat = entry.toDictionary().value(QStringLiteral("fat"));
    }
    return fat;
}

} // namespace

// The token requests go to the API host, while the page the user sees is on the site host.
// m_signIn keeps to this controller for its work, so it is a member and shares the controller's
// lifetime.
BRFitbitAccessController::BRFitbitAccessController(int64_t downloadLimit, int64_t syncDays,
                                                   const BRWebServiceConfiguration& configuration,
                                                   BRAuthorizationAccessControllerDelegate* delegate)
    : BRCloudAccessController(fitbitKey(kServiceName), downloadLimit, syncDays, configuration.clientId, configuration.clientSecret,
                              delegate, configuration.callbackURLString(), fitbitKey(kCallbackParameterName), kSheetSize),
      m_configuration(configuration),
      m_signIn(*this, BROAuth1SignIn::Service{configuration.apiURL(QStringLiteral("/oauth/request_token")),
                                              configuration.siteURL(QStringLiteral("/oauth/authorize")),
                                              configuration.apiURL(QStringLiteral("/oauth/access_token")), true})
{
}

void BRFitbitAccessController::startAuthorization()
{
    if (!mayStartAuthorization(m_configuration.isConfigured(), QStringLiteral("Fitbit is not configured: no API host or client id")))
        return;
    m_signIn.startAuthorization();
}

std::optional<ValueDictionary> BRFitbitAccessController::authorizationInfo() const
{
    // Reads and writes must use the same two keys, or a stored sign-in could not be taken back by
    // setAuthorizationInfo.
    return keyAndSecretTokenInfo(fitbitKey(kTokenKeyKey), fitbitKey(kTokenSecretKey));
}

void BRFitbitAccessController::setAuthorizationInfo(const ValueDictionary& info)
{
    adoptKeyAndSecretTokenInfo(info, fitbitKey(kTokenKeyKey), fitbitKey(kTokenSecretKey));
}

QString BRFitbitAccessController::logPath(Log log, platform::Date end)
{
    const platform::Date start = dateBySubtractingUnits(end, BRDateUnitMonth, -1, currentCalendarWithCustomFirstWeekDay());
    const platform::DateFormatter day = platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd"), platform::TimeZone::defaultZone());
    // The three values are filled in by one arg() call, in a single pass, so inserted text is not
    // searched for placeholders again.
    return QStringLiteral("/1/user/-/body/log/%1/date/%2/%3.json")
        .arg(log == Log::Weight ? QStringLiteral("weight") : QStringLiteral("fat"), day.stringFromDate(start), day.stringFromDate(end));
}

// Sets every request option anew, because the sign-in and the previous log request use the same
// controller and may have left other values behind. prepare() must follow all of them.
std::optional<QByteArray> BRFitbitAccessController::getMeasurementData(Log log)
{
    if (needsAuthorization() || !m_configuration.isConfigured()) return std::nullopt;
    BROAuthRequestController& ctrl = oauthCtrl();
    ctrl.setUseOAuth(true);
    ctrl.setURLString(m_configuration.apiURL(logPath(log, now())));
    ctrl.setAuthorizationCallbackURL(QString());
    ctrl.clearUserParameters();
    ctrl.setUseHTTPPost(false);
    ctrl.setUseOAuthHeaderForRequest(true);
    ctrl.setUseCallbackURLInOAuthRequestHeader(false);
    ctrl.prepare();
    const std::optional<QString> text = ctrl.requestData();
    if (!text) return std::nullopt;
    // Called on the thread that made the request, which during a download is the worker and not
    // the main thread.
    if (delegate()) delegate()->authorizationAccessControllerDidLoadData(*this, *text);
    return text->toUtf8();
}

bool BRFitbitAccessController::doDownload()
{
    // Step 0 of 0 marks the total as unknown. The call waits for the main thread, so the task name
    // is shown before the first request starts.
    sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:FB:DL_Data")), 0, 0);
    const std::optional<QByteArray> weight = getMeasurementData(Log::Weight);
    // The weight log is required, and without it the fat log is not even requested. A failed fat
    // request is passed on as nothing, and the weights are then kept without fat values.
    if (!weight) return false;
    const std::optional<QByteArray> fat = getMeasurementData(Log::Fat);
    const std::optional<ValueArray> history = historyFromLogs(*weight, fat, cutOffDate());
    // A run that finds no entry after the cut-off answers false just like a failed one, and leaves
    // outputDataObjects untouched.
    if (!history || history->empty()) return false;
    setOutputDataObjects(*history);
    return true;
}

std::optional<ValueArray> BRFitbitAccessController::historyFromLogs(const QByteArray& weightAnswer, const std::optional<QByteArray>& fatAnswer,
                                                                    const std::optional<platform::Date>& cutOff)
{
    const std::optional<Value> weightLog = readLog(weightAnswer);
    if (!weightLog || !weightLog->isDictionary()) return std::nullopt;
    // Broken text and bare scalars count as no fat log here, so the weights survive: an answer of
    // 5 gives entries without "fatpct", whereas an answer of [] reaches the test below and rejects
    // everything.
    const std::optional<Value> fatLog = fatAnswer ? readLog(*fatAnswer) : std::nullopt;
    // A fat answer that is JSON but no object spoils the whole month.
    if (fatLog && !fatLog->isDictionary()) return std::nullopt;
    // A named empty dictionary gives the reference below something that lives to the end of the
    // method.
    const ValueDictionary noFat;
    const ValueDictionary& fat = fatLog ? fatLog->toDictionary() : noFat;

    const platform::DateFormatter formatter =
        platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd HH:mm:ss"), platform::TimeZone::defaultZone());
    ValueArray history;
    const Value& list = weightLog->toDictionary().value(QStringLiteral("weight"));
    // An object without a weight list yields an empty history, not nullopt; doDownload answers
    // false for both.
    if (!list.isArray()) return history;
    for (const Value& element : list.toArray()) {
        if (!element.isDictionary()) continue;
        const ValueDictionary& entry = element.toDictionary();
        const Value& date = entry.value(QStringLiteral("date"));
        const Value& time = entry.value(QStringLiteral("time"));
        const Value& weight = entry.value(QStringLiteral("weight"));
        const Value& logId = entry.value(QStringLiteral("logId"));
        // Date, time and a numeric weight are required, and an entry lacking one is skipped
        // without affecting the rest. "logId" is not required; it only decides whether fat can be
        // looked up.
        if (!date.isString() || !time.isString() || !(weight.isInt() || weight.isDouble())) continue;
        // The two strings are joined by one space to match the formatter's pattern; a pair that
        // does not parse is skipped.
        const std::optional<platform::Date> when = formatter.dateFromString(date.toString() + QLatin1Char(' ') + time.toString());
        if (!when) continue;
        // The bound is inclusive: an entry at exactly the cut-off is dropped, one a second later
        // is kept. Without a cut-off all readable entries stay.
        if (cutOff && when->timeIntervalSinceReferenceDate <= cutOff->timeIntervalSinceReferenceDate) continue;
        ValueDictionary measure{{QStringLiteral("date"), Value(*when)}, {QStringLiteral("weight"), weight}};
        const Value fatValue = (logId.isInt() || logId.isDouble()) ? fatFromLog(fat, logId) : Value();
        // The key is left out when there is no numeric fat value, so a reader must test for it
        // instead of expecting a zero.
        if (fatValue.isInt() || fatValue.isDouble()) measure.insert(QStringLiteral("fatpct"), fatValue);
        history.push_back(Value(std::move(measure)));
    }
    return history;
}
