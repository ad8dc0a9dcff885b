/*
 * Holds what the service controllers share around a sign-in: the token, the sheet's host and the
 * report to the delegate. Subclasses run the flow itself; they ask mayStartAuthorization first,
 * end through one of the report methods, and turn the request controller's token into a storable
 * dictionary and back with the paired info and adopt methods. Both methods of a pair must be given
 * the same key names, or a stored token is not found again.
 */
#include "BRFramework/web/BRAuthorizationAccessController.h"

#include "BRFramework/net/BRHTTPCookieStorage.h"
#include "platform/foundation/values/Log.h"

BRAuthorizationAccessController::BRAuthorizationAccessController(const QString& consumerKey, const QString& consumerSecret,
                                                                 BRAuthorizationAccessControllerDelegate* delegate,
                                                                 const QString& callbackURLString,
                                                                 const QString& callbackParameterName, int32_t size)
    : m_delegate(delegate),
      m_oauthCtrl(std::make_shared<BROAuthRequestController>(consumerKey, consumerSecret)),
      m_oauthAuthorizeController(BROAuthAuthorizeUIController::make(callbackURLString, callbackParameterName, size))
{
}

BRAuthorizationAccessController::~BRAuthorizationAccessController() = default;

// The lock guards the pointer, not the object's life; the QPointer reads null once the host has
// been destroyed.
QObject* BRAuthorizationAccessController::sheetHost() const
{
    std::lock_guard lock(m_sheetHostMutex);
    return m_sheetHost.data();
}

void BRAuthorizationAccessController::setSheetHost(QObject* host)
{
    std::lock_guard lock(m_sheetHostMutex);
    m_sheetHost = host;
}

// Needs a full address, since cookies are matched by domain and path: one set for another path of
// the site stays.
void BRAuthorizationAccessController::clearCookieStorageForURLString(const QString& address)
{
    BRHTTPCookieStorage::shared().deleteCookiesForURL(QUrl(address));
}

void BRAuthorizationAccessController::reportFinishedAuthorization()
{
    if (m_delegate) m_delegate->authorizationAccessControllerDidFinishAuthorization(*this);
}

void BRAuthorizationAccessController::reportCancelledAuthorization()
{
    if (m_delegate) m_delegate->authorizationAccessControllerDidCancelAuthorization(*this);
}

// On false the delegate has already been told, before this returns, so the caller must simply stop
// and not report again.
bool BRAuthorizationAccessController::mayStartAuthorization(bool configured, const QString& whyNot)
{
    if (configured) return true;
    if (!whyNot.isEmpty()) BR_LOG("%s", qPrintable(whyNot));
    reportCancelledAuthorization();
    return false;
}

// Nothing here makes needsAuthorization true in a subclass that returns it as authorizationInfo.
std::optional<platform::ValueDictionary> BRAuthorizationAccessController::bearerTokenInfo(const QString& keyName) const
{
    const std::optional<BROAuthToken>& token = oauthCtrl().token();
    if (!token || !token->hasKey()) return std::nullopt;
    return platform::ValueDictionary{{keyName, token->key()}};
}

std::optional<platform::ValueDictionary> BRAuthorizationAccessController::keyAndSecretTokenInfo(const QString& keyName,
                                                                                                const QString& secretName) const
{
    const std::optional<BROAuthToken>& token = oauthCtrl().token();
    if (!token || token->key().isEmpty() || token->secret().isEmpty()) return std::nullopt;
    return platform::ValueDictionary{{keyName, token->key()}, {secretName, token->secret()}};
}

bool BRAuthorizationAccessController::adoptBearerTokenInfo(const platform::ValueDictionary& info, const QString& keyName)
{
    const platform::Value& key = info.value(keyName);
    if (!key.isString()) return false;
    // The typed empty optional selects the token constructor that takes a date, not the one with a
    // secret used below, and passes no date.
    oauthCtrl().setToken(BROAuthToken(key.toString(), std::optional<platform::Date>()));
    return true;
}

bool BRAuthorizationAccessController::adoptKeyAndSecretTokenInfo(const platform::ValueDictionary& info,
                                                                 const QString& keyName, const QString& secretName)
{
    const platform::Value& key = info.value(keyName);
    const platform::Value& secret = info.value(secretName);
    // Both texts are checked before the token is set, so an incomplete form leaves the present
    // token in place.
    if (!key.isString() || !secret.isString()) return false;
    oauthCtrl().setToken(BROAuthToken(key.toString(), secret.toString()));
    return true;
}
