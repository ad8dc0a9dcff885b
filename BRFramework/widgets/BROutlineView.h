#pragma once

#include "BRFramework/widgets/BRColumnHeaderMenu.h"

#include <QTreeView>

class BROutlineView;

// Optional callbacks of a BROutlineView's owner (each does nothing unless overridden).
class BROutlineViewDelegate {
public:
    virtual ~BROutlineViewDelegate() = default;
    virtual void BROutlineViewDidChangeColumnVisibity(BROutlineView& outline, int section)
    {
        (void)outline, (void)section;
    }
    virtual void BROutlineViewDidRestoreColumns(BROutlineView& outline) { (void)outline; }
};

// The outline form of BRTableView: the same header menu, column setups and restoringSetup; the
// column that shows the tree (treePosition, the first column by default) may not be hidden.
//
// Lifetimes: the delegate is not owned; whoever sets it clears it before it dies. Main thread only.
class BROutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit BROutlineView(QWidget* parent = nullptr);

    void setDelegate(BROutlineViewDelegate* delegate) { m_delegate = delegate; }
    BROutlineViewDelegate* delegate() const { return m_delegate; }

    void prepareColumnsHeaderMenu(QMenu* menu, const QString& restoreItemTitle,
                                  const std::optional<QStringList>& visibleColumns);
    const std::vector<BRMenuColumn>& menuColumns() const { return m_headerMenu->menuColumns(); }
    platform::Value columnSetup() const { return m_headerMenu->columnSetup(); }
    void restoreColumnSetup(const platform::Value& setup) { restoreSetup(setup); }
    void restoreSetup(const platform::Value& setup) { m_headerMenu->restoreSetup(setup); }
    bool restoringSetup() const { return m_headerMenu->restoringSetup(); }
    void columnsHeaderMenuItemClicked(QAction* item) { m_headerMenu->toggleColumn(item); }
    void resetColumns() { m_headerMenu->resetColumns(); }

private:
    BRColumnHeaderMenu* m_headerMenu;
    BROutlineViewDelegate* m_delegate = nullptr;
};
