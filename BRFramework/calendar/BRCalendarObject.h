#pragma once

#include "BRFramework/calendar/BRCalendarPreferences.h"
#include "platform/foundation/values/Object.h"

#include <memory>
#include <utility>

// Base of the calendar's controllers (the calendar controller and its unit controllers): each
// holds its calendar's settings for as long as it lives.
class BRCalendarObject : public platform::Object {
public:
    explicit BRCalendarObject(std::shared_ptr<BRCalendarPreferences> preferences)
        : m_preferences(std::move(preferences))
    {
    }

    const std::shared_ptr<BRCalendarPreferences>& preferences() const { return m_preferences; }

private:
    std::shared_ptr<BRCalendarPreferences> m_preferences;
};
