#pragma once

#include "BRFramework/web/BRAuthorizationAccessController.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <QByteArray>
#include <memory>
#include <optional>

// Posts a message, or an image with a message, to the user's social-network feed. Nothing in the
// program creates it (sharing goes through the desktop's own services); it stays for a host that
// wants it.
//
// Sign-in: the OAuth 2.0 implicit flow ("/dialog/oauth" on the site with "scope" =
// "publish_stream", "response_type" = "token", "type" = "user_agent", "display" = "popup" and a
// random "state" the callback must carry). The token comes in the callback's fragment, which the
// sign-in page asks for again as a query; its name is "access_token", or "#access_token" when the
// "#" follows the callback's "?" directly. With a token and a positive "expires_in" the token
// (expiring then) is kept and, 0.5 s later, the sheet closes and the sign-in finishes; anything
// else cancels.
//
// Authorisation dictionary: "kBRFacebookAccessInfoAccessTokenKey" (string) and
// "kBRFacebookAccessInfoAccessExpiryKey" (date), given only when the token has both; a stored one
// is taken back only when it expires more than 600 s from now. The token is a credential: kept in
// the SecretStore, never logged.
//
// Posting (on the graph API host, "/feed" or "/me/photos"): a form POST, or a multipart POST with
// the image as the file part "source" named "chart", with "access_token", "method" = "post" and
// "message". The answer reaches the delegate's didLoadData; the result is true only when the
// service answered with success (a status below 400). Posts run synchronously on the calling
// thread. Main thread for the sign-in.
class BRFacebookAccessController : public BRAuthorizationAccessController, private BROAuthAuthorizeUIControllerDelegate {
public:
    static constexpr const char* kAccessTokenKey = "kBRFacebookAccessInfoAccessTokenKey";
    static constexpr const char* kAccessExpiryKey = "kBRFacebookAccessInfoAccessExpiryKey";
    static constexpr int32_t kSheetSize = 2;
    // A stored token must last longer than this to be taken back.
    static constexpr double kMinimumRemainingLifetime = 600.0;

    BRFacebookAccessController(const BRWebServiceConfiguration& configuration, BRAuthorizationAccessControllerDelegate* delegate);
    ~BRFacebookAccessController() override;

    void startAuthorization() override;
    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;

    bool postMessage(const QString& message);
    bool postImageData(const QByteArray& image, const QString& message);

private:
    void authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) override;
    void authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController&, const QString&, const QString&) override {}
    std::optional<bool> authorizeWindowControllerFoundParametersInCallback(BROAuthAuthorizeUIController&,
                                                                           const QHash<QString, QString>& parameters) override;
    void authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController& sheet) override;
    void cancel();
    // Readies a post to the address with the three parameters.
    void preparePost(const QString& path, const QString& message);
    bool reportAnswer(const std::optional<QString>& answer);

    BRWebServiceConfiguration m_configuration;
    platform::CancellationToken m_pendingFinish;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
