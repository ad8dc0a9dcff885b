#pragma once

#include "BRFramework/web/BRAuthorizationAccessController.h"
#include "BRFramework/web/BROAuthSignInFlows.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"

#include <optional>

// Posts a status update, optionally with a location, to the user's short-message account. Nothing
// in the program creates it (sharing goes through the desktop's own services); it stays for a host
// that wants it.
//
// Sign-in: the OAuth 1.0a flow in query mode on the API host ("/oauth/request_token",
// "/oauth/authorize", "/oauth/access_token"; the verifier is the callback's "oauth_verifier").
// Posting: "/1.1/statuses/update.json", a form POST of "status", "trim_user" = "true" and, only when
// both coordinates are given, "lat", "long" and "display_coordinates" = "true", signed with the
// token in the Authorization header. The answer reaches the delegate's didLoadData; the result is
// true only when the service answered with success (a status below 400).
//
// Authorisation dictionary: "kBRTwitterAccessInfoTokenKeyKey" and "kBRTwitterAccessInfoTokenSecretKey",
// given only when the token has both. Credentials: kept in the SecretStore, never logged.
class BRTwitterAccessController : public BRAuthorizationAccessController {
public:
    static constexpr const char* kTokenKeyKey = "kBRTwitterAccessInfoTokenKeyKey";
    static constexpr const char* kTokenSecretKey = "kBRTwitterAccessInfoTokenSecretKey";
    static constexpr const char* kCallbackParameterName = "oauth_verifier";
    static constexpr int32_t kSheetSize = 1;

    BRTwitterAccessController(const BRWebServiceConfiguration& configuration, BRAuthorizationAccessControllerDelegate* delegate);

    void startAuthorization() override;
    void concludeAuthorization() { m_signIn.concludeAuthorization(); }
    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;

    bool updateStatus(const QString& status, std::optional<double> latitude, std::optional<double> longitude);

private:
    BRWebServiceConfiguration m_configuration;
    BROAuth1SignIn m_signIn;
};
