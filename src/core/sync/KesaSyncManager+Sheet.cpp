// The sync-manager sheet as the manager makes, shows and lets it go.
#include "src/core/sync/KesaSyncManager.h"

// Does nothing when a sheet exists. Callers must still test m_sheet afterwards, as it can stay
// null.
void KesaSyncManager::makeSyncManagerWithInitialPage(KesaSyncManagerSheetPage page)
{
    if (m_suppressUI || m_sheet || !m_environment.userInterface) return;
    m_sheet = m_environment.userInterface->makeSyncManagerSheet(*this);
    if (m_sheet) m_sheet->setInitialPage(page);
}

// A visible sheet only changes its page and the initial task is ignored. A hidden one is reused
// and attached to the window again.
void KesaSyncManager::showSyncManagerWithPage(KesaSyncManagerSheetPage page, const QString& initialTask)
{
    if (m_suppressUI) return;
    if (m_sheet && m_sheet->isWindowVisible()) {
        m_sheet->showPage(page);
        return;
    }
    makeSyncManagerWithInitialPage(page);
    if (!m_sheet) return;
    m_sheet->setInitialTask(initialTask);
    m_sheet->displaySheetForWindow(m_hostWindow);
    m_sheet->showPage(page);
}

void KesaSyncManager::showProgressTask(const QString& task)
{
    if (m_suppressUI) return;
    showSyncManagerWithPage(KesaSyncManagerSheetPageProgress, task);
    // Needed besides the call above, which drops the task when the sheet is already visible.
    if (m_sheet) m_sheet->showProgress(task, QString(), true, 0.0);
}

void KesaSyncManager::syncUsingManager()
{
    if (m_sheet) return;
    showSyncManagerTable();
}

void KesaSyncManager::syncManagerSheetDidClose(KesaSyncManagerSheet& sheet)
{
    // Hiding the sheet for a setup also ends up here; the sheet is kept then, so that it can come
    // back.
    if (&sheet != m_sheet.get() || sheet.isHiding()) return;
    releaseLater(m_sheet);
}
