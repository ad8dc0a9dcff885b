// Custom groups from the window: a search made into a new group, the sidebar's selected group
// edited, both in the custom-group editor sheet, and what its closing does.
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "src/app/KesaWindowController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/store/groups/ActivityGroups.h"

void KesaWindowController::makeGroupFromSearchFilter()
{
    const platform::PredicatePtr filter = filterPredicate();
    if (!filter || !m_data->activityGroups()) {
        platform::systemBeep();
        return;
    }
    showCustomActivityGroupEditorWindowForPredicate(m_data->activityGroups()->customGroupWithPredicate(filter), true);
}

void KesaWindowController::editCustomActivityGroup()
{
    if (!m_groupsViewController) return;
    if (ActivityGroupNodePtr group = m_groupsViewController->currentFirstCustomActivityGroup())
        showCustomActivityGroupEditorWindowForPredicate(group, false);
}

void KesaWindowController::showCustomActivityGroupEditorWindowForPredicate(const std::shared_ptr<ActivityGroupNode>& group, bool addingNew)
{
    if (m_customGroupEditor || !group || !isWindowLoaded()) return;
    m_customGroupEditor = std::make_unique<CustomActivityGroupEditorSheetController>(dynamic_cast<BaseSheetDocument*>(document()), group,
                                                                                     m_appPreferences->unitOptions());
    m_customGroupEditor->setAddingNewGroup(addingNew);
    m_customGroupEditor->setDelegate(this);
    m_customGroupEditor->displaySheetForWindow(*window());
}

void KesaWindowController::customActivityGroupEditorSheetDidClose(CustomActivityGroupEditorSheetController& sheet, bool addedNewGroup)
{
    if (&sheet != m_customGroupEditor.get()) return;
    if (sheet.closedWithOK()) {
        const ActivityGroupNodePtr group = sheet.groupOriginal();
        group->setUsageCounterByCountingMatchingActivities(m_data->activities());
        if (addedNewGroup) {
            m_data->activityGroups()->addCustomGroup(group);
            // The sidebar shows the new group once it has rebuilt its trees, on the next turn.
            std::weak_ptr<int> alive = m_alive;
            platform::MainQueue::post([this, alive, group] {
                if (!alive.expired() && m_groupsViewController) m_groupsViewController->selectCustomGroupNode(group.get());
            });
        } else {
            updateActivityFilterPredicates();
        }
    }
    // The sheet is still on the stack of its own end: it goes on the next turn.
    std::shared_ptr<CustomActivityGroupEditorSheetController> closing(m_customGroupEditor.release());
    closing->setDelegate(nullptr);
    platform::MainQueue::post([closing] {});
}
