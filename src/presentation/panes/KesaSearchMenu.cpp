#include "src/presentation/panes/KesaSearchMenu.h"

#include "platform/foundation/text/TextTable.h"

namespace KesaSearchMenu {

std::vector<Item> menuTemplate()
{
    return {
        {Role::Heading, platform::localized(QStringLiteral("UI-SEACHFILTER:Recent Searches")), {}, kRecentsTitleTag},
        {Role::RecentsPlaceholder, {}, {}, kRecentsPlaceholderTag},
        {Role::Separator, {}, {}, kRecentsTitleTag},
        {Role::Clear, platform::localized(QStringLiteral("UI-SEACHFILTER:Clear")), clearSearchFiltersCommand, 0},
        {Role::MakeGroup, platform::localized(QStringLiteral("UI-SEACHFILTER:Make Group")), makeGroupFromSearchFilterCommand, 0},
    };
}

std::vector<Item> menuItems(const std::vector<Item>& menuTemplate, const QStringList& recentOldestFirst)
{
    const bool hasRecents = !recentOldestFirst.isEmpty();
    std::vector<Item> items;
    for (const Item& item : menuTemplate) {
        if (item.tag == kRecentsPlaceholderTag) {
            for (auto it = recentOldestFirst.crbegin(); it != recentOldestFirst.crend(); ++it)
                items.push_back({Role::RecentSearch, *it, {}, 0});
            continue;
        }
        if (item.tag == kRecentsTitleTag && !hasRecents) continue;
        items.push_back(item);
    }
    return items;
}

bool isEnabled(const Item& item, const State& state)
{
    const bool free = !state.dashboardShown && !state.trackEditorOpen;
    switch (item.role) {
    case Role::Clear: return free && state.hasRecentSearches;
    case Role::MakeGroup: return free && state.hasBrowsingFilter;
    case Role::RecentSearch: return true;
    default: return false;
    }
}

} // namespace KesaSearchMenu
