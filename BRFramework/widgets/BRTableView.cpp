/*
 * Joins a table to the header menu that shows, hides and resets its columns, and passes the menu's
 * two callbacks on to the delegate. The delegate is looked up at each callback, so it may be set,
 * replaced or cleared after construction.
 */
#include "BRFramework/widgets/BRTableView.h"

#include <QHeaderView>

BRTableView::BRTableView(QWidget* parent) : QTableView(parent), m_headerMenu(new BRColumnHeaderMenu(horizontalHeader()))
{
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    m_headerMenu->didChangeColumnVisibility = [this](int section) {
        if (m_delegate) m_delegate->BRTableViewDidChangeColumnVisibity(*this, section);
    };
    m_headerMenu->didRestoreColumns = [this] {
        if (m_delegate) m_delegate->BRTableViewDidRestoreColumns(*this);
    };
}

void BRTableView::prepareColumnsHeaderMenu(QMenu* menu, const QString& restoreItemTitle,
                                           const std::optional<QStringList>& visibleColumns,
                                           const QString& forbiddenColumn)
{
    // Section -1 stands for no protected column; an empty identifier is never looked up.
    const int forbidden = forbiddenColumn.isEmpty() ? -1 : m_headerMenu->sectionWithIdentifier(forbiddenColumn);
    m_headerMenu->prepare(menu, restoreItemTitle, visibleColumns, forbidden);
}
