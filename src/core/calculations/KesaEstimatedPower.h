#pragma once

#include "BRFramework/chartdata/BRChartPoint.h"

#include <cstdint>
#include <limits>
#include <span>

class Activity;
class KesaAthlete;

// Estimated power for rides without a power meter: a power value for every track point from its
// speed and gradient and the mass of athlete and equipment, written as one undoable track edit
// named "UNDO:Power Calculation", after which the power summary and the training effort are
// recomputed. Removing it clears the values the same way.
namespace KesaEstimatedPower {

inline constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

// Watts at speed (m/s), gradient (rise over run) and mass (kg): air resistance with a fixed
// factor of 0.185 kg/m and rolling resistance of 0.0053 against gravity, never below 0.
double powerWithSpeed(double speed, double gradient, double mass);

// With the document's athlete and the weight of the activity's equipment.
void calculatePower(Activity& activity);
// equipmentWeight in kg. Speeds above 75 km/h count as 75; a point without a speed gets 0 W.
void calculatePowerWithAthlete(Activity& activity, KesaAthlete* athlete, double equipmentWeight);
// Clears the power of every point that has one; nothing happens (and nothing is recomputed) when
// none has.
void resetPower(Activity& activity);

// The position, from `fromIndex` on, of the first point that starts at trackIndex; kNotFound at a
// point that starts after it or at the end.
int64_t chartPointWithTrackIndex(int64_t trackIndex, int64_t fromIndex, std::span<const BRChartPoint> points);

} // namespace KesaEstimatedPower
