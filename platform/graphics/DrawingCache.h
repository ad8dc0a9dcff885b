#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace platform {

class GraphicsContext;

// What a drawing depends on, as bytes: the caller appends every value its drawing reads, so that
// two equal keys stand for the same pixels.
class DrawingKey {
public:
    DrawingKey& add(double value);
    // Values one after another, as adding each in turn adds them (in one append).
    DrawingKey& add(std::initializer_list<double> values);
    DrawingKey& add(Point point);
    // The elements and every drawing attribute of the path (width, cap, join, miter, dash, rule).
    DrawingKey& add(const BezierPath& path);
    // Space, components and alpha; a missing colour differs from every colour.
    DrawingKey& add(const std::optional<Color>& color);

    const QByteArray& bytes() const { return m_bytes; }

private:
    void append(const void* data, qsizetype size) { m_bytes.append(static_cast<const char*>(data), size); }
    QByteArray m_bytes;
};

// Keeps the pixels of drawings that come back unchanged, so that later times they are copied
// instead of drawn: identical marker bodies with their blurred shadows cost one copy each after
// the second. The first time a drawing is drawn directly and only its key is kept; the second
// time it is drawn into pixels of its own, kept and copied; from then on it is copied. A drawing
// is known by the caller's key together with what the cache adds itself: the context's scale,
// its device pixel ratio and antialiasing, the drawing's bounds, and where the user space falls
// on the pixel grid (a drawing moved by whole device pixels is the same drawing).
//
// Copying gives the drawn pixels exactly where the destination is transparent (the first drawing
// in a fresh layer) and the transform's arithmetic is exact (scales by powers of two, as layers
// draw at 1x and 2x); under other scales a few edge pixels can round a level differently, and
// over other pixels the composed drawing can round a level differently from its parts drawn one
// after another. Where a copy could differ by more, the drawing is drawn directly and not kept:
// alpha below 1, a compositing operation other than source-over, a shadow in the context's
// state, a clip, a transform that rotates or skews, or a drawing larger than half the budget.
//
// draw is called with a context of the same transform and antialiasing and otherwise the initial
// state, so it sets every colour and attribute it uses.
//
// Threads: a cache is used on one thread at a time.
class DrawingCache {
public:
    // Keeps at most byteBudget bytes of pixels and keys, and at most kMaxDrawings drawings (so that
    // looking one up stays cheap), dropping the drawings used longest ago first.
    explicit DrawingCache(qsizetype byteBudget);

    // Draws what draw draws into context, from the kept pixels when key was drawn before under the
    // same conditions. userBounds (user space) holds all that draw paints, strokes included,
    // except shadows; shadowReach is how far, in the context's base units, its shadows reach
    // beyond userBounds (a shadow's offset plus one and a half times its blur; 0 without any).
    void draw(GraphicsContext& context, const DrawingKey& key, const Rect& userBounds, double shadowReach,
              const std::function<void(GraphicsContext&)>& draw);

    static constexpr size_t kMaxDrawings = 256;

    qsizetype byteCount() const { return m_bytes; }
    // Drawings known, whether seen once or kept as pixels.
    int drawingCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        QByteArray key;
        bool drawn = false; // pixels made (else seen once)
        QImage pixels;      // device pixels, ratio 1; empty when the drawing painted nothing
        QPoint offset;      // of the pixels' top-left from the device pixel the user space is placed in
    };
    // What a lookup and a drop of the oldest read of an entry (the entry of the same index), kept
    // apart from the entries: a walk of all of them reads 16 bytes each, not each one's cache line.
    struct Slot {
        size_t hash = 0;      // of the entry's key
        uint64_t lastUse = 0; // m_uses when it was last used
    };

    static qsizetype bytesOf(const Entry& entry);
    // The entry's index, marked as used now.
    std::optional<size_t> indexOf(const QByteArray& key, size_t hash);
    // Removes the entry at index (the last one takes its place) and gives it.
    Entry take(size_t index);
    // Adds the entry (its key's hash), dropping those used longest ago while over the budget or the count.
    void keep(Entry entry, size_t hash);

    qsizetype m_budget;
    qsizetype m_bytes = 0;
    uint64_t m_uses = 0;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots; // one for each entry, at its index
};

} // namespace platform
