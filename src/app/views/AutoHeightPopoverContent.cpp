#include "src/app/views/AutoHeightPopoverContent.h"

#include <QLabel>

void AutoHeightPopoverContent::setupHeadingField(QLabel* field, const QString& heading, QWidget* contentContainer)
{
    QWidget* root = view();
    if (heading.isEmpty()) {
        // Without a heading the content moves up into the heading's place.
        const int removed = contentContainer->y() - field->y();
        field->hide();
        for (QWidget* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != field && child->y() >= contentContainer->y()) child->move(child->x(), child->y() - removed);
        root->resize(root->width(), root->height() - removed);
        return;
    }
    field->setWordWrap(true);
    field->setText(heading);
    const int needed = std::min(field->heightForWidth(field->width()), kMaximumHeadingHeight);
    const int extra = needed - field->height();
    if (extra <= 0) return;
    field->resize(field->width(), needed);
    // Everything below the heading moves down by the extra height; the view grows by it.
    for (QWidget* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != field && child->y() >= field->y() + field->height() - extra) child->move(child->x(), child->y() + extra);
    root->resize(root->width(), root->height() + extra);
}
