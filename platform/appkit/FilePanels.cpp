/*
 * Widens a Qt file dialog and divides its detail columns, finding the tree view by Qt's internal
 * object name.
 */
#include "platform/appkit/FilePanels.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace platform {

void fitFileDialog(QFileDialog& dialog)
{
    dialog.resize(dialog.size().expandedTo(QSize(880, 520)));
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the all-columns call, which would otherwise overwrite this column's mode.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

} // namespace platform
