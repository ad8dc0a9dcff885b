#pragma once

#include "platform/foundation/values/Error.h"

#include <QString>
#include <vector>

// The settings of the weather services a user sets up: each service's base address, kept in the
// user defaults, and its API key, kept in the system keyring (SecretStore) and never anywhere
// else. The services read them when they are made; after a change here the shared forecast client
// reads them again at once.
//
// Main thread only (the shared forecast client lives there).
namespace KesaWeatherServiceSettings {

struct Service {
    const char* nameKey;         // text key of the service's name in the settings window
    const char* addressKey;      // user-defaults key of the base address
    const char* keyReference;    // keyring reference of the API key
};

// The forecast service (weather of an activity or a map point), then the weather-station service.
const std::vector<Service>& services();

QString address(const Service& service);
// An empty address removes the setting. False, with *error and nothing stored, when the address is
// not one the key may be sent to (BRWeatherForecastManager::isUsableServiceURL).
bool setAddress(const Service& service, const QString& address, platform::Error* error = nullptr);

bool hasKey(const Service& service);
// Files the key in the keyring; an empty key removes it. False, with *error, when the keyring refuses.
bool setKey(const Service& service, const QString& key, platform::Error* error = nullptr);

} // namespace KesaWeatherServiceSettings
