/*
 * Signs a user in to Facebook with a token that arrives directly in the browser callback, then
 * posts text or images with that token as a plain request parameter. Sign-in and posting share one
 * request controller, so each path clears the user parameters before filling them and again once
 * the request is built or answered. The sheet answers through the delegate callbacks: a usable
 * token schedules the finish, while a cancel or a missing parameter goes through cancel(). Posts
 * run preparePost, the request and reportAnswer in that order.
 */
#include "BRFramework/web/BRFacebookAccessController.h"

#include "BRFramework/web/BROAuthSignInFlows.h"
#include "platform/foundation/values/Log.h"

using platform::Value;
using platform::ValueDictionary;

namespace {

constexpr double kFinishDelay = 0.5;

} // namespace

BRFacebookAccessController::BRFacebookAccessController(const BRWebServiceConfiguration& configuration,
                                                       BRAuthorizationAccessControllerDelegate* delegate)
    : BRAuthorizationAccessController(configuration.clientId, configuration.clientSecret, delegate, configuration.callbackURLString(),
                                      QString(), kSheetSize),
      m_configuration(configuration)
{
    // Requests go out without OAuth signing; the access token travels as an ordinary user
    // parameter, which preparePost adds.
    oauthCtrl().setUseOAuth(false);
    oauthAuthorizeController().setAuthorizationDelegate(this);
    oauthAuthorizeController().setCallbackParametersInFragment(true);
}

// The delayed finish captures this, so it is cancelled before the members go away.
BRFacebookAccessController::~BRFacebookAccessController() { m_pendingFinish.cancel(); }

void BRFacebookAccessController::startAuthorization()
{
    BROAuthAuthorizeUIController& sheet = oauthAuthorizeController();
    // Without a configuration the listener is never started. Either failure still goes through
    // cancel(), so the delegate hears an end for every start.
    if (!m_configuration.isConfigured() || !sheet.startListening()) {
        cancel();
        return;
    }
    // Read only once listening has begun, and used both as the request's callback and as
    // redirect_uri so that the two agree.
    const QString callback = sheet.callbackURLString();
    BROAuthRequestController& ctrl = oauthCtrl();
    ctrl.setURLString(m_configuration.siteURL(QStringLiteral("/dialog/oauth")));
    ctrl.setAuthorizationCallbackURL(callback);
    ctrl.setUseHTTPPost(false);
    // Signing in again drops the token held so far, even if the user then gives up.
    ctrl.clearToken();
    ctrl.clearUserParameters();
    ctrl.setUserParameter(QStringLiteral("client_id"), ctrl.consumerKey());
    ctrl.setUserParameter(QStringLiteral("redirect_uri"), callback);
    ctrl.setUserParameter(QStringLiteral("scope"), QStringLiteral("publish_stream"));
    ctrl.setUserParameter(QStringLiteral("response_type"), QStringLiteral("token"));
    ctrl.setUserParameter(QStringLiteral("type"), QStringLiteral("user_agent"));
    ctrl.setUserParameter(QStringLiteral("display"), QStringLiteral("popup"));
    const QString state = BROAuth2CodeSignIn::makeState();
    ctrl.setUserParameter(QStringLiteral("state"), state);
    ctrl.prepare();
    // The sheet gets the same value that went into the request, and gets it before the page is
    // shown, so that no callback can arrive unchecked.
    sheet.setExpectedState(state);
    sheet.displaySheetInWindow(sheetHost(), BROAuthRequestController::secureURL(ctrl.requestURL()));
    ctrl.clearUserParameters();
}

std::optional<bool> BRFacebookAccessController::authorizeWindowControllerFoundParametersInCallback(BROAuthAuthorizeUIController&,
                                                                                                   const QHash<QString, QString>& parameters)
{
    QString token = parameters.value(QStringLiteral("access_token"));
    if (token.isEmpty()) token = parameters.value(QStringLiteral("#access_token"));
    bool isNumber = false;
    // A missing or non-numeric lifetime leaves isNumber false and is refused, as are 0 and
    // negative numbers. "3600" gives a token that expires one hour from now.
    const qint64 lifetime = parameters.value(QStringLiteral("expires_in")).toLongLong(&isNumber);
    if (token.isEmpty() || !isNumber || lifetime <= 0) return false;
    // Stored before the delay, so authorizationInfo() already has the token when the finish is
    // reported.
    oauthCtrl().setToken(BROAuthToken(token, platform::Date::now().dateByAddingTimeInterval(double(lifetime))));
    // A second callback within the half second replaces the first finish, so only one is reported.
    m_pendingFinish.cancel();
    std::weak_ptr<bool> alive = m_alive;
    m_pendingFinish = platform::MainQueue::after(kFinishDelay, [this, alive] {
        // The weak pointer no longer locks once the controller is destroyed; this must be tested
        // before any member is touched.
        if (!alive.lock()) return;
        oauthAuthorizeController().dismissSheet();
        reportFinishedAuthorization();
    });
    return true;
}

void BRFacebookAccessController::authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) { cancel(); }

void BRFacebookAccessController::authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController& sheet)
{
    // cancel() stops the listening but does not close the sheet, so it is closed here first.
    sheet.dismissSheet();
    cancel();
}

// The common end of every unsuccessful sign-in. It also withdraws a finish still waiting out its
// delay, so a sign-in reported as cancelled is not reported as finished afterwards, and a token
// accepted in between is dropped.
void BRFacebookAccessController::cancel()
{
    m_pendingFinish.cancel();
    oauthCtrl().clearToken();
    oauthCtrl().clearUserParameters();
    oauthAuthorizeController().stopListening();
    reportCancelledAuthorization();
}

std::optional<ValueDictionary> BRFacebookAccessController::authorizationInfo() const
{
    const std::optional<BROAuthToken>& token = oauthCtrl().token();
    if (!token || token->key().isEmpty() || !token->expiry()) return std::nullopt;
    return ValueDictionary{{QString::fromLatin1(kAccessTokenKey), token->key()}, {QString::fromLatin1(kAccessExpiryKey), Value(*token->expiry())}};
}

// Refused information leaves the present token as it was. With 600 seconds or less remaining the
// stored token is ignored; with 700 it is taken.
void BRFacebookAccessController::setAuthorizationInfo(const ValueDictionary& info)
{
    const Value& token = info.value(QString::fromLatin1(kAccessTokenKey));
    const Value& expiry = info.value(QString::fromLatin1(kAccessExpiryKey));
    if (!token.isString() || !expiry.isDate()) return;
    // A token about to run out is as good as none.
    if (expiry.toDate().timeIntervalSinceDate(platform::Date::now()) <= kMinimumRemainingLifetime) return;
    oauthCtrl().setToken(BROAuthToken(token.toString(), expiry.toDate()));
}

// Needs a token, since it is dereferenced without a test; both callers ask needsAuthorization()
// first. prepare() comes last because it must see the address, the parameters and the POST
// setting.
void BRFacebookAccessController::preparePost(const QString& path, const QString& message)
{
    BROAuthRequestController& ctrl = oauthCtrl();
    ctrl.setURLString(m_configuration.apiURL(path));
    ctrl.setAuthorizationCallbackURL(QString());
    ctrl.clearUserParameters();
    ctrl.setUserParameter(QStringLiteral("access_token"), ctrl.token()->key());
    ctrl.setUserParameter(QStringLiteral("method"), QStringLiteral("post"));
    ctrl.setUserParameter(QStringLiteral("message"), message);
    ctrl.setUseHTTPPost(true);
    ctrl.prepare();
}

bool BRFacebookAccessController::reportAnswer(const std::optional<QString>& answer)
{
    // Done before the outcome is looked at, so the token and the message do not linger in the
    // shared controller after a failure either.
    oauthCtrl().clearUserParameters();
    if (!answer) {
        BR_LOG("Facebook: the post failed (status %ld)", oauthCtrl().lastHTTPResponseStatusCode());
        return false;
    }
    // An empty answer still counts as success; only a missing one is a failure. Without a delegate
    // the result is still true.
    if (delegate()) delegate()->authorizationAccessControllerDidLoadData(*this, *answer);
    return true;
}

bool BRFacebookAccessController::postMessage(const QString& message)
{
    if (needsAuthorization()) return false;
    preparePost(QStringLiteral("/feed"), message);
    // The request runs while the argument is evaluated, so the parameters are still in place when
    // it is sent and are cleared only inside reportAnswer.
    return reportAnswer(oauthCtrl().requestData());
}

bool BRFacebookAccessController::postImageData(const QByteArray& image, const QString& message)
{
    if (needsAuthorization()) return false;
    preparePost(QStringLiteral("/me/photos"), message);
    return reportAnswer(oauthCtrl().fetchDataUsingPostBinaryData(image, QStringLiteral("chart")));
}
