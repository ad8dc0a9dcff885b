#pragma once

#include "platform/network/AvahiQtPoll.h"
#include "platform/network/PeerServiceDiscovery.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <list>
#include <memory>

namespace platform {

// Discovery through the Avahi daemon (the system's DNS-SD over multicast DNS), driven on the Qt
// event loop by AvahiQtPoll. The registration uses the host name Avahi publishes as its service
// name and, on a conflict, the alternative Avahi proposes; IPv4 only, like the listener, with no
// TXT record. The browser ignores the registration made by this very client.
//
// Without a running daemon nothing fails: the client waits for one (and re-connects after a
// daemon restart), and the log says once why no peer is seen; the delegate hears
// discoveryUnavailable. Main thread only.
class AvahiServiceDiscovery : public PeerServiceDiscovery {
public:
    AvahiServiceDiscovery();
    ~AvahiServiceDiscovery() override;

    void publish(uint16_t port) override;
    void unpublish() override;
    QString publishedName() const override { return m_published ? m_name : QString(); }
    void startBrowsing() override;
    void stopBrowsing() override;
    std::vector<PeerService> services() const override;
    void resolve(const PeerService& service, std::function<void(std::optional<PeerServiceAddress>)> done) override;

private:
    struct Seen {
        PeerService service;
        int sightings = 0; // one per interface it was seen on
    };
    struct Resolving {
        AvahiServiceDiscovery* owner = nullptr;
        std::function<void(std::optional<PeerServiceAddress>)> done;
    };

    static void clientChanged(AvahiClient* client, AvahiClientState state, void* userdata);
    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata);
    static void browsed(AvahiServiceBrowser*, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event, const char* name,
                        const char* type, const char* domain, AvahiLookupResultFlags flags, void* userdata);
    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                         const char*, const char*, const char*, const char*, const AvahiAddress* address, uint16_t port,
                         AvahiStringList*, AvahiLookupResultFlags, void* userdata);

    void startClient();
    void restartClient();
    void clientRunning(AvahiClient* client);
    void addService();
    void renameAfterConflict();
    void unavailable(const QString& why);
    void finishResolving(Resolving* resolving, std::optional<PeerServiceAddress> address);

    AvahiQtPoll m_poll;
    AvahiClient* m_client = nullptr;
    AvahiEntryGroup* m_group = nullptr;
    AvahiServiceBrowser* m_browser = nullptr;
    bool m_running = false;
    bool m_toPublish = false;
    bool m_published = false;
    bool m_toBrowse = false;
    bool m_toldUnavailable = false;
    uint16_t m_port = 0;
    QString m_name;
    std::vector<Seen> m_seen;
    std::list<std::unique_ptr<Resolving>> m_resolving;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // for work posted to the main queue
};

} // namespace platform
