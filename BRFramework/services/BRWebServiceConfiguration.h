#pragma once

#include <QString>
#include <cstdint>

// What the program must know of one web service to talk to it: its web site's and its API's host
// (with a port when needed), the client id it issued and the client secret, and the loopback port
// its sign-in callback was registered with (0: any free port). None is built in: they are settings
// (the hosts, the id and the port as application settings, the secret in the system keyring), empty
// until the user or the distributor fills them in. A service without its hosts or its id is not
// configured and is neither signed in to nor downloaded from. A service whose site and API share one
// host needs only the API host: the site falls back to it.
//
// Addresses go over https; plain http only to 127.0.0.1 (fixture servers in tests).
struct BRWebServiceConfiguration {
    QString siteHost;
    QString apiHost;
    QString clientId;
    QString clientSecret; // a credential: never log it
    uint16_t loopbackPort = 0;
    // Sent as "Referer" by the services that ask for one (Garmin Connect); empty: none.
    QString referer;

    bool isConfigured() const { return !apiHost.isEmpty() && !clientId.isEmpty(); }
    // "https://<host><path>" ("http://" for a host on 127.0.0.1).
    QString siteURL(const QString& path) const { return addressOnHost(siteHost.isEmpty() ? apiHost : siteHost, path); }
    QString apiURL(const QString& path) const { return addressOnHost(apiHost, path); }
    // The sign-in's callback address on the loopback port.
    QString callbackURLString() const { return loopbackCallbackURLString(loopbackPort); }

    // The path of the callback address registered with every service; the sign-in's loopback
    // listener answers it.
    static constexpr const char* kCallbackPath = "/get_access_token.html";
    // "http://127.0.0.1:<port><kCallbackPath>" (port 0: any free port, named once listening).
    static QString loopbackCallbackURLString(uint16_t port);
    static QString addressOnHost(const QString& host, const QString& path);
};
