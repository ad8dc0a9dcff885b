/*
 * Turns the named setups of a store into a flat list of menu items, and a performed item back into
 * a delegate request. A rebuild first sorts the setups into m_sorted and then makes the items from
 * it, so an item's tag is an index into m_sorted and holds only until the next rebuild. Neither a
 * request nor a change of the editing flag rebuilds anything; setupConfigurationsMenu must be
 * called again for the items to follow.
 */
#include "src/presentation/panes/KesaDocumentVariableConfigurationMenu.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"

#include <algorithm>

KesaDocumentVariableConfigurationMenu::KesaDocumentVariableConfigurationMenu(
    KesaDocumentVariableConfigurationPtr configuration, KesaDocumentVariableConfigurationMenuDelegate* delegate)
    : m_configuration(std::move(configuration)), m_delegate(delegate)
{
}

void KesaDocumentVariableConfigurationMenu::setupConfigurationInfo()
{
    m_sorted.clear();
    for (const platform::Value& info : m_configuration->configurationInfo()) {
        const platform::ValueDictionary& d = info.toDictionary();
        // An info that yields no item still gets a row, with a null key. A null QString equals an
        // empty one, so that row is checked when the store has no active key.
        const auto item = d.value(kKesaDocumentVariableConfigurationInfoItemKey).toObject<KesaDocumentVariableConfigurationItem>();
        m_sorted.push_back({item ? item->key() : QString(), d.value(kKesaDocumentVariableConfigurationInfoNameKey).toString()});
    }
    // Stable, so setups whose names compare equal keep the store's order.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const SetupInfo& a, const SetupInfo& b) {
        return platform::localizedCompare(a.name, b.name) < 0;
    });
}

void KesaDocumentVariableConfigurationMenu::setupConfigurationsMenu()
{
    // The title and the selected index are each set in one branch only, so both are reset here;
    // otherwise a value from a build with the other editing flag would remain.
    m_items.clear();
    m_title.clear();
    m_selectedIndex.reset();
    setupConfigurationInfo();
    const QString active = m_configuration->activeConfigurationKey().isNull() ? QStringLiteral("")
                                                                              : m_configuration->activeConfigurationKey();
    if (m_canEdit) {
        m_title = platform::format(QStringLiteral("%@ "), m_configuration->nameOfConfigurationWithKey(active));
        m_items.push_back({.title = m_title, .hidden = true});
    }
    std::optional<int> checkedItem;
    for (int i = 0; i < int(m_sorted.size()); ++i) {
        const bool checked = m_sorted[size_t(i)].key == active;
        m_items.push_back({.title = m_sorted[size_t(i)].name, .tag = i, .action = Action::SetActive, .checked = checked});
        // This is the position in m_items, not the tag: with the hidden title item in front, the
        // setup with tag 2 sits at index 3.
        if (checked) checkedItem = int(m_items.size()) - 1;
    }
    if (m_canEdit) {
        m_items.push_back({.title = QString(), .separator = true});
        m_items.push_back({.title = platform::localized(QStringLiteral("UI:OSX:Summary:Configuration:New")), .action = Action::New});
        m_items.push_back({.title = platform::localized(QStringLiteral("UI:OSX:Summary:Configuration:Rename")), .action = Action::Rename});
        m_items.push_back({.title = platform::localized(QStringLiteral("UI:OSX:Summary:Configuration:Delete")), .action = Action::Delete});
    } else {
        // Stays nullopt when no setup has the active key.
        m_selectedIndex = checkedItem;
    }
}

void KesaDocumentVariableConfigurationMenu::performItem(const Item& item)
{
    switch (item.action) {
    case Action::SetActive: setActiveConfiguration(item.tag); break;
    case Action::New: addNewConfiguration(); break;
    case Action::Rename: renameActiveConfiguration(); break;
    case Action::Delete: removeActiveConfiguration(); break;
    // The hidden title item and the separator keep this default action, so performing them sends
    // nothing.
    case Action::None: break;
    }
}

void KesaDocumentVariableConfigurationMenu::setActiveConfiguration(int tag)
{
    std::optional<QString> key;
    // The tag is checked against the present m_sorted: with three setups, tags 0 to 2 give a key,
    // while -1 or 3 leaves it nullopt and the request is still sent.
    if (tag >= 0 && tag < int(m_sorted.size())) key = m_sorted[size_t(tag)].key;
    if (m_delegate) m_delegate->variableConfigurationRequestsSetActiveConfigurationKey(*this, key);
}

void KesaDocumentVariableConfigurationMenu::addNewConfiguration()
{
    if (m_delegate) m_delegate->variableConfigurationRequestsNewConfiguration(*this);
}

void KesaDocumentVariableConfigurationMenu::renameActiveConfiguration()
{
    // Asks the store rather than m_sorted, so the request names the setup active now even if the
    // menu was built earlier.
    const KesaDocumentVariableConfigurationItemPtr active = m_configuration->activeConfiguration();
    const QString key = active ? active->key() : QString();
    if (m_delegate)
        m_delegate->variableConfigurationRequestsEditConfigurationItem(*this, key, m_configuration->nameOfConfigurationWithKey(key),
                                                                      false);
}

void KesaDocumentVariableConfigurationMenu::removeActiveConfiguration()
{
    if (m_delegate) m_delegate->variableConfigurationRequestsRemovalOfActiveConfiguration(*this);
}
