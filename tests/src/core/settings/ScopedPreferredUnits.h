#pragma once

#include "src/core/settings/AppPreferences.h"
#include "src/core/units/Units.h"

// Sets the unit choices of the application settings for the duration of a test and restores the previous ones afterwards.
class ScopedPreferredUnits {
public:
    explicit ScopedPreferredUnits(int64_t options) : m_previous(AppPreferences::sharedPreferences().unitOptions())
    {
        set(options);
    }
    ~ScopedPreferredUnits() { set(m_previous); }
    ScopedPreferredUnits(const ScopedPreferredUnits&) = delete;
    ScopedPreferredUnits& operator=(const ScopedPreferredUnits&) = delete;

    static void set(int64_t options)
    {
        AppPreferences::sharedPreferences().setUnitOptions(options);
    }

private:
    int64_t m_previous;
};
