#pragma once

// A chart's main area without a view: its layer hosted by a compositor, series made with an
// identifier and a wave of points, and short descriptions of the tree for comparing arrangements.
#include "BRFramework/chart/BRChartMainArea.h"
#include "platform/layers/LayerCompositor.h"

#include <QStringList>
#include <cmath>
#include <memory>
#include <string>

namespace charttest {

// n one-unit points of a wave around level, titled and identified by id.
inline std::shared_ptr<BRChartSeries> namedSeries(const QString& id, int n = 40, double level = 100,
                                                  BRChartDisplayType type = BRChartDisplayTypeLine)
{
    auto s = std::make_shared<BRChartSeries>();
    s->setIdentifier(id);
    s->setTitle(id);
    s->setDisplayType(type);
    s->setUnitValue(1.0);
    s->setChartColors({platform::Color::calibratedRGB(0.2, 0.45, 0.8)});
    for (int i = 0; i < n; ++i)
        s->addPoint(BRChartPoint(level + 0.8 * level * std::sin(i * 0.3), QString(), 1.0, i, i));
    return s;
}

struct Chart {
    explicit Chart(platform::Size size = {900, 600})
    {
        main->setFrame(platform::Rect(0, 0, size.width, size.height));
        compositor.setRootLayer(main->layer());
        compositor.setViewSize(size);
    }
    ~Chart() { compositor.setRootLayer(nullptr); }

    // Adds series named by the letters of ids to the series list.
    void add(const QString& ids)
    {
        for (QChar c : ids) main->addSeries(namedSeries(QString(c)));
    }
    std::shared_ptr<BRChartSeries> series(const QString& id) const { return main->seriesWithId(id); }

    std::shared_ptr<BRChartPreferences> preferences = std::make_shared<BRChartPreferences>();
    std::shared_ptr<BRChartMainArea> main = std::make_shared<BRChartMainArea>(preferences, nullptr);
    platform::LayerCompositor compositor;
};

// The tree below area: a leaf as its identifiers with the front one starred ("A* B"), an inner
// area as its sub-areas in brackets ("[A*] [B*]").
inline std::string describe(const BRChartArea& area)
{
    if (!area.areas().empty()) {
        QStringList parts;
        for (const auto& sub : area.areas()) parts << "[" + QString::fromStdString(describe(*sub)) + "]";
        return parts.join(' ').toStdString();
    }
    QStringList ids;
    for (const auto& c : area.displayControllers())
        ids << c->series()->identifier() + (c->series()->selected() ? "*" : "");
    return ids.join(' ').toStdString();
}

} // namespace charttest
