/*
 * Builds a check menu for the columns of a QHeaderView and turns the header's order, widths and
 * hidden flags into a storable value and back. prepare comes first: it records the columns in
 * m_menuColumns, which then serves toggleColumn as its lookup, resetColumns as the default setup
 * and restoreSetup as a length limit. toggleColumn changes the header but not that list, so the
 * defaults outlast the user's changes. Widths of hidden sections come from m_widthsWhenShown,
 * which the header's resize signal feeds.
 */
#include "BRFramework/widgets/BRColumnHeaderMenu.h"

#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/graphics/Font.h"

#include <QHeaderView>
#include <QMenu>
#include <cmath>
#include <utility>

using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

const QString kIdentifierKey = QStringLiteral("identifier");
const QString kWidthKey = QStringLiteral("width");
const QString kHiddenKey = QStringLiteral("hidden");

} // namespace

BRColumnHeaderMenu::BRColumnHeaderMenu(QHeaderView* header) : QObject(header), m_header(header)
{
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    // m_menu is looked up at each request, so a menu set by a later prepare is used and a deleted
    // one reads as null.
    connect(m_header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_menu) m_menu->popup(m_header->mapToGlobal(at));
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int oldSize, int newSize) {
        // Hiding a section reports 80 to 0 and showing it 0 to 80; both store 80, so hiding does
        // not wipe the width.
        if (newSize > 0 || oldSize > 0) m_widthsWhenShown.insert(section, newSize > 0 ? newSize : oldSize);
    });
}

int BRColumnHeaderMenu::sectionWidth(int section) const
{
    if (!m_header->isSectionHidden(section)) return m_header->sectionSize(section);
    // A section hidden before any width was seen has no entry, and the default size stands in for
    // it.
    return m_widthsWhenShown.value(section, m_header->defaultSectionSize());
}

QString BRColumnHeaderMenu::identifierOfSection(int section) const
{
    QAbstractItemModel* model = m_header->model();
    if (!model) return {};
    const QVariant identifier =
        model->headerData(section, Qt::Horizontal, platform::ArrayControllerItemModel::kColumnIdentifierRole);
    return identifier.isValid() ? identifier.toString() : model->headerData(section, Qt::Horizontal).toString();
}

int BRColumnHeaderMenu::sectionWithIdentifier(const QString& identifier) const
{
    // Sections are tried in logical order, so of two columns with the same identifier the lower
    // section wins.
    for (int section = 0; section < m_header->count(); ++section)
        if (identifierOfSection(section) == identifier) return section;
    return -1;
}

const std::vector<BRMenuColumn>& BRColumnHeaderMenu::prepare(QMenu* menu, const QString& restoreItemTitle,
                                                             const std::optional<QStringList>& visibleColumns,
                                                             int forbiddenSection)
{
    QFont itemFont = platform::systemFont(platform::systemFontSizeForControlSize(platform::ControlSize::Small));
    QAbstractItemModel* model = m_header->model();
    m_menuColumns.clear();
    for (int i = 0; i < m_header->count(); ++i) {
        const int section = m_header->logicalIndex(i);
        m_widthsWhenShown.insert(section, sectionWidth(section));
        const QString title = model ? model->headerData(section, Qt::Horizontal).toString() : QString();
        QString itemTitle = title;
        if (const qsizetype slash = title.indexOf(u'/'); slash >= 0) {
            if (model) model->setHeaderData(section, Qt::Horizontal, title.left(slash), Qt::DisplayRole);
            itemTitle = title.mid(slash + 1);
        }
        QAction* item = menu->addAction(itemTitle);
        item->setFont(itemFont);
        item->setCheckable(true);
        // Read after the title was cut: where the title serves as the identifier it is the short
        // one, "HR", which later lookups also find in the header.
        const QString identifier = identifierOfSection(section);
        const bool hidden = visibleColumns && !visibleColumns->contains(identifier);
        if (section == forbiddenSection) {
            item->setEnabled(false);
        } else {
            // The tag is the index this column gets in m_menuColumns below. The forbidden item has
            // none, so toggleColumn turns it away.
            item->setData(i);
            connect(item, &QAction::triggered, this, [this, item] { toggleColumn(item); });
        }
        item->setChecked(!hidden);
        m_header->setSectionHidden(section, hidden);
        m_menuColumns.push_back({section, identifier, float(sectionWidth(section)), hidden, item});
    }
    if (!restoreItemTitle.isEmpty()) {
        menu->addSeparator();
        QAction* reset = menu->addAction(restoreItemTitle);
        reset->setFont(itemFont);
        connect(reset, &QAction::triggered, this, &BRColumnHeaderMenu::resetColumns);
    }
    m_menu = menu;
    return m_menuColumns;
}

Value BRColumnHeaderMenu::setupOf(const std::vector<BRMenuColumn>& columns) const
{
    ValueArray setup;
    for (const BRMenuColumn& column : columns) {
        ValueDictionary entry;
        entry.insert(kIdentifierKey, column.identifier);
        entry.insert(kWidthKey, double(column.width));
        entry.insert(kHiddenKey, column.hidden);
        setup.push_back(Value(std::move(entry)));
    }
    return Value(std::move(setup));
}

Value BRColumnHeaderMenu::columnSetup() const
{
    std::vector<BRMenuColumn> current;
    for (int i = 0; i < m_header->count(); ++i) {
        const int section = m_header->logicalIndex(i);
        current.push_back({section, identifierOfSection(section), float(sectionWidth(section)),
                           m_header->isSectionHidden(section), nullptr});
    }
    return setupOf(current);
}

void BRColumnHeaderMenu::restoreSetup(const Value& setup)
{
    // The earlier value is put back at the end, so a restore started inside another one does not
    // clear the flag too soon.
    const bool wasRestoring = std::exchange(m_restoring, true);
    const ValueArray& entries = setup.toArray();
    const int columnCount = m_header->count();
    for (size_t i = 0; i < entries.size() && i < m_menuColumns.size(); ++i) {
        if (!entries[i].isDictionary()) continue;
        const ValueDictionary& entry = entries[i].toDictionary();
        const Value identifier = entry.value(kIdentifierKey);
        if (!identifier.isString()) continue;
        const int section = sectionWithIdentifier(identifier.toString());
        if (section < 0) continue;
        const int at = m_header->visualIndex(section);
        // Positions are settled from the left: with A, B, C in the header and C, A, B stored,
        // moving C from 2 to 0 already gives C, A, B, and the other two stay put.
        if (at != int(i) && int(i) < columnCount) m_header->moveSection(at, int(i));
        // Stored single-precision; a width that is not a finite positive number is left alone.
        const Value width = entry.value(kWidthKey);
        const float stored = width.isNumber() && !width.isBool() ? float(width.toDouble()) : NAN;
        if (std::isfinite(stored) && stored > 0) {
            // The cap keeps a huge stored value such as 1e12 within the range of int.
            const int pixels = int(std::lround(std::min(stored, 1.0e6f)));
            // Remembered by hand, since resizing a hidden section does not reach the
            // sectionResized handler.
            m_widthsWhenShown.insert(section, pixels);
            m_header->resizeSection(section, pixels);
        }
        const Value hidden = entry.value(kHiddenKey);
        if (hidden.isNumber()) {
            m_header->setSectionHidden(section, hidden.toBool());
            // setChecked emits toggled, not triggered, so updating the mark does not run
            // toggleColumn.
            for (const BRMenuColumn& column : m_menuColumns)
                if (column.section == section && column.menuItem) column.menuItem->setChecked(!hidden.toBool());
        }
    }
    m_restoring = wasRestoring;
}

void BRColumnHeaderMenu::resetColumns()
{
    restoreSetup(setupOf(m_menuColumns));
    if (didRestoreColumns) didRestoreColumns();
}

std::optional<int> BRColumnHeaderMenu::toggleColumn(QAction* item)
{
    bool ok = false;
    const int tag = item ? item->data().toInt(&ok) : -1;
    // The pointer test rejects an item of an earlier menu whose tag happens to be in range.
    if (!ok || tag < 0 || size_t(tag) >= m_menuColumns.size() || m_menuColumns[size_t(tag)].menuItem != item)
        return std::nullopt;
    const int section = m_menuColumns[size_t(tag)].section;
    const bool hidden = !m_header->isSectionHidden(section);
    m_header->setSectionHidden(section, hidden);
    // A click has already flipped the mark; setting it from the header's new state also covers a
    // direct call.
    item->setChecked(!hidden);
    if (didChangeColumnVisibility) didChangeColumnVisibility(section);
    return section;
}
