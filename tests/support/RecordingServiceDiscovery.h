#pragma once

// A stand-in for the peer exchange's DNS-SD (platform::PeerServiceDiscovery) that records what is
// asked of it and lets a test play the network: services appear and leave, and resolve answers
// from a table. Main thread only, like the real one.

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/network/PeerServiceDiscovery.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace testsupport {

class RecordingServiceDiscovery : public platform::PeerServiceDiscovery {
public:
    // Every port published, in order, and how often the registration was withdrawn.
    std::vector<uint16_t> publishedPorts;
    int unpublishCount = 0;
    bool published = false;
    bool browsing = false;
    // The name the registration gets (as the system's default name would be).
    QString name = QStringLiteral("Test Computer");
    // What resolve answers, by service name; a name not here resolves to nothing.
    QHash<QString, platform::PeerServiceAddress> addresses;
    std::vector<platform::PeerService> resolved;

    void publish(uint16_t port) override
    {
        publishedPorts.push_back(port);
        published = true;
        if (delegate()) delegate()->registrationPublished(name);
    }
    void unpublish() override
    {
        ++unpublishCount;
        published = false;
    }
    QString publishedName() const override { return published ? name : QString(); }
    void startBrowsing() override { browsing = true; }
    void stopBrowsing() override
    {
        browsing = false;
        m_services.clear();
    }
    std::vector<platform::PeerService> services() const override { return m_services; }
    void resolve(const platform::PeerService& service,
                 std::function<void(std::optional<platform::PeerServiceAddress>)> done) override
    {
        resolved.push_back(service);
        std::optional<platform::PeerServiceAddress> address;
        if (addresses.contains(service.name)) address = addresses.value(service.name);
        platform::MainQueue::post([done = std::move(done), address] { done(address); });
    }

    // The network: a peer's service appears or leaves.
    void appear(const QString& serviceName)
    {
        m_services.push_back({serviceName, QString::fromLatin1(platform::kPeerServiceType), QStringLiteral("local.")});
        if (delegate()) delegate()->servicesChanged();
    }
    void leave(const QString& serviceName)
    {
        std::erase_if(m_services, [&](const platform::PeerService& s) { return s.name == serviceName; });
        if (delegate()) delegate()->servicesChanged();
    }

private:
    std::vector<platform::PeerService> m_services;
};

} // namespace testsupport
