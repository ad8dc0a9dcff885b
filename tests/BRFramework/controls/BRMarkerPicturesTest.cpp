// Every marker class in the four types and under a light and a dark tint, drawn as a layer host
// shows them at 1x and 2x, against reviewed pictures (tests/fixtures/controls/marker-sheet-*.png;
// BR_WRITE_MARKER_PICTURES=1 writes them anew instead of comparing, to be looked at before they are
// kept). The same sheet, with labels, is drawn by tools/marker_sheet.
//
// The pictures are compared cell by cell, each marker on its own: a marker moved by one pixel, or
// one type's colour changed, fails its cell, however small against the whole sheet.
#include "tests/scenes/MarkerSheet.h"

#include "MarkerTestSupport.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

struct Cell {
    int row, column;
};

// The cell's pixels in a sheet drawn at scale.
QRect cellRect(Cell cell, double scale)
{
    const int left = int(markersheet::kCellWidth * cell.column * scale), top = int(markersheet::kCellHeight * cell.row * scale);
    return QRect(left, top, int(markersheet::kCellWidth * scale), int(markersheet::kCellHeight * scale));
}

// What differs in one cell: the pixels whose colour is off by more than text antialiasing between
// font builds makes (a few levels), and how far the cell's mean colour moved (in levels, the worst
// channel): a shape moved changes the first, a colour changed the second.
struct CellDifference {
    int differingPixels = 0;
    double meanShift = 0;
};

CellDifference compareCell(const QImage& current, const QImage& reference, const QRect& rect)
{
    CellDifference difference;
    double sum[3] = {0, 0, 0};
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor a = current.pixelColor(x, y), b = reference.pixelColor(x, y);
            if (markertest::channelDistance(a, b) > 24) ++difference.differingPixels;
            sum[0] += a.red() - b.red();
            sum[1] += a.green() - b.green();
            sum[2] += a.blue() - b.blue();
        }
    }
    const double pixels = double(rect.width()) * rect.height();
    for (const double channel : sum) difference.meanShift = std::max(difference.meanShift, std::abs(channel) / pixels);
    return difference;
}

// The cells that differ beyond antialiasing: more than a few pixels (per 1x cell), or a mean moved
// by a level or more.
std::vector<std::pair<int, int>> differingCells(const QImage& current, const QImage& reference, double scale)
{
    std::vector<std::pair<int, int>> cells;
    const int allowedPixels = int(4 * scale * scale);
    for (int row = 0; row < markersheet::kRows; ++row)
        for (int column = 0; column < markersheet::kColumns; ++column) {
            const CellDifference d = compareCell(current, reference, cellRect({row, column}, scale));
            if (d.differingPixels > allowedPixels || d.meanShift >= 1.0) cells.emplace_back(row, column);
        }
    return cells;
}

QImage referencePicture(const QString& path)
{
    QImage reference(testsupport::fixturePath(path));
    return reference.isNull() ? reference : reference.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(MarkerPictures, EachMarkerOfTheSheetMatchesTheReviewedPictures)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        markersheet::Sheet sheet;
        const QImage current = markersheet::drawMarkerSheet(scale, sheet);
        const QString path = QStringLiteral("controls/marker-sheet-%1x.png").arg(int(scale));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        current.save(&buffer, "PNG");
        if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_MARKER_PICTURES", path, png)) continue;

        const QImage reference = referencePicture(path);
        ASSERT_FALSE(reference.isNull()) << qPrintable(path);
        ASSERT_EQ(reference.size(), current.size());
        for (const auto& [row, column] : differingCells(current, reference, scale))
            ADD_FAILURE() << "the " << markersheet::kRowNames[row] << " marker of column " << column << " differs";
    }
}

// The comparison itself: a star moved by one pixel, and one type's tint changed a little, are each
// found in their cell and nowhere else.
TEST(MarkerPictures, AOnePixelShiftOrATintChangeOfOneMarkerFailsItsCell)
{
    const double scale = 1.0;
    const QImage reference = referencePicture(QStringLiteral("controls/marker-sheet-1x.png"));
    ASSERT_FALSE(reference.isNull());
    const int starRow = 6;
    ASSERT_STREQ(markersheet::kRowNames[starRow], "star");

    // The star of the first type one pixel to the right.
    QImage shifted = reference.copy();
    const QRect star = cellRect({starRow, 0}, scale);
    for (int y = star.top(); y <= star.bottom(); ++y)
        for (int x = star.right(); x > star.left(); --x) shifted.setPixelColor(x, y, reference.pixelColor(x - 1, y));
    EXPECT_EQ(differingCells(shifted, reference, scale), (std::vector<std::pair<int, int>>{{starRow, 0}}));

    // The second type's bubble a little bluer (its colour drawn from another tint).
    QImage tinted = reference.copy();
    const QRect bubble = cellRect({0, 1}, scale);
    for (int y = bubble.top(); y <= bubble.bottom(); ++y)
        for (int x = bubble.left(); x <= bubble.right(); ++x) {
            const QColor c = reference.pixelColor(x, y);
            if (c != QColor(Qt::white)) tinted.setPixelColor(x, y, QColor(c.red(), c.green(), std::min(255, c.blue() + 16)));
        }
    EXPECT_EQ(differingCells(tinted, reference, scale), (std::vector<std::pair<int, int>>{{0, 1}}));
}
