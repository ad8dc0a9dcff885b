/*
 * Builds service addresses from host and path, choosing the scheme by host.
 */
#include "BRFramework/services/BRWebServiceConfiguration.h"

QString BRWebServiceConfiguration::loopbackCallbackURLString(uint16_t port)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(kCallbackPath));
}

QString BRWebServiceConfiguration::addressOnHost(const QString& host, const QString& path)
{
    // The colon matters: a name that merely begins with the loopback digits still gets https.
    const bool loopback = host == QLatin1String("127.0.0.1") || host.startsWith(QLatin1String("127.0.0.1:"));
    return (loopback ? QStringLiteral("http://") : QStringLiteral("https://")) + host + path;
}
