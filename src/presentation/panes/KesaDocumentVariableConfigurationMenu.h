#pragma once

#include "src/core/settings/KesaDocumentVariableConfiguration.h"

#include <QString>
#include <optional>
#include <vector>

class KesaDocumentVariableConfigurationMenu;

// Receives every request of a setup menu; the menu changes nothing itself. The owner changes the
// store and then rebuilds the menu.
class KesaDocumentVariableConfigurationMenuDelegate {
public:
    virtual ~KesaDocumentVariableConfigurationMenuDelegate() = default;
    // A chosen setup's key; nullopt when the chosen item no longer names a setup (a stale menu),
    // which delegates treat as the default setup. Sent also for the setup already active.
    virtual void variableConfigurationRequestsSetActiveConfigurationKey(KesaDocumentVariableConfigurationMenu& menu,
                                                                        const std::optional<QString>& key) = 0;
    virtual void variableConfigurationRequestsNewConfiguration(KesaDocumentVariableConfigurationMenu& menu) = 0;
    // Rename: the active setup's key and name (isNewItem false).
    virtual void variableConfigurationRequestsEditConfigurationItem(KesaDocumentVariableConfigurationMenu& menu,
                                                                    const QString& key, const QString& name,
                                                                    bool isNewItem) = 0;
    virtual void variableConfigurationRequestsRemovalOfActiveConfiguration(KesaDocumentVariableConfigurationMenu& menu) = 0;
};

// The menu of a store's named setups, as a popup or pull-down button shows it: the setups sorted
// by name (localised comparison), the active one checked, and, when editing is allowed, a hidden
// title item ("name " of the active setup) first and New, Rename and Delete after a separator.
// Holds the store (shared) and a delegate that must outlive it. Main thread only.
class KesaDocumentVariableConfigurationMenu {
public:
    enum class Action { None, SetActive, New, Rename, Delete };
    struct Item {
        QString title;
        int tag = 0; // a setup's index in sortedConfigurationInfo
        Action action = Action::None;
        bool checked = false;
        bool hidden = false;
        bool separator = false;
    };
    struct SetupInfo {
        QString key;
        QString name;
    };

    KesaDocumentVariableConfigurationMenu(KesaDocumentVariableConfigurationPtr configuration,
                                          KesaDocumentVariableConfigurationMenuDelegate* delegate);

    bool canEditConfigurations() const { return m_canEdit; }
    void setCanEditConfigurations(bool canEdit) { m_canEdit = canEdit; }
    const KesaDocumentVariableConfigurationPtr& configuration() const { return m_configuration; }

    // Rebuilds the items from the store as it is now.
    void setupConfigurationsMenu();
    const std::vector<Item>& items() const { return m_items; }
    // The title a pull-down button shows (editing allowed), else empty.
    const QString& title() const { return m_title; }
    // The item a plain popup selects (no editing and a checked item), else nullopt.
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    const std::vector<SetupInfo>& sortedConfigurationInfo() const { return m_sorted; }

    // Performs an item: a setup item sends its setup's key (nullopt for a tag outside the list),
    // the commands send their requests.
    void performItem(const Item& item);
    void setActiveConfiguration(int tag);
    void addNewConfiguration();
    void renameActiveConfiguration();
    void removeActiveConfiguration();

private:
    void setupConfigurationInfo();

    KesaDocumentVariableConfigurationPtr m_configuration;
    KesaDocumentVariableConfigurationMenuDelegate* m_delegate;
    bool m_canEdit = true;
    std::vector<SetupInfo> m_sorted;
    std::vector<Item> m_items;
    QString m_title;
    std::optional<int> m_selectedIndex;
};
