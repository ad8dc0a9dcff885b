// Draws a fixture series with the chart's data drawer offscreen to a PNG, for looking at by eye.
//   build/tools/chart_drawer --type bar|line|dots|pie [--width W] [--height H] [--zoom Z]
//       [--offset POINTS] [--scale S] [--mode 0|1] [--stacked] [--no-zones] --out FILE.png
#include "tests/scenes/ChartDrawerFixtures.h"
#include "tools/ToolUsage.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Gives back the exit status as well as printing, so a bad command line can be left with a plain
// "return usage()". Status 2 marks wrong arguments, 1 a picture that could not be written.
int usage()
{
    std::fprintf(stderr, "usage: chart_drawer --type bar|line|dots|pie [--width W] [--height H] [--zoom Z] "
                         "[--offset P] [--scale S] [--mode 0|1] [--stacked] [--no-zones] --out FILE.png\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The flag beside each option says whether a value follows it and has to agree with the loop
    // below: --stacked and --no-zones stand alone, the others take the next word.
    tools::answerUsage(argc, argv, "--type bar|line|dots|pie [--width W] [--height H] [--zoom Z] [--offset P] [--scale S] [--mode 0|1] "
                               "[--stacked] [--no-zones] --out FILE.png", {{"--type", true}, {"--width", true}, {"--height", true}, {"--zoom", true}, {"--offset", true}, {"--scale", true}, {"--mode", true}, {"--out", true}, {"--stacked", false}, {"--no-zones", false}});
    // Drawn offscreen whatever display there is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the variable has to be set by
    // now.
    QGuiApplication app(argc, argv);
    chartfixtures::Options options;
    QString out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The two options without a value are matched before this is looked at, so --stacked may
        // come last. Any other word in last place, known or not, ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--stacked") {
            options.stacked = true;
        } else if (arg == "--no-zones") {
            options.zones = false;
        } else if (!hasValue) {
            return usage();
        } else if (arg == "--type") {
            // Stepping i takes the value out of the loop's way: with "--type pie" at 1 and 2, the
            // next option is read at 3.
            const std::string type = argv[++i];
            if (type == "bar") options.type = BRChartDisplayTypeBar;
            else if (type == "line") options.type = BRChartDisplayTypeLine;
            else if (type == "dots") options.type = BRChartDisplayTypeDots;
            else if (type == "pie") options.type = BRChartDisplayTypePie;
            else return usage();
        } else if (arg == "--width") {
            options.width = std::atof(argv[++i]);
        } else if (arg == "--height") {
            options.height = std::atof(argv[++i]);
        } else if (arg == "--zoom") {
            options.zoom = std::atof(argv[++i]);
        } else if (arg == "--offset") {
            options.scrollOffset = std::atof(argv[++i]);
        } else if (arg == "--scale") {
            options.scale = std::atof(argv[++i]);
        } else if (arg == "--mode") {
            options.mode = std::atoi(argv[++i]) == 1 ? BRChartDrawModeSelection : BRChartDrawModeSeries;
        } else if (arg == "--out") {
            out = QString::fromLocal8Bit(argv[++i]);
        } else {
            return usage();
        }
    }
    // The ranges are negated conditions so that a NaN, which atof reads from "nan", is refused
    // too. Text that is no number reads as 0 and falls outside all four.
    if (out.isEmpty() || !(options.width > 0 && options.width <= 8000) || !(options.height > 0 && options.height <= 8000)
        || !(options.scale > 0 && options.scale <= 4) || !(options.zoom >= 1 && options.zoom <= 100))
        return usage();
    chartfixtures::Scene scene;
    chartfixtures::buildScene(scene, options);
    if (!chartfixtures::renderScene(scene).save(out)) {
        std::fprintf(stderr, "chart_drawer: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
