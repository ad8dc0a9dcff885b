// Draws the calendar view in week, month and mini mode over ten years of fixture items (one of
// this week's selected, today marked by the units) and saves each as a PNG to look at (run by
// hand). Under Xvfb, at 1x and 2x:
//   xvfb-run -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb build/tools/calendar_view OUTDIR
//   xvfb-run -s "-screen 0 3200x2400x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/calendar_view OUTDIR
// Files: OUTDIR/calendar-{week,month,mini}-{1x,2x}.png.
#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/widgets/BRCalendarView.h"
#include "tests/scenes/CalendarViewFixture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

using namespace platform;

namespace {

// The selection the view binds: "selectedObjects", read and written by key.
class Selection : public Observable {
public:
    const PropertyTable& propertyTable() const override
    {
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .computed<Selection>(
                                                   QStringLiteral("selectedObjects"),
                                                   [](const Selection& s) { return Value(s.objects); },
                                                   [](Selection& s, const Value& v) { s.objects = v.toArray(); });
        return table;
    }
    ValueArray objects;
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[FOLDER]  (draws the calendar view to PNGs in FOLDER, the current folder by default)");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    const Date now = Date::now();
    auto content = std::make_shared<BRArrayController>();
    content->setContent(calendarview::tenYearsOfItems(currentCalendarWithCustomFirstWeekDay(), now));
    auto selection = std::make_shared<Selection>();
    calendarview::TileDelegate painter;

    struct Mode {
        int32_t mode;
        const char* name;
        QSize size;
    } const modes[] = {{BRCalendarDisplayModeWeek, "week", {720, 760}},
                       {BRCalendarDisplayModeMonth, "month", {720, 600}},
                       {BRCalendarDisplayModeMini, "mini", {460, 760}}};
    for (const Mode& mode : modes) {
        // A light window behind the view: the calendar itself has no background.
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(236, 236, 236));
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new BRCalendarView(&window);
        layout->addWidget(view);
        view->preferences()->setDisplayMode(mode.mode);
        view->setDelegate(&painter);
        view->setReferenceDate(now);
        view->bind(QStringLiteral("content"), content, QStringLiteral("arrangedObjects"));
        view->bind(QStringLiteral("selectedObjects"), selection, QStringLiteral("selectedObjects"));
        window.resize(mode.size);
        window.show();
        // This week's first item, selected; then the view comes back to now.
        for (const Value& item : content->arrangedObjects()) {
            const auto fixture = item.toObject<calendarview::FixtureItem>();
            if (fixture->date() >= now.dateByAddingTimeInterval(-3 * 86400.0)) {
                selection->setValueForKey(Value(ValueArray{item}), QStringLiteral("selectedObjects"));
                break;
            }
        }
        view->setReferenceDate(now);
        for (int i = 0; i < 20; ++i) app.processEvents();
        const int ratio = int(std::round(window.devicePixelRatioF()));
        const QString file = QStringLiteral("%1/calendar-%2-%3x.png").arg(folder, QLatin1String(mode.name)).arg(ratio);
        window.grab().save(file);
        view->setDelegate(nullptr);
    }
    return 0;
}
