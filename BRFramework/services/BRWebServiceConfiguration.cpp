#include "BRFramework/web/BRWebServiceConfiguration.h"

#include "BRFramework/web/BROAuthAuthorizeUIController.h"

QString BRWebServiceConfiguration::callbackURLString() const
{
    return BROAuthAuthorizeUIController::loopbackCallbackURLString(loopbackPort);
}

QString BRWebServiceConfiguration::addressOnHost(const QString& host, const QString& path)
{
    const bool loopback = host == QLatin1String("127.0.0.1") || host.startsWith(QLatin1String("127.0.0.1:"));
    return (loopback ? QStringLiteral("http://") : QStringLiteral("https://")) + host + path;
}
