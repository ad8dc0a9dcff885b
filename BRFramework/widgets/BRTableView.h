#pragma once

#include "BRFramework/widgets/BRColumnHeaderMenu.h"

#include <QTableView>

class BRTableView;

// Optional callbacks of a BRTableView's owner (each does nothing unless overridden).
class BRTableViewDelegate {
public:
    virtual ~BRTableViewDelegate() = default;
    // A column was shown or hidden from the header menu.
    virtual void BRTableViewDidChangeColumnVisibity(BRTableView& table, int section) { (void)table, (void)section; }
    // The reset item restored the default arrangement.
    virtual void BRTableViewDidRestoreColumns(BRTableView& table) { (void)table; }
};

// A table whose columns the user shows and hides from a menu on the header, and whose arrangement
// (order, widths, hidden columns) its owner saves and restores (BRColumnHeaderMenu has the stored
// form). Columns move and resize by dragging the header.
//
// The owners' pattern: build the header menu once (a localised reset title, the default visible
// columns), apply a saved setup with restoreColumnSetup, and save columnSetup after column moves
// and resizes (the header's sectionMoved / sectionResized) and after the two delegate callbacks —
// but not while restoringSetup() is true.
//
// Lifetimes: the delegate is not owned; whoever sets it clears it before it dies. Main thread only.
class BRTableView : public QTableView {
    Q_OBJECT
public:
    explicit BRTableView(QWidget* parent = nullptr);

    void setDelegate(BRTableViewDelegate* delegate) { m_delegate = delegate; }
    BRTableViewDelegate* delegate() const { return m_delegate; }

    // forbiddenColumn: the identifier of a column that may not be hidden (empty: none).
    void prepareColumnsHeaderMenu(QMenu* menu, const QString& restoreItemTitle,
                                  const std::optional<QStringList>& visibleColumns, const QString& forbiddenColumn = {});
    const std::vector<BRMenuColumn>& menuColumns() const { return m_headerMenu->menuColumns(); }
    platform::Value columnSetup() const { return m_headerMenu->columnSetup(); }
    void restoreColumnSetup(const platform::Value& setup) { restoreSetup(setup); }
    void restoreSetup(const platform::Value& setup) { m_headerMenu->restoreSetup(setup); }
    bool restoringSetup() const { return m_headerMenu->restoringSetup(); }
    // The actions of the header menu's items.
    void columnsHeaderMenuItemClicked(QAction* item) { m_headerMenu->toggleColumn(item); }
    void resetColumns() { m_headerMenu->resetColumns(); }

private:
    BRColumnHeaderMenu* m_headerMenu;
    BRTableViewDelegate* m_delegate = nullptr;
};
