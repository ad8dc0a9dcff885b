#pragma once

#include "platform/foundation/values/Date.h"
#include "src/core/model/Activity.h"

#include <cstdint>
#include <optional>
#include <vector>

// The activities of a document a peer is offered, chosen by age in days or by number (see the
// .cpp for the table of options). Works on the list it is given, on any thread that owns it.
class KesaPeerSelection {
public:
    KesaPeerSelection() = delete;

    // The activities of the list that the option with its number picks; nullopt where the table
    // says nothing. `now` is the current time unless a caller gives one.
    static std::optional<std::vector<ActivityPtr>> activitiesMatchingSelectionOption(
        const std::vector<ActivityPtr>& activities, int64_t option, int64_t number,
        std::optional<platform::Date> now = std::nullopt);
};
