// The places where the groups sidebar joins the window.
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowLayout.h"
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
