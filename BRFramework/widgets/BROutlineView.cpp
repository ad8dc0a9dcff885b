/*
 * A tree view whose header menu shows, hides and restores columns. The work is done by
 * BRColumnHeaderMenu, and its two callbacks are passed on to the delegate if one is set at that
 * moment.
 */
#include "BRFramework/widgets/BROutlineView.h"

#include <QHeaderView>

BROutlineView::BROutlineView(QWidget* parent) : QTreeView(parent), m_headerMenu(new BRColumnHeaderMenu(header()))
{
    header()->setSectionsMovable(true);
    header()->setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    m_headerMenu->didChangeColumnVisibility = [this](int section) {
        if (m_delegate) m_delegate->BROutlineViewDidChangeColumnVisibity(*this, section);
    };
    m_headerMenu->didRestoreColumns = [this] {
        if (m_delegate) m_delegate->BROutlineViewDidRestoreColumns(*this);
    };
}

void BROutlineView::prepareColumnsHeaderMenu(QMenu* menu, const QString& restoreItemTitle,
                                             const std::optional<QStringList>& visibleColumns)
{
    // treePosition() is -1 while no tree column has been chosen; the clamp turns that into column
    // 0.
    m_headerMenu->prepare(menu, restoreItemTitle, visibleColumns, std::max(0, treePosition()));
}
