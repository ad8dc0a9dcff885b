// Draws a window with three popovers open and saves it as a PNG to look at (run by hand): a tab
// popover hanging from a scope-bar button that is redrawn in its tab, a tip popover slid along the
// window's right edge, and a tip popover of labels on a coloured background with a tinted band
// above its heading. Under Xvfb, at 1x and 2x (the screen is grabbed, so what a user would see):
//   xvfb-run -s "-screen 0 800x500x24" env QT_QPA_PLATFORM=xcb build/tools/popover_scene popover-1x.png
//   xvfb-run -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/popover_scene popover-2x.png
// Offscreen (QT_QPA_PLATFORM=offscreen) it saves the window as rendered.
#include "BRFramework/widgets/BRLabelTextField.h"
#include "BRFramework/widgets/BRScopeBarView.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace platform;

namespace {

const Color kRunningColour = Color::calibratedRGB(0.16, 0.42, 0.78);
const Color kCyclingColour = Color::calibratedRGB(0.98, 0.84, 0.25);

struct FixedColour : BRLabelTextFieldBackgroundViewDelegate {
    explicit FixedColour(Color colour) : colour(colour) {}
    std::optional<Color> labelTextFieldBackgroundViewNeedsBackgroundColor(BRLabelTextFieldBackgroundView&) override
    {
        return colour;
    }
    Color colour;
};

// A background view painting its delegate's colour.
struct PaintedBackground : BRLabelTextFieldBackgroundView {
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (auto colour = cachedColor()) painter.fillRect(rect(), colour->toQColor());
    }
};

QWidget* seriesContent()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    for (const char* title : {"Heart rate", "Cadence", "Power", "Temperature"}) {
        auto* box = new QCheckBox(QString::fromLatin1(title));
        box->setChecked(title[0] != 'T');
        layout->addWidget(box);
    }
    view->resize(170, 120);
    return view;
}

QWidget* pointContent()
{
    auto* view = new QWidget;
    auto* layout = new QFormLayout(view);
    layout->addRow(QStringLiteral("Distance"), new QLabel(QStringLiteral("12.4 km")));
    layout->addRow(QStringLiteral("Time"), new QLabel(QStringLiteral("0:58:12")));
    view->resize(180, 60);
    return view;
}

// A detail panel: a heading on the activity colour, labels on coloured rows, a field that looks
// like a label.
QWidget* detailContent(FixedColour& running, FixedColour& cycling, QWidget*& heading)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new BRLabelTextFieldBackgroundView;
    top->setColorDelegate(&running);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->addWidget(new BRLabelTextField(QStringLiteral("Morning run")));
    layout->addWidget(top);
    heading = top;
    for (FixedColour* colour : {&running, &cycling}) {
        auto* row = new PaintedBackground;
        row->setColorDelegate(colour);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->addWidget(new BRLabelTextField(colour == &running ? QStringLiteral("Running") : QStringLiteral("Cycling")));
        rowLayout->addWidget(new BRLabelTextFieldBackgroundViewButton(QStringLiteral("Shoes…")));
        layout->addWidget(row);
    }
    auto* field = new BRAutoSwitchTextField;
    field->setText(QStringLiteral("Notes"));
    field->setAutoSwitchInterface(true);
    layout->addWidget(field);
    auto* plain = new BRLabelTextField(QStringLiteral("Outside a background"));
    layout->addWidget(plain);
    view->resize(220, 170);
    return view;
}

struct TintingController : BRShapeWindowController {
    TintingController(QWidget* window, QRectF anchor) : BRShapeWindowController(window, anchor) {}
    bool wantsBackgroundViewColorizationWithTopView(QWidget*& topView, Color& colour) override
    {
        topView = heading;
        colour = kRunningColour;
        return heading != nullptr;
    }
    QWidget* heading = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (popover.png by default)");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("popover.png");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Popovers"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xd8, 0xd8, 0xd8));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(760, 460);
    window.move(10, 10);

    auto* scope = new BRScopeBarView(&window);
    scope->setGeometry(0, 0, 760, 24);
    BRScopeBar& bar = scope->bar();
    bar.addLabelWithTitle(QStringLiteral("Chart"));
    bar.addButtonWithTitle(QStringLiteral("Speed"), Color::calibratedRGB(0.2, 0.5, 0.9), QImage())->setSelected(true);
    auto series = bar.addButtonWithTitle(QStringLiteral("Series"), std::nullopt, QImage());
    series->setDisplayAccessoryButton(true);
    series->setSelected(true);
    window.show();
    scope->updateLayout();

    // The button's frame, y up in the bar, as a rectangle of the window (y down).
    const Rect f = series->frame();
    const QRectF seriesFrame(scope->x() + f.minX(), scope->y() + scope->height() - f.maxY(), f.width(), f.height());
    auto accessory = std::make_shared<BRScopeBarAccessoryWindowController>(
        series, std::make_shared<BRShapeWindowViewController>(seriesContent()), &window, seriesFrame);
    accessory->orderFrontWindow();

    // A point near the right edge: the tip popover slides left to stay in the window.
    auto* point = new QLabel(&window);
    point->setGeometry(730, 70, 10, 10);
    point->setStyleSheet(QStringLiteral("background: #c0392b; border-radius: 5px;"));
    point->show();
    auto tip = std::make_shared<BRShapeWindowController>(&window, QRectF(725, 65, 20, 20));
    tip->setAnchorMode(BRShapeAnchorMode::Tip);
    tip->setViewController(std::make_shared<BRShapeWindowViewController>(pointContent()));
    tip->orderFrontWindow();

    FixedColour running(kRunningColour), cycling(kCyclingColour);
    QWidget* heading = nullptr;
    auto detail = std::make_shared<TintingController>(&window, QRectF(480, 250, 40, 40));
    detail->setAnchorMode(BRShapeAnchorMode::Tip);
    detail->setCenterTip(true);
    detail->setViewController(std::make_shared<BRShapeWindowViewController>(detailContent(running, cycling, heading)));
    detail->heading = heading;
    detail->setPreferredAnchorEdge(BRRectEdge::MinX);
    detail->orderFrontWindow();

    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    QTimer::singleShot(600, [&] {
        if (offscreen) window.grab().save(output);
        else QGuiApplication::primaryScreen()->grabWindow(0).save(output);
        app.quit();
    });
    return app.exec();
}
