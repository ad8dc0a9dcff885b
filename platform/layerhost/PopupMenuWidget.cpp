#include "platform/layerhost/PopupMenuWidget.h"

#include "platform/graphics/Font.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace platform {

namespace {

// A dash in place of the check mark, for items in a mixed state.
QIcon mixedStateIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRectF(4, 7, 8, 2), QColor(Qt::black));
    return QIcon(pixmap);
}

// Fills a QMenu from a menu description, remembering each item's action under its QAction. The
// QActions belong to the menu; submenus are children of their parent menu.
void fillMenu(QMenu& menu, const PopupMenu& description, std::map<QAction*, std::function<void()>>& actions,
              std::vector<QAction*>* topLevel)
{
    if (description.font) menu.setFont(fontForDevice(*description.font, &menu));
    if (description.minimumWidth > 0.0) menu.setMinimumWidth(int(std::ceil(description.minimumWidth)));
    for (const PopupMenuItem& item : description.items) {
        QAction* action = nullptr;
        if (item.isSeparator) {
            action = menu.addSeparator();
        } else {
            // Qt menus have no indentation: each level puts four spaces before the title.
            const QString title = QString(item.indentationLevel * 4, QLatin1Char(' ')) + item.title;
            if (item.submenu) {
                auto* sub = new QMenu(title, &menu);
                fillMenu(*sub, *item.submenu, actions, nullptr);
                action = menu.addMenu(sub);
            } else {
                action = menu.addAction(title);
                actions[action] = item.action;
            }
            action->setEnabled(item.enabled);
            if (item.state == MenuItemState::On && !item.onStateImage.isNull()) {
                action->setIcon(QIcon(QPixmap::fromImage(item.onStateImage)));
            } else if (item.state == MenuItemState::On) {
                action->setCheckable(true);
                action->setChecked(true);
            } else if (item.state == MenuItemState::Mixed) {
                action->setIcon(mixedStateIcon());
            }
        }
        if (topLevel) topLevel->push_back(action);
    }
}

} // namespace

bool popUpMenuAtGlobalPoint(const PopupMenu& description, QPoint global, std::optional<size_t> positionedItem)
{
    // No parent: whoever asked may be destroyed while the menu runs.
    QMenu menu;
    std::map<QAction*, std::function<void()>> actions;
    std::vector<QAction*> items;
    fillMenu(menu, description, actions, &items);
    QAction* placed = positionedItem && *positionedItem < items.size() ? items[*positionedItem] : nullptr;
    if (placed && placed->isSeparator()) placed = nullptr;
    QAction* chosen = menu.exec(global, placed);
    const auto found = actions.find(chosen);
    if (found == actions.end()) return false;
    const std::function<void()> action = found->second;
    if (action) action();
    return true;
}

} // namespace platform
