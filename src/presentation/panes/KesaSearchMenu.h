#pragma once

#include "src/presentation/commands/KesaCommandNames.h"

#include <QString>
#include <QStringList>
#include <vector>

// The menu of the window's search field, without widgets: the template the window keeps (a heading
// over the recent searches, their placeholder, a separator shown with them, Clear and Make Group)
// and the menu it shows for a list of recent searches. Clear and Make Group are enabled by the
// window's command validation. Pure functions.
namespace KesaSearchMenu {

enum class Role { Heading, RecentsPlaceholder, RecentSearch, Separator, Clear, MakeGroup };

// Tags that mark the recent-searches section: its heading and separator, and its placeholder.
constexpr int kRecentsTitleTag = 1000;
constexpr int kRecentsPlaceholderTag = 1001;

inline const QString& clearSearchFiltersCommand = KesaCommandNames::clearSearchFilters;
inline const QString& makeGroupFromSearchFilterCommand = KesaCommandNames::makeGroupFromSearchFilter;

struct Item {
    Role role;
    // The localised title (a recent search's own text); empty for the placeholder and the separator.
    QString title;
    // The command sent along the responder chain; empty for items without an action.
    QString command;
    int tag = 0;
};

// The five items of the template, in order (titles localised).
std::vector<Item> menuTemplate();

// The menu shown: the template with the placeholder replaced by the recent searches (newest first,
// as the document settings hand them out); the heading and the separator only when there are any.
std::vector<Item> menuItems(const std::vector<Item>& menuTemplate, const QStringList& recentNewestFirst);

} // namespace KesaSearchMenu
