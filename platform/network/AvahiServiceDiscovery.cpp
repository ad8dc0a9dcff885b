/*
 * Announces this computer's service, browses for those of peers and resolves them to addresses,
 * all through one Avahi client. publish() and startBrowsing() record what is wanted and act at
 * once only if the client is running; otherwise clientRunning() does the work when the daemon is
 * ready. When the daemon disconnects, the client is rebuilt and the recorded wishes are carried
 * out again. Avahi's static callbacks get the object back from userdata, and changes are passed to
 * the delegate, if there is one.
 */
#include "platform/network/AvahiServiceDiscovery.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Log.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

namespace platform {

namespace {

// Avahi names the type without the root's dot.
QByteArray avahiServiceType()
{
    QByteArray type(kPeerServiceType);
    if (type.endsWith('.')) type.chop(1);
    return type;
}

QString avahiError(AvahiClient* client)
{
    return QString::fromUtf8(avahi_strerror(avahi_client_errno(client)));
}

} // namespace

AvahiServiceDiscovery::AvahiServiceDiscovery()
{
    startClient();
}

AvahiServiceDiscovery::~AvahiServiceDiscovery()
{
    // Freeing the client frees its group, browser and resolvers; none calls back afterwards.
    if (m_client) avahi_client_free(m_client);
}

void AvahiServiceDiscovery::startClient()
{
    int error = 0;
    // With no daemon yet the client waits for one instead of failing.
    m_client = avahi_client_new(m_poll.poll(), AVAHI_CLIENT_NO_FAIL, clientChanged, this, &error);
    // A failure here leaves m_client null, and publish() and startBrowsing() try again when they
    // are next called.
    if (!m_client) unavailable(QStringLiteral("the Avahi client cannot start (%1)").arg(QString::fromUtf8(avahi_strerror(error))));
}

void AvahiServiceDiscovery::restartClient()
{
    // The group and browser belong to the client and die with it, so their pointers are only
    // cleared and must not be freed again.
    if (m_client) avahi_client_free(m_client);
    m_client = nullptr;
    m_group = nullptr;
    m_browser = nullptr;
    m_published = false;
    m_seen.clear();
    startClient();
    // The list of seen services has just been emptied, so the delegate has to read it again.
    if (delegate()) delegate()->servicesChanged();
}

void AvahiServiceDiscovery::unavailable(const QString& why)
{
    // Reported once per outage. clientRunning() resets the flag, so a later outage is reported
    // again.
    if (m_toldUnavailable) return;
    m_toldUnavailable = true;
    BR_LOG("Peer discovery: %s; no peer is seen on the network and this computer is not announced to peers",
           qPrintable(why));
    if (delegate()) delegate()->discoveryUnavailable(why);
}

void AvahiServiceDiscovery::clientChanged(AvahiClient* client, AvahiClientState state, void* userdata)
{
    auto* self = static_cast<AvahiServiceDiscovery*>(userdata);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        self->clientRunning(client);
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The host name changes: the service is added again once the client runs.
        self->m_running = false;
        // Resetting empties the group, which lets addService() get past its emptiness test when
        // the client runs again.
        if (self->m_group) avahi_entry_group_reset(self->m_group);
        self->m_published = false;
        break;
    case AVAHI_CLIENT_CONNECTING:
        self->m_running = false;
        self->unavailable(QStringLiteral("the Avahi daemon is not running"));
        break;
    case AVAHI_CLIENT_FAILURE:
        self->m_running = false;
        if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
            // The daemon went away: start over (not from inside the client's own call) and wait for it.
            MainQueue::post([self, alive = std::weak_ptr<bool>(self->m_alive)] {
                if (!alive.expired()) self->restartClient();
            });
        } else {
            self->unavailable(QStringLiteral("the Avahi client failed (%1)").arg(avahiError(client)));
        }
        break;
    }
}

void AvahiServiceDiscovery::clientRunning(AvahiClient* client)
{
    // Avahi can call back from inside avahi_client_new(), before its result is assigned. Taking
    // the client from the argument makes m_client usable by the calls below.
    m_client = client;
    m_running = true;
    m_toldUnavailable = false;
    if (m_toPublish) addService();
    if (m_toBrowse && !m_browser) startBrowsing();
}

void AvahiServiceDiscovery::publish(uint16_t port)
{
    const bool moved = m_port != port;
    m_toPublish = true;
    m_port = port;
    if (!m_client) startClient(); // the daemon's bus may have come up since
    // A registered entry keeps the port it was added with, so a new port needs an emptied group. A
    // repeated call with the same port changes nothing, because addService() stops at the group
    // that is already filled.
    if (moved && m_group) {
        avahi_entry_group_reset(m_group);
        m_published = false;
    }
    if (m_running) addService();
}

void AvahiServiceDiscovery::unpublish()
{
    m_toPublish = false;
    m_published = false;
    // The group is emptied but kept, ready for a later publish().
    if (m_group) avahi_entry_group_reset(m_group);
}

void AvahiServiceDiscovery::addService()
{
    if (!m_group) m_group = avahi_entry_group_new(m_client, groupChanged, this);
    if (!m_group) {
        BR_LOG("Peer discovery: cannot register (%s)", qPrintable(avahiError(m_client)));
        return;
    }
    // A filled group is already registered or on its way. Both publish() and clientRunning() can
    // get here for the same request, and adding twice would make the service collide with itself.
    if (!avahi_entry_group_is_empty(m_group)) return;
    // No name of its own: the computer's name as Avahi publishes it.
    if (m_name.isEmpty()) m_name = QString::fromUtf8(avahi_client_get_host_name(m_client));
    // Adding only fills the group, and the commit hands it to the daemon. Success is not known
    // here: it arrives in groupChanged() as the established state.
    const int added = avahi_entry_group_add_service(m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
                                                    m_name.toUtf8().constData(), avahiServiceType().constData(),
                                                    nullptr, nullptr, m_port, nullptr);
    // This is a clash the daemon sees at once, among its own services. A clash with another host
    // shows up later as a collision state in groupChanged().
    if (added == AVAHI_ERR_COLLISION) {
        renameAfterConflict();
        return;
    }
    if (added < 0 || avahi_entry_group_commit(m_group) < 0)
        BR_LOG("Peer discovery: cannot register \"%s\" (%s)", qPrintable(m_name), qPrintable(avahiError(m_client)));
}

// Goes back through addService(), which may land here again, so names are tried until one is
// accepted. The chosen name stays in m_name and is used for later registrations too.
void AvahiServiceDiscovery::renameAfterConflict()
{
    char* alternative = avahi_alternative_service_name(m_name.toUtf8().constData());
    BR_LOG("Peer discovery: the name \"%s\" is taken; registering as \"%s\"", qPrintable(m_name), alternative);
    // The text is copied before it is freed, because Avahi allocated it and avahi_free() has to
    // release it.
    m_name = QString::fromUtf8(alternative);
    avahi_free(alternative);
    avahi_entry_group_reset(m_group);
    addService();
}

void AvahiServiceDiscovery::groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata)
{
    auto* self = static_cast<AvahiServiceDiscovery*>(userdata);
    // The first state can arrive while avahi_entry_group_new() is still running and m_group is
    // null, so the group is taken from the argument. Calls from a group other than the current one
    // are ignored.
    if (group != self->m_group && self->m_group) return;
    self->m_group = group;
    switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        self->m_published = true;
        BR_LOG("Peer discovery: registered as \"%s\" on port %u", qPrintable(self->m_name), unsigned(self->m_port));
        if (self->delegate()) self->delegate()->registrationPublished(self->m_name);
        break;
    case AVAHI_ENTRY_GROUP_COLLISION:
        self->m_published = false;
        self->renameAfterConflict();
        break;
    case AVAHI_ENTRY_GROUP_FAILURE:
        self->m_published = false;
        BR_LOG("Peer discovery: the registration failed (%s)", qPrintable(avahiError(self->m_client)));
        break;
    default:
        break;
    }
}

void AvahiServiceDiscovery::startBrowsing()
{
    // Recorded even when the client is not running, so that clientRunning() can start the browser
    // later.
    m_toBrowse = true;
    if (!m_client) startClient();
    if (!m_running || m_browser) return;
    m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, avahiServiceType().constData(),
                                          nullptr, AvahiLookupFlags(0), browsed, this);
    if (!m_browser) BR_LOG("Peer discovery: cannot browse (%s)", qPrintable(avahiError(m_client)));
}

void AvahiServiceDiscovery::stopBrowsing()
{
    m_toBrowse = false;
    if (m_browser) avahi_service_browser_free(m_browser);
    m_browser = nullptr;
    const bool had = !m_seen.empty();
    m_seen.clear();
    // The delegate is told only if the list really changed, that is, if something had been seen.
    if (had && delegate()) delegate()->servicesChanged();
}

std::vector<PeerService> AvahiServiceDiscovery::services() const
{
    std::vector<PeerService> services;
    for (const Seen& seen : m_seen) services.push_back(seen.service);
    return services;
}

void AvahiServiceDiscovery::browsed(AvahiServiceBrowser*, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                                    const char* name, const char* type, const char* domain,
                                    AvahiLookupResultFlags flags, void* userdata)
{
    auto* self = static_cast<AvahiServiceDiscovery*>(userdata);
    // Avahi also sends events about the progress of the browsing itself, which carry no service to
    // add or remove.
    if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE) {
        if (event == AVAHI_BROWSER_FAILURE) BR_LOG("Peer discovery: browsing failed (%s)", qPrintable(avahiError(self->m_client)));
        return;
    }
    // The echo of this program's own registration.
    if (flags & AVAHI_LOOKUP_RESULT_OUR_OWN) return;
    const PeerService service{QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain)};
    // The same service is reported separately for each network interface, so sightings are
    // counted. Seen over two interfaces it reaches 2; one removal leaves 1 and the service stays
    // listed, and the second takes it out. The delegate hears only of the first sighting and the
    // last removal.
    auto it = std::find_if(self->m_seen.begin(), self->m_seen.end(), [&](const Seen& s) { return s.service == service; });
    if (event == AVAHI_BROWSER_NEW) {
        if (it != self->m_seen.end()) {
            ++it->sightings;
            return;
        }
        self->m_seen.push_back({service, 1});
    } else {
        if (it == self->m_seen.end() || --it->sightings > 0) return;
        self->m_seen.erase(it);
    }
    if (self->delegate()) self->delegate()->servicesChanged();
}

void AvahiServiceDiscovery::resolve(const PeerService& service,
                                    std::function<void(std::optional<PeerServiceAddress>)> done)
{
    // The request lives on the heap because Avahi keeps its plain address as userdata. Moving the
    // unique_ptr into m_resolving leaves that address unchanged.
    auto resolving = std::make_unique<Resolving>();
    resolving->owner = this;
    resolving->done = std::move(done);
    AvahiServiceResolver* resolver =
        m_running ? avahi_service_resolver_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, service.name.toUtf8().constData(),
                                               service.type.toUtf8().constData(), service.domain.toUtf8().constData(),
                                               AVAHI_PROTO_INET, AvahiLookupFlags(0), resolved, resolving.get())
                  : nullptr;
    if (!resolver) {
        // Told later, never from inside this call.
        MainQueue::post([done = std::move(resolving->done)] { done(std::nullopt); });
        return;
    }
    m_resolving.push_back(std::move(resolving));
}

void AvahiServiceDiscovery::resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                                     const char*, const char*, const char*, const char*, const AvahiAddress* address,
                                     uint16_t port, AvahiStringList*, AvahiLookupResultFlags, void* userdata)
{
    auto* resolving = static_cast<Resolving*>(userdata);
    // Stays empty on a failure event, which the caller receives as nullopt.
    std::optional<PeerServiceAddress> found;
    if (event == AVAHI_RESOLVER_FOUND && address) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof text, address);
        found = PeerServiceAddress{QString::fromLatin1(text), port};
    }
    // One answer is enough, so the resolver ends here. The address belongs to Avahi and has
    // already been copied into found.
    avahi_service_resolver_free(resolver);
    resolving->owner->finishResolving(resolving, found);
}

void AvahiServiceDiscovery::finishResolving(Resolving* resolving, std::optional<PeerServiceAddress> address)
{
    // Removing the entry destroys the request, so its callback is moved out first. It is called
    // last, when the list is consistent again and the callback may start another resolve().
    auto done = std::move(resolving->done);
    m_resolving.remove_if([resolving](const std::unique_ptr<Resolving>& r) { return r.get() == resolving; });
    if (done) done(address);
}

} // namespace platform
