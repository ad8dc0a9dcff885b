#pragma once

#include "platform/foundation/values/ValueTransformer.h"
#include "src/core/units/Units.h"

#include <cstdint>
#include <optional>

// Base of the transformers whose conversion depends on the user's unit choices (kUnitOption...).
//
// Code that makes a transformer itself passes the choices it works with (taken on the main
// thread), so that a transformer used on a worker never reads the settings. A transformer made
// by class name for a binding has none and follows the current choices at each conversion; that
// happens on the main thread only.
class UnitValueTransformer : public platform::ValueTransformer {
public:
    UnitValueTransformer() = default;
    explicit UnitValueTransformer(int64_t unitOptions) : m_unitOptions(unitOptions) {}

    void setUnitOptions(int64_t unitOptions) { m_unitOptions = unitOptions; }

protected:
    // Without choices of its own, the transformer serves a binding, on the main thread: there the
    // current choices may be read.
    int64_t unitOptions() const { return m_unitOptions ? *m_unitOptions : units::currentUnitOptions(); }

private:
    std::optional<int64_t> m_unitOptions;
};
