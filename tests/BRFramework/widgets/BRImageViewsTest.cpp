/*
 * Exercises the picture-showing widgets without a visible window. Geometry is asked for directly,
 * while painting is read back by rendering a widget into an in-memory image and probing single
 * pixels. Input arrives as hand-built Qt events sent through QApplication, so the widgets' own
 * handlers run and their verdict is read from the event afterwards. Dropped pictures travel from a
 * temporary file through the drag to a recording delegate. The blur animation is sampled on a
 * stepped clock, and image cache keys tell reused pictures from new ones.
 */
#include "BRFramework/widgets/BRBorderedImageView.h"
#include "BRFramework/widgets/BRColorCell.h"
#include "BRFramework/widgets/BRGradientBackgroundView.h"
#include "BRFramework/widgets/BRImageView.h"
#include "BRFramework/widgets/BRSimpleImageView.h"

#include "BRFramework/BRImages.h"
#include "platform/graphics/GraphicsContext.h"
#include "support/PngHeader.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <set>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QImage solid(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The image takes the widget's current size, so resize the widget first. DrawChildren alone leaves
// out the window background, and the transparent fill keeps unpainted pixels at alpha 0 instead of
// uninitialised memory.
QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Keeps the delivered pictures in order of arrival, so a test can check both how many drops came
// through and what they carried.
struct DropLog : BRBorderedImageViewDelegate {
    void BRBorderedImageViewDidReceiveDroppedImage(BRBorderedImageView&, const QImage& image) override
    {
        received.push_back(image);
    }
    std::vector<QImage> received;
};

// The QFile closes on return, so the bytes are flushed before a caller uses the path. A failed
// open is recorded as a failure but does not stop the test.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testsupport::temporaryFolder() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(BRBorderedImageView, PicturesAreCroppedIntoTheWellsArea)
{
    // A case starts from a default well and changes only what its setup touches. Inset i leaves a
    // picture area of 100 - 2i a side, so 9 gives 82. A square crop of the 300 by 200 picture
    // keeps the full height and starts at (300 - 200) / 2 = 50.
    struct Case {
        const char* name;
        std::function<void(BRBorderedImageView&)> setup;
        double inset, radius;
        Rect pictureArea, crop;
    };
    // In the spilling row, inset 12 leaves 76 of 100, so the crop shrinks to 0.76 * 200 = 152 and
    // is centred at (300 - 152) / 2 = 74 and (200 - 152) / 2 = 24. The other rows crop 200
    // whatever their inset.
    const Case cases[] = {
        {"centred square crop", [](BRBorderedImageView&) {}, 9, 10, Rect(9, 9, 82, 82), Rect(50, 0, 200, 200)},
        {"fills the frame", [](BRBorderedImageView& v) { v.fillsFrame = true; }, 0, 0, Rect(0, 0, 100, 100),
         Rect(50, 0, 200, 200)},
        {"round border of width 3", [](BRBorderedImageView& v) { v.roundBorder = true, v.borderWidth = 3; }, 3, 0,
         Rect(3, 3, 94, 94), Rect(50, 0, 200, 200)},
        {"small, not spilling", [](BRBorderedImageView& v) { v.smallSize = true; }, 5, 5, Rect(5, 5, 90, 90),
         Rect(50, 0, 200, 200)},
        // Spilling: the crop is the frame's aspect less the inset's share of it.
        {"normal, spilling over", [](BRBorderedImageView& v) { v.spillOverBorder = true; }, 12, 10, Rect(12, 12, 76, 76),
         Rect(74, 24, 152, 152)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BRBorderedImageView well;
        c.setup(well);
        // Frame and picture size are passed in, so the well needs neither an image nor a resize
        // here.
        const auto layout = well.layoutForPicture(Rect(0, 0, 100, 100), Size{300, 200});
        EXPECT_EQ(layout.inset, c.inset);
        EXPECT_EQ(layout.radius, c.radius);
        EXPECT_EQ(layout.pictureArea, c.pictureArea);
        EXPECT_EQ(layout.crop, c.crop);
    }
}

// Drawn: without fillsFrame the corners are clipped (and a selection plate shows); with it the
// picture covers the corners, selected or not.
TEST(BRBorderedImageView, FillsFrameNeitherClipsNorPlates)
{
    BRBorderedImageView well;
    well.resize(100, 100);
    well.setImage(solid(300, 200, Qt::red));
    well.selected = true;
    QImage image = rendered(well);
    // With an inset of 9, as in the layout cases, (2, 2) lies outside the picture area and (50,
    // 50) well inside it.
    EXPECT_NE(image.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red));
    // The same well stays selected, so the second rendering shows the effect of this flag alone.
    // Opposite corners are probed to catch an area that falls short at the far edges.
    well.fillsFrame = true;
    image = rendered(well);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(99, 99), QColor(Qt::red));
}

// Dropped pictures are outside input: a text file, an address, a picture beyond the pixel cap and
// any drag without a delegate are refused; an image file shows during the drag and goes to the
// delegate only.
TEST(BRBorderedImageView, DropsTakeLocalPictureFilesForTheDelegateOnly)
{
    const QString picture = writeFile("drop.png", PNGDataRepresentation(solid(30, 20, Qt::green)));
    const QString text = writeFile("notes.txt", "not a picture");
    // 100,000 by 100,000 is ten billion pixels.
    const QString huge = writeFile("huge.png", testsupport::pngClaimingSize(100'000, 100'000));
    const auto urls = [](const QList<QUrl>& list) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    };
    BRBorderedImageView well;
    well.resize(80, 80);
    DropLog delegate;
    // Returns whether the well took the drag as a copy. A refused drag is closed with a leave
    // event; an accepted one stays open, so the caller must follow it with a drop or a leave.
    const auto enters = [&](const QMimeData& data) {
        QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&well, &enter);
        const bool accepted = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        QDragLeaveEvent leave;
        if (!accepted) QApplication::sendEvent(&well, &leave);
        return accepted;
    };

    // This same picture is accepted further down, so the missing delegate is the only reason for
    // refusing it here.
    EXPECT_FALSE(enters(*urls({QUrl::fromLocalFile(picture)}))) << "no delegate";
    well.setTarget(&delegate);
    EXPECT_FALSE(enters(*urls({QUrl::fromLocalFile(text)})));
    EXPECT_FALSE(enters(*urls({QUrl::fromLocalFile(huge)})));
    // The address ends in the same file name as the accepted picture, so it is refused for not
    // being local.
    EXPECT_FALSE(enters(*urls({QUrl("http://example.org/drop.png")})));
    EXPECT_FALSE(well.dragInProgress());

    // Held in a variable because Qt's drag events keep only a pointer to the mime data: it has to
    // outlive the enter, the drop and the second drag below.
    const auto file = urls({QUrl::fromLocalFile(picture)});
    ASSERT_TRUE(enters(*file));
    EXPECT_TRUE(well.dragInProgress());
    EXPECT_EQ(well.dragImage().size(), QSize(30, 20));
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, file.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&well, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(delegate.received.size(), 1u);
    EXPECT_EQ(delegate.received[0].size(), QSize(30, 20));
    EXPECT_TRUE(well.image().isNull());
    // The drop itself has to clear the drag state, since Qt sends no leave event after a drop.
    EXPECT_FALSE(well.dragInProgress());
    EXPECT_TRUE(well.dragImage().isNull());

    // Leaving ends the drag's picture too.
    ASSERT_TRUE(enters(*file));
    QDragLeaveEvent leave;
    QApplication::sendEvent(&well, &leave);
    EXPECT_FALSE(well.dragInProgress());
}

// In a dark row the swatch's shadow is white and straight under it; elsewhere dark grey, 2 down.
TEST(BRColorCell, ADarkRowGivesAWhiteShadowWithoutOffset)
{
    const Shadow dark = BRColorCell::swatchShadow(true), light = BRColorCell::swatchShadow(false);
    EXPECT_EQ(dark.offset, (Size{0, 0}));
    EXPECT_EQ(dark.color, Color::calibratedWhite(1, 0.5));
    EXPECT_EQ(light.offset, (Size{0, -2}));
    EXPECT_EQ(light.color, Color::calibratedWhite(0.2, 0.5));
    // Exact centring would give (40 - 14) / 2 = 13 and (20 - 14) / 2 = 3; the swatch sits half a
    // unit off on both axes.
    EXPECT_EQ(BRColorCell::swatchRect(Rect(0, 0, 40, 20)), Rect(13.5, 2.5, 14, 14));

    // Drawn on black: the white shadow shows beside the swatch.
    BRColorCell cell;
    cell.setHasDarkBackground(true);
    QImage image = solid(40, 20, Qt::black);
    {
        // The inner scope ends the painter before the pixels are read. FlipY{20} matches the image
        // height, turning the cell's upward y axis into the image's downward one.
        QPainter painter(&image);
        GraphicsContext context(painter, FlipY{20});
        cell.drawWithFrame(context, Rect(0, 0, 40, 20), Color::calibratedRGB(0, 0, 1));
    }
    // The swatch begins at x 13.5, so column 12 lies just outside it and any light there comes
    // from the shadow. The point (20, 12) is inside the blue.
    EXPECT_GT(image.pixelColor(12, 10).red(), 20);
    EXPECT_GT(image.pixelColor(20, 12).blue(), 150);
}

TEST(BRGradientBackgroundView, TheStartColourIsAtTheTopAndReversedAtTheBottom)
{
    BRGradientBackgroundView normal;
    BRReverseGradientBackgroundView reverse;
    const QColor start = normal.backgroundStartColor().toQColor(), end = normal.backgroundEndColor().toQColor();
    // With equal colours the checks below would pass whichever way the gradient ran, so the test
    // stops here.
    ASSERT_NE(start, end);
    // Row 0 is painted for its centre, half a row into 100, so the gradient has already moved 0.5
    // percent, at most about 1.3 of 255 levels. A tolerance of 3 covers that and rounding.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    for (QWidget* view : {static_cast<QWidget*>(&normal), static_cast<QWidget*>(&reverse)}) view->resize(20, 100);
    const QImage down = rendered(normal), up = rendered(reverse);
    EXPECT_TRUE(near(down.pixelColor(10, 0), start));
    EXPECT_TRUE(near(down.pixelColor(10, 99), end));
    EXPECT_TRUE(near(up.pixelColor(10, 0), end));
    EXPECT_TRUE(near(up.pixelColor(10, 99), start));
}

TEST(BRImageView, SendsOncePerSingleClickAndNeverOnTheDoubleClick)
{
    BRImageView view;
    view.resize(40, 40);
    int sent = 0;
    view.action = [&](BRImageView&) { ++sent; };
    // Returns whether the event was kept. Qt creates events accepted, so false means the view
    // ignored it.
    const auto press = [&](QEvent::Type type) {
        QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    };
    press(QEvent::MouseButtonPress);
    EXPECT_EQ(sent, 0) << "forwardClicks off";
    view.setForwardClicks(true);
    press(QEvent::MouseButtonPress);
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(press(QEvent::MouseButtonDblClick)) << "the double click goes on to the parent";
    EXPECT_EQ(sent, 1);
    // Forwarding is still on, so being disabled must be enough to silence the press.
    view.setEnabled(false);
    press(QEvent::MouseButtonPress);
    EXPECT_EQ(sent, 1);
}

// The grey and blurred pictures are made once: showing the same picture again draws what was
// made, and the endless reversing blur cycles through the same few pictures.
TEST(BRSimpleImageView, FiltersAreMadeOnceAndTheBlurCyclesThroughItsSteps)
{
    testsupport::SteppedClock clock;
    // Blue fills columns 0 to 19 and red the rest, which puts a sharp edge between 19 and 20 for
    // the blur to soften.
    QImage picture = solid(40, 40, Qt::red);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 40; ++y) picture.setPixelColor(x, y, Qt::blue);
    BRSimpleImageView view;
    view.resize(40, 40);
    view.setImage(picture);
    view.setupGrayscale();
    const QImage gray = view.displayedImage();
    const QColor sample = gray.pixelColor(30, 20);
    EXPECT_TRUE(sample.red() == sample.green() && sample.green() == sample.blue());
    view.setImage(picture);
    // Copies of a QImage share their cache key while a newly filtered one gets its own, so equal
    // keys show reuse.
    EXPECT_EQ(view.displayedImage().cacheKey(), gray.cacheKey());

    view.setupBlurFilterWithRadius(0);
    view.animateBlurTo(6, true, true);
    // One cycle is 1.5 s there and 1.5 s back; the second cycle shows only pictures of the first.
    const auto cycle = [&] {
        std::set<qint64> pictures;
        // Sixty steps of 0.05 s make 3 s, one whole trip there and back, so each call ends near
        // radius 0 again.
        for (int k = 0; k < 60; ++k) {
            clock.advance(0.05);
            pictures.insert(view.displayedImage().cacheKey());
        }
        return pictures;
    };
    const std::set<qint64> first = cycle();
    EXPECT_NEAR(view.blurRadius(), 0, 0.3);
    const std::set<qint64> second = cycle();
    // At least three pictures show that the blur moves; the upper bound shows that pictures are
    // made per step of the radius, not per sample.
    EXPECT_GE(first.size(), 3u);
    EXPECT_LE(first.size(), size_t(BRSimpleImageView::kBlurAnimationSteps));
    // std::includes needs sorted ranges, which std::set provides.
    EXPECT_TRUE(std::includes(first.begin(), first.end(), second.begin(), second.end()));
    // Half a cycle after two whole ones, the blur is at its peak.
    clock.advance(1.5);
    EXPECT_NEAR(view.blurRadius(), 6, 0.3);
    // Blurred, the sharp edge between the halves is gone.
    EXPECT_GT(view.displayedImage().pixelColor(19, 20).red(), gray.pixelColor(19, 20).red() + 5);
}
