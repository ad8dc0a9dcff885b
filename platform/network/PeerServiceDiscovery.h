#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// The service type peers register and browse for, in the default domain.
inline constexpr const char* kPeerServiceType = "_kldata._tcp.";

// A peer's service as the browser sees it.
struct PeerService {
    QString name;   // what a peer is offered by
    QString type;
    QString domain;
    bool operator==(const PeerService&) const = default;
};

// Where a resolved service listens.
struct PeerServiceAddress {
    QString host; // an address text (IPv4)
    uint16_t port = 0;
};

// What discovery tells its owner, on the main thread.
class PeerServiceDiscoveryDelegate {
public:
    virtual ~PeerServiceDiscoveryDelegate() = default;
    // The browsed set changed; the current set is discovery.services().
    virtual void servicesChanged() {}
    // The registration is published under this name (the default, or another after a conflict).
    virtual void registrationPublished(const QString& name) {}
    // Discovery cannot work (no daemon, no bus); the text says why for the log.
    virtual void discoveryUnavailable(const QString& why) {}
};

// Finding peers on the local network by DNS-SD: one registration of this program's listener (no
// name of its own, so the system's default name is used, taking the name offered on a conflict; no
// TXT record) and one browser that keeps the current set of services, leaving out the echo of its
// own registration. AvahiServiceDiscovery is the program's; tests use a recording fake
// (tests/support/RecordingServiceDiscovery.h). Main thread only; the delegate is not owned.
class PeerServiceDiscovery {
public:
    virtual ~PeerServiceDiscovery() = default;
    void setDelegate(PeerServiceDiscoveryDelegate* delegate) { m_delegate = delegate; }
    PeerServiceDiscoveryDelegate* delegate() const { return m_delegate; }

    // Registers (or re-registers at a new port) the service at the listener's port.
    virtual void publish(uint16_t port) = 0;
    virtual void unpublish() = 0;
    // The name the registration is published under; empty while it has none.
    virtual QString publishedName() const = 0;

    virtual void startBrowsing() = 0;
    virtual void stopBrowsing() = 0;
    virtual std::vector<PeerService> services() const = 0;

    // Resolves a browsed service to its host and port; done gets nullopt when that fails. done is
    // called later on the main thread, never from inside this call.
    virtual void resolve(const PeerService& service, std::function<void(std::optional<PeerServiceAddress>)> done) = 0;

private:
    PeerServiceDiscoveryDelegate* m_delegate = nullptr;
};

} // namespace platform
