// The welcome panel of an empty document: shown over the layout while the document has no
// activities; the first content shows its done page and slides it away. (The animated sequence of
// the panes after it comes with the pane switches.)
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/KesaEmptyDocumentOverlayController.h"
#include "src/app/KesaWindowController.h"

void KesaWindowController::updateEmptyDocumentOverlay(bool hasContent, bool mayCreate)
{
    if (!m_multiSplitView) return;
    if (!hasContent) {
        if (mayCreate && !m_emptyDocumentOverlay) {
            m_emptyDocumentOverlay = std::make_unique<KesaEmptyDocumentOverlayController>(m_data, m_appPreferences);
            m_emptyDocumentOverlay->showInContainer(m_multiSplitView->parentWidget(), m_multiSplitView);
        }
        return;
    }
    if (!m_emptyDocumentOverlay || m_removingEmptyDocumentOverlay) return;
    m_removingEmptyDocumentOverlay = true;
    m_emptyDocumentOverlay->hideProgressAnimation();
    std::weak_ptr<int> alive = m_alive;
    m_emptyDocumentOverlay->removeFromContainerWithOverlay(m_multiSplitView, [this, alive] {
        // Released once the panel's own callback has returned.
        platform::MainQueue::post([this, alive] {
            if (alive.expired()) return;
            m_emptyDocumentOverlay.reset();
            m_removingEmptyDocumentOverlay = false;
            enableToolbarItemsAfterWelcomePanel();
        });
    });
}
