/*
 * Drives the range view with Qt mouse events and with direct calls to its controller, and checks
 * who receives clicks, colours and focus. Each view is 300 by 104 and shows ranges built from 0,
 * 10 and 20. The colour panel is one object shared by the whole process, so a test that clicks a
 * range releases the panel before it ends, by giveBack or by destroying the view.
 */
#include "BRFramework/widgets/BRValueRangesView.h"
#include "platform/appkit/ColorPanel.h"
#include "tests/BRFramework/controls/ValueRangesTestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;
using namespace rangestest;

namespace {

// Counts the presses that reach it.
struct PressCounter : QWidget {
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
    int presses = 0;
};

// The events go to the QWindow and not to the view, so Qt itself picks the widget under the point;
// sending them to the view would bypass the very choice under test. The window must have been
// shown, since windowHandle() is null before a native window exists.
void pressInWindow(QWidget& window, QPointF at)
{
    QWindow* handle = window.windowHandle();
    const QPointF global = window.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // The release also ends Qt's mouse grab, so the next press is matched to a widget afresh.
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

} // namespace

TEST(BRValueRangesView, IgnoringMousePassesClicksToTheWidgetBeneath)
{
    PressCounter window;
    auto* view = new BRValueRangesView(&window);
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    view->setGeometry(0, 0, 300, 104);
    window.resize(300, 104);
    view->setRanges(ranges({0, 10, 20}), false, 1, false, false);
    window.show();
    const QPointF inRange(150, 52);

    pressInWindow(window, inRange);
    EXPECT_EQ(window.presses, 0);
    EXPECT_EQ(delegate.clicks.size(), 1u);

    view->setIgnoreMouseEvents(true);
    pressInWindow(window, inRange);
    EXPECT_EQ(window.presses, 1);
    EXPECT_EQ(delegate.clicks.size(), 1u);
    ColorPanel::shared().giveBack(view);
}

TEST(BRValueRangesView, TakesTheSharedColourPanelOverAndGivesItBack)
{
    auto view = std::make_unique<BRValueRangesView>();
    view->resize(300, 104);
    view->show();
    const Color start = Color::calibratedRGB(0.8, 0.2, 0.2, 1.0);
    auto list = ranges({0, 10, 20});
    list[1]->setColor(start);
    view->setRanges(list, false, 1, false, false);
    // The press falls on list[1], whose colour the panel must then show.
    view->controller().mouseDown(mouse(InputEventType::MouseDown, {100, 52}));

    ColorPanel& panel = ColorPanel::shared();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.color().isApproximatelyEqual(start, 0.01));
    EXPECT_TRUE(panel.dialog().testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_FALSE(panel.dialog().isModal());
    // Only the current colour changes; the range must follow without the dialog being accepted.
    panel.dialog().setCurrentColor(QColor(10, 20, 30, 128));
    EXPECT_TRUE(list[1]->color()->isApproximatelyEqual(Color::fromQColor(QColor(10, 20, 30, 128)), 0.01));

    view.reset();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.target(), nullptr);
    // No check follows: the line passes if the change reaches nothing that belonged to the
    // destroyed view.
    panel.dialog().setCurrentColor(QColor(1, 2, 3)); // nobody listens any more
}

TEST(BRValueRangesView, TakesTheFocusOnlyFromTab)
{
    BRValueRangesView view;
    view.resize(300, 104);
    view.show();
    view.setRanges(ranges({0, 10, 20}), false, 1, false, false);
    EXPECT_FALSE(view.focusIn(FocusReason::Click));
    EXPECT_TRUE(view.focusIn(FocusReason::Tab));
    EXPECT_TRUE(view.controller().focused());
    view.focusLost();
    EXPECT_FALSE(view.controller().focused());
    EXPECT_EQ(view.controller().keyboardDivider(), nullptr);
}
