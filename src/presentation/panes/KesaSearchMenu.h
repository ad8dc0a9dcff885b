#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The menu of the window's search field, without widgets: the template the window keeps (a heading
// over the recent searches, their placeholder, a separator shown with them, Clear and Make Group)
// and the menu it shows for a list of recent searches, with the rule that enables Clear and Make
// Group. Pure functions.
namespace KesaSearchMenu {

enum class Role { Heading, RecentsPlaceholder, RecentSearch, Separator, Clear, MakeGroup };

// Tags that mark the recent-searches section: its heading and separator, and its placeholder.
constexpr int kRecentsTitleTag = 1000;
constexpr int kRecentsPlaceholderTag = 1001;

inline const QString clearSearchFiltersCommand = QStringLiteral("clearSearchFilters");
inline const QString makeGroupFromSearchFilterCommand = QStringLiteral("makeGroupFromSearchFilter");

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

// The menu shown: the template with the placeholder replaced by the recent searches, newest first
// (the settings keep them oldest first); the heading and the separator only when there are any.
std::vector<Item> menuItems(const std::vector<Item>& menuTemplate, const QStringList& recentOldestFirst);

// What enables the two commands.
struct State {
    bool hasRecentSearches = false;
    bool hasBrowsingFilter = false;
    bool dashboardShown = false;
    bool trackEditorOpen = false;
};
// Clear needs recent searches, Make Group a browsing filter; neither while the dashboard is shown
// or the track editor is open. Other items are enabled when they have a command.
bool isEnabled(const Item& item, const State& state);

} // namespace KesaSearchMenu
