// Every marker class in the four types and under a light and a dark tint, drawn as a layer host
// shows them at 1x and 2x, against reviewed pictures (tests/fixtures/controls/marker-sheet-*.png;
// BR_WRITE_MARKER_PICTURES=1 writes them anew instead of comparing, to be looked at before they are
// kept). The same sheet, with labels, is drawn by tools/marker_sheet.
#include "tools/marker_sheet/MarkerSheet.h"

#include "MarkerTestSupport.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

TEST(MarkerPictures, SheetMatchesTheReviewedPictures)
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

        QImage reference(testsupport::fixturePath(path));
        ASSERT_FALSE(reference.isNull()) << qPrintable(path);
        reference = reference.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(reference.size(), current.size());
        // Text antialiasing may differ by a few levels between font builds; a shape moved by a
        // point or a wrong colour differs in many pixels by far more.
        int differing = 0, worst = 0;
        for (int y = 0; y < current.height(); ++y) {
            for (int x = 0; x < current.width(); ++x) {
                const int d = markertest::channelDistance(current.pixelColor(x, y), reference.pixelColor(x, y));
                worst = std::max(worst, d);
                if (d > 24) ++differing;
            }
        }
        EXPECT_LE(differing, current.width() * current.height() / 2000) << "worst channel difference " << worst;
    }
}
