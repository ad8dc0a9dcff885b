// Draws the athlete's log and popovers over a fixture log and saves them as PNGs to look at (run by
// hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1400x1000x24" env QT_QPA_PLATFORM=xcb build/tools/athlete_scene athlete-1x
//   xvfb-run -s "-screen 0 2800x2000x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/athlete_scene athlete-2x
// writes PREFIX-log.png (the log table with an entry popover open at a row), PREFIX-new-entry.png
// (the new-entry sheet over a window), PREFIX-athlete.png (the athlete popover with its chart) and
// PREFIX-athlete-mini.png (its mini form). Nothing is saved to a document.
#include "platform/appkit/Window.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/AthleteHistoryTableViewController.h"
#include "src/app/panes/AthleteItemDetailsWindowController.h"
#include "src/app/panes/NewAthleteItemSheetController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <cmath>

namespace {

void settle(int milliseconds = 100)
{
    QElapsedTimer waited;
    waited.start();
    do QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (waited.elapsed() < milliseconds);
}

// A portrait-like picture: a warm face on a blue ground.
QImage fixturePicture()
{
    QImage image(160, 160, QImage::Format_ARGB32);
    image.fill(QColor(0x2f, 0x6f, 0xb5));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0xb8, 0x90));
    painter.drawEllipse(QRectF(45, 25, 70, 80));
    painter.setBrush(QColor(0x30, 0x30, 0x38));
    painter.drawEllipse(QRectF(20, 105, 120, 110));
    return image;
}

// 400 days of entries up to yesterday, weights and heart rates wandering.
std::shared_ptr<KesaData> fixtureDocument()
{
    auto data = std::make_shared<KesaData>();
    KesaAthlete& athlete = *data->athlete();
    athlete.setName(QStringLiteral("Ana"));
    athlete.setSize(1.72);
    athlete.setPicture(fixturePicture());
    const double now = platform::Date::now().timeIntervalSinceReferenceDate;
    for (int i = 400; i >= 1; --i) {
        const double wave = std::sin(i * 0.045);
        auto entry = athlete.addItemToHistoryForDate(platform::Date(now - i * 86400.0 + 7.5 * 3600.0), 64.0 + 2.0 * wave + i * 0.004,
                                                     49.0 + 3.0 * std::sin(i * 0.11), 188.0, 53.0 + wave, false);
        entry->setValue(KesaAthleteWeightHistoryItem::KeyBodyFatPercent, 19.0 + wave);
        entry->setValue(KesaAthleteWeightHistoryItem::KeyBodyFatMass, (64.0 + 2.0 * wave) * (19.0 + wave) / 100.0);
        entry->setValue(KesaAthleteWeightHistoryItem::KeyBasalMetabolicRate, 1420.0 + 20.0 * wave);
        entry->setValue(KesaAthleteWeightHistoryItem::KeyCalorieIntake, std::round(2300.0 + 250.0 * std::sin(i * 0.7)));
    }
    return data;
}

// Saves the window with its popover once the reveal has run its course.
void saveWindow(QWidget& window, const QString& path)
{
    settle(800);
    window.grab().save(path);
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv,
                       "[PREFIX]  (athlete by default: PREFIX-log.png, PREFIX-new-entry.png, PREFIX-athlete.png, "
                       "PREFIX-athlete-mini.png)");
    QApplication app(argc, argv);
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("athlete");
    core_store::registerArchiveClasses();
    const auto data = fixtureDocument();
    const auto settings = std::make_shared<KesaDocumentPreferences>();

    {
        // The log table with the popover of its fourth row.
        platform::Window window;
        window.setGeometry(40, 40, 1120, 660);
        AthleteHistoryTableViewController table(data, settings);
        std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> last;
        const auto sorted = data->athlete()->sortedWeightHistory();
        last.assign(sorted.end() - 60, sorted.end());
        table.setItems(last);
        auto* content = new QWidget;
        table.view()->setParent(content);
        table.view()->setGeometry(0, 0, 640, 660);
        window.setCentralWidget(content);
        window.show();
        settle();
        table.historyTable()->selectRow(3);
        auto popover = std::make_shared<AthleteItemDetailsWindowController>(data, table.itemAtRow(3), &window, table.anchorFrameForRow(3));
        popover->setPreferredAnchorEdge(BRRectEdge::MaxX);
        popover->orderFrontWindow();
        saveWindow(window, prefix + QStringLiteral("-log.png"));
        popover->closeImmediatelyAndDoNotNotify();
    }
    {
        platform::Window window;
        window.setGeometry(40, 40, 900, 700);
        window.show();
        settle();
        NewAthleteItemSheetController sheet(nullptr, data);
        if (sheet.displaySheetForWindow(window)) {
            settle(300);
            tools::windowWithSheet(window, *sheet.window()).save(prefix + QStringLiteral("-new-entry.png"));
            sheet.cancelAdding();
            settle();
        }
    }
    {
        QWidget window;
        window.setGeometry(40, 40, 760, 700);
        window.setAutoFillBackground(true);
        window.show();
        settle();
        auto popover = std::make_shared<AthleteDetailsWindowController>(&window, QRectF(360, 8, 40, 24), data);
        popover->orderFrontWindow();
        saveWindow(window, prefix + QStringLiteral("-athlete.png"));
        popover->closeImmediatelyAndDoNotNotify();
    }
    {
        AthleteDetailsViewController mini(QString::fromLatin1(AthleteDetailsViewController::kMiniDetailsForm), data);
        mini.view()->show();
        settle();
        mini.view()->grab().save(prefix + QStringLiteral("-athlete-mini.png"));
    }
    return 0;
}
