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
    // The view reads the system clock for today; the test looks at the day the view took as today
    // (a second reading of the clock may be past midnight).
    {
        CalendarWindow w;
        w.view->setReferenceDate(testsupport::WallClock::now());
        QApplication::processEvents();
        const QImage picture = w.view->grab().toImage();
        BRCalendarController& calendar = w.view->controller();
        BRCalendarDayLayerPtr today;
        for (const auto& unit : calendar.units())
            if (!today) today = unit->layerRepresentingItem(std::make_shared<DatedItem>(unit->todayRange().from));
        ASSERT_TRUE(today);
        // Low in the cell (no items there), in widget pixels (y down).
        const platform::Point inside =
            today->convertPointToLayer({today->bounds().midX(), today->bounds().minY() + 4}, calendar.rootLayer().get());
        const double ratio = picture.devicePixelRatio();
        const QColor cell = picture.pixelColor(int(inside.x * ratio), int((w.view->height() - inside.y) * ratio));
        EXPECT_GT(cell.red(), 200) << cell.name().toStdString();
        EXPECT_GT(cell.red(), cell.green()) << cell.name().toStdString();
        EXPECT_GT(cell.green() - cell.blue(), 30) << cell.name().toStdString();
    }
}
