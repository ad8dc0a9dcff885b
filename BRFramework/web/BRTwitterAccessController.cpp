/*
 * Posts one status text, with a location when both coordinates are given, over a signed request,
 * and runs the sign-in that such a post needs. The sign-in is left to m_signIn, which works on
 * this controller; the token it gains, or one handed to setAuthorizationInfo, is what updateStatus
 * signs with. The request controller from oauthCtrl() outlives a single post, so updateStatus sets
 * it up afresh and tidies it afterwards.
 */
#include "BRFramework/web/BRTwitterAccessController.h"

#include "platform/foundation/values/Log.h"

using platform::Value;
using platform::ValueDictionary;

// The three addresses follow the order of the flow: request token, authorisation page, access
// token. m_signIn is the last member, so the base and m_configuration are complete when it
// receives *this.
BRTwitterAccessController::BRTwitterAccessController(const BRWebServiceConfiguration& configuration,
                                                     BRAuthorizationAccessControllerDelegate* delegate)
    : BRAuthorizationAccessController(configuration.clientId, configuration.clientSecret, delegate, configuration.callbackURLString(),
                                      QString::fromLatin1(kCallbackParameterName), kSheetSize),
      m_configuration(configuration),
      m_signIn(*this, BROAuth1SignIn::Service{configuration.apiURL(QStringLiteral("/oauth/request_token")),
                                              configuration.apiURL(QStringLiteral("/oauth/authorize")),
                                              configuration.apiURL(QStringLiteral("/oauth/access_token")), false})
{
}

void BRTwitterAccessController::startAuthorization()
{
    if (mayStartAuthorization(m_configuration.isConfigured())) m_signIn.startAuthorization();
}

std::optional<ValueDictionary> BRTwitterAccessController::authorizationInfo() const
{
    return keyAndSecretTokenInfo(QString::fromLatin1(kTokenKeyKey), QString::fromLatin1(kTokenSecretKey));
}

void BRTwitterAccessController::setAuthorizationInfo(const ValueDictionary& info)
{
    adoptKeyAndSecretTokenInfo(info, QString::fromLatin1(kTokenKeyKey), QString::fromLatin1(kTokenSecretKey));
}

bool BRTwitterAccessController::updateStatus(const QString& status, std::optional<double> latitude, std::optional<double> longitude)
{
    // Without a token the result is false before the request controller is touched; the delegate
    // hears nothing.
    if (needsAuthorization()) return false;
    BROAuthRequestController& ctrl = oauthCtrl();
    ctrl.setUseOAuth(true);
    ctrl.setURLString(m_configuration.apiURL(QStringLiteral("/1.1/statuses/update.json")));
    ctrl.setAuthorizationCallbackURL(QString());
    // Parameters left from an earlier use would otherwise be sent, and signed, along with this
    // post.
    ctrl.clearUserParameters();
    ctrl.setUserParameter(QStringLiteral("status"), status);
    ctrl.setUserParameter(QStringLiteral("trim_user"), QStringLiteral("true"));
    // One coordinate alone is dropped and the text is posted without a location.
    if (latitude && longitude) {
        // Fifteen significant digits keep the position; the default of six would turn -122.419416
        // into -122.419.
        ctrl.setUserParameter(QStringLiteral("lat"), QString::number(*latitude, 'g', 15));
        ctrl.setUserParameter(QStringLiteral("long"), QString::number(*longitude, 'g', 15));
        ctrl.setUserParameter(QStringLiteral("display_coordinates"), QStringLiteral("true"));
    }
    ctrl.setUseHTTPPost(true);
    ctrl.prepare();
    const std::optional<QString> answer = ctrl.requestData();
    // Done before the answer is looked at, so failure and success alike leave no status text and
    // no POST mode behind for the next request.
    ctrl.clearUserParameters();
    ctrl.setUseHTTPPost(false);
    if (!answer) {
        BR_LOG("Twitter: the status update failed (status %ld)", ctrl.lastHTTPResponseStatusCode());
        return false;
    }
    // The delegate is optional: without one the answer is dropped and the post still counts as
    // done.
    if (delegate()) delegate()->authorizationAccessControllerDidLoadData(*this, *answer);
    return true;
}
