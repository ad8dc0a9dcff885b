/*
 * Keeps one value per service in an array under a mutex and offers each slot as a named property
 * and as an archive entry. The text from keyForService ties these together, since the property
 * table, the change announcements and the archive all use it. Access through the property table
 * ends in downloadState and setDownloadState, so it locks and announces like a direct call.
 */
#include "src/core/store/KesaDataAuxiliaryProperties.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

QString KesaDataAuxiliaryProperties::keyForService(Service service)
{
    switch (service) {
    case RunKeeper: return QStringLiteral("runKeeperDownloadState");
    case GarminConnect: return QStringLiteral("garminConnectDownloadState");
    case SuuntoMovescount: return QStringLiteral("suuntoMovescountDownloadState");
    case Strava: return QStringLiteral("stravaDownloadState");
    case MapMyFitness: return QStringLiteral("mapMyFitnessDownloadState");
    case ServiceCount: break;
    }
    return QString();
}

platform::Value KesaDataAuxiliaryProperties::downloadState(Service service) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_states[service];
}

void KesaDataAuxiliaryProperties::setDownloadState(Service service, const platform::Value& state)
{
    const QString key = keyForService(service);
    // The lock covers only the assignment: an observer that reads the state during an announcement
    // would otherwise block on the mutex its own thread holds.
    willChange(key);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states[service] = state;
    }
    didChange(key);
}

const platform::PropertyTable& KesaDataAuxiliaryProperties::staticPropertyTable()
{
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        for (int s = 0; s < ServiceCount; ++s) {
            // Captured by value, so each getter and setter pair keeps its own service after the
            // loop has moved on.
            const auto service = Service(s);
            t.computed<KesaDataAuxiliaryProperties>(
                keyForService(service), [service](const KesaDataAuxiliaryProperties& p) { return p.downloadState(service); },
                [service](KesaDataAuxiliaryProperties& p, const platform::Value& v) { p.setDownloadState(service, v); });
        }
        return t;
    }();
    return table;
}

void KesaDataAuxiliaryProperties::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    for (int s = 0; s < ServiceCount; ++s) {
        const platform::Value state = downloadState(Service(s));
        if (!state.isNull()) coder.encodeObject(state, keyForService(Service(s)));
    }
}

bool KesaDataAuxiliaryProperties::initWithCoder(platform::KeyedUnarchiver& coder)
{
    for (int s = 0; s < ServiceCount; ++s) {
        // Plain property-list values only: the states are dictionaries of strings, numbers and dates.
        const platform::Value state = coder.decodeObjectOfClasses(
            {"NSDictionary", "NSMutableDictionary", "NSArray", "NSMutableArray", "NSString", "NSMutableString",
             "NSNumber", "NSDate", "NSData", "NSMutableData"},
            keyForService(Service(s)));
        // A failure at the fourth key returns with the first three slots already replaced.
        if (coder.hasFailed()) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Anything but a dictionary becomes null. The slot is set directly, so decoding announces
        // no change.
        m_states[s] = state.isDictionary() ? state : platform::Value();
    }
    return true;
}
