#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "BRFramework/widgets/BRImageBadgeTextHeartbeatController.h"

#include "BRFramework/BRColors.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <cmath>
#include <numbers>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QImage transparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws the cell into a transparent 200 × 20 picture.
QImage drawn(BRImageBadgeTextCell& cell, const QString& title, bool enabled, QRectF frame = QRectF(0, 0, 200, 20))
{
    QImage image = transparent(int(frame.width()), int(frame.height()));
    QPainter painter(&image);
    cell.drawInteriorWithFrame(painter, frame, title, QApplication::font(), Qt::black, false, enabled);
    return image;
}

int maxAlphaIn(const QImage& image, const QRect& area)
{
    int alpha = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
    return alpha;
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

} // namespace

TEST(BRImageBadgeTextCell, BadgesSitAtTheRightEndTwoPointsApart)
{
    BRImageBadgeTextCell cell;
    cell.badges = {QString("12"), QString("3")};
    const QRectF frame(0, 0, 200, 20);
    bool shortened = true;
    const QRectF rect = cell.badgeRectInFrame(frame, &shortened);
    EXPECT_FALSE(shortened);
    const std::vector<QRectF> pills = cell.badgePills(rect, false);
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_EQ(pills[0].width(), cell.badgeTextSize("12").width() + 9);
    EXPECT_EQ(pills[1].width(), cell.badgeTextSize("3").width() + 9);
    EXPECT_EQ(pills[1].left() - pills[0].right(), 2);
    EXPECT_EQ(pills[1].right(), 200 - 3);
    EXPECT_EQ(rect.right(), 200 - 3);
    EXPECT_EQ(rect.y(), std::trunc((20 - rect.height()) / 2));
    cell.drawBadgesOnTop = true;
    EXPECT_EQ(cell.badgeRectInFrame(frame).y(), 2);

    // Drawing keeps the badges' place and leaves the title the rest less a gap of 6.
    cell.drawBadgesOnTop = false;
    drawn(cell, "Title", true);
    EXPECT_EQ(cell.lastBadgeRect(), rect);
    EXPECT_EQ(cell.remainingCellFrameAfterDrawingParts(), QRectF(0, 0, 200 - rect.width() - 6, 20));
}

// Too wide for half the row: the short forms; still too wide: no badges, the title keeps the row.
TEST(BRImageBadgeTextCell, WideBadgesShortenThenDisappear)
{
    BRImageBadgeTextCell cell;
    cell.badges = {QString("Running"), QString("Cycling"), QString("7")};
    cell.shortBadges = {"R"};
    EXPECT_EQ(cell.badgeAtIndex(0, true), "R");              // its short form
    EXPECT_EQ(cell.badgeAtIndex(1, true), QString("C…"));    // first character and an ellipsis
    EXPECT_EQ(cell.badgeAtIndex(2, true), "7");              // short already
    const double full = cell.badgeRectInFrameShortened(QRectF(0, 0, 1000, 20), false).width();
    const double brief = cell.badgeRectInFrameShortened(QRectF(0, 0, 1000, 20), true).width();
    ASSERT_LT(brief, full);
    struct Case {
        double frameWidth;
        bool shorten;
        double width;
    };
    const Case cases[] = {{2 * full, false, full}, {2 * full - 2, true, brief}, {2 * brief, true, brief},
                          {2 * brief - 2, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        bool shortened = false;
        const QRectF rect = cell.badgeRectInFrame(QRectF(0, 0, c.frameWidth, 20), &shortened);
        EXPECT_EQ(shortened, c.shorten);
        EXPECT_EQ(rect.width(), c.width);
    }
    drawn(cell, "Title", true, QRectF(0, 0, 2 * brief - 2, 20));
    EXPECT_EQ(cell.remainingCellFrameAfterDrawingParts(), QRectF(0, 0, 2 * brief - 2, 20));
}

TEST(BRImageBadgeTextCell, AColourBadgeIsAPlainPillAsWideAsP)
{
    BRImageBadgeTextCell cell;
    const Color red = Color::calibratedRGB(1, 0, 0);
    cell.badges = {red};
    const QRectF rect = cell.badgeRectInFrame(QRectF(0, 0, 200, 20));
    EXPECT_EQ(rect.width(), cell.badgeTextSize("P").width() + 9);
    EXPECT_EQ(cell.badgeColorAtIndex(0), red);
    const QImage image = drawn(cell, QString(), true);
    EXPECT_EQ(image.pixelColor(rect.center().toPoint()), QColor(Qt::red));
}

// In a disabled view the icon, the badge fill and the title are at opacity 0.3; badge text is not.
TEST(BRImageBadgeTextCell, ADisabledViewDrawsAtOpacityPointThreeButBadgeTextStaysOpaque)
{
    BRImageBadgeTextCell cell;
    cell.image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
    cell.image.fill(Qt::blue);
    cell.badges = {QString("88")};
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        const QImage image = drawn(cell, QString(QChar(0x2588)), enabled); // one block: glyphs do not overlap
        const int expected = enabled ? 255 : int(std::lround(0.3 * 255));
        EXPECT_NEAR(qAlpha(image.pixel(10, 10)), expected, 2) << "icon";
        const QRectF badge = cell.lastBadgeRect();
        EXPECT_NEAR(qAlpha(image.pixel(int(badge.left()) + 2, int(badge.center().y()))), expected, 2) << "badge fill";
        EXPECT_GE(maxAlphaIn(image, badge.adjusted(4, 0, -5, 0).toRect()), 200) << "badge text";
        const QRectF title = cell.remainingCellFrameAfterDrawingParts();
        EXPECT_NEAR(maxAlphaIn(image, title.toRect()), expected, 3) << "title";
    }
}

TEST(BRImageBadgeTextCell, TheWheelTurnsOnceInTwelveStepsInTheRowsRightSquare)
{
    BRImageBadgeTextCell cell;
    cell.showProgress = true;
    cell.skipDefaultDrawing = true;
    const QImage image = drawn(cell, QString(), true);
    EXPECT_EQ(maxAlphaIn(image, QRect(0, 0, 180, 20)), 0);
    EXPECT_GT(maxAlphaIn(image, QRect(180, 0, 20, 20)), 0);
    EXPECT_EQ(cell.remainingCellFrameAfterDrawingParts(), QRectF(0, 0, 180, 20));

    // A 20-point square: spokes from 0.27 × 16 to 0.48 × 16 around (190, 10); 0.23 and 0.38 from 32.
    struct Case {
        QRectF square;
        double inner, outer;
        QPointF centre;
    };
    const Case cases[] = {{QRectF(180, 0, 20, 20), 0.27 * 16, 0.48 * 16, QPointF(190, 10)},
                          {QRectF(0, 0, 40, 40), 0.23 * 36, 0.38 * 36, QPointF(20, 20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.square.width());
        for (const auto& spoke : cell.progressSpokes(c.square, false)) {
            EXPECT_NEAR(distance(spoke.from, c.centre), c.inner, 1e-9);
            EXPECT_NEAR(distance(spoke.to, c.centre), c.outer, 1e-9);
        }
    }

    // The darkest spoke (the first) steps 30° on each advance and is back after twelve.
    const auto darkestAngle = [&] {
        const auto spoke = cell.progressSpokes(QRectF(180, 0, 20, 20), false).front();
        EXPECT_EQ(spoke.color, Color::calibratedWhite(0, 0.8).toQColor());
        return std::fmod(std::atan2(spoke.to.y() - 10, spoke.to.x() - 190) * 180 / std::numbers::pi + 720, 360);
    };
    EXPECT_NEAR(darkestAngle(), 270, 1e-6);
    cell.nextProgressStep();
    EXPECT_NEAR(darkestAngle(), 300, 1e-6);
    for (int step = 1; step < 12; ++step) cell.nextProgressStep();
    EXPECT_EQ(cell.progressValue(), 0.0);
    EXPECT_NEAR(darkestAngle(), 270, 1e-6);
}

// The heartbeat runs on the interface clock, whose calls the main thread's event loop runs also
// inside a nested loop (the clock's own tests show that), so it keeps turning while a menu runs
// its own loop.
TEST(BRImageBadgeTextHeartbeatController, TheWheelTurnsWhileAMenuIsOpen)
{
    testsupport::SteppedClock clock;
    QStandardItemModel model(3, 1);
    QTableView table;
    auto* cell = new BRImageBadgeTextCell(&table);
    table.setItemDelegateForColumn(0, cell);
    table.setModel(&model);
    table.show();
    BRImageBadgeTextHeartbeatController heartbeat(&table, 0);
    heartbeat.startAnimation();
    ASSERT_TRUE(heartbeat.heartbeatTimer());

    // Inside the menu's loop: three heartbeats' time passes, a step of the wheel each.
    QMenu menu;
    menu.addAction("Item");
    QTimer::singleShot(0, &menu, [&] {
        clock.advance(3.5 * BRImageBadgeTextHeartbeatController::kHeartbeatInterval);
        menu.close();
    });
    menu.exec(QPoint(0, 0));
    EXPECT_NEAR(cell->progressValue(), 3.0 / 12, 1e-9);

    // Closing the window stops it for good.
    table.close();
    EXPECT_FALSE(heartbeat.heartbeatTimer());
    const double phase = cell->progressValue();
    heartbeat.animate();
    EXPECT_EQ(cell->progressValue(), phase);
}
