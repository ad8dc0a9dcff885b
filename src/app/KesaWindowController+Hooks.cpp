// The places where later pieces of the window join: the groups sidebar, the toolbar and the
// popovers. Until each comes its hook does nothing, or the least that keeps the
// window usable (noted at each).
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/KesaWindowController.h"
#include "src/app/KesaWindowLayout.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

void KesaWindowController::showLastImported()
{
    if (m_groupsViewController) m_groupsViewController->selectLastImported();
}

// The map's filter requests select the region groups of its activities, keeping the sidebar's
// other groups (a missing list of divisions or cities is none).
void KesaWindowController::selectRegionGroups(const RegionGroupValues& values)
{
    if (!m_groupsViewController) return;
    const auto list = [](const QSet<QString>& set) { return QStringList(set.begin(), set.end()); };
    m_groupsViewController->selectRegionGroups(list(values.countries), values.divisions ? list(*values.divisions) : QStringList(),
                                               values.cities ? list(*values.cities) : QStringList(), true);
}

// Popovers and the segment editor come with their own work.
void KesaWindowController::notifyActivityControllersToClose() {}
void KesaWindowController::editSegmentWithId(const QString&, const BRMapCoordinatePtr&) {}
void KesaWindowController::closeStickyDetailWindow() {}
