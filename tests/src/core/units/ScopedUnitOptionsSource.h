#pragma once

#include "src/core/units/Units.h"

// Sets the unit choices that units::currentUnitOptions() answers for the duration of a test (a
// source of its own in place of the application settings) and puts the previous source back.
class ScopedUnitOptionsSource {
public:
    explicit ScopedUnitOptionsSource(int64_t options) : m_previous(units::setCurrentUnitOptionsSource(&current))
    {
        set(options);
    }
    ~ScopedUnitOptionsSource() { units::setCurrentUnitOptionsSource(m_previous); }
    ScopedUnitOptionsSource(const ScopedUnitOptionsSource&) = delete;
    ScopedUnitOptionsSource& operator=(const ScopedUnitOptionsSource&) = delete;

    static void set(int64_t options) { value() = options; }

private:
    static int64_t& value()
    {
        static int64_t options = kUnitOptionsAllMetric;
        return options;
    }
    static int64_t current() { return value(); }

    units::UnitOptionsSource m_previous;
};
