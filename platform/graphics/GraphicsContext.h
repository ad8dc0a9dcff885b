#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Shadow.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace platform {

class Gradient;

// How drawn pixels combine with what is there (source = what is drawn, destination = what is there).
enum class CompositingOperation : uint8_t {
    Clear,
    Copy,             // replaces the destination, alpha included
    SourceOver,       // ordinary painting
    SourceIn,
    SourceOut,
    SourceAtop,       // paints only where the destination has alpha, keeping that alpha
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    Xor,
    PlusLighter,
    Multiply,
    Screen,
    Highlight,        // drawn like SourceOver
};

enum class InterpolationQuality : uint8_t { Default, None, Low, Medium, High };
enum class PathDrawingMode : uint8_t { Fill, EvenOddFill, Stroke, FillStroke, EvenOddFillStroke };

// Marks a painter whose coordinates are y-down (a widget's, an image's): the context flips them
// once, at construction, around the given height.
struct FlipY {
    double height = 0.0;
};

// Marks a painter begun for one context and ended right after it: the context need not put the
// painter's state back at its end, and saves none at its start (a save copies all of it).
struct PainterOfItsOwn {};

// Drawing in the program's convention: user space has its origin at the bottom-left and y growing
// upwards, in points. The context draws through a QPainter it does not own; it saves the painter's
// state on construction and puts it back on destruction (however many states are still saved),
// except for a painter of its own (PainterOfItsOwn).
//
// Graphics state (saveGState/restoreGState): transform (CTM), clip, fill and stroke colours, line
// width, cap, join, miter limit and dash, alpha, compositing operation, shadow, interpolation
// quality and antialiasing. Like the platform it replaces, the context also holds a current path
// (beginPath/addPath/...): filling, stroking or clipping to it consumes it.
//
// Transparency layers collect everything drawn between begin and end and composite it once, with
// the alpha, compositing operation and shadow in effect at begin (inside, alpha is 1, the
// operation source-over and there is no shadow): so overlapping shapes inside a half-transparent
// group do not darken each other.
//
// Shadows apply to every fill, stroke, image, text and layer while set: the shape is drawn into
// a buffer kept per thread, its alpha blurred as one mask, coloured, and drawn at the offset
// below the shape.
// Offset and blur are in units of the base space, the y-up space the context started with (they
// follow neither the CTM's scale nor its rotation, as with the platform); a 2x image context makes
// them twice as many pixels.
//
// Threads: a context, its painter and its device are used on one thread at a time; nothing here is
// shared with other contexts. Contexts drawing different images may run on different threads.
class GraphicsContext {
public:
    // painter's current coordinates are already y-up (the host flipped them).
    explicit GraphicsContext(QPainter& painter);
    // painter's current coordinates are y-down; user space is flipped around flip.height.
    GraphicsContext(QPainter& painter, FlipY flip);
    // painter's current coordinates are already y-up; its state is left as the drawing leaves it.
    GraphicsContext(QPainter& painter, PainterOfItsOwn);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // Painter units per unit of the base space (2 for a context drawing a 2x image).
    double baseScale() const { return m_baseScale; }

    // --- graphics state ---
    void saveGState();
    // Unbalanced calls (more restores than saves) are ignored.
    void restoreGState();

    // --- transform: each call acts before the transform already in place ---
    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);
    void concatCTM(const AffineTransform& transform);
    // User space to the base space (the y-up space the context started with).
    AffineTransform ctm() const;

    // --- drawing attributes ---
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    const Color& fillColor() const { return m_state.fillColor; }
    const Color& strokeColor() const { return m_state.strokeColor; }
    void setLineWidth(double width) { m_state.lineWidth = width; }
    double lineWidth() const { return m_state.lineWidth; }
    void setLineCap(LineCap cap) { m_state.lineCap = cap; }
    void setLineJoin(LineJoin join) { m_state.lineJoin = join; }
    void setMiterLimit(double limit) { m_state.miterLimit = limit; }
    // Dash lengths in user units, alternately drawn and left out; empty for a solid line.
    void setLineDash(std::vector<double> pattern, double phase = 0.0);
    // Multiplies everything drawn (0 to 1); set, not combined with the alpha before.
    void setAlpha(double alpha);
    double alpha() const { return m_state.alpha; }
    void setCompositingOperation(CompositingOperation operation);
    CompositingOperation compositingOperation() const { return m_state.operation; }
    void setShadow(const Shadow& shadow);
    void clearShadow();
    const std::optional<Shadow>& shadow() const { return m_state.shadow; }
    void setInterpolationQuality(InterpolationQuality quality);
    void setShouldAntialias(bool antialias);

    // --- the current path ---
    void beginPath();
    void addPath(const BezierPath& path);
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    bool isPathEmpty() const { return m_path.isEmpty(); }
    // Draws the current path with the context's colours and stroke attributes and empties it.
    void drawPath(PathDrawingMode mode);
    void fillPath() { drawPath(PathDrawingMode::Fill); }
    void eoFillPath() { drawPath(PathDrawingMode::EvenOddFill); }
    void strokePath() { drawPath(PathDrawingMode::Stroke); }
    // Intersects the clip with the current path (non-zero rule) and empties it.
    void clip();

    // --- drawing whole shapes (the current path is left alone) ---
    // Fills with the fill colour by the path's winding rule.
    void fill(const BezierPath& path);
    // Strokes with the stroke colour and the path's own width, cap, join, miter limit and dash.
    void stroke(const BezierPath& path);
    void fillRect(const Rect& rect);
    // Strokes with the context's line width.
    void strokeRect(const Rect& rect);
    // Makes the rectangle fully transparent, whatever the compositing operation.
    void clearRect(const Rect& rect);
    void fillEllipseInRect(const Rect& rect);
    // An open polyline through the points with the context's stroke attributes (fewer than two
    // points draw nothing). Long lines, here and in stroke(), are stroked in short runs: see
    // strokeRuns in the source for why and when.
    void strokePolyline(std::span<const Point> points);

    // --- clipping ---
    void clipToRect(const Rect& rect);
    // By the path's winding rule.
    void clipToPath(const BezierPath& path);
    // The clip's bounding box in user space (the whole device when there is no clip).
    Rect clipBoundingBox() const;

    // --- transparency layers (nest; each begin needs its end) ---
    void beginTransparencyLayer();
    void endTransparencyLayer();

    // --- images ---
    // Draws the image upright (its top row at destination's top edge) scaled into destination,
    // with fraction × alpha as opacity.
    void drawImage(const QImage& image, const Rect& destination, double fraction = 1.0);
    void drawImage(const QImage& image, const Rect& destination, CompositingOperation operation, double fraction);

    // --- gradients ---
    // From start (first colour) to end (last colour), extended beyond both ends, clipped to the
    // current clip.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end);
    // Fills rect with the gradient running at angleDegrees (counter-clockwise from the x axis, y
    // up): 0 runs left to right, 90 bottom to top, 270 top to bottom. The axis spans the rectangle
    // so that its corners get the first and last colour.
    void drawGradientInRect(const Gradient& gradient, const Rect& rect, double angleDegrees);
    // The same over the path's bounds, clipped to the path.
    void drawGradientInPath(const Gradient& gradient, const BezierPath& path, double angleDegrees);

    // Escape hatch for drawing this context does not offer (text layout, for one): calls draw with
    // the painter set up in y-DOWN coordinates whose origin is userRect's top-left corner, so that
    // Qt's text and image calls come out upright. userRect bounds what is drawn (used to size the
    // shadow buffer). The state's alpha, compositing operation, clip and shadow apply.
    void drawUpright(const Rect& userRect, const std::function<void(QPainter&)>& draw);

    // The painter drawn with now (a transparency layer's while one is open). For code that needs
    // Qt directly; leave its state as found.
    QPainter& painter() { return *m_painter; }

private:
    struct State {
        Color fillColor = Color::calibratedWhite(0.0);
        Color strokeColor = Color::calibratedWhite(0.0);
        double lineWidth = 1.0;
        double miterLimit = 10.0;
        double dashPhase = 0.0;
        std::vector<double> dash;
        LineCap lineCap = LineCap::Butt;
        LineJoin lineJoin = LineJoin::Miter;
        double alpha = 1.0;
        CompositingOperation operation = CompositingOperation::SourceOver;
        std::optional<Shadow> shadow;
    };
    struct Layer;

    void initialise();
    // The base space in the current painter's logical coordinates (a layer's painter is offset).
    QTransform currentBaseTransform() const;
    // Runs op on the current painter; with a shadow, first draws op's shadow. userBounds bounds
    // what op paints, in user space (already grown by half a stroke where it strokes).
    void perform(const QRectF& userBounds, const std::function<void(QPainter&)>& op);
    void drawShadowMask(const QRect& area, QPointF offset, double sigma, const std::function<void(QPainter&)>& op);
    QPen pen(double width, LineCap cap, LineJoin join, double miterLimit, const std::vector<double>& dash,
             double dashPhase) const;
    void fillQPath(const QPainterPath& path);
    void strokeQPath(const QPainterPath& path, const QPen& pen);
    // Bounds of the device in the painter's logical (world-transform target) coordinates.
    QRectF deviceRect() const;
    QRectF deviceClipBounds() const;

    QPainter* m_painter;            // the painter drawn with now
    QPainter* m_hostPainter;        // the painter given at construction
    bool m_restoresHost = true;     // whether the host painter's state was saved, to put back at the end
    QTransform m_baseTransform;     // base space -> painter's logical coordinates
    double m_baseScale = 1.0;
    State m_state;
    std::vector<State> m_stateStack;
    std::vector<std::unique_ptr<Layer>> m_layers;
    BezierPath m_path;
};

// Saves the context's graphics state and restores it when leaving the scope.
class GraphicsStateSaver {
public:
    explicit GraphicsStateSaver(GraphicsContext& context) : m_context(context) { m_context.saveGState(); }
    ~GraphicsStateSaver() { m_context.restoreGState(); }
    GraphicsStateSaver(const GraphicsStateSaver&) = delete;
    GraphicsStateSaver& operator=(const GraphicsStateSaver&) = delete;

private:
    GraphicsContext& m_context;
};

// An offscreen target: an image of size × scale pixels (transparent to start) with a context whose
// user space is size points, y up, origin at the image's bottom-left. Owns its image and painter.
// One thread at a time.
class BitmapContext {
public:
    BitmapContext(Size size, double scale = 1.0);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    GraphicsContext& context() { return *m_context; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }
    // A copy of what is drawn so far (device-pixel ratio = scale); drawing may go on.
    QImage image() const;
    // Ends drawing and hands over the image; the context may not be used afterwards.
    QImage takeImage();

private:
    Size m_size;
    double m_scale;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<GraphicsContext> m_context;
};

// Qt's composition mode for an operation.
QPainter::CompositionMode toQtCompositionMode(CompositingOperation operation);

} // namespace platform
