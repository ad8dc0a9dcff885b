// A press and drag on a window's background moves the window; a click asks the window system
// nothing, so that a window manager does not take the keys typed after it for a move.
#include "platform/appkit/WindowBackgroundDrag.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

using platform::WindowBackgroundDrag;

TEST(WindowBackgroundDrag, TheWindowSystemIsAskedOnlyOnceThePointerHasMovedTheDragDistance)
{
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const QPointF press(200, 150);
    struct Case {
        const char* name;
        std::vector<QPointF> moves; // pointer offsets from the press, in order
        bool systemTakesIt;
        int asked;          // how often the window system was asked
        QPoint frameOffset; // how far the frame moved by itself
    };
    const Case cases[] = {
        {"a click", {}, true, 0, {}},
        {"a move short of the drag distance", {QPointF(distance - 1, 0)}, true, 0, {}},
        {"a drag the window system takes", {QPointF(distance, 0), QPointF(40, 20)}, true, 1, {}},
        {"a drag the window system declines",
         {QPointF(3, 0), QPointF(distance + 5, 0), QPointF(40, 20)},
         false,
         1,
         QPoint(40, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.move(50, 60);
        int asked = 0;
        WindowBackgroundDrag drag([&](QWidget* moved) {
            EXPECT_EQ(moved, &window);
            ++asked;
            return c.systemTakesIt;
        });
        drag.begin(&window, press);
        for (const QPointF& by : c.moves) drag.moveTo(press + by);
        drag.end();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(window.pos(), QPoint(50, 60) + c.frameOffset);
    }
}
