// Draws a window with a zones bar (five zones, one divider hovered) above two display gauges, an
// angle dial, two link fields and a two-part popup button, and saves it as a PNG to look at (run by
// hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 800x600x24" env QT_QPA_PLATFORM=xcb build/tools/ranges_scene ranges-1x.png
//   xvfb-run -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/ranges_scene ranges-2x.png
// Offscreen (QT_QPA_PLATFORM=offscreen) works as well.
#include "BRFramework/widgets/BRAngleSliderView.h"
#include "BRFramework/widgets/BRHyperLinkTextField.h"
#include "BRFramework/widgets/BRHyperlinkTextField2.h"
#include "BRFramework/widgets/BRPopupButtonCell.h"
#include "BRFramework/widgets/BRValueRangesView.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace platform;

namespace {

// Builds one widget tree in main, shows it, and leaves the rest to two chained timers that run
// inside the event loop: the first sends a made-up mouse move to the zones bar's controller, the
// second grabs the window, writes the file and quits. The bar and the two gauges are the same view
// class set up in different ways, and both ask a ZoneTexts delegate for the text of a range. The
// delegates are locals of main handed over by address, so they stay in place for as long as the
// event loop runs.
struct ZoneTexts : BRValueRangesViewDelegate {
    explicit ZoneTexts(QString unit) : unit(std::move(unit)) {}
    QString valueRangesNeedsTextForRange(BRValueRangesViewController&, const BRValueRange& range) override
    {
        // The text shows the upper end of the range, and whole numbers get no decimals: 125 with
        // the unit " bpm" reads "125 bpm".
        return QString::number(range.maxValue()) + unit;
    }
    // Clicks and finished drags need no answer here, as the scene only supplies texts.
    void valueRangesDidClickRange(BRValueRangesViewController&, BRValueRange*) override {}
    void valueRangesDidCompleteDragOfRange(BRValueRangesViewController&, BRValueRange&) override {}
    QString unit;
};

QImage northArrow()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before the arrow is painted over
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(32, 4);
    arrow.lineTo(44, 56);
    // The notch at y 46 lies above the two tail corners at y 56, and y grows downwards, so the tip
    // at y 4 points up while the image is not turned.
    arrow.lineTo(32, 46);
    arrow.lineTo(20, 56);
    arrow.closeSubpath();
    painter.fillPath(arrow, QColor(60, 60, 70));
    return image;
}

// Returns a view without a parent, so the caller has to put it into a layout, which gives it an
// owner. The value should lie between 0 and 10, because it is placed between those two fixed
// entries and the list is meant to ascend.
BRValueRangesView* gauge(double value, const Color& colour, BRValueRangesViewDelegate* texts)
{
    auto* view = new BRValueRangesView;
    view->setFixedSize(220, 40);
    auto prefs = view->preferences();
    prefs->setIsInteractive(false);
    prefs->setSmallSize(true);
    prefs->setMarkerAttachment(BRValueRangesMarkerAttachmentAbove);
    prefs->setTransparentBackground(true);
    view->setDelegate(texts);
    view->setIgnoreMouseEvents(true);
    const double nan = std::nan("");
    // Each entry gives just one number: a value of 4 makes the sequence 0, 4, 10 and then NaN,
    // which stands in for the end that the last range does not have.
    view->setRanges({BRValueRange::create("min", 0, Color::calibratedWhite(0.85), {}, false, false),
                     BRValueRange::create("level", value, colour, {}, true, true),
                     BRValueRange::create("max", 10, Color::calibratedWhite(0.85), {}, false, false),
                     BRValueRange::create("open", nan, Color::calibratedWhite(0.85))},
                    false, 0.1, true, false);
    return view;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (ranges.png by default)");
    QApplication app(argc, argv);
    // Read after QApplication is built, because its constructor takes Qt's own options out of argc
    // and argv; what is left at index 1 is the output path.
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ranges.png");

    // The window lives on the stack and becomes the parent of the widgets added to its layouts, so
    // those made with new are deleted along with it.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Value ranges"));
    window.setStyleSheet(QStringLiteral("QWidget { background: #ececec; }"));
    auto* layout = new QVBoxLayout(&window);

    ZoneTexts bpm(QStringLiteral(" bpm"));
    ZoneTexts plain{QString()};
    auto* zones = new BRValueRangesView;
    zones->setFixedSize(520, 104);
    zones->setDelegate(&bpm);
    const double nan = std::nan("");
    // Six ranges in ascending order, the last one open, leave five boundaries: 100, 125, 142, 158
    // and 185. The hover step below picks its divider by index, so adding or removing a range here
    // changes which one it hits.
    zones->setRanges({BRValueRange::create("Z0", 100, Color::calibratedRGB(0.55, 0.75, 0.95)),
                      BRValueRange::create("Z1", 125, Color::calibratedRGB(0.45, 0.8, 0.5)),
                      BRValueRange::create("Z2", 142, Color::calibratedRGB(0.95, 0.85, 0.35)),
                      BRValueRange::create("Z3", 158, Color::calibratedRGB(0.95, 0.6, 0.3)),
                      BRValueRange::create("Z4", 185, Color::calibratedRGB(0.9, 0.35, 0.3)),
                      BRValueRange::create("open", nan, Color::calibratedRGB(0.6, 0.2, 0.2))},
                     true, 1, true, false);
    layout->addWidget(zones);

    auto* gauges = new QHBoxLayout;
    gauges->addWidget(gauge(4, Color::calibratedRGB(0.3, 0.6, 0.9), &plain));
    gauges->addWidget(gauge(7.5, Color::calibratedRGB(0.9, 0.5, 0.2), &plain));
    layout->addLayout(gauges);

    auto* lower = new QHBoxLayout;
    auto* dial = new BRAngleSliderView;
    dial->setFixedSize(110, 110);
    dial->setIndicatorImage(northArrow());
    dial->setAngle(60);
    lower->addWidget(dial);
    auto* texts = new QVBoxLayout;
    auto* link = new BRHyperLinkTextField(QSize(240, 24));
    link->setStringValue(QStringLiteral("Open the zones help"));
    texts->addWidget(link);
    auto* links = new BRHyperlinkTextField2;
    links->setFixedSize(240, 48);
    links->setHtml(QStringLiteral("Forecast by <a href=\"https://example.org/weather\">the weather service of the "
                                  "region</a>, see <a href=\"mailto:help@example.org\">help</a>."));
    texts->addWidget(links);
    auto* popup = new BRPopupButton;
    // Both parts travel in a single item title, split by the cell's own separator string.
    popup->addItem(QStringLiteral("Running") + BRPopupButtonCell::separator() + QStringLiteral("Road and trail"));
    popup->setFixedWidth(240);
    texts->addWidget(popup);
    lower->addLayout(texts);
    // Takes up the spare width, so the dial and the fields stay together at the left.
    lower->addStretch();
    layout->addLayout(lower);

    window.resize(560, 330);
    window.move(10, 10);
    window.show();
    // The timer can fire only once app.exec() runs, and the delay gives the window time to be laid
    // out before the divider's frame is read. Capturing by reference works because main's locals
    // last until exec returns.
    QTimer::singleShot(300, [&] {
        // Hover the middle divider.
        BRValueRangesViewController& bar = zones->controller();
        InputEvent moved;
        moved.type = InputEventType::MouseMoved;
        // Index 2 is the middle of the five dividers, the one at 142; the list must hold at least
        // three.
        const Rect frame = bar.dividers()[2]->layer()->frame();
        moved.location = {frame.midX(), bar.contentRect().midY()};
        // The event goes straight to the controller, so no real pointer is needed and the hover
        // also works offscreen.
        bar.mouseMoved(moved);
        // Waits again so that the hovered look is drawn before the grab. This lambda runs after
        // the outer one has returned, so it may use main's locals but not moved or bar.
        QTimer::singleShot(400, [&] {
            window.grab().save(output);
            app.quit();
        });
    });
    return app.exec();
}
