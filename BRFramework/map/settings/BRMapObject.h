#pragma once

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/values/Observable.h"

// Base of the map engine's objects: holds the settings it was made with for its whole life.
class BRMapObject : public platform::Observable {
public:
    explicit BRMapObject(BRMapPreferencesPtr preferences) : m_preferences(std::move(preferences)) {}

    const BRMapPreferencesPtr& preferences() const { return m_preferences; }

private:
    BRMapPreferencesPtr m_preferences;
};
