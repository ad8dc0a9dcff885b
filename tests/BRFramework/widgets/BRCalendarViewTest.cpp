#include "BRFramework/widgets/BRCalendarView.h"

#include "../calendar/CalendarControllerTestSupport.h"
#include "tests/support/SteppedClock.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

using namespace calendartest;

namespace {

// A window whose title bar covers the top `titleBar` points of its content.
class FakeCalendarContentLayout : public BRWindowContentLayout {
public:
    QRectF contentRect() const override { return {0, 0, 600, 700}; }
    QRectF contentLayoutRect() const override { return {0, titleBar, 600, 700 - titleBar}; }
    double titleBar = 0;
};

struct CalendarWindow {
    CalendarWindow()
    {
        window.resize(600, 700);
        view = new BRCalendarView(&window);
        view->setGeometry(0, 0, 600, 700);
        view->setWindowContentLayout(layout);
        view->setReferenceDate(day(2026, 6, 10));
        window.show();
    }
    PinnedEnvironment pinned;
    QWidget window;
    BRCalendarView* view;
    std::shared_ptr<FakeCalendarContentLayout> layout = std::make_shared<FakeCalendarContentLayout>();
};

} // namespace

TEST(BRCalendarViewTest, TheTitleBarOverTheViewBecomesItsTopBorder)
{
    struct Case {
        const char* what;
        double titleBar;
        int viewTop;
        double border;
    } const cases[] = {
        {"no title bar over the content", 0, 0, 0},
        {"a 28-point title bar over the view's top", 28, 0, 28},
        {"a view partly under it", 28, 10, 18},
        {"a view below it", 28, 40, 0},
    };
    for (const Case& c : cases) {
        CalendarWindow w;
        w.layout->titleBar = c.titleBar;
        w.view->move(0, c.viewTop);
        w.view->windowContentLayoutDidChange();
        BRCalendarController& calendar = w.view->controller();
        EXPECT_EQ(calendar.topBorder(), c.border) << c.what;
        // The scope bar starts below the border; units scroll up under both.
        EXPECT_DOUBLE_EQ(calendar.scopeBarFrame().maxY(), w.view->height() - c.border) << c.what;
        EXPECT_GE(calendar.currentUnitGrid().topRows, 1) << c.what;
    }
}

TEST(BRCalendarViewTest, TodaysCellIsDrawnOrange)
{
    // The view reads the system clock for today: a run that a midnight passed (the day read before
    // differs from the one after) looks at a day the view may not have taken as today, and runs
    // again.
    for (int attempt = 0;; ++attempt) {
        CalendarWindow w;
        const platform::Calendar& days = *w.view->controller().formatters().calendar;
        const platform::Date now = platform::Date::now();
        w.view->setReferenceDate(now);
        QApplication::processEvents();
        const QImage picture = w.view->grab().toImage();
        if (days.startOfDay(platform::Date::now()) != days.startOfDay(now) && attempt == 0) continue;
        BRCalendarController& calendar = w.view->controller();
        const auto unit = calendar.unitForDate(now);
        ASSERT_TRUE(unit);
        const auto today = unit->layerRepresentingItem(std::make_shared<DatedItem>(now));
        ASSERT_TRUE(today);
        // Low in the cell (no items there), in widget pixels (y down).
        const platform::Point inside =
            today->convertPointToLayer({today->bounds().midX(), today->bounds().minY() + 4}, calendar.rootLayer().get());
        const double ratio = picture.devicePixelRatio();
        const QColor cell = picture.pixelColor(int(inside.x * ratio), int((w.view->height() - inside.y) * ratio));
        EXPECT_GT(cell.red(), 200) << cell.name().toStdString();
        EXPECT_GT(cell.red(), cell.green()) << cell.name().toStdString();
        EXPECT_GT(cell.green() - cell.blue(), 30) << cell.name().toStdString();
        break;
    }
}
