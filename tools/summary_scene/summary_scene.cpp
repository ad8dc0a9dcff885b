// Opens the training summary window on ten years of 5,000 activities and 2,000 log entries, with the
// athlete log shown, then its setup pull-down and the setup name sheet, and saves them as PNGs to
// look at (run by hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb build/tools/summary_scene summary-1x
//   xvfb-run -s "-screen 0 2800x1800x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/summary_scene summary-2x
// writes PREFIX-default-size.png (the window as it first opens), PREFIX-window.png (at 1300 × 800),
// PREFIX-setups.png (the pull-down painted over the window), PREFIX-name.png (the name sheet of a
// new setup, painted over the window) and PREFIX-new-entry.png (the new log entry sheet, likewise).
// Nothing is saved to a document.
#include "src/app/panes/KesaSummaryWindowController.h"
#include "src/app/panes/NewAthleteItemSheetController.h"

#include "platform/appkit/Window.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/units/Units.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "support/TenYearDocument.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

namespace {

void settle(QApplication& app, int milliseconds = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) app.processEvents(QEventLoop::AllEvents, 20);
}

void save(const QImage& image, const QString& prefix, const char* name)
{
    image.save(prefix + QLatin1Char('-') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// A sheet is a window of its own: painted where it hangs, under the window's top edge, centred,
// over the window dimmed a little.
QImage windowWithSheet(KesaSummaryWindowController& controller, QWidget& sheet)
{
    QImage image = controller.window()->grab().toImage();
    const QPixmap sheetPicture = sheet.grab();
    QPainter painter(&image);
    const int top = controller.toolbar() ? controller.toolbar()->height() : 0;
    painter.fillRect(QRect(QPoint(0, top), controller.window()->size()), QColor(0, 0, 0, 40));
    painter.drawPixmap((controller.window()->width() - sheet.width()) / 2, top, sheetPicture);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv,
                       "[PREFIX]  (summary by default: PREFIX-default-size.png, PREFIX-window.png, PREFIX-setups.png, "
                       "PREFIX-name.png, PREFIX-new-entry.png)");
    tools::keepMapTilesOffline();
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("summary");

    const platform::Date now = platform::Date::now();
    const std::shared_ptr<KesaData> data = testsupport::tenYearDocument(5000, now);
    KesaAthlete& athlete = *data->athlete();
    for (int i = 0; i < 1960; ++i) {
        const double days = 3650.0 * (i + 0.5) / 1960;
        athlete.addItemToHistoryForDate(platform::Date(now.timeIntervalSinceReferenceDate - days * 86400.0),
                                        72.0 + 3.0 * std::sin(i * 0.05), 48.0 + 4.0 * std::sin(i * 0.11), 186.0 - i / 200.0,
                                        std::nullopt, false);
    }
    auto settings = std::make_shared<KesaDocumentPreferences>();
    settings->summaryPreferences()->setShowLogTable(true);
    settings->summaryPreferences()->setShowGridLines(true);

    KesaSummaryWindowController controller(data, settings);
    controller.window()->setWindowTitle(
        KesaSummaryWindowController::windowTitleForDocumentDisplayName(QStringLiteral("Training")));
    controller.showWindow();
    settle(app, 1200);
    save(controller.window()->grab().toImage(), prefix, "default-size");
    controller.window()->resize(1300, 800);
    settle(app, 600);
    save(controller.window()->grab().toImage(), prefix, "window");

    if (QToolButton* button = controller.configurationPopupButton()) {
        QImage image = controller.window()->grab().toImage();
        QMenu* menu = controller.configurationPopupMenu();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        settle(app, 400);
        QPainter painter(&image);
        painter.drawPixmap(button->mapTo(controller.window(), QPoint(0, button->height())), menu->grab());
        painter.end();
        save(image, prefix, "setups");
        menu->hide();
    }

    controller.configurationMenu().addNewConfiguration();
    settle(app, 600);
    if (KesaSummaryConfigurationSheetController* sheet = controller.configurationSheetController(); sheet && sheet->window()) {
        save(windowWithSheet(controller, *sheet->window()), prefix, "name");
        sheet->cancelOperation();
    }
    settle(app, 200);

    // The new log entry sheet, with its date and time as the log table writes them.
    if (QToolButton* add = controller.addEntrySegment()) add->click();
    settle(app, 600);
    if (NewAthleteItemSheetController* sheet = controller.newAthleteItemSheetController(); sheet && sheet->window()) {
        save(windowWithSheet(controller, *sheet->window()), prefix, "new-entry");
        sheet->cancelAdding();
    }
    settle(app, 200);
    return 0;
}
