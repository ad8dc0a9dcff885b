// A saved chart layout as a document holds it: any bytes read as a property list and restored into
// a chart of five series, then laid out. Whatever the document says, no series shows twice, every
// area is a leaf or an inner area, the tree stays shallow, and when every series is shown, the
// layout saved from the result restores into a fresh chart as the same arrangement.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/chart/BRChartMainArea.h"
#include "platform/foundation/values/BinaryPlist.h"

#include <QGuiApplication>
#include <memory>
#include <set>

namespace {

struct Chart {
    Chart()
    {
        main->setFrame(platform::Rect(0, 0, 600, 400));
        for (QString id : {"A", "B", "C", "D", "E"}) {
            auto s = std::make_shared<BRChartSeries>();
            s->setIdentifier(id);
            s->setTitle(id);
            s->setDisplayType(BRChartDisplayTypeLine);
            s->setUnitValue(1.0);
            for (int i = 0; i < 8; ++i) s->addPoint(BRChartPoint(10 + i % 3, QString(), 1.0, i, i));
            main->addSeries(s);
        }
    }
    std::shared_ptr<BRChartPreferences> preferences = std::make_shared<BRChartPreferences>();
    std::shared_ptr<BRChartMainArea> main = std::make_shared<BRChartMainArea>(preferences, nullptr);
};

// Walks the tree: each series at most once, leaf or inner, depth bounded. The tree as text.
QString walk(const BRChartArea& area, std::set<const BRChartSeries*>& shown, int depth)
{
    fuzzsupport::require(depth <= BRChartArea::kMaximumLayoutDepth + 2, "the tree stays shallow");
    fuzzsupport::require(area.areas().empty() || area.displayControllers().empty(), "an area is a leaf or inner");
    QString text = QString::number(area.splitSubareasVertically());
    for (const auto& c : area.displayControllers()) {
        fuzzsupport::require(shown.insert(c->series().get()).second, "no series shows twice");
        text += c->series()->identifier() + (c->series()->selected() ? "*" : "");
    }
    for (const auto& sub : area.areas()) text += "[" + walk(*sub, shown, depth + 1) + "]";
    return text;
}

int argc = 1;
char name[] = "fuzz_chart_layout";
char* argv[] = {name, nullptr};
// Made by the first input; the replay ends it inside main. Left to the process's exit, it would go
// after Qt's own statics and leave its font caches unreachable (a leak report).
std::unique_ptr<QGuiApplication> application;

} // namespace

extern "C" void fuzzReplayTearDown()
{
    application.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!application) application = std::make_unique<QGuiApplication>(argc, argv); // text is measured

    const std::optional<platform::Value> layout = platform::BinaryPlist::read(fuzzsupport::bytes(data, size));
    if (!layout) return 0;
    Chart chart;
    chart.main->arrangeSeriesUsingLayout(*layout);
    std::set<const BRChartSeries*> shown;
    const QString tree = walk(*chart.main, shown, 0);
    if (shown.size() != chart.main->data().size()) return 0;

    const platform::Value saved = chart.main->saveLayout();
    Chart again;
    again.main->arrangeSeriesUsingLayout(saved);
    std::set<const BRChartSeries*> shownAgain;
    fuzzsupport::require(walk(*again.main, shownAgain, 0) == tree, "a saved layout restores as it was");
    return 0;
}
