/*
 * Puts a distance ruler to the left of the attribution text. Sizing has to come before drawing:
 * sizeOfContent measures the text through the base, then the ruler, and keeps the ruler's size in
 * m_rulerSize, by which drawInnerRect splits its rectangle. The bar's length and label are not
 * stored but worked out from the map's extents and pixel height, once for sizing and again for
 * drawing.
 */
#include "BRFramework/map/BRMapRulerOverlay.h"

#include "BRFramework/BRNumbers.h"
#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/text/Format.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextDrawing.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

BRMapRulerOverlay::BRMapRulerOverlay(std::shared_ptr<BRMapPreferences> preferences, std::shared_ptr<BRMap> map,
                                     Layer* parentLayer, bool drawsOnMap)
    : BRMapTextOverlay(preferences, std::move(map), parentLayer, drawsOnMap), m_observedPreferences(preferences)
{
    // The callback holds a bare this, so the destructor has to end the observation before the
    // object goes.
    m_unitsObservation = m_observedPreferences->addObserver(
        [this](const QString&, Object*, const ValueDictionary&, const void*) {
            QuietTransaction quiet;
            updateContentAndPosition();
        },
        QStringLiteral("metricUnitsForDistance"));
}

BRMapRulerOverlay::~BRMapRulerOverlay()
{
    m_observedPreferences->removeObserver(m_unitsObservation.get(), QStringLiteral("metricUnitsForDistance"));
}

// Takes the distance 100 pixels cover, rounds it to a nice step and scales the bar to that step.
// With 5000 metres over 800 pixels, 100 pixels cover 625, the step is 500 and the bar is 800 * 500
// / 5000 = 80 pixels wide.
BRMapRulerMeasure BRMapRulerOverlay::rulerForDistance(double metres, double height, const BRMapPreferences& preferences)
{
    const bool metric = preferences.metricUnitsForDistance();
    // Imperial distances count thousandths of a mile.
    const double d = metric ? metres : metres / 1.609344;
    // The negated comparisons turn away NaN along with zero and negatives; sizeOfRuler reads the
    // empty text as no ruler.
    if (!(d > 0) || !(height > 0)) return {};
    const double v = BRNiceStepWithQuarters(d / height * 100.0);
    BRMapRulerMeasure measure{height * v / d, {}};
    if (metric && v < 1000) measure.text = platform::format(QStringLiteral("%.0f %@"), v, preferences.metricUnitsMeters());
    else if (metric) measure.text = platform::format(QStringLiteral("%.0f %@"), v / 1000, preferences.metricUnitsKilometers());
    else if (v / 1000 < 1) measure.text = platform::format(QStringLiteral("%.2f %@"), v / 1000, preferences.imperialUnitsMiles());
    else measure.text = platform::format(QStringLiteral("%.0f %@"), v / 1000, preferences.imperialUnitsMiles());
    return measure;
}

BRMapRulerMeasure BRMapRulerOverlay::normalizedRulerWidth() const
{
    const auto extents = map() ? map()->extents() : nullptr;
    if (!extents || !extents->southWest() || !extents->northEast()) return {};
    // Both ends share this longitude, so the distance runs due north and can be set against the
    // view's height.
    const double middle = (extents->southWest()->longitude() + extents->northEast()->longitude()) / 2;
    const auto south = BRMapCoordinate::mapCoordinateWithLatitude(extents->southWest()->latitude(), middle, 0);
    const auto north = BRMapCoordinate::mapCoordinateWithLatitude(extents->northEast()->latitude(), middle, 0);
    return rulerForDistance(south->distanceTo(*north), map()->pixelBounds().size.height, *m_observedPreferences);
}

void BRMapRulerOverlay::setShowsRuler(bool shows)
{
    if (shows == m_showsRuler) return;
    m_showsRuler = shows;
    setNeedsUpdate();
}

void BRMapRulerOverlay::updateContentAndPosition()
{
    // The visible distance can change while heading and text stay the same, so the update is
    // requested here and not left to the setters.
    setNeedsUpdate();
    BRMapTextOverlay::updateContentAndPosition();
}

Size BRMapRulerOverlay::sizeOfRuler() const
{
    if (!m_showsRuler) return {};
    const BRMapRulerMeasure measure = normalizedRulerWidth();
    if (measure.text.isEmpty()) return {};
    const Size text = sizeWithAttributes(measure.text, mapPreferences()->textStyles().rulerOverlayText);
    // A label wider than the bar decides the width. The 2 extra points of height are left out
    // again when drawRulerInRect centres the label.
    const Size content{std::max(measure.width, text.width), text.height + 2};
    const BRMapInnerMargin in = innerMargin();
    const double m = margin();
    return {std::ceil(content.width + 2 * m + in.left + in.right), std::ceil(content.height + 2 * m + in.top + in.bottom)};
}

Size BRMapRulerOverlay::sizeOfContent()
{
    const Size text = BRMapTextOverlay::sizeOfContent();
    if (text.width == 0 && text.height == 0) return text; // no attribution: no ruler either
    m_rulerSize = sizeOfRuler();
    return {text.width + m_rulerSize.width, std::max(text.height, m_rulerSize.height)};
}

void BRMapRulerOverlay::drawInnerRect(GraphicsContext& context, const Rect& inner, const Rect& boundsRect)
{
    const BRMapInnerMargin in = innerMargin();
    if (m_rulerSize.width > 0) {
        drawRulerInRect(context, Rect(inner.minX(), inner.minY(), m_rulerSize.width - in.left - in.right,
                                      m_rulerSize.height - in.top - in.bottom));
    }
    // The text starts after the ruler's full width: of an inner width of 300, a ruler of 120
    // leaves it 180.
    BRMapTextOverlay::drawInnerRect(
        context, Rect(inner.minX() + m_rulerSize.width, inner.minY(), inner.width() - m_rulerSize.width, inner.height()),
        boundsRect);
}

void BRMapRulerOverlay::drawRulerInRect(GraphicsContext& context, const Rect& q) const
{
    const TextAttributes& attributes = mapPreferences()->textStyles().rulerOverlayText;
    const Color colour = attributes.foregroundColor().value_or(Color::calibratedWhite(0.0));
    const BRMapRulerMeasure measure = normalizedRulerWidth();
    // The bar spans the ruler's width, centred in the rectangle (the text may be wider).
    const double left = q.minX() + std::trunc((q.width() - measure.width) / 2);
    const Rect bar(left, q.minY(), measure.width, q.height());
    BezierPath path;
    // The half-point offsets set the 1-point ticks just outside the bar, so the clear space
    // between them is exactly measure.width.
    path.moveTo({bar.minX() - 0.5, bar.maxY() - 0.5 - 5});
    path.lineTo({bar.minX() - 0.5, bar.maxY() - 0.5});
    path.lineTo({bar.maxX() + 0.5, bar.maxY() - 0.5});
    path.lineTo({bar.maxX() + 0.5, bar.maxY() - 0.5 - 5});
    path.setLineWidth(1.0);
    context.setStrokeColor(colour);
    context.setLineCap(LineCap::Butt);
    context.stroke(path);
    const Size text = sizeWithAttributes(measure.text, attributes);
    drawText(context, measure.text,
             Rect(q.minX() + std::trunc((q.width() - text.width) / 2), q.minY() + std::trunc((q.height() - 2 - text.height) / 2),
                  text.width, text.height),
             attributes, std::nullopt);
}
