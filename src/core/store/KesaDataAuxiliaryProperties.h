#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"

#include <memory>
#include <mutex>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

// The download states of the web services, each a dictionary (or null) written and read only by
// that service's download controller, archived in "core" under "auxiliaryProperties". Each property
// is read and written as a whole under a lock (the controllers may run off the main thread); the
// change announcements reach observers on the thread that set the value.
class KesaDataAuxiliaryProperties : public platform::Observable {
public:
    const char* className() const override { return "KesaDataAuxiliaryProperties"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    // The archive keys, in the order written; each is also the property's name.
    enum Service { RunKeeper, GarminConnect, SuuntoMovescount, Strava, MapMyFitness, ServiceCount };
    static QString keyForService(Service service);

    platform::Value downloadState(Service service) const;
    void setDownloadState(Service service, const platform::Value& state);

    platform::Value runKeeperDownloadState() const { return downloadState(RunKeeper); }
    void setRunKeeperDownloadState(const platform::Value& v) { setDownloadState(RunKeeper, v); }
    platform::Value garminConnectDownloadState() const { return downloadState(GarminConnect); }
    void setGarminConnectDownloadState(const platform::Value& v) { setDownloadState(GarminConnect, v); }
    platform::Value suuntoMovescountDownloadState() const { return downloadState(SuuntoMovescount); }
    void setSuuntoMovescountDownloadState(const platform::Value& v) { setDownloadState(SuuntoMovescount, v); }
    platform::Value stravaDownloadState() const { return downloadState(Strava); }
    void setStravaDownloadState(const platform::Value& v) { setDownloadState(Strava, v); }
    platform::Value mapMyFitnessDownloadState() const { return downloadState(MapMyFitness); }
    void setMapMyFitnessDownloadState(const platform::Value& v) { setDownloadState(MapMyFitness, v); }

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    mutable std::mutex m_mutex;
    platform::Value m_states[ServiceCount];
};

using KesaDataAuxiliaryPropertiesPtr = std::shared_ptr<KesaDataAuxiliaryProperties>;
