// Drawing a chart's or map's long line: 42,700 points (a long activity at one sample a second)
// stroked antialiased, 1.5 points wide, into a 1200 x 400 point image at 2x, as a polyline and as a
// path; and a rounded, shadowed marker bubble with its text, the unit a marker layer redraws; its
// shadowed body alone (a marker redrawing into its layer's kept image), and the long line with
// the wide blurred relief a chart draws under it.
#include "bench/GuiBenchMain.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/graphics/Font.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace platform;

namespace {

// Times stroking and filling through a GraphicsContext that belongs to an in-memory bitmap at
// scale 2. The long-line cases take their points from one generator, so their results can be
// compared. Points, paths and fonts are prepared before the timed loop, leaving drawing as the
// main cost. State set on a context before the loop, such as colour, width or shadow, stays in
// force for every pass.
constexpr int kPoints = 42700;
constexpr Size kView{1200, 400};

std::vector<Point> chartLine()
{
    std::vector<Point> points;
    points.reserve(kPoints);
    // The fixed seed gives the same line on every call, so the polyline, path and relief runs
    // stroke identical points.
    uint32_t noise = 12345;
    for (int i = 0; i < kPoints; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on; a
        // signed type would overflow.
        noise = noise * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves a 24-bit value; dividing by 2^24 gives 0 up to but not
        // including 1, so jitter runs from -6 to just under 6.
        const double jitter = (static_cast<double>(noise >> 8) / double(1 << 24) - 0.5) * 12.0;
        // About 36 samples share each point of width (42,700 / 1,200). The height stays between 74
        // and 326, inside the 400 point view.
        points.push_back({i * kView.width / kPoints, 200 + 120 * std::sin(i * 0.002) + jitter});
    }
    return points;
}

void BM_PolylineAt2x(benchmark::State& state)
{
    const std::vector<Point> points = chartLine();
    BitmapContext bitmap(kView, 2.0);
    GraphicsContext& context = bitmap.context();
    context.setStrokeColor(Color::calibratedRGB(0.8, 0.1, 0.1));
    context.setLineWidth(1.5);
    context.setLineJoin(LineJoin::Round);
    for (auto _ : state) {
        context.strokePolyline(points);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PolylineAt2x)->Unit(benchmark::kMillisecond);

void BM_PathAt2x(benchmark::State& state)
{
    const std::vector<Point> points = chartLine();
    BezierPath path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    // Width and join are set on the path here, whereas the polyline case sets them on the context.
    path.setLineWidth(1.5);
    path.setLineJoinStyle(LineJoin::Round);
    BitmapContext bitmap(kView, 2.0);
    GraphicsContext& context = bitmap.context();
    context.setStrokeColor(Color::calibratedRGB(0.1, 0.1, 0.8));
    for (auto _ : state) {
        context.stroke(path);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PathAt2x)->Unit(benchmark::kMillisecond);

void BM_MarkerBubbleAt2x(benchmark::State& state)
{
    TextAttributes attributes;
    attributes.setFont(boldSystemFont(systemFontSizeForControlSize(ControlSize::Small)));
    attributes.setForegroundColor(Color::calibratedWhite(1));
    for (auto _ : state) {
        // Creating the bitmap inside the loop makes its set-up part of the measured time.
        BitmapContext bitmap({80, 30}, 2.0);
        GraphicsContext& context = bitmap.context();
        context.setShadow({{0, 0}, 3.0, Color::calibratedWhite(0.3)});
        context.setFillColor(Color::calibratedRGB(0.2, 0.4, 0.8));
        // The body leaves 4 points free on every side of the 80 x 30 bitmap, room for the 3.0
        // shadow.
        context.fill(BezierPath::roundedRect(Rect(4, 4, 72, 22), 6, 6));
        // Without this the text would be drawn with the body's shadow too.
        context.clearShadow();
        drawInRect(context, "12.4 km", Rect(8, 6, 64, 18), attributes);
        benchmark::DoNotOptimize(bitmap.takeImage());
    }
}
BENCHMARK(BM_MarkerBubbleAt2x)->Unit(benchmark::kMicrosecond);

void BM_MarkerBubbleShadowAt2x(benchmark::State& state)
{
    BitmapContext bitmap({80, 30}, 2.0);
    GraphicsContext& context = bitmap.context();
    const BezierPath body = BezierPath::roundedRect(Rect(4, 4, 72, 22), 6, 6);
    for (auto _ : state) {
        // The bitmap is reused, so the last pass must be wiped or its soft shadow edges would
        // build up.
        context.clearRect(Rect(0, 0, 80, 30));
        // Saving and restoring keeps the shadow and fill colour from reaching the next pass.
        context.saveGState();
        context.setShadow({{0, 0}, 3.0, Color::calibratedWhite(0.3)});
        context.setFillColor(Color::calibratedWhite(0.35));
        context.fill(body);
        context.restoreGState();
    }
    benchmark::DoNotOptimize(bitmap.image());
}
BENCHMARK(BM_MarkerBubbleShadowAt2x)->Unit(benchmark::kMicrosecond);

void BM_LineReliefShadowAt2x(benchmark::State& state)
{
    const std::vector<Point> points = chartLine();
    BitmapContext bitmap(kView, 2.0);
    GraphicsContext& context = bitmap.context();
    context.setStrokeColor(Color::calibratedRGB(0.8, 0.1, 0.1));
    context.setLineWidth(1.5);
    context.setShadow({{0, -1}, 3.0, Color::calibratedWhite(0.0, 0.5)});
    for (auto _ : state) {
        context.strokePolyline(points);
    }
}
BENCHMARK(BM_LineReliefShadowAt2x)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::runOffscreen(argc, argv);
}
