#include "BRFramework/BRColors.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "CalendarTestSupport.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace calendartest;
using platform::Rect;

namespace {

// The pixel at a point of a layer drawn at 1x (y up, as the layer's coordinates).
QColor probe(const QImage& image, double x, double y) { return image.pixelColor(int(x), image.height() - 1 - int(y)); }

} // namespace

// A week around today, without items: today's cell is filled and framed, other days stay clear
// (the calendar is transparent), a hovered tab is a light patch behind the number.
TEST(BRCalendarUnitDrawingTest, TodayIsFilledTheTabShowsAndTheUnitGroundOnlyWhenOpaque)
{
    PinnedEnvironment pinned;
    Host host;
    auto preferences = std::make_shared<BRCalendarPreferences>();
    const auto unit = std::make_shared<BRCalendarUnitController>(&host, BRCalendarFormatters::current(), preferences,
                                                                 nullptr, testsupport::WallClock::now(),
                                                                 BRCalendarDisplayModeWeek, Rect(0, 0, 216, 135));
    unit->setTextMeasurer(&fixedMeasure);
    unit->updateContent();
    // Today as the unit took it (the clock is read once, by the unit: a second reading may be past
    // midnight).
    const BRCalendarDayLayerPtr today = unit->layerRepresentingItem(std::make_shared<Item>(unit->todayRange().from));
    ASSERT_TRUE(today);
    const BRCalendarDayLayerPtr other = unit->dayLayers()[today == unit->dayLayers()[0] ? 1 : 0];

    const QImage todayImage = drawLayer(*unit, *today);
    const QColor fill = probe(todayImage, 15, 40);
    EXPECT_GT(fill.alpha(), 200); // a half-transparent white blended with orange
    EXPECT_GT(fill.red(), fill.blue() + 40); // orange
    const QColor frame = probe(todayImage, 0, 40);
    EXPECT_LT(frame.blue(), 60); // the dark orange border

    other->setHighlightState(BRCalendarHighlightHovered);
    const QImage otherImage = drawLayer(*unit, *other);
    EXPECT_EQ(probe(otherImage, 15, 40).alpha(), 0);
    const Rect tab = other->highlightBounds();
    ASSERT_FALSE(tab.isEmpty());
    const QColor patch = probe(otherImage, tab.minX() + 2, tab.midY());
    EXPECT_NEAR(patch.alphaF(), 0.8, 0.02);
    EXPECT_EQ(patch.red(), 255);

    // The unit's own layer: nothing while transparent, the grey ground of the days when not.
    EXPECT_EQ(probe(drawLayer(*unit, *unit->layer()), 100, 50).alpha(), 0);
    preferences->setTransparentBackground(false);
    const QColor ground = probe(drawLayer(*unit, *unit->layer()), 100, 50);
    EXPECT_EQ(ground.alpha(), 255);
    EXPECT_LT(ground.red(), 240);
    EXPECT_GT(ground.red(), 170);
}
