// Draws the window chrome to PNGs to look at (run by hand): a document window laid out by a
// multi-split view (sources, a list over a detail pane in a split view, an inspector) with the
// status strip at the bottom showing its text and the spinning progress ring (caught 5.9 s into its
// turn on the stepped clock, where its two arcs meet) and a rename sheet open on it; and the about panel with the
// program's credits. Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1000x700x24" env QT_QPA_PLATFORM=xcb build/tools/window_chrome_scene chrome-1x
//   xvfb-run -s "-screen 0 2000x1400x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/window_chrome_scene chrome-2x
// writes chrome-1x-window.png and chrome-1x-about.png (QT_QPA_PLATFORM=offscreen works as well).
#include "BRFramework/widgets/BRAboutWindowController.h"
#include "BRFramework/widgets/BRMultiSplitView.h"
#include "BRFramework/widgets/BRSplitView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/text/Resources.h"
#include "support/SteppedClock.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace platform;

namespace {

QLabel* pane(const QString& title, const char* colour)
{
    auto* label = new QLabel(title);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: #202020; font: 13px 'DejaVu Sans'; }")
                             .arg(QLatin1String(colour)));
    label->setMinimumSize(1, 1);
    return label;
}

// A window as it shows on a plain desktop: clipped to its mask (grab() leaves the mask out).
QImage onDesktop(QWidget& window)
{
    const QPixmap grabbed = window.grab();
    QImage image(grabbed.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(grabbed.devicePixelRatio());
    image.fill(QColor(0x5a, 0x6e, 0x8c));
    QPainter painter(&image);
    if (!window.mask().isEmpty()) painter.setClipRegion(window.mask());
    painter.drawPixmap(0, 0, grabbed);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (chrome by default: PREFIX-*.png)");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("chrome");
    QApplication::setApplicationName(QStringLiteral("Training Log"));
    QApplication::setApplicationVersion(QStringLiteral("0.1"));
    // As the program shows it: its scalable icon, the version without a build number.
    QApplication::setWindowIcon(QIcon(resourcePath(QStringLiteral("desktop/training-log.svg"))));
    app.setProperty(kBRAboutCopyrightProperty, QStringLiteral("Copyright © 2026 the Training Log developers"));
    testsupport::SteppedClock clock;

    Window window;
    window.setWindowTitle(QStringLiteral("Training Log"));
    window.setGeometry(60, 40, 860, 520);

    BRStatusViewController status(true);
    auto* split = new BRSplitView(Qt::Vertical);
    split->addWidget(pane(QStringLiteral("Activities"), "#f4f0e0"));
    split->addWidget(pane(QStringLiteral("Detail (split view, collapsible)"), "#e8f0e0"));
    split->setCollapsibleView(split->widget(1));
    split->setMinimumPosition(80);

    using Area = BRMultiSplitLayoutArea;
    auto sources = Area::areaWithName("sources", 1, 120, 0, 170, false,
                                      std::vector<QObject*>{pane(QStringLiteral("Sources"), "#e4e4ec")}, false);
    auto content = Area::areaWithName("content", 1, 200, 0, 0, false, std::vector<QObject*>{split}, false);
    auto inspector = Area::areaWithName("inspector", 1, 0, 0, 190, false,
                                        std::vector<QObject*>{pane(QStringLiteral("Inspector"), "#e0ecf4")}, false);
    auto main = Area::areaWithName("main", 1, 200, 0, 0, false, {sources, content, inspector}, false);
    auto strip = Area::areaWithName("status", 1, 20, 20, 20, false, std::vector<QObject*>{status.view()}, false);
    auto* layout = new BRMultiSplitView;
    layout->addAreas({strip, main}, true, std::nullopt);
    window.setCentralWidget(layout);
    window.show();
    window.activateWindow();
    app.processEvents();
    split->setPosition(300);

    status.setStatus(QStringLiteral("Syncing 12 of 40 activities…"), false);
    status.showProgress();
    clock.advance(5.9);

    Window sheet;
    auto* form = new QWidget;
    auto* rows = new QVBoxLayout(form);
    rows->addWidget(new QLabel(QStringLiteral("Rename the activity:")));
    auto* field = new QLineEdit(QStringLiteral("Morning run by the lake"));
    rows->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
    auto* ok = new QPushButton(QStringLiteral("Rename"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    rows->addLayout(buttons);
    sheet.setCentralWidget(form);
    sheet.resize(340, 120);
    window.beginSheet(sheet, {});
    app.processEvents();
    tools::windowWithSheet(window, sheet).save(prefix + QStringLiteral("-window.png"));
    window.endSheet(sheet, ModalResponseCancel);

    BRAboutWindowController* about = BRAboutWindowController::showAboutWindow();
    app.processEvents();
    onDesktop(*about->window()).save(prefix + QStringLiteral("-about.png"));
    about->closeWindowButtonClicked();
    testsupport::SteppedClock::runQueuedWork();
    return 0;
}
