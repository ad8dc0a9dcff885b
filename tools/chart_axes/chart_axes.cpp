// Draws fixture chart axes offscreen to PNGs at 1x and 2x, for looking at the axis drawing by eye:
// a numeric axis with a zero line inside the range, durations, a daily timeline with month bands,
// sections with one highlighted, a pie legend, a zoomed timeline with its scroller, and the hint.
//   build/chart_axes OUTPUT_FOLDER      (writes NAME@1x.png and NAME@2x.png per fixture)
#include "BRFramework/chart/axes/BRChartHorizontalAxis.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/graphics/GraphicsContext.h"
#include "tools/ToolUsage.h"

#include <QDir>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

constexpr double kWidth = 520;
constexpr double kHeight = 190;

struct Fixture {
    QString name;
    std::shared_ptr<BRChartSeries> series;
    double zoom = 1.0;
    double scrollFactor = 0.0;       // 0 at the start, 1 at the end
    int64_t highlightSection = BRChartNotFound;
    QString hint;
    QString horizontalUnit;
};

Fixture fixture(const QString& name, std::shared_ptr<BRChartSeries> series)
{
    Fixture made;
    made.name = name;
    made.series = std::move(series);
    return made;
}

std::shared_ptr<BRChartSeries> seriesOf(const std::vector<double>& values, double units = 1.0)
{
    auto series = std::make_shared<BRChartSeries>();
    for (size_t i = 0; i < values.size(); ++i)
        series->addPoint(BRChartPoint(values[i], QString(), units, int64_t(i), int64_t(i)));
    series->setDisplayType(BRChartDisplayTypeLine);
    series->setUnitValue(1.0);
    return series;
}

std::vector<double> wave(int count, double low, double high)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(low + (high - low) * (0.5 + 0.5 * std::sin(i * 0.21)));
    return values;
}

void drawFixture(const Fixture& fixture, const QString& folder, double scale)
{
    auto preferences = std::make_shared<BRChartPreferences>();
    preferences->setHorizontalZoom(fixture.zoom);
    preferences->setHorizontalAxisHint(fixture.hint);
    preferences->setDrawVerticalAxisUnitLabelBackground(true);
    BitmapContext bitmap({kWidth, kHeight}, scale);
    GraphicsContext& context = bitmap.context();
    context.setFillColor(Color::calibratedWhite(0.93));
    context.fillRect({0, 0, kWidth, kHeight});

    BRChartHorizontalAxis horizontal(preferences);
    horizontal.setMinMax(fixture.series);
    horizontal.setUnitLabel(fixture.horizontalUnit);
    horizontal.measureSpaceReserve();
    BRChartVerticalAxis vertical(preferences);
    vertical.setMinMax(fixture.series, true);
    vertical.measureSpaceReserve();

    const double bottom = horizontal.height();
    const double top = kHeight - 12 - vertical.spaceReserveTop();
    const double contentHeight = top - bottom;
    const bool pie = fixture.series->displayType() == BRChartDisplayTypePie;
    vertical.buildLabelsForMaximumSize({pie ? kWidth / 2 - 5 : 100, contentHeight});
    const double axisWidth = pie ? kWidth / 2 : vertical.width() + 10;
    const double right = kWidth - 20 - horizontal.spaceReserveRight();
    const Rect visible(axisWidth, bottom, right - axisWidth, contentHeight);

    const Rect verticalRect(0, bottom, axisWidth, contentHeight);
    const Rect unitRect(0, top, axisWidth, kHeight - top);
    if (!pie) vertical.drawVerticalAxisGridInRect(context, visible, 0);
    vertical.drawVerticalAxis(context, verticalRect, unitRect);
    if (pie) {
        bitmap.image().save(QDir(folder).filePath(QStringLiteral("%1@%2x.png").arg(fixture.name).arg(int(scale))));
        return;
    }

    // The zoomed axis is the visible width times the zoom, moved left by the scroll offset.
    const double zoomedWidth = visible.width() * fixture.zoom;
    const double scroll = -(zoomedWidth - visible.width()) * fixture.scrollFactor;
    horizontal.buildLabelsForRect({0, 0, zoomedWidth, horizontal.height()});
    const Rect axisRect(visible.minX() + scroll, 0, zoomedWidth, bottom);
    const Rect clip(visible.minX(), 0, visible.width(), bottom);
    {
        GraphicsStateSaver saver(context);
        context.clipToRect({visible.minX() - 20, 0, visible.width() + 40, bottom + 1});
        horizontal.drawHorizontalAxis(context, axisRect, clip, clip, scroll, 0, fixture.highlightSection);
    }
    bitmap.image().save(QDir(folder).filePath(QStringLiteral("%1@%2x.png").arg(fixture.name).arg(int(scale))));
}

std::vector<Fixture> fixtures()
{
    std::vector<Fixture> list;
    const double april2014 =
        Calendar::current().dateFromComponents({.year = 2014, .month = 4, .day = 1, .hour = 0, .minute = 0, .second = 0})
            ->timeIntervalSinceReferenceDate;

    // Elevation -12 ... 340 m over 10 km: the zero line inside the range, both gradients.
    Fixture numeric = fixture(QStringLiteral("numeric"), seriesOf(wave(100, -12, 340)));
    numeric.series->setUnitValue(0.1);
    numeric.series->setUnitLabel(QStringLiteral("m"));
    numeric.series->addColor(BRColors::chartBarColorForIndex(0));
    numeric.horizontalUnit = QStringLiteral("km");
    list.push_back(numeric);

    // Pace in seconds a kilometre over two hours.
    Fixture duration = fixture(QStringLiteral("duration"), seriesOf(wave(120, 240, 420), 60));
    duration.series->setYValueType(BRChartValueTypeTimeInterval);
    duration.series->setXValueType(BRChartValueTypeTimeInterval);
    duration.series->setUnitLabel(QStringLiteral("min/km"));
    duration.series->addColor(BRColors::chartBarColorForIndex(2));
    list.push_back(duration);

    // Ninety days of distances with month bands under the day labels.
    Fixture daily = fixture(QStringLiteral("daily_timeline"), seriesOf(wave(90, 0, 42), 86400));
    daily.series->setIsTimeline(true);
    daily.series->setTimelineType(BRChartTimelineTypeDay);
    daily.series->setUnitStartValue(april2014);
    daily.series->setDisplayType(BRChartDisplayTypeBar);
    daily.series->setUnitLabel(QStringLiteral("km"));
    daily.series->addColor(BRColors::chartBarColorForIndex(1));
    list.push_back(daily);

    // Heart rate with five laps, the third highlighted; integer values on a raised baseline.
    Fixture sections = fixture(QStringLiteral("sections"), seriesOf(wave(100, 95, 182), 1));
    sections.series->setYValueType(BRChartValueTypeInteger);
    sections.series->setUnitValue(0.1);
    sections.series->setSections(std::vector<BRChartSeriesSection>{
        {20, "Warm-up", "W"}, {25, "Interval 1", "I1"}, {25, "Interval 2", "I2"}, {20, "Interval 3", "I3"}, {10, "Cool-down", "C"}});
    sections.series->setUnitLabel(QStringLiteral("bpm"));
    sections.series->addColor(BRColors::chartBarColorForIndex(3));
    sections.highlightSection = 2;
    sections.horizontalUnit = QStringLiteral("km");
    list.push_back(sections);

    // A pie of seven activity types: the legend in the vertical axis' place.
    auto pieSeries = std::make_shared<BRChartSeries>();
    pieSeries->setDisplayType(BRChartDisplayTypePie);
    const char* names[] = {"Running", "Cycling", "Swimming", "Walking", "Hiking", "Rowing", "Skiing"};
    for (int i = 0; i < 7; ++i)
        pieSeries->addPoint(BRChartPoint(1.0 + i, QString::fromLatin1(names[i]), 1, i, i,
                                         i < 6 ? BRColors::chartBarColorForIndex(i) : BRColors::orangeColor()));
    list.push_back(fixture(QStringLiteral("pie_legend"), pieSeries));

    // The daily timeline zoomed three times and scrolled to the middle: the scroller shows.
    Fixture zoomed = daily;
    zoomed.name = QStringLiteral("zoomed_scroller");
    zoomed.series = seriesOf(wave(90, 0, 42), 86400);
    zoomed.series->setIsTimeline(true);
    zoomed.series->setTimelineType(BRChartTimelineTypeDay);
    zoomed.series->setUnitStartValue(april2014);
    zoomed.series->addColor(BRColors::chartBarColorForIndex(1));
    zoomed.zoom = 3;
    zoomed.scrollFactor = 0.5;
    list.push_back(zoomed);

    // Not zoomed, with the hint under the axis.
    Fixture hint = fixture(QStringLiteral("hint"), seriesOf(wave(60, 10, 30)));
    hint.series->addColor(BRColors::chartBarColorForIndex(4));
    hint.hint = QStringLiteral("Drag across the chart to select a range");
    list.push_back(hint);
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "FOLDER  (draws the chart axes to PNGs in FOLDER)");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_axes OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (const Fixture& fixture : fixtures()) {
        drawFixture(fixture, folder, 1.0);
        drawFixture(fixture, folder, 2.0);
    }
    return 0;
}
