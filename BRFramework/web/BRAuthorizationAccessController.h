#pragma once

#include "BRFramework/web/BROAuthAuthorizeUIController.h"
#include "BRFramework/web/BROAuthRequestController.h"
#include "platform/foundation/values/Value.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <mutex>
#include <optional>

class BRAuthorizationAccessController;

// Hears how a service's authorisation ended; main thread. Not owned by the controller.
class BRAuthorizationAccessControllerDelegate {
public:
    virtual ~BRAuthorizationAccessControllerDelegate() = default;
    // The authorisation succeeded: authorizationInfo() now holds what must be stored.
    virtual void authorizationAccessControllerDidFinishAuthorization(BRAuthorizationAccessController& controller) = 0;
    // The user cancelled, or the flow failed.
    virtual void authorizationAccessControllerDidCancelAuthorization(BRAuthorizationAccessController& controller) = 0;
    // The raw text of a response, on the thread that made the request; nothing by default.
    virtual void authorizationAccessControllerDidLoadData(BRAuthorizationAccessController&, const QString&) {}
};

// The base of every web-service controller: what authorising against a service needs. It owns the
// service's request controller (made with the consumer key and secret) and its sign-in sheet (made
// with the callback address, the callback's parameter name and the sheet size through the
// installed sheet factory, BROAuthAuthorizeUIController::make).
//
// Subclasses override startAuthorization (which must end in exactly one of the delegate's two
// callbacks), authorizationInfo and setAuthorizationInfo. needsAuthorization is true while
// authorizationInfo gives nothing.
//
// Controllers are made with std::make_shared: work they hand to other threads keeps them alive
// (shared_from_this). Main thread, except where a subclass says otherwise.
class BRAuthorizationAccessController : public std::enable_shared_from_this<BRAuthorizationAccessController> {
public:
    BRAuthorizationAccessController(const QString& consumerKey, const QString& consumerSecret,
                                    BRAuthorizationAccessControllerDelegate* delegate, const QString& callbackURLString,
                                    const QString& callbackParameterName, int32_t size);
    virtual ~BRAuthorizationAccessController();
    BRAuthorizationAccessController(const BRAuthorizationAccessController&) = delete;
    BRAuthorizationAccessController& operator=(const BRAuthorizationAccessController&) = delete;

    BRAuthorizationAccessControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRAuthorizationAccessControllerDelegate* delegate) { m_delegate = delegate; }
    // The callback address; once the sheet listens on the loopback, with the port it got.
    QString authorizationCallbackURLString() const { return m_oauthAuthorizeController->callbackURLString(); }
    BROAuthRequestController& oauthCtrl() { return *m_oauthCtrl; }
    const BROAuthRequestController& oauthCtrl() const { return *m_oauthCtrl; }
    // The same, for work on another thread that must keep it alive.
    const std::shared_ptr<BROAuthRequestController>& sharedOAuthCtrl() const { return m_oauthCtrl; }
    BROAuthAuthorizeUIController& oauthAuthorizeController() { return *m_oauthAuthorizeController; }

    // The window the sign-in sheet attaches to (a platform::Window; headless code holds it as an
    // object). Guarded: any thread may read it.
    QObject* sheetHost() const;
    void setSheetHost(QObject* host);
    // Whatever the owner attaches (the sync manager: the sync item); not used here.
    const std::shared_ptr<void>& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<void> object) { m_representedObject = std::move(object); }

    virtual void startAuthorization() {}
    virtual bool needsAuthorization() const { return !authorizationInfo().has_value(); }
    virtual void setAuthorizationInfo(const platform::ValueDictionary&) {}
    virtual std::optional<platform::ValueDictionary> authorizationInfo() const { return std::nullopt; }

    // Deletes every cookie the program's jar holds for the address (not the browser's cookies).
    virtual void clearCookieStorageForURLString(const QString& address);

protected:
    void reportFinishedAuthorization();
    void reportCancelledAuthorization();
    // Starts a sign-in only for a configured service: otherwise the sign-in is reported cancelled
    // (after `whyNot`, when given, is logged) and false returned.
    bool mayStartAuthorization(bool configured, const QString& whyNot = {});

    // The stored forms of the request controller's token: a bearer token (OAuth 2.0) as its key
    // alone, a key-and-secret token (OAuth 1.0a) as both. None while the token lacks a part.
    std::optional<platform::ValueDictionary> bearerTokenInfo(const QString& keyName) const;
    std::optional<platform::ValueDictionary> keyAndSecretTokenInfo(const QString& keyName, const QString& secretName) const;
    // Adopt a stored form as the token; a form without its texts is ignored (false).
    bool adoptBearerTokenInfo(const platform::ValueDictionary& info, const QString& keyName);
    bool adoptKeyAndSecretTokenInfo(const platform::ValueDictionary& info, const QString& keyName, const QString& secretName);

private:
    BRAuthorizationAccessControllerDelegate* m_delegate;
    std::shared_ptr<BROAuthRequestController> m_oauthCtrl;
    mutable std::mutex m_sheetHostMutex;
    QPointer<QObject> m_sheetHost;
    std::unique_ptr<BROAuthAuthorizeUIController> m_oauthAuthorizeController;
    std::shared_ptr<void> m_representedObject;
};
