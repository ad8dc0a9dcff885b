/*
 * Builds the search field's menu in two steps: a fixed template whose tags mark the
 * recent-searches section, then a copy of it filled in for the current list.
 */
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

std::vector<Item> menuItems(const std::vector<Item>& menuTemplate, const QStringList& recentNewestFirst)
{
    const bool hasRecents = !recentNewestFirst.isEmpty();
    std::vector<Item> items;
    for (const Item& item : menuTemplate) {
        // The placeholder itself is never copied, so an empty list leaves nothing in its place.
        // Two recent searches turn the five template items into six; none leaves just Clear and
        // Make Group.
        if (item.tag == kRecentsPlaceholderTag) {
            for (const QString& text : recentNewestFirst) items.push_back({Role::RecentSearch, text, {}, 0});
            continue;
        }
        if (item.tag == kRecentsTitleTag && !hasRecents) continue;
        items.push_back(item);
    }
    return items;
}

} // namespace KesaSearchMenu
