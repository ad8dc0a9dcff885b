/*
 * Handles the accessory window and menus that open from an area's scope bar buttons. A press on a
 * button with a menu runs that menu; otherwise the host is asked for an accessory window anchored
 * to the button. To switch to the alternate window, the series is remembered, the open window is
 * closed, and accessoryWindowDidClose opens the other one.
 */
#include "BRFramework/chart/BRChartArea.h"
#include "BRFramework/chart/BRChartHost.h"

using namespace platform;

void BRChartArea::BRScopeBarDidSelectPopupForButton(BRScopeBar& bar, BRScopeBarButton& button)
{
    if (!m_mainArea) return;
    // Looked up only in this area's own bar, so the shared pointer keeps the button alive below;
    // another bar gives null, and the press then ends at the identity check.
    const BRScopeBarButtonPtr kept = m_scopeBar.get() == &bar ? bar.buttonRepresentingObject(button.representedObject().get())
                                                              : nullptr;
    if (button.menu()) {
        // The menu runs a nested loop in which the chart may go.
        const std::weak_ptr<BRChartArea> alive = sharedArea();
        BRChartAreaRoot* root = m_mainArea;
        root->setMenuArea(this);
        bar.popupMenuForButton(button, std::nullopt, root->chartHost().hostServices(), root->rootArea().layer().get());
        // Members may be touched only after the weak pointer shows that the area outlived the
        // menu.
        if (!alive.expired() && m_mainArea) m_mainArea->setMenuArea(nullptr);
        return;
    }
    if (!kept || kept.get() != &button) return;
    const auto series = std::static_pointer_cast<BRChartSeries>(button.representedObject());
    displayScopeBarAccessoryForSeries(series, kept, (m_pressModifiers & ModifierOption) != 0);
    kept->setHighlighted(false);
    kept->setPopupHighlighted(false);
    kept->setPressed(false);
    kept->setPopupPressed(false);
}

void BRChartArea::displayScopeBarAccessoryForSeries(const BRChartSeriesPtr& series, const BRScopeBarButtonPtr& button,
                                                    bool alternate)
{
    if (!m_mainArea || !series || !button || !button->layer()) return;
    const Layer* root = m_mainArea->rootArea().layer().get();
    const Rect anchor = button->layer()->convertRectToLayer(button->layer()->bounds(), root);
    if (m_mainArea->chartHost().displayAccessoryWindow(*this, series, button, anchor, alternate))
        m_hasAccessoryWindow = true;
}

void BRChartArea::requestAlternateViewControllerForSeries(const BRChartSeriesPtr& series)
{
    if (!m_mainArea) return;
    // Stored before the close request, so the series is already there if the host reports the
    // close from within the call.
    m_seriesForReopeningAlternateAccessoryWindow = series;
    m_mainArea->chartHost().closeAccessoryWindow(*this);
}

void BRChartArea::accessoryWindowDidClose(bool outOfOrder)
{
    m_hasAccessoryWindow = false;
    if (outOfOrder) return;
    const BRChartSeriesPtr series = m_seriesForReopeningAlternateAccessoryWindow.lock();
    // Cleared before reopening; otherwise closing the alternate window would open it again.
    m_seriesForReopeningAlternateAccessoryWindow.reset();
    if (!series || !m_scopeBar) return;
    if (const BRScopeBarButtonPtr button = m_scopeBar->buttonRepresentingObject(series.get()))
        displayScopeBarAccessoryForSeries(series, button, true);
}

void BRChartArea::updateScopeBars()
{
    if (m_scopeBar) {
        m_scopeBar->updateButtons();
        return;
    }
    for (const auto& sub : m_areas) sub->updateScopeBars();
}
