#include "BRFramework/web/BRAuthorizationAccessController.h"

#include "BRFramework/net/BRHTTPCookieStorage.h"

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
