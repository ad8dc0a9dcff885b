// Calendar units drawn to PNGs at 1x and 2x, for looking at them by eye:
//   build/calendar_units OUTDIR
// Writes week, month and mini units of the plain style around today (with today, sample items, a
// hovered day-number tab: the third day of the week, the tenth cell of a month, and in the month
// units the days of the months beside), the month unit with its own background
// (transparentBackground off), and a deep purple month unit.
#include "tests/scenes/CalendarUnitScene.h"
#include "tools/ToolUsage.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

namespace {

struct Picture {
    const char* name;
    int32_t mode;
    platform::Size size;
    bool deepPurple;
    bool opaque;
};

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "OUTDIR  (draws the calendar units to PNGs in OUTDIR)");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const Picture pictures[] = {
        {"week", BRCalendarDisplayModeWeek, {640, 150}, false, false},
        {"month", BRCalendarDisplayModeMonth, {640, 420}, false, false},
        {"mini", BRCalendarDisplayModeMini, {220, 200}, false, false},
        {"month-opaque", BRCalendarDisplayModeMonth, {640, 420}, false, true},
        {"purple-month", BRCalendarDisplayModeMonth, {640, 420}, true, false},
    };
    const platform::Date today = platform::Date::now();
    for (const Picture& picture : pictures) {
        for (double scale : {1.0, 2.0}) {
            auto scene = calendarscene::makeScene(picture.mode, picture.size, today, picture.deepPurple, scale);
            if (picture.opaque) scene->preferences->setTransparentBackground(false);
            // The pointer rests over a day-number tab.
            const auto& days = scene->unit->dayLayers();
            days[9 % days.size()]->setHighlightState(BRCalendarHighlightHovered);
            const QImage image = calendarscene::drawUnitPicture(*scene->unit, scale);
            const QString path = out.filePath(QStringLiteral("%1-%2x.png").arg(QString::fromLatin1(picture.name)).arg(int(scale)));
            if (!image.save(path)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
