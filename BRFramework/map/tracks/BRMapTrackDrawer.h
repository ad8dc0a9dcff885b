#pragma once

#include "BRFramework/map/settings/BRMapObject.h"
#include "BRFramework/map/tracks/BRMapKeptStrokes.h"
#include "BRFramework/map/tracks/BRMapTrack.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {
class GraphicsContext;
}

// Paints one track into a graphics context: the line with its border, range selections, and the
// decoration that shows the colours and strengths callers set on each coordinate (a band beside
// the line, fur of bars whose length follows the strength, or colour laid over the line).
//
// Everything per point is read from the shared coordinates: mapPoint (y up, in the drawing's
// coordinates), visible (set by decimation), decorationColor, decorationStrength and
// secondaryDecorationColor. The settings are read at every call. The drawer keeps no state between
// calls but where to find the visible indexes (setVisibleIndexes) and the coverage of the strokes
// it drew last (below), and clips nothing itself; only
// the fur is skipped outside its clip rectangle. Indexes are track indexes that callers keep inside
// the track. With `monochrome` every decoration colour is opaque white.
//
// The geometry is also answered on its own (trackPath, colourRuns, furBar) so that callers and tests
// can see what is drawn. The coverage of the strokes drawn last is kept (BRMapKeptStrokes), so that
// the same lines drawn again, also moved by whole device pixels, are painted without being
// rasterised again. Main thread only (like the settings it reads); a long walk's colour runs
// and the outlines of the strokes are worked out on the process's block helpers as well, which
// read the coordinates while the calling thread waits for them.
class BRMapTrackDrawer : public BRMapObject {
public:
    // 0 none, 1 band, 2 fur, 3 on-track (the settings' trackDecorationStyle).
    enum DecorationStyle { None = 0, Band = 1, Fur = 2, OnTrack = 3 };

    BRMapTrackDrawer(BRMapPreferencesPtr preferences, BRMapTrackPtr track);

    const BRMapTrackPtr& track() const { return m_track; }

    // The indexes of the visible coordinates in ascending order, written by whoever sets the flags
    // (the track's controller, as it decimates): the walks over a range then visit only these
    // instead of reading every coordinate (a long track is mostly hidden points). Not `known` (the
    // track changed since they were written) or none set: the flags are read. The owner keeps the
    // object alive while the drawer draws.
    struct VisibleIndexes {
        bool known = false;
        std::vector<uint32_t> indexes;
    };
    void setVisibleIndexes(const VisibleIndexes* visible) { m_visible = visible; }

    // ---- geometry ----

    // Through the points from the smaller to the larger index inclusive: visible points, and with
    // mustDrawEnds the first and last of the range as well.
    platform::BezierPath trackPath(long fromIndex, long toIndex, bool mustDrawEnds) const;
    // The map points of trackPath.
    std::vector<platform::Point> trackPoints(long fromIndex, long toIndex, bool mustDrawEnds) const;

    // One stretch of a single decoration colour along visible points: each segment takes the colour
    // of its first point, so a run ends at the point where the colour changes (bands meet there).
    struct ColourRun {
        platform::Color color;
        platform::BezierPath path;
    };
    std::vector<ColourRun> colourRuns(long fromIndex, long toIndex, bool secondary) const;

    // The bar of fur for a coordinate and the visible one before it: from the inner to the outer
    // point, as wide as the segment is long. None when the coordinate has no colour, its strength is
    // not a number, both map points coincide or no end of bar or segment lies in the clip.
    struct FurBar {
        platform::Point inner, outer;
        double width = 0;
        platform::Color color;
    };
    std::optional<FurBar> furBar(const BRMapCoordinate& coordinate, const BRMapCoordinate& previous,
                                 const platform::Rect& clipRect) const;

    // The band's distance from the track's centre line (signed like BezierPath::offsetPath).
    double bandOffset(int orientation) const;

    // ---- drawing ----

    // Nothing when both colours are missing. The border is stroked lineWidth + 2 wide under the line.
    void drawTrackInRect(platform::GraphicsContext& context, const platform::Rect& rect, long fromIndex, long toIndex,
                         const std::optional<platform::Color>& lineColor,
                         const std::optional<platform::Color>& borderColor, double lineWidth, bool mustDrawEnds) const;
    // Nothing when either index is −1; else the line trackThickness + 2 wide, both ends reached.
    void drawTrackSelectionInRect(platform::GraphicsContext& context, const platform::Rect& rect, long startIndex,
                                  long endIndex, const std::optional<platform::Color>& lineColor,
                                  const std::optional<platform::Color>& borderColor) const;
    // The primary decoration in the settings' style.
    void drawDecorationInRect(platform::GraphicsContext& context, const platform::Rect& rect, bool monochrome,
                              const platform::Rect& clipRect, long fromIndex, long toIndex) const;
    // A band of the secondary colours on the side opposite the primary decoration, whatever its style.
    void drawSecondaryDecorationInRect(platform::GraphicsContext& context, const platform::Rect& rect,
                                       const platform::Rect& clipRect, long fromIndex, long toIndex) const;
    // The primary decoration, then the secondary band, as drawDecorationInRect and
    // drawSecondaryDecorationInRect draw them in turn; the colour runs of both are found in one walk.
    void drawDecorationsInRect(platform::GraphicsContext& context, const platform::Rect& rect, bool monochrome,
                               const platform::Rect& clipRect, long fromIndex, long toIndex) const;
    // Colour runs as band (style 1) or over the line (style 3); nothing for fewer than two points.
    void drawBandDecorationInRect(platform::GraphicsContext& context, const platform::Rect& rect, bool monochrome,
                                  const platform::Rect& clipRect, long fromIndex, long toIndex, int style,
                                  int orientation, bool secondaryDecoration) const;
    void drawDecorationPath(platform::GraphicsContext& context, const platform::BezierPath& path,
                            const std::optional<platform::Color>& color, bool monochrome, int style,
                            int orientation) const;
    // One run (a polyline) as a band: offset by bandOffset along chords of the run at least that
    // long (its ends kept), so that dense points on small bends make no loops.
    void drawBandWithBasePath(platform::GraphicsContext& context, const platform::BezierPath& path,
                              const platform::Color& color, int orientation) const;
    void drawOnTrackDecorationPath(platform::GraphicsContext& context, const platform::BezierPath& path,
                                   const platform::Color& color) const;
    void drawFurDecorationInRect(platform::GraphicsContext& context, const platform::Rect& rect, bool monochrome,
                                 const platform::Rect& clipRect, long fromIndex, long toIndex) const;
    void drawFurDecorationForCoordinate(platform::GraphicsContext& context, const BRMapCoordinate& coordinate,
                                        const BRMapCoordinate& previous, bool monochrome,
                                        const platform::Rect& clipRect) const;
    void drawFurDecorationHairPathWithThickness(platform::GraphicsContext& context, double thickness,
                                                const platform::Color& baseColor, platform::Point start,
                                                platform::Point end, bool monochrome) const;

    static platform::Color monochromeColor() { return platform::Color::calibratedWhite(1.0, 1.0); }

    // What the last batch of strokes did with kept coverage (tests and benchmarks).
    const BRMapKeptStrokes& keptStrokes() const { return m_keptStrokes; }

private:
    // The width colour is laid over the line (drawOnTrackDecorationPath).
    double onTrackWidth() const;
    // The indexes of the visible coordinates from first to last inclusive, ascending: the recorded
    // ones, or those the flags show written into storage.
    std::span<const uint32_t> visibleIndexes(long first, long last, std::vector<uint32_t>& storage) const;
    // visit(coordinate) for each visible coordinate from first to last inclusive, in order.
    template <class Visit> void forEachVisible(long first, long last, Visit&& visit) const;
    // colourRuns with their points: a long walk is found in chunks on the block helpers too, whose
    // reads of the coordinates happen while the calling thread waits for them.
    struct RunPoints {
        platform::Color colour;
        std::vector<platform::Point> points;
    };
    std::vector<RunPoints> colourRunPoints(long fromIndex, long toIndex, bool secondary) const;
    // Which colours a walk finds the runs of (a mask).
    enum RunColours { PrimaryRuns = 1, SecondaryRuns = 2 };
    // The primary colour's runs and the secondary's ([0] and [1]; those not asked for empty), in one walk.
    std::array<std::vector<RunPoints>, 2> colourRunPointsOf(long fromIndex, long toIndex, int which) const;
    // The runs along visible coordinates; continues: the last one goes on with the run before it.
    struct RunsOfChunk {
        std::vector<RunPoints> runs;
        bool continues = false;
    };
    using RunsOfBoth = std::array<RunsOfChunk, 2>;
    RunsOfBoth runsAlong(std::span<const uint32_t> visible, int which) const;
    // The runs stroked as band (style 1, at the orientation's side) or over the line (style 3).
    void strokeRuns(platform::GraphicsContext& context, const std::vector<RunPoints>& runs, bool monochrome, int style,
                    int orientation) const;
    // The side of the secondary band: opposite the primary decoration's.
    int secondaryOrientation() const;

    BRMapTrackPtr m_track;
    const VisibleIndexes* m_visible = nullptr; // not owned
    // The coverage of the line, border and band strokes drawn last, painted again for the same lines.
    mutable BRMapKeptStrokes m_keptStrokes;
};
