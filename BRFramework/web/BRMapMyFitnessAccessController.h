#pragma once

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BROAuthSignInFlows.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"

// MapMyFitness: authorised with the OAuth 1.0a flow in query mode (every step a GET whose query
// carries the signed parameters); the service's callback names the token as "oauth_token", and
// that value is sent as the verifier. Its download fetches nothing: doDownload answers false at once,
// so a MapMyFitness sync item authorises but never delivers data.
//
// Authorisation dictionary: "kBRMapMyFitnessAccessInfoTokenKeyKey" and
// "kBRMapMyFitnessAccessInfoTokenSecretKey", given only when the token has both.
class BRMapMyFitnessAccessController : public BRCloudAccessController {
public:
    static constexpr const char* kServiceName = "MapMyFitness";
    static constexpr const char* kTokenKeyKey = "kBRMapMyFitnessAccessInfoTokenKeyKey";
    static constexpr const char* kTokenSecretKey = "kBRMapMyFitnessAccessInfoTokenSecretKey";
    static constexpr const char* kCallbackParameterName = "oauth_token";
    static constexpr int32_t kSheetSize = 1;

    BRMapMyFitnessAccessController(int64_t downloadLimit, int64_t syncDays, const BRWebServiceConfiguration& configuration,
                                   BRAuthorizationAccessControllerDelegate* delegate);

    const BRWebServiceConfiguration& configuration() const { return m_configuration; }
    // Not configured: ends cancelled at once.
    void startAuthorization() override;
    void concludeAuthorization() { m_signIn.concludeAuthorization(); }
    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;
    bool doDownload() override { return false; }

private:
    BRWebServiceConfiguration m_configuration;
    BROAuth1SignIn m_signIn;
};
