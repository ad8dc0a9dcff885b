#pragma once

// The model's archive classes: the activity and its parts (track points, laps, markers, segments of
// the activity, weather), coordinates and extents, the athlete and its log entries, activity types.
namespace core_model {

// Registers every archive class of the model and of the libraries below it (units, map, graphics,
// foundation); call once at start-up, before the first archive is read or written and before any
// worker (track loading, the cruncher) starts. Repeated calls are free, any thread.
void registerArchiveClasses();

} // namespace core_model
