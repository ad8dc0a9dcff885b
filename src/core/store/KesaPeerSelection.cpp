#include "src/core/store/KesaPeerSelection.h"

#include <algorithm>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Activity selection options for the peer exchange.
enum SelectionOption : int64_t {
    SelectAll = 0,            // every activity, document order
    SelectOlderThanDays = 1,  // dated before N days ago; nullopt when the oldest is not
    SelectAllButNewest = 2,   // all but the newest N; nullopt for N or fewer activities
    SelectNewerThanDays = 3,  // dated after N days ago (possibly none)
    SelectNewest = 4,         // the newest N; nullopt for N < 1; all (document order) for N >= count
};

std::vector<ActivityPtr> sortedByDate(std::vector<ActivityPtr> activities)
{
    std::stable_sort(activities.begin(), activities.end(),
                     [](const ActivityPtr& a, const ActivityPtr& b) { return a->dateCompare(*b) < 0; });
    return activities;
}

} // namespace

std::optional<std::vector<ActivityPtr>> KesaPeerSelection::activitiesMatchingSelectionOption(
    const std::vector<ActivityPtr>& activities, int64_t option, int64_t number, std::optional<platform::Date> now)
{
    const double current = now.value_or(platform::Date::now()).timeIntervalSinceReferenceDate;
    // N days in seconds without overflow: the count of days is bounded by what a double holds.
    const double moment = current - double(number) * kSecondsPerDay;
    const auto before = [moment](const ActivityPtr& a) { return a->date() && a->date()->timeIntervalSinceReferenceDate < moment; };
    const auto after = [moment](const ActivityPtr& a) { return a->date() && a->date()->timeIntervalSinceReferenceDate > moment; };
    const size_t count = activities.size();

    switch (option) {
    case SelectAll:
        return activities;
    case SelectOlderThanDays: {
        std::vector<ActivityPtr> sorted = sortedByDate(activities);
        if (sorted.empty() || !before(sorted.front())) return std::nullopt;
        std::erase_if(sorted, [&before](const ActivityPtr& a) { return !before(a); });
        return sorted;
    }
    case SelectAllButNewest: {
        const size_t keep = size_t(std::max<int64_t>(number, 0));
        if (count <= keep) return std::nullopt;
        std::vector<ActivityPtr> sorted = sortedByDate(activities);
        sorted.resize(count - keep);
        return sorted;
    }
    case SelectNewerThanDays: {
        std::vector<ActivityPtr> sorted = sortedByDate(activities);
        std::erase_if(sorted, [&after](const ActivityPtr& a) { return !after(a); });
        return sorted;
    }
    case SelectNewest: {
        if (number < 1) return std::nullopt;
        if (uint64_t(number) >= count) return activities;
        std::vector<ActivityPtr> sorted = sortedByDate(activities);
        return std::vector<ActivityPtr>(sorted.end() - int64_t(number), sorted.end());
    }
    default:
        return std::nullopt;
    }
}
