/*
 * Gives the main window's observations their identities as addresses: each context is an inline
 * array, so the source files that include this share one object and see the same pointer. Two
 * separate string literals with equal text would not guarantee that. The pointer constants present
 * some of these arrays as untyped contexts, and the remaining helpers convert activity lists to
 * value arrays and back.
 */
#pragma once

// The main window's observation contexts (one per observed key path; their text is their name) and
// the small conversions its files share. Internal to KesaWindowController*.cpp.

#include "platform/foundation/values/Value.h"
#include "src/core/model/Activity.h"

#include <vector>

inline constexpr char kKesaWindowControllerAthleteNameChangeContext[] = "kKesaWindowControllerAthleteNameChangeContext";
inline constexpr char kKesaWindowControllerAthletePictureChangeContext[] = "kKesaWindowControllerAthletePictureChangeContext";
inline constexpr char kKesaWindowControllerArrangedObjectsChangeContext[] = "kKesaWindowControllerArrangedObjectsChangeContext";
inline constexpr char kKesaWindowControllerDocumentPreferencesDashboardVisibleChangeContext[] =
    "kKesaWindowControllerDocumentPreferencesDashboardVisibleChangeContext";
inline constexpr char kKesaWindowControllerDocumentPreferencesDisplayModeChangeContext[] =
    "kKesaWindowControllerDocumentPreferencesDisplayModeChangeContext";
inline constexpr char kKesaWindowControllerDocumentPreferencesEditingTrackDataChangeContext[] =
    "kKesaWindowControllerDocumentPreferencesEditingTrackDataChangeContext";
inline constexpr char kKesaWindowControllerDocumentPreferencesShowSidebarChangeContext[] =
    "kKesaWindowControllerDocumentPreferencesShowSidebarChangeContext";
inline constexpr char kKesaWindowControllerDocumentPreferencesShowActivitiesChangeContext[] =
    "kKesaWindowControllerDocumentPreferencesShowActivitiesChangeContext";
inline constexpr char kKesaWindowControllerDocumentPreferencesShowTrackChangeContext[] =
    "kKesaWindowControllerDocumentPreferencesShowTrackChangeContext";
inline constexpr char kKesaWindowControllerDocumentPreferencesShowChartChangeContext[] =
    "kKesaWindowControllerDocumentPreferencesShowChartChangeContext";
inline constexpr char kKesaWindowControllerDocumentPreferencesStatusMessageVerbosityChangeContext[] =
    "kKesaWindowControllerDocumentPreferencesStatusMessageVerbosityChangeContext";
inline constexpr char kKesaWindowControllerAppPreferencesUnitOptionsChangeContext[] =
    "kKesaWindowControllerAppPreferencesUnitOptionsChangeContext";
// The binding of the window's activity list to the document's activities.
inline constexpr char kKesaWindowControllerActivitiesContentContext[] = "kKesaWindowControllerActivitiesContentContext";

// Comparing these pointers compares addresses, not text, so registering and recognising an
// observation must both use the shared array; a copy of its text would not match.
inline const void* const kAthleteNameChangeContext = kKesaWindowControllerAthleteNameChangeContext;
inline const void* const kAthletePictureChangeContext = kKesaWindowControllerAthletePictureChangeContext;
inline const void* const kArrangedObjectsChangeContext = kKesaWindowControllerArrangedObjectsChangeContext;
inline const void* const kActivitiesContentContext = kKesaWindowControllerActivitiesContentContext;

// Keeps order and count: three activities give three values in the same order, and an empty list
// gives an empty array. The way back through activitiesOfValues may be shorter than its input,
// because it skips other values, so positions in the two lists need not correspond.
inline platform::ValueArray activityValues(const std::vector<ActivityPtr>& activities)
{
    platform::ValueArray values;
    values.reserve(activities.size());
    for (const ActivityPtr& activity : activities) values.push_back(platform::Value(activity));
    return values;
}

// The activities among the values (other values are skipped).
std::vector<ActivityPtr> activitiesOfValues(const platform::ValueArray& values);
