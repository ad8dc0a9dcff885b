/*
 * Signs the user in, fetches the body measures in one request and collects them as history
 * entries. The sign-in's callback supplies the user id, which is stored beside the token and sent
 * with the measure request. doDownload passes the answer to m_api, which calls back into
 * importHistoryEntry for each group; entries later than the cut-off gather in m_history and go out
 * as the output objects. Either a finished sign-in or setAuthorizationInfo has to come before a
 * download, since getMeasurementData gives nothing without authorisation.
 */
#include "BRFramework/web/BRWithingsAccessController.h"

#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

QString withingsKey(const char* text) { return QString::fromLatin1(text); }

} // namespace

BRWithingsAccessController::BRWithingsAccessController(int64_t downloadLimit, int64_t syncDays,
                                                       const BRWebServiceConfiguration& configuration,
                                                       BRAuthorizationAccessControllerDelegate* delegate)
    : BRCloudAccessController(withingsKey(kServiceName), downloadLimit, syncDays, configuration.clientId, configuration.clientSecret,
                              delegate, configuration.callbackURLString(), withingsKey(kCallbackParameterName), kSheetSize),
      m_configuration(configuration),
      m_signIn(*this, [this, &configuration] {
          // This outer lambda runs at once, so holding the constructor's configuration by
          // reference is sound. The inner one is kept for the callback and therefore captures just
          // this; m_userId is declared after m_signIn and does not exist yet while the service is
          // being built.
          BROAuth1SignIn::Service service{configuration.siteURL(QStringLiteral("/account/request_token")),
                                          configuration.siteURL(QStringLiteral("/account/authorize")),
                                          configuration.siteURL(QStringLiteral("/account/access_token")), false};
          service.cookieAddresses = {service.requestTokenURL, service.authorizeURL, service.accessTokenURL};
          service.verifierParameterName = withingsKey(kCallbackParameterName);
          service.acceptCallbackValue = [this](const QString& userId) {
              // The id is stored only after the check, so a refused callback value leaves m_userId
              // as it was.
              if (!isValidUserId(userId)) {
                  BR_LOG("Withings: the sign-in's user id is no number");
                  return false;
              }
              m_userId = userId;
              return true;
          };
          return service;
      }())
{
}

bool BRWithingsAccessController::isValidUserId(const QString& userId)
{
    if (userId.isEmpty() || userId.size() > 20) return false;
    // The comparison admits ASCII digits alone; QChar's own digit test would also let through
    // digits of other scripts. "12345" passes, "12a" and "-5" do not.
    for (const QChar c : userId)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

void BRWithingsAccessController::startAuthorization()
{
    if (!mayStartAuthorization(m_configuration.isConfigured(), QStringLiteral("Withings is not configured: no API host or client id")))
        return;
    // Cleared after the check above, so a start that is refused keeps the present user. From here
    // authorizationInfo gives nothing until a callback names a user.
    m_userId.clear();
    m_signIn.startAuthorization();
}

std::optional<ValueDictionary> BRWithingsAccessController::authorizationInfo() const
{
    std::optional<ValueDictionary> info = keyAndSecretTokenInfo(withingsKey(kTokenKeyKey), withingsKey(kTokenSecretKey));
    // A token without its user id is of no use for the measure request, so the three values are
    // given together or not at all.
    if (!info || m_userId.isEmpty()) return std::nullopt;
    info->insert(withingsKey(kUseridKey), m_userId);
    return info;
}

void BRWithingsAccessController::setAuthorizationInfo(const ValueDictionary& info)
{
    // The user id is checked before the token is adopted, and stored only once the adoption
    // succeeded; a dictionary refused at either point leaves m_userId unchanged, so a new id is
    // not paired with an old token.
    const Value& userId = info.value(withingsKey(kUseridKey));
    if (!userId.isString() || !isValidUserId(userId.toString())) return;
    if (!adoptKeyAndSecretTokenInfo(info, withingsKey(kTokenKeyKey), withingsKey(kTokenSecretKey))) return;
    m_userId = userId.toString();
    oauthCtrl().clearUserParameters();
    oauthCtrl().setUserParameter(withingsKey(kCallbackParameterName), m_userId);
}

std::optional<QByteArray> BRWithingsAccessController::getMeasurementData()
{
    if (needsAuthorization() || !m_configuration.isConfigured()) return std::nullopt;
    BROAuthRequestController& ctrl = oauthCtrl();
    ctrl.setUseOAuth(true);
    ctrl.setURLString(m_configuration.apiURL(QStringLiteral("/measure")));
    ctrl.setAuthorizationCallbackURL(QString());
    ctrl.setUseHTTPPost(false);
    // The OAuth parameters travel in the GET's query instead of an Authorization header.
    ctrl.setUseOAuthHeaderForRequest(false);
    ctrl.clearUserParameters();
    // Clearing the parameters also removed the user id that setAuthorizationInfo had put there, so
    // it is set again.
    ctrl.setUserParameter(withingsKey(kCallbackParameterName), m_userId);
    ctrl.setUserParameter(QStringLiteral("action"), QStringLiteral("getmeas"));
    ctrl.setUserParameter(QStringLiteral("category"), QStringLiteral("1"));
    ctrl.prepare();
    const std::optional<QString> text = ctrl.requestData();
    if (!text) return std::nullopt;
    if (delegate()) delegate()->authorizationAccessControllerDidLoadData(*this, *text);
    return text->toUtf8();
}

void BRWithingsAccessController::importHistoryEntry(const ValueDictionary& entry)
{
    const platform::Date date = entry.value(QStringLiteral("date")).toDate();
    // The limit itself is excluded: with a cut-off at second 1000, an entry at 1000 is dropped and
    // one at 1001 is kept. Without a cut-off nothing is dropped.
    if (cutOffDate() && date.timeIntervalSinceReferenceDate <= cutOffDate()->timeIntervalSinceReferenceDate) return;
    // Compared entry by entry, so the latest date comes out right whatever order the entries
    // arrive in; dropped entries do not count.
    if (!m_latestEntryDate || date.timeIntervalSinceReferenceDate > m_latestEntryDate->timeIntervalSinceReferenceDate)
        m_latestEntryDate = date;
    m_history.push_back(Value(entry));
}

bool BRWithingsAccessController::doDownload()
{
    sendDownloadStepCompletedNotification(platform::localized(QStringLiteral("CLOUD:WT:DL_Data")), 0, 0);
    const std::optional<QByteArray> answer = getMeasurementData();
    // No answer is a failure, not an empty success.
    if (!answer) return false;
    // The delegate calls happen inside parseMeasures, so m_history is filled by the time it
    // returns.
    if (const std::optional<ValueDictionary> body = m_api.getUserMeasuresFromBody(*answer)) m_api.parseMeasures(*body, *this);
    // Tested before the hand-over, so an answer with a failure status passes no entries on.
    if (m_api.status() != 0) return false;
    setOutputDataObjects(m_history);
    return true;
}
