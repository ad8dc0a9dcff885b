#pragma once

#include "BRFramework/web/BRAuthorizationAccessController.h"
#include "BRFramework/web/BROAuthAuthorizeUIController.h"
#include "BRFramework/web/BRURLParameter.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The two sign-in flows of the download services, run by a service controller with its request
// controller and its sign-in sheet. Each ends in exactly one report to the controller's delegate:
// finished (the token request came back) or cancelled (Cancel, a callback without the expected
// parameter, a failed request-token step, a failed token request). Main thread; the token requests
// run on a worker of the shared queue and their outcome comes back to the main thread; meanwhile
// nothing else touches the request controller. The final step waits 0.5 s after the callback
// (MainQueue::after, on the interface clock).
//
// A flow is a member of its service controller and lives as long as it; outcomes of work still
// running when it goes find nothing.

// The OAuth 2.0 authorisation-code flow, with PKCE (S256 of a 64-character verifier from the
// system's secure random source) and a random `state` that the callback must carry.
class BROAuth2CodeSignIn : public BROAuthAuthorizeUIControllerDelegate {
public:
    struct Service {
        QString authorizeURL;
        QString tokenURL;
        QList<BRURLParameter> extraAuthorizeParameters;
        QList<BRURLParameter> extraTokenParameters;
        QStringList cookieAddresses; // their cookies in the program's jar are deleted first
    };
    BROAuth2CodeSignIn(BRAuthorizationAccessController& owner, Service service);
    ~BROAuth2CodeSignIn() override;

    void startAuthorization();
    void requestAuthorizationTokenUsingCode(const QString& code);

    // PKCE: a verifier of 64 unreserved characters, and its S256 challenge (Base64url, no padding).
    static QString makeCodeVerifier();
    static QString codeChallengeForVerifier(const QString& verifier);
    static QString makeState();

    void authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) override;
    void authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController&, const QString& name, const QString& value) override;
    std::optional<bool> authorizeWindowControllerFoundParametersInCallback(BROAuthAuthorizeUIController&,
                                                                           const QHash<QString, QString>&) override
    {
        return false;
    }
    void authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController&) override;

private:
    void cancel();
    void finish(bool success);

    BRAuthorizationAccessController& m_owner;
    Service m_service;
    QString m_verifier;
    platform::CancellationToken m_pendingStep;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The OAuth 1.0a three-legged flow: request token (its answer's key and secret become the
// temporary token), the authorise page with the signed query, the callback's verifier, the access
// token. Header mode (the request token signed into an Authorization header that names the
// callback, the access token by a form POST) or query mode (every step a GET with the signed query).
class BROAuth1SignIn : public BROAuthAuthorizeUIControllerDelegate {
public:
    struct Service {
        QString requestTokenURL;
        QString authorizeURL;
        QString accessTokenURL;
        bool headerMode = false;
        QStringList cookieAddresses{}; // their cookies in the program's jar are deleted first
        // The user parameter the callback's value becomes for the access-token request.
        QString verifierParameterName = QStringLiteral("oauth_verifier");
        // Checks the callback's value; false dismisses the sheet and cancels. None: any value.
        std::function<bool(const QString&)> acceptCallbackValue{};
    };
    BROAuth1SignIn(BRAuthorizationAccessController& owner, Service service);
    ~BROAuth1SignIn() override;

    void startAuthorization();
    void concludeAuthorization();

    void authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) override;
    void authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController&, const QString& name, const QString& value) override;
    std::optional<bool> authorizeWindowControllerFoundParametersInCallback(BROAuthAuthorizeUIController&,
                                                                           const QHash<QString, QString>&) override
    {
        return false;
    }
    void authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController&) override;

private:
    void showAuthorizePage(bool requestTokenArrived);
    void cancel();
    void finish(bool success);

    BRAuthorizationAccessController& m_owner;
    Service m_service;
    platform::CancellationToken m_pendingStep;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
