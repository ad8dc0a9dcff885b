#pragma once

#include "platform/foundation/values/Value.h"
#include "src/core/units/Units.h"

#include <cstdint>
#include <functional>

// The key-value form of a display value whose typed accessor takes the unit choices as an argument.
// Code, which may run on a worker, calls the accessor with the choices its caller took on the main
// thread; bindings read the key-value form on the main thread, where the current choices are read.
template <class C>
std::function<platform::Value(const C&)> inCurrentUnits(double (C::*getter)(int64_t unitOptions) const)
{
    return [getter](const C& object) { return platform::Value((object.*getter)(units::currentUnitOptions())); };
}
