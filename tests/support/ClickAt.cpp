/*
 * Clicks a widget by way of its window, after finding out which widget lies at the target's
 * centre. clickAt gets that widget from widgetOnTopOf and fails the test unless it is the target
 * or lies inside it; the describing helpers only word the failure.
 */
#include "support/ClickAt.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

QString describeOne(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) name += QStringLiteral(" \"%1\"").arg(widget->objectName());
    return name;
}

// The widget's class and name, and those of its parents up to its window ("QWidget in QFrame
// \"panel\" in MainWindow").
QString describe(const QWidget* widget)
{
    if (!widget) return QStringLiteral("nothing");
    QString text = describeOne(widget);
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        text += QStringLiteral(" in ") + describeOne(parent);
    return text;
}

QPoint centreInWindow(const QWidget* widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

} // namespace

QWidget* widgetOnTopOf(QWidget* widget)
{
    QWidget* window = widget->window();
    // A widget has no window handle until its native window exists, and the click needs that
    // handle.
    if (!window->isVisible() || !window->windowHandle()) return nullptr;
    const QPoint point = centreInWindow(widget);
    QWidget* top = window->childAt(point);
    // childAt gives null where no visible child lies at the point; the window itself gets the
    // click there.
    return top ? top : window;
}

bool clickAt(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!widget) {
        ADD_FAILURE() << "no widget to click";
        return false;
    }
    QWidget* top = widgetOnTopOf(widget);
    if (!top) {
        ADD_FAILURE() << qPrintable(describe(widget)) << " cannot be clicked: its window is not shown";
        return false;
    }
    // A descendant on top is accepted, such as a label inside a clicked panel.
    if (top != widget && !widget->isAncestorOf(top)) {
        ADD_FAILURE() << qPrintable(describe(widget)) << " cannot be clicked: " << qPrintable(describe(top))
                      << " lies on top of its centre" << (widget->isVisible() ? "" : " (it is hidden)");
        return false;
    }
    // Not null here, since widgetOnTopOf has already returned null for a window without a handle.
    QWindow* handle = widget->window()->windowHandle();
    QTest::mouseClick(handle, button, modifiers, handle->mapFromGlobal(widget->mapToGlobal(widget->rect().center())));
    return true;
}

} // namespace testsupport
