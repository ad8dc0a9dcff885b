#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {
class GraphicsContext;
}

// What a drawing depends on, as bytes: two equal keys stand for the same drawing. Texts, numbers,
// colours and pictures (their pixels, not their identity: a picture made anew each time is the
// same picture) are written with their lengths, so that no two different sequences give the same
// bytes.
class PixelsKey {
public:
    PixelsKey& add(double value);
    PixelsKey& add(const QString& text);
    PixelsKey& add(const platform::Rect& rect);
    // A missing colour differs from every colour.
    PixelsKey& add(const std::optional<platform::Color>& color);
    // A missing picture differs from every picture.
    PixelsKey& add(const QImage* image);
    const QByteArray& bytes() const { return m_bytes; }

private:
    void append(const void* data, qsizetype size) { m_bytes.append(static_cast<const char*>(data), size); }
    QByteArray m_bytes;
};

// The pixels one drawing left on its image, with what they were drawn over. Drawing is
// deterministic: the same drawing at the same place on the pixel grid, over the same pixels, leaves
// the same pixels. So when a drawing comes back unchanged its pixels are copied instead of drawn,
// and the picture is the one drawing would give, to the last bit (unlike drawing into a
// transparent buffer and composing it, which rounds differently over a background).
//
// Empty until drawKeepingPixels fills it. Owned by whoever keeps the drawing (a tile's state);
// used on one thread at a time.
class KeptPixels {
public:
    bool isEmpty() const { return m_after.isNull(); }
    qsizetype byteCount() const { return m_before.sizeInBytes() + m_after.sizeInBytes() + m_key.size(); }
    void clear() { *this = KeptPixels(); }

private:
    friend class KeptPixelsTarget;
    QByteArray m_key;
    QRect m_area;                     // device pixels of the destination image
    QTransform m_toDevice;            // user space to device pixels when drawn
    int m_hints = 0;                  // the painter's render hints when drawn
    QImage::Format m_format = QImage::Format_Invalid;
    std::optional<uint32_t> m_uniformBefore; // the one pixel value the area held, when it held one
    QImage m_before;                  // else the area's pixels before drawing
    QImage m_after;                   // the area's pixels after drawing
};

// Draws through draw, or copies the pixels kept when kept holds the same key, area, transform,
// render hints and pixels under it. userBounds (user space) must hold everything draw paints,
// strokes and antialiased edges included; key must stand for everything else draw depends on.
//
// Only plain drawing is kept: the context's painter draws on an image (32 bits a pixel), with no
// clip, no shadow, alpha 1, source-over and a transform that only scales and translates. Otherwise
// draw runs and kept stays as it was (it still stands for its drawing). Answers whether the kept
// pixels were copied.
bool drawKeepingPixels(platform::GraphicsContext& context, const platform::Rect& userBounds, const QByteArray& key,
                       KeptPixels& kept, const std::function<void()>& draw);

// The two drawings last kept of one thing that goes back and forth between two looks (a tile
// selected and not, with what is drawn over its background): the one shown now and the one before.
struct KeptLooks {
    KeptPixels shown;
    KeptPixels before;
};

// How drawKeepingPixels with two looks made the picture.
enum class KeptLookUse {
    Drawn,        // drawn, and kept as the look shown (the look shown until then became the one before)
    DrawnUnkept,  // drawn where it cannot be kept (see above); the looks kept stay as they were
    CopiedShown,  // copied from the look shown
    CopiedBefore, // copied from the look before, which became the one shown (the two swapped)
};

// As drawKeepingPixels, with either look copied when it matches (the look shown tried first).
KeptLookUse drawKeepingPixels(platform::GraphicsContext& context, const platform::Rect& userBounds,
                              const QByteArray& key, KeptLooks& kept, const std::function<void()>& draw);
