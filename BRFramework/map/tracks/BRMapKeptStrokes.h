#pragma once

#include "platform/foundation/values/Geometry.h"

#include <QRect>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {
class GraphicsContext;
}

// Round-joined strokes of polylines painted straight into an image from coverage that is kept
// between drawings. A track's layers are drawn again with the very same lines more often than not:
// a new colour, a pan that ran past the layers' margin (every point moved by whole pixels), the end
// of a pan, a selection or setting that asks every layer again. The coverage of a stroke (its outline
// rasterised by platform::coverageSpans, as the coverage fills rasterise it) is kept as stretches of
// rows; a stroke whose device points are those of a kept
// one, or those moved by whole device pixels (within 1e-9 px), with the same width and tolerance, is
// painted from them without building or rasterising its outline again. The colour is applied as it
// is painted, so a kept stroke serves any colour.
//
// Painting blends as CoverageFill blends into an image (premultiplied source over, rounded as Qt
// rounds; a clear pixel takes the source), so a stroke comes out as fillThroughCoverage paints its
// outline. Kept strokes that a pass of painting did not use are forgotten after kKeptPasses passes.
//
// Threads: one object is used by one thread at a time (a drawer's, on the main thread); the
// coverage of several new strokes is worked out on the process's block helpers too, each stroke by
// one thread, while the calling thread waits.
class BRMapKeptStrokes {
public:
    struct Stroke {
        std::span<const platform::Point> points; // user space of the context
        double width = 0;
        QRgb colour = 0; // premultiplied
        // Not 0: the stroke runs along `points` at this distance, on the polyline `follow` makes of
        // them (paint). Such a stroke is matched by its points and offset, so that a kept one is
        // painted without the polyline being made again: the points the same, or all moved by the
        // same whole device pixels exactly (the polyline of points moved exactly is the one made
        // before, moved, but for rounding in its last bits).
        double offset = 0;
    };
    // The polyline a stroke with an offset runs along. Called from several threads at once.
    using Follow = std::vector<platform::Point> (*)(std::span<const platform::Point> points, double offset);

    BRMapKeptStrokes();
    ~BRMapKeptStrokes();
    BRMapKeptStrokes(const BRMapKeptStrokes&) = delete;
    BRMapKeptStrokes& operator=(const BRMapKeptStrokes&) = delete;

    // Whether paint can draw into the context: plainly (no shadow, alpha, clip or other compositing)
    // into a premultiplied ARGB image that the context only scales and moves.
    static bool canPaint(platform::GraphicsContext& context);
    // Paints the strokes one after the other, each over those before it; tolerance: how far a round
    // join's arc may lie outside its chords (user space). Only where canPaint; follow is needed
    // when a stroke has an offset.
    void paint(platform::GraphicsContext& context, std::span<const Stroke> strokes, double tolerance,
               Follow follow = nullptr);

    // What the last paint did: strokes painted from kept coverage, and strokes rasterised (for
    // those with an offset, after their polylines were made).
    size_t lastReused() const { return m_lastReused; }
    size_t lastMade() const { return m_lastMade; }
    size_t keptCount() const { return m_kept.size(); }
    // Strokes rasterised over the object's life.
    uint64_t madeInAll() const { return m_madeInAll; }

    static constexpr uint64_t kKeptPasses = 8;

    struct Kept;

private:
    // Where a stroke is drawn: the device transform's scale and move, and the picture's pixels.
    struct Placing {
        double sx, sy, tx, ty;
        QRect picture;
    };
    // The kept stroke these device points match, and the whole-pixel move from it; null if none.
    Kept* find(const std::vector<QPointF>& device, double width, double tolerance, const Placing& placing,
               QPoint& move);
    // The kept stroke with an offset whose points these are, or are moved exactly; null if none.
    Kept* findAlong(const Stroke& stroke, double tolerance, const Placing& placing, QPoint& move);
    // Whether kept coverage moved by `by` shows nothing that lay outside the picture it was made for.
    static bool showsOnlyWhatWasMade(const Kept& kept, const QRect& picture, QPoint by);

    std::vector<std::unique_ptr<Kept>> m_kept;
    uint64_t m_pass = 0;
    size_t m_lastReused = 0, m_lastMade = 0;
    uint64_t m_madeInAll = 0;
};
