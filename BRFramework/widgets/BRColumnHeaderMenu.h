#pragma once

#include "platform/foundation/values/Value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QHeaderView;
class QMenu;

// One column as the header menu knows it: taken when the menu was built, in column order then.
// The entries together are also the default column setup that a reset restores.
struct BRMenuColumn {
    int section = -1; // the column's logical section in the header
    QString identifier;
    float width = 0.0f;
    bool hidden = false;
    QAction* menuItem = nullptr; // owned by the menu
};

// The header menu of a table or outline: the user shows and hides columns from a menu on the
// column header, and owners save and restore the arrangement (order, widths, hidden columns).
//
// A column is a header section; its identifier is the model's horizontal header data under
// ArrayControllerItemModel::kColumnIdentifierRole (its title when the model gives none).
//
// The column setup is the stored form: an array with one dictionary per column in the current
// column order, keys "identifier" (text), "width" (a number holding a single-precision value) and
// "hidden" (bool). A setup read back skips entries that are not dictionaries or whose identifier
// names no column (each still uses up its position), and widths that are not finite and positive.
//
// BRTableView and BROutlineView each own one. Lifetimes: a child of the header; the menu is the
// owner's and is watched (a deleted menu leaves no dangling items). Main thread only.
class BRColumnHeaderMenu : public QObject {
    Q_OBJECT
public:
    explicit BRColumnHeaderMenu(QHeaderView* header);

    // Fills menu with one checkable item per column, in column order: a title "HR/Heart Rate"
    // shows "HR" in the header and "Heart Rate" in the menu. With visibleColumns, columns not named
    // there are hidden. The forbidden section's item is shown but disabled (that column cannot be
    // hidden). With a reset title, a separator and a reset item follow. The menu becomes the
    // header's context menu. Returns the menu columns, which replace any earlier ones.
    const std::vector<BRMenuColumn>& prepare(QMenu* menu, const QString& restoreItemTitle,
                                             const std::optional<QStringList>& visibleColumns, int forbiddenSection);
    const std::vector<BRMenuColumn>& menuColumns() const { return m_menuColumns; }

    platform::Value columnSetup() const;
    // Applies a stored setup (nothing before the menu was built); restoringSetup() is true meanwhile,
    // also inside the header's moved and resized signals.
    void restoreSetup(const platform::Value& setup);
    bool restoringSetup() const { return m_restoring; }
    // The default setup (the menu columns as built), then didRestoreColumns.
    void resetColumns();
    // Toggles the item's column; its section, or nullopt for an item that names no column.
    std::optional<int> toggleColumn(QAction* item);

    // Told after a column was shown or hidden from the menu, and after a reset.
    std::function<void(int section)> didChangeColumnVisibility;
    std::function<void()> didRestoreColumns;

    QString identifierOfSection(int section) const;
    // -1 when no column has the identifier.
    int sectionWithIdentifier(const QString& identifier) const;

private:
    platform::Value setupOf(const std::vector<BRMenuColumn>& columns) const;
    // The header reports 0 for a hidden section: its width is the last one it had when shown.
    int sectionWidth(int section) const;

    QHeaderView* m_header;
    QPointer<QMenu> m_menu;
    std::vector<BRMenuColumn> m_menuColumns;
    bool m_restoring = false;
    QHash<int, int> m_widthsWhenShown; // by section
};
