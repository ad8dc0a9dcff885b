#pragma once

#include "platform/foundation/files/DeclaredProperty.h"
#include "src/core/model/SummaryValues.h"

// The stored rows of the summary values that an activity and its laps both hold, for a class C that
// keeps them in its SummaryValues member Held (name it from inside C, whose members it reaches):
//
//     struct LapMetrics::Declared {
//         using Values = SummaryValueRows<LapMetrics, &LapMetrics::m_values>;
//         static constexpr platform::DeclaredProperties all{..., Values::totals, effectivePower, Values::motion, ...};
//     };
//
// Both owners store these values under the same keys: the older "n"-prefixed ones (the key of the
// plain number an older version stored), but the energy under its own name; each is written also
// when absent. They come as two lists because each owner stores values of its own between them: a
// lap its integer effective power, an activity its training-load values, its effective power (a
// real number) and the device's laps. Those stay with their owner's rows.
template <class C, SummaryValues C::*Held>
struct SummaryValueRows {
    static constexpr auto averageHeartrate = platform::heldProperty("averageHeartrate", &SummaryValues::averageHeartrate, Held, "naverageHeartrate");
    static constexpr auto minHeartrate = platform::heldProperty("minHeartrate", &SummaryValues::minHeartrate, Held, "nminHeartrate");
    static constexpr auto maxHeartrate = platform::heldProperty("maxHeartrate", &SummaryValues::maxHeartrate, Held, "nmaxHeartrate");
    static constexpr auto calories = platform::heldProperty("calories", &SummaryValues::calories, Held, "ncalories");
    static constexpr auto averageCadence = platform::heldProperty("averageCadence", &SummaryValues::averageCadence, Held, "naverageCadence");
    static constexpr auto minCadence = platform::heldProperty("minCadence", &SummaryValues::minCadence, Held, "nminCadence");
    static constexpr auto maxCadence = platform::heldProperty("maxCadence", &SummaryValues::maxCadence, Held, "nmaxCadence");
    static constexpr auto averagePower = platform::heldProperty("averagePower", &SummaryValues::averagePower, Held, "naveragePower");
    static constexpr auto minPower = platform::heldProperty("minPower", &SummaryValues::minPower, Held, "nminPower");
    static constexpr auto maxPower = platform::heldProperty("maxPower", &SummaryValues::maxPower, Held, "nmaxPower");
    static constexpr auto totalEnergy = platform::heldProperty("totalEnergy", &SummaryValues::totalEnergy, Held);
    static constexpr auto rawDuration = platform::heldProperty("rawDuration", &SummaryValues::rawDuration, Held, "nrawDuration");
    static constexpr auto duration = platform::heldProperty("duration", &SummaryValues::duration, Held, "nduration");
    static constexpr auto rawDistance = platform::heldProperty("rawDistance", &SummaryValues::rawDistance, Held, "nrawDistance");
    static constexpr auto distance = platform::heldProperty("distance", &SummaryValues::distance, Held, "ndistance");
    static constexpr auto minSpeed = platform::heldProperty("minSpeed", &SummaryValues::minSpeed, Held, "nminSpeed");
    static constexpr auto maxSpeed = platform::heldProperty("maxSpeed", &SummaryValues::maxSpeed, Held, "nmaxSpeed");
    static constexpr auto averageSpeed = platform::heldProperty("averageSpeed", &SummaryValues::averageSpeed, Held, "naverageSpeed");
    static constexpr auto ascent = platform::heldProperty("ascent", &SummaryValues::ascent, Held, "nascent");
    static constexpr auto descent = platform::heldProperty("descent", &SummaryValues::descent, Held, "ndescent");

    // Heart rate, energy, cadence and power, in archive order.
    static constexpr platform::DeclaredProperties totals{
        averageHeartrate, minHeartrate, maxHeartrate, calories, averageCadence, minCadence,
        maxCadence,       averagePower, minPower,     maxPower, totalEnergy};
    // Time, distance, speed and elevation, in archive order.
    static constexpr platform::DeclaredProperties motion{rawDuration, duration, rawDistance, distance, minSpeed,
                                                         maxSpeed,    averageSpeed, ascent, descent};
    // Both lists, for what does not depend on the archive order.
    static constexpr platform::DeclaredProperties all{totals, motion};
};
