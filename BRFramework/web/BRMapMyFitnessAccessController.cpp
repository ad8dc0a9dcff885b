#include "BRFramework/web/BRMapMyFitnessAccessController.h"

#include "platform/foundation/values/Log.h"

BRMapMyFitnessAccessController::BRMapMyFitnessAccessController(int64_t downloadLimit, int64_t syncDays,
                                                               const BRWebServiceConfiguration& configuration,
                                                               BRAuthorizationAccessControllerDelegate* delegate)
    : BRCloudAccessController(QString::fromLatin1(kServiceName), downloadLimit, syncDays, configuration.clientId,
                              configuration.clientSecret, delegate, configuration.callbackURLString(),
                              QString::fromLatin1(kCallbackParameterName), kSheetSize),
      m_configuration(configuration),
      m_signIn(*this, BROAuth1SignIn::Service{configuration.apiURL(QStringLiteral("/3.1/oauth/request_token")),
                                              configuration.apiURL(QStringLiteral("/3.1/oauth/authorize")),
                                              configuration.apiURL(QStringLiteral("/3.1/oauth/access_token")), false})
{
}

void BRMapMyFitnessAccessController::startAuthorization()
{
    if (!m_configuration.isConfigured()) {
        BR_LOG("MapMyFitness is not configured: no API host or client id");
        reportCancelledAuthorization();
        return;
    }
    m_signIn.startAuthorization();
}

std::optional<platform::ValueDictionary> BRMapMyFitnessAccessController::authorizationInfo() const
{
    const std::optional<BROAuthToken>& token = oauthCtrl().token();
    if (!token || token->key().isEmpty() || token->secret().isEmpty()) return std::nullopt;
    return platform::ValueDictionary{{QString::fromLatin1(kTokenKeyKey), token->key()},
                                     {QString::fromLatin1(kTokenSecretKey), token->secret()}};
}

void BRMapMyFitnessAccessController::setAuthorizationInfo(const platform::ValueDictionary& info)
{
    const platform::Value& key = info.value(QString::fromLatin1(kTokenKeyKey));
    const platform::Value& secret = info.value(QString::fromLatin1(kTokenSecretKey));
    if (!key.isString() || !secret.isString()) return;
    oauthCtrl().setToken(BROAuthToken(key.toString(), secret.toString()));
}
