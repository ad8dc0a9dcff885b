#include "platform/appkit/OverlayHost.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::runUntil;

namespace {

// A panel holding one field, recording what its host told it.
struct Panel : OverlayPanel {
    explicit Panel(bool takesEscape) : takesEscape(takesEscape)
    {
        widget.resize(100, 60);
        field = new QLineEdit(&widget);
    }
    QWidget* overlayWidget() override { return &widget; }
    void overlayDidResignKey() override { ++resigned; }
    bool overlayCancelOperation() override
    {
        ++escapes;
        return takesEscape;
    }
    void overlayWindowWillClose() override { ++closed; }

    bool takesEscape;
    QWidget widget;
    QLineEdit* field;
    int resigned = 0, escapes = 0, closed = 0;
};

struct EscapeCounter : QLineEdit {
    using QLineEdit::QLineEdit;
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) ++escapes;
        QLineEdit::keyPressEvent(event);
    }
    int escapes = 0;
};

void press(QWidget* widget)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Escape typed into a widget that has the focus.
void escape(QWidget* widget)
{
    widget->setFocus();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(OverlayHost, KeyStatusEscapeAndClosing)
{
    auto* window = new QWidget;
    window->resize(400, 300);
    auto* content = new EscapeCounter(window);
    content->setGeometry(0, 0, 100, 24);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(runUntil([&] { return window->isActiveWindow(); }));

    OverlayHost* host = OverlayHost::forWindow(content);
    ASSERT_EQ(host, OverlayHost::forWindow(window)); // one per window
    Panel taking(true), passing(false);
    host->addPanel(taking);
    host->addPanel(passing);
    EXPECT_EQ(taking.widget.parentWidget(), window);
    taking.widget.show();
    passing.widget.show();

    // Focus into a panel makes it key; a click inside keeps it, one outside ends it once.
    taking.field->setFocus();
    ASSERT_TRUE(runUntil([&] { return host->keyPanel() == &taking; }));
    press(taking.field);
    EXPECT_EQ(taking.resigned, 0);
    press(window);
    press(window);
    EXPECT_EQ(taking.resigned, 1);
    EXPECT_EQ(host->keyPanel(), nullptr);

    // A click back inside makes it key again; focus moving from one panel to another, then to the
    // window's content.
    press(taking.field);
    EXPECT_EQ(host->keyPanel(), &taking);
    passing.field->setFocus();
    ASSERT_TRUE(runUntil([&] { return host->keyPanel() == &passing; }));
    EXPECT_EQ(taking.resigned, 2);
    content->setFocus();
    ASSERT_TRUE(runUntil([&] { return host->keyPanel() == nullptr; }));
    EXPECT_EQ(passing.resigned, 1);

    // Escape reaches the panel before its field; one it does not take goes on; the window's own
    // fields are left alone.
    escape(taking.field);
    EXPECT_EQ(taking.escapes, 1);
    escape(passing.field);
    EXPECT_EQ(passing.escapes, 1);
    escape(content);
    EXPECT_EQ(content->escapes, 1);
    EXPECT_EQ(taking.escapes + passing.escapes, 2);

    // Hiding the window tells every panel at once; a removed panel is told nothing.
    host->removePanel(passing);
    window->hide();
    EXPECT_EQ(taking.closed, 1);
    EXPECT_EQ(passing.closed, 0);
    EXPECT_FALSE(host->hasPanel(taking));
    taking.widget.setParent(nullptr);
    passing.widget.setParent(nullptr);
    delete window;
}
