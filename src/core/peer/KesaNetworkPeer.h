#pragma once

#include "platform/network/PeerServiceDiscovery.h"

#include <QString>
#include <memory>

// One peer seen on the local network: the service the browser found, offered by its name.
class KesaNetworkPeer {
public:
    static std::shared_ptr<KesaNetworkPeer> peerWithService(const platform::PeerService& service)
    {
        auto peer = std::make_shared<KesaNetworkPeer>();
        peer->m_service = service;
        return peer;
    }

    const platform::PeerService& service() const { return m_service; }
    const QString& displayName() const { return m_service.name; }

private:
    platform::PeerService m_service;
};

using KesaNetworkPeerPtr = std::shared_ptr<KesaNetworkPeer>;
