/*
 * Connects the MapMyFitness settings to the shared OAuth 1.0a sign-in. The constructor gives the
 * client credentials and callback to the base class and the addresses of the three token steps to
 * the sign-in member, which works on this controller.
 */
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

// The base class decides first, given whether the service is configured and the message for when
// it is not; if it refuses, the sign-in flow is not started.
void BRMapMyFitnessAccessController::startAuthorization()
{
    if (!mayStartAuthorization(m_configuration.isConfigured(), QStringLiteral("MapMyFitness is not configured: no API host or client id")))
        return;
    m_signIn.startAuthorization();
}

// Must use the same two keys as setAuthorizationInfo, or a stored token could not be read back.
std::optional<platform::ValueDictionary> BRMapMyFitnessAccessController::authorizationInfo() const
{
    return keyAndSecretTokenInfo(QString::fromLatin1(kTokenKeyKey), QString::fromLatin1(kTokenSecretKey));
}

void BRMapMyFitnessAccessController::setAuthorizationInfo(const platform::ValueDictionary& info)
{
    adoptKeyAndSecretTokenInfo(info, QString::fromLatin1(kTokenKeyKey), QString::fromLatin1(kTokenSecretKey));
}
