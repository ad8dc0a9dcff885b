/*
 * Lays out and draws a horizontal bar of consecutive value ranges, with a draggable-style divider
 * and a value bubble attached to the ends of ranges. The container layer paints the background,
 * outline and focus ring, while an overlay layer paints the coloured ranges; this object is the
 * delegate of both. Replacing the ranges tears down the old dividers, markers and observers, links
 * the new ranges to their neighbours, rebuilds and then starts observing. From then on a change of
 * a range's maximum or tint arrives through the observer callback and updates either one divider
 * and marker or the whole scale. Geometry is derived afresh from the stored bounds, the
 * preferences and the current range values, so bounds must be stored before any layout runs.
 */
#include "BRFramework/controls/BRValueRangesViewController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/controls/BRFocusRing.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The three contexts are told apart by address in observeValueForKeyPath, so their equal values
// don't matter. They must remain separate objects, and the same address has to be passed when
// adding and removing an observer.
const int kInteractiveContext = 0;
const int kMaxValueContext = 0;
const int kTintContext = 0;
const QString kMaxValueKey = QStringLiteral("maxValue");
const QString kTintKey = QStringLiteral("tint");
const QString kInteractiveKey = QStringLiteral("isInteractive");

constexpr double kSideInset = 10.0;
constexpr double kStrip = 15.0;
constexpr double kDisplayStrip = 5.0;
constexpr double kMinimumWidth = 120.0;

// The shifts that part two overlapping bubbles (left a, right b) in proportion to their room.
struct PairShift {
    // Set only when the frames overlap by more than both margins together; a smaller overlap is
    // just margin on margin and calls for no shift.
    bool overlap = false;
    double left = 0.0;  // a to the left
    double right = 0.0; // b to the right
    // Room that a still has after its own shift; the three-marker layout spends it when the middle
    // bubble is pushed towards a neighbour.
    double leftReserve = 0.0;
    double rightReserve = 0.0;
};

// Measures the current layer frames, so both markers must already be placed with a zero offset.
// With a margin of 4, an overlap of 20 and maximum offsets of 10 and 30, the shift to share is
// min(40, 20 - 8) = 12. It is split 10:30, giving left 3 and right 9, with reserves of 7 and 21.
PairShift suggestedOffsets(BRValueRangeValueMarker& a, BRValueRangeValueMarker& b)
{
    PairShift result;
    const double w = a.layerFrame().intersection(b.layerFrame()).width();
    const double ma = a.maximumBubbleOffset(), mb = b.maximumBubbleOffset();
    double s = 0.0;
    if (w > 2 * a.margin()) {
        s = std::min(ma + mb, w - 2 * a.margin());
        result.overlap = true;
    }
    // Guards the division: when neither bubble can move, both shifts stay 0 even though overlap
    // may be true.
    if (ma + mb > 0) {
        result.left = ma * s / (ma + mb);
        result.right = mb * s / (ma + mb);
    }
    result.leftReserve = ma - result.left;
    result.rightReserve = mb - result.right;
    return result;
}

} // namespace

// A null containerLayer is replaced by a new layer. The preferences must exist before
// layoutOverlay runs, because contentRect reads the bar height and marker attachment from them.
BRValueRangesViewController::BRValueRangesViewController(LayerPtr containerLayer)
    : m_containerLayer(containerLayer ? std::move(containerLayer) : Layer::layer()),
      m_rangesLayer(Layer::layer()), m_preferences(std::make_shared<BRValueRangesViewPreferences>())
{
    m_containerLayer->setNeedsDisplayOnBoundsChange(true);
    m_containerLayer->setAnchorPoint({0, 0});
    m_containerLayer->setDelegate(this);
    m_containerLayer->setNeedsDisplay();
    m_rangesLayer->setZPosition(10);
    m_rangesLayer->setAnchorPoint({0, 0});
    m_rangesLayer->setMasksToBounds(true);
    m_rangesLayer->setDelegate(this);
    m_containerLayer->addSublayer(m_rangesLayer);
    layoutOverlay();
    m_preferences->addObserver(this, kInteractiveKey, ObservingOptionNew, &kInteractiveContext);
}

// Undoes each registration that points back to this object: the preference observer here, the
// range observers through clear(), and the delegate of both layers. The container layer may be
// shared with whoever supplied it, so its delegate has to be reset rather than left pointing at a
// destroyed controller.
BRValueRangesViewController::~BRValueRangesViewController()
{
    m_preferences->removeObserver(this, kInteractiveKey, &kInteractiveContext);
    stopAutoAdjustingMinMax();
    if (m_usedColorPanel && m_colorPanel) m_colorPanel->giveBack();
    clear();
    m_rangesLayer->setDelegate(nullptr);
    m_rangesLayer->removeFromSuperlayer();
    m_containerLayer->setDelegate(nullptr);
}

// Only raises a size, each dimension on its own: 100 x 50 becomes 120 x 64 with markers on one
// side and 120 x 104 for any other attachment, where bubbles need room above and below the bar.
Size BRValueRangesViewController::adjustSizeToMinimumSize(Size size, int32_t markerAttachment)
{
    const bool oneSide = markerAttachment == BRValueRangesMarkerAttachmentAbove ||
                         markerAttachment == BRValueRangesMarkerAttachmentBelow;
    return {std::max(kMinimumWidth, size.width), std::max(oneSide ? 64.0 : 104.0, size.height)};
}

// ---------------------------------------------------------------- ranges

void BRValueRangesViewController::setRanges(std::vector<BRValueRangePtr> ranges, bool integerValues,
                                            double minimumDifference, bool positiveValues, bool animated)
{
    // Has to come before m_ranges is replaced, since clear() walks the old list to remove its
    // observers.
    clear();
    m_ranges = std::move(ranges);
    m_integerValues = integerValues;
    m_minimumDifference = minimumDifference;
    m_positiveValues = positiveValues;
    BRValueRange* previous = nullptr;
    for (const auto& range : m_ranges) {
        // Both links are rewritten, so none survives from an earlier list. The next link stays
        // null until the following range is seen, which leaves it null on the last one.
        // adjustRangeMaxValue relies on these links for its limits.
        range->setPreviousRange(previous);
        range->setNextRange(nullptr);
        if (previous) previous->setNextRange(range.get());
        previous = range.get();
    }
    if (animated) {
        buildDividersAndMarkers();
        updateAll();
    } else {
        QuietTransaction quiet;
        buildDividersAndMarkers();
        updateAll();
    }
    // Observing starts once everything is built and placed, so a callback finds the dividers and
    // markers in step with m_ranges. Both observers are added to each range because clear()
    // removes both from each.
    for (const auto& range : m_ranges) {
        range->addObserver(this, kMaxValueKey, ObservingOptionNew, &kMaxValueContext);
        range->addObserver(this, kTintKey, ObservingOptionNew, &kTintContext);
    }
}

// Returns the controller to an empty state. It relies on the ranges in m_ranges having been
// registered by setRanges, and on an empty list it simply has nothing to remove.
void BRValueRangesViewController::clear()
{
    for (const auto& range : m_ranges) {
        range->removeObserver(this, kMaxValueKey, &kMaxValueContext);
        range->removeObserver(this, kTintKey, &kTintContext);
    }
    stopAutoAdjustingMinMax();
    // These refer to ranges and dividers that are about to be dropped, so they are reset before
    // the lists are emptied.
    m_colorPanelRange = nullptr;
    m_highlitRange = nullptr;
    m_mouseDivider = nullptr;
    m_keyboardDivider = nullptr;
    for (const auto& divider : m_dividers) {
        // A pending completion in showDividers can hold a divider beyond m_dividers.clear().
        // Detaching it and removing its layer here therefore can't be left to its destruction.
        divider->detachOwner();
        divider->removeLayer();
    }
    for (const auto& marker : m_valueMarkers) {
        marker->detachOwner();
        marker->removeLayer();
    }
    m_dividers.clear();
    m_valueMarkers.clear();
    m_ranges.clear();
}

// A range's own tint wins over the tint in the preferences. Used both when a marker is built and
// when the tint of its range changes, so the two cases can't drift apart.
void BRValueRangesViewController::applyMarkerTint(BRValueRangeValueMarker& marker) const
{
    marker.setTintColor(marker.range()->tint() ? marker.range()->tint() : m_preferences->markerTintColor());
}

// Appends to m_dividers and m_valueMarkers in range order, which the overlap code depends on when
// it treats index 0 as the leftmost bubble. Both lists are expected to be empty on entry.
void BRValueRangesViewController::buildDividersAndMarkers()
{
    const int32_t attachment = m_preferences->markerAttachment();
    const bool initialBottom = attachment == BRValueRangesMarkerAttachmentAlternatingBelow ||
                               attachment == BRValueRangesMarkerAttachmentBelow;
    const bool alternates = attachment == BRValueRangesMarkerAttachmentAlternating ||
                            attachment == BRValueRangesMarkerAttachmentAlternatingBelow;
    // Dividers are also built when the control can merely be activated, so that showDividers has
    // something to reveal once it becomes interactive.
    const bool makeDividers = m_preferences->isInteractive() || m_preferences->canActivate();
    bool bottom = initialBottom;
    Layer* parent = m_containerLayer.get();
    for (const auto& range : m_ranges) {
        // Skipped before the side is flipped, so an open-ended range doesn't use up a turn in the
        // alternation. An invisible range does: it gets no marker, but the next one still changes
        // sides.
        if (range->isOpenEnded()) continue;
        BRValueRangeDividerPtr divider;
        if (makeDividers && range->visible() && !range->dividerHidden()) {
            divider = std::make_shared<BRValueRangeDivider>(this, range, m_preferences, parent);
            // Tested before the push, so this catches the first divider actually created, even if
            // earlier ranges have none.
            if (m_dividers.empty() && m_preferences->fixedMaximumDividers()) divider->setIsFixed(true);
            m_dividers.push_back(divider);
        }
        if (range->visible()) {
            auto marker = std::make_shared<BRValueRangeValueMarker>(this, range, m_preferences, parent);
            marker->setBottom(bottom);
            if (range->isMainValue())
                marker->setBigSize(true);
            else if (!m_preferences->isInteractive())
                marker->setType(BRMarkerTypeBackground);
            applyMarkerTint(*marker);
            if (divider) divider->setMarker(marker);
            m_valueMarkers.push_back(std::move(marker));
        }
        if (alternates) bottom = !bottom;
    }
    if (m_preferences->fixedMaximumDividers() && !m_dividers.empty()) {
        m_dividers.back()->setIsFixed(true);
        // Puts the last divider's marker on the starting side whatever the alternation gave it.
        // Four alternating markers would run top, bottom, top, bottom; the last is turned back to
        // top and so matches the first.
        if (const auto& marker = m_dividers.back()->marker()) marker->setBottom(initialBottom);
    }
}

// ---------------------------------------------------------------- layout

void BRValueRangesViewController::setFrame(const Rect& bounds)
{
    // Stored first because contentRect, and through it the overlay frame and the value positions,
    // reads m_bounds. Only the width and height go to the container layer, whose own coordinates
    // start at 0, 0.
    m_bounds = bounds;
    {
        QuietTransaction quiet;
        m_containerLayer->setBounds(Rect(0, 0, bounds.width(), bounds.height()));
        layoutOverlay();
    }
    updateAll();
}

void BRValueRangesViewController::layoutOverlay() { m_rangesLayer->setFrame(contentRect()); }

void BRValueRangesViewController::updateAll()
{
    updateDividerPositions(false);
    updateValuePositions();
    m_rangesLayer->setNeedsDisplay();
}

// When the control isn't interactive, keepHidden decides whether dividers are hidden here or have
// their visibility left alone. The latter is for value changes, which shouldn't interfere with
// what showDividers has set up.
void BRValueRangesViewController::updateDividerPositions(bool keepHidden)
{
    const bool interactive = m_preferences->isInteractive();
    for (const auto& divider : m_dividers) {
        if (interactive) {
            divider->setNeedsUpdate();
            divider->moveIntoPlaceWithAnimation(false);
        } else if (!keepHidden) {
            divider->hide();
        }
    }
}

// Without overlap avoidance each marker goes straight to its place. Otherwise the markers are
// placed provisionally, shifted against each other and committed together at the end. Shifts are
// worked out for two or three markers only; with any other number they are committed unshifted.
void BRValueRangesViewController::updateValuePositions()
{
    if (!m_preferences->shouldTryToAvoidMarkerOverlaps()) {
        for (const auto& marker : m_valueMarkers) {
            marker->setNeedsUpdate();
            marker->moveIntoPlaceWithAnimation(false);
        }
        return;
    }
    for (const auto& marker : m_valueMarkers) {
        marker->setNeedsUpdate();
        marker->moveIntoPlaceNotCommittingLocation();
        // Clears the offset of an earlier pass, since suggestedOffsets and the centres below are
        // read from the layer frames and would otherwise build on old shifts.
        marker->offsetLayerFrameAndAdjustTip(0);
    }
    if (m_valueMarkers.size() == 2) {
        BRValueRangeValueMarker& a = *m_valueMarkers[0];
        BRValueRangeValueMarker& b = *m_valueMarkers[1];
        const PairShift shift = suggestedOffsets(a, b);
        if (shift.overlap) {
            a.offsetLayerFrameAndAdjustTip(-shift.left);
            b.offsetLayerFrameAndAdjustTip(shift.right);
        }
    } else if (m_valueMarkers.size() == 3) {
        BRValueRangeValueMarker& l = *m_valueMarkers[0];
        BRValueRangeValueMarker& m = *m_valueMarkers[1];
        BRValueRangeValueMarker& r = *m_valueMarkers[2];
        const auto centre = [](BRValueRangeValueMarker& marker) { return marker.layerFrame().midX(); };
        const auto halfWidth = [](BRValueRangeValueMarker& marker) {
            return (marker.layerFrame().width() - 2 * marker.margin()) / 2;
        };
        const PairShift lm = suggestedOffsets(l, m);
        const PairShift mr = suggestedOffsets(m, r);
        // aL moves the left bubble leftwards and dR the right one rightwards. bM and cM are the
        // pulls on the middle bubble, to the right away from l and to the left away from r. rL and
        // rR are what the outer bubbles have to spare.
        double aL = lm.left, bM = lm.right, rL = lm.leftReserve;
        double cM = mr.left, dR = mr.right, rR = mr.rightReserve;
        const double mM = m.maximumBubbleOffset();
        const double xL = centre(l), xM = centre(m), xR = centre(r);
        const double hL = halfWidth(l), hM = halfWidth(m), hR = halfWidth(r);
        double offsetM = 0.0;
        if (bM == 0 && cM == 0) {
            // nothing moves
        } else if (cM > 0 && hL + hM + cM > xM - xL) {
            const double e = (hL + hM + cM - (xM - xL)) / 2;
            if (rL >= e) {
                aL += e;
            } else {
                aL += rL;
                // The left reserve is used up, so the rest goes to the right bubble as far as its
                // reserve allows, and the middle one moves left by that much less. With e = 3, rL
                // = 1 and rR = 5, f is 2: cM drops from 6 to 4 and dR grows by 2.
                const double f = std::min(e - rL, rR);
                cM -= f;
                dR += f;
                // cM can turn negative, which sends the middle bubble to the right; the clamp
                // keeps that within its maximum offset.
                cM = std::max(cM, -mM);
            }
            offsetM = -cM;
        } else if (cM == 0 && bM > 0 && hM + hR + bM > xR - xM) {
            const double e = (hM + hR + bM - (xR - xM)) / 2;
            if (rR >= e) {
                dR += e;
            } else {
                dR += rR;
                const double f = std::min(e - rR, rL);
                bM -= f;
                aL += f;
                bM = std::max(bM, -mM);
            }
            offsetM = bM;
        } else {
            offsetM = cM > 0 ? -cM : bM > 0 ? bM : 0.0;
        }
        l.offsetLayerFrameAndAdjustTip(-aL);
        m.offsetLayerFrameAndAdjustTip(offsetM);
        r.offsetLayerFrameAndAdjustTip(dR);
    }
    for (const auto& marker : m_valueMarkers) marker->commitLocationWithAnimation(false);
}

// Fades the dividers in or out. It does nothing when none were built, which is the case if the
// control was neither interactive nor activatable at build time.
void BRValueRangesViewController::showDividers(bool show)
{
    if (m_dividers.empty()) return;
    auto dividers = m_dividers; // the completion keeps them alive
    Transaction::begin();
    if (show) {
        // Placing and unhiding at zero opacity happen with actions disabled, so the dividers don't
        // visibly slide in. Opacity is raised in the completion, outside this transaction's
        // setting.
        Transaction::setDisableActions(true);
        for (const auto& divider : dividers) {
            divider->layer()->setOpacity(0.0);
            divider->setNeedsUpdate();
            divider->moveIntoPlaceWithAnimation(false);
            divider->setLayerHidden(false);
        }
        Transaction::setCompletionBlock([dividers] {
            for (const auto& divider : dividers) divider->layer()->setOpacity(1.0);
        });
    } else {
        for (const auto& divider : dividers) divider->layer()->setOpacity(0.0);
        Transaction::setCompletionBlock([dividers] {
            QuietTransaction quiet;
            for (const auto& divider : dividers) {
                // Once the layer is hidden its opacity is put back to 1, so that a later unhide
                // doesn't bring up a transparent divider.
                divider->hide();
                divider->layer()->setOpacity(1.0);
            }
        });
    }
    Transaction::commit();
}

// ---------------------------------------------------------------- geometry

double BRValueRangesViewController::barHeight() const { return m_preferences->smallSize() ? 8.0 : 14.0; }

double BRValueRangesViewController::contentOverhang() const { return m_preferences->smallSize() ? 15.0 : 25.0; }

// The bar in container coordinates, with the origin of m_bounds ignored. For a height of 104 and a
// bar of 14, centred attachment gives y = trunc(90 * 0.5) = 45. With markers below and dividers
// possible, y = 104 - 15 - 14 = 75, which leaves the strip under the bar.
Rect BRValueRangesViewController::contentRect() const
{
    const Rect b(0, 0, m_bounds.width(), m_bounds.height());
    const double h = barHeight();
    const double strip = m_preferences->isInteractive() || m_preferences->canActivate() ? kStrip : kDisplayStrip;
    double y;
    switch (m_preferences->markerAttachment()) {
    case BRValueRangesMarkerAttachmentBelow: y = b.maxY() - strip - h; break;
    case BRValueRangesMarkerAttachmentAbove: y = b.minY() + strip; break;
    default: y = b.minY() + std::trunc((b.height() - h) * 0.5); break;
    }
    return Rect(b.minX() + kSideInset, y, b.width() - 2 * kSideInset, h);
}

// The first range only supplies the lower end of the scale, through its maximum.
double BRValueRangesViewController::minimumValue() const { return m_ranges.empty() ? 0.0 : m_ranges[0]->maxValue(); }

double BRValueRangesViewController::maximumValue() const
{
    // The last range is left out, as it covers what lies beyond the scale. Ranges with maxima 0,
    // 50, 100 and a final one give a scale from 0 to 100. A single range makes both ends equal, a
    // case xOffsetForValue handles.
    return m_ranges.size() < 2 ? minimumValue() : m_ranges[m_ranges.size() - 2]->maxValue();
}

double BRValueRangesViewController::xOffsetForValue(double value, const Rect& rect) const
{
    const double lo = minimumValue(), hi = maximumValue();
    // A scale without span (or without numbers) puts everything at its left end.
    if (!(hi - lo > 0) || std::isnan(value)) return 0.0;
    // Values outside the scale are clamped to its ends. On a scale from 0 to 200 and a width of
    // 400, 50 lands at 100 and 250 at 400.
    return (std::min(std::max(value, lo), hi) - lo) * rect.width() / (hi - lo);
}

// Position within the bar, with an overhang kept free at both ends for the first and last range.
// For a bar 280 wide and an overhang of 25 the scale spans 230, so 50 on a scale from 0 to 100
// gives 25 + 115 = 140. Null gives the start of the scale, 25, and an open-ended range its end,
// 255.
double BRValueRangesViewController::offsetForRange(const BRValueRange* range) const
{
    const double o = contentOverhang();
    if (!range) return o;
    const Rect content = contentRect();
    const double scaleWidth = content.width() - 2 * o;
    if (range->isOpenEnded()) return o + scaleWidth;
    return o + xOffsetForValue(range->maxValue(), Rect(content.minX(), content.minY(), scaleWidth, content.height()));
}

Rect BRValueRangesViewController::dividerFrameForRangeValue(double value, const Rect& containerRect) const
{
    const Rect content = contentRect();
    // Centres the 8 wide frame on the value and rounds to a whole coordinate: an offset of 100.3
    // with the bar starting at 10 gives 106. The next line keeps the frame from passing the
    // container's right edge.
    double x = std::round(xOffsetForValue(value, content) - 4 + content.minX());
    if (x + 8 > containerRect.maxX()) x = containerRect.maxX() - 8;
    return Rect(x, containerRect.minY(), 8, containerRect.height());
}

// Compares by identity, not by value. Null is an ordinary result, for instance for open-ended or
// invisible ranges, so callers have to check for it.
BRValueRangeDivider* BRValueRangesViewController::dividerForRange(const BRValueRange* range) const
{
    for (const auto& divider : m_dividers)
        if (divider->range().get() == range) return divider.get();
    return nullptr;
}

BRValueRangeValueMarker* BRValueRangesViewController::markerForRange(const BRValueRange* range) const
{
    for (const auto& marker : m_valueMarkers)
        if (marker->range().get() == range) return marker.get();
    return nullptr;
}

QString BRValueRangesViewController::textForRange(const BRValueRange& range)
{
    // Without a delegate the text is a null string.
    return m_delegate ? m_delegate->valueRangesNeedsTextForRange(*this, range) : QString();
}

double BRValueRangesViewController::effectiveMinimumDifferenceBetweenValues() const
{
    // A negative m_minimumDifferenceBetweenValues means that the difference given to setRanges
    // applies; 0 is a real setting and switches the spacing off.
    return m_minimumDifferenceBetweenValues >= 0 ? m_minimumDifferenceBetweenValues : m_minimumDifference;
}

// Limits a proposed maximum so that it keeps the minimum difference to both neighbours, and
// reports through direction, which may be null, which limit was hit: -1 lower, 1 upper, 0 none.
// With neighbours at 20 and 60 and a difference of 5, the allowed span is 25 to 55, so 58 becomes
// 55 with direction 1. If the span is empty, the lower limit wins because it is tested first.
double BRValueRangesViewController::adjustRangeMaxValue(double value, const BRValueRangeDivider& divider,
                                                        int* direction) const
{
    const double d = effectiveMinimumDifferenceBetweenValues();
    const BRValueRange& range = *divider.range();
    double lower;
    if (range.previousRange()) {
        lower = range.previousRange()->maxValue() + d;
    } else {
        // The first range has no left neighbour and itself defines the minimum, so one call can
        // extend the scale by at most the minimum difference. With positive values it also stops
        // at 0.
        lower = minimumValue() - d;
        if (m_positiveValues) lower = std::max(lower, 0.0);
    }
    const double upper = range.nextRange() ? range.nextRange()->maxValue() - d : maximumValue() + d;
    if (m_integerValues) value = std::round(value); // halves away from zero
    int dir = 0;
    if (lower > value) {
        dir = -1;
        value = lower;
    } else if (value > upper) {
        dir = 1;
        value = upper;
    }
    if (direction) *direction = dir;
    return value;
}

// ---------------------------------------------------------------- model changes

void BRValueRangesViewController::observeValueForKeyPath(const QString&, Object* object, const ValueDictionary& change,
                                                         const void* context)
{
    if (context == &kInteractiveContext) {
        showDividers(change.value(kKeyValueChangeNewKey).toBool());
    } else if (context == &kMaxValueContext) {
        if (auto* range = dynamic_cast<BRValueRange*>(object)) maxValueChanged(*range);
    } else if (context == &kTintContext) {
        // An object of another type casts to null, which matches no marker, so such a notification
        // is ignored.
        if (auto* marker = markerForRange(dynamic_cast<BRValueRange*>(object))) {
            applyMarkerTint(*marker);
            marker->setNeedsUpdate();
            marker->setLayerNeedsDisplay();
        }
    }
}

void BRValueRangesViewController::maxValueChanged(BRValueRange& range)
{
    BRValueRangeDivider* divider = dividerForRange(&range);
    BRValueRangeValueMarker* marker = markerForRange(&range);
    // A visible range with neither divider nor marker, such as an open-ended one, has nothing to
    // move.
    if (range.visible() && !divider && !marker) return;
    QuietTransaction quiet;
    if (divider) m_rangesLayer->setNeedsDisplay();
    // In these cases the value may be an end of the scale, and moving an end shifts the position
    // of every other value. All dividers and markers are therefore placed again; in the remaining
    // case only the range's own pair moves.
    if ((divider && divider->isFixed()) || !range.visible() || m_preferences->allDividersFixed()) {
        // The scale itself may have changed.
        m_rangesLayer->setNeedsDisplay();
        updateDividerPositions(true);
        updateValuePositions();
        return;
    }
    if (divider) divider->moveIntoPlaceWithAnimation(false);
    if (marker) {
        marker->setNeedsUpdateConditionally();
        marker->moveIntoPlaceWithAnimation(false);
    }
}

// ---------------------------------------------------------------- drawing

void BRValueRangesViewController::drawLayer(Layer& layer, GraphicsContext& context)
{
    if (&layer == m_containerLayer.get())
        drawContainerBackgroundInRect(context, layer.bounds());
    else if (&layer == m_rangesLayer.get())
        drawRangesInRect(context, layer.bounds());
}

std::optional<BasicAnimationPtr> BRValueRangesViewController::actionForLayer(Layer& layer, const QString& key)
{
    // An engaged optional holding a null animation differs from nullopt: the first answers that
    // there is no animation, the second gives no answer for this key. Overlay changes and content
    // redraws get the first.
    if (&layer == m_rangesLayer.get() || key == LayerKeys::contents) return BasicAnimationPtr();
    return std::nullopt;
}

void BRValueRangesViewController::drawContainerBackgroundInRect(GraphicsContext& context, const Rect& r)
{
    if (!m_preferences->transparentBackground()) {
        context.drawGradientInRect(Gradient(BRColors::lightViewBackgroundGradientStartColor(),
                                            BRColors::lightViewBackgroundGradientEndColor()),
                                   r, 270.0);
    }
    const Rect content = contentRect();
    // Half a unit outwards, so that the 1 wide stroke centred on this path lies just outside the
    // bar and isn't covered by the ranges.
    const Rect outline = content.insetBy(-0.5, -0.5);
    const double radius = std::trunc(outline.height() / 2);
    context.saveGState();
    context.setLineWidth(1.0);
    context.setStrokeColor(Color::calibratedWhite(0.5, 1.0));
    context.stroke(BezierPath::roundedRect(outline, radius, radius));
    if (m_preferences->autoAdjustBoundaryValues() && !m_preferences->autoAdjustmentAccelerationFactors().empty()) {
        const double h = content.height();
        const Rect left(r.minX(), content.minY(), content.minX() - r.minX(), h);
        const Rect right(content.maxX(), content.minY(), r.maxX() - content.maxX(), h);
        const auto indicator = [&](const Rect& margin, double alpha) {
            // Makes a centred circle out of a margin that isn't square. For a margin 10 wide and
            // 14 high the horizontal inset is -2 + 1 = -1, giving 12 x 12; for 10 x 8 it is 2,
            // giving 6 x 6.
            const Rect circle = margin.insetBy((margin.width() - margin.height()) / 2 + 1, 1);
            const BezierPath oval = BezierPath::oval(circle);
            context.setFillColor(Color::calibratedWhite(0.3, alpha));
            context.fill(oval);
            context.setStrokeColor(Color::calibratedWhite(0.3, 1.0));
            context.stroke(oval);
        };
        indicator(left, 0.1);
        indicator(right, 0.35);
    }
    context.restoreGState();
    // Drawn after the state is restored, so the line width and colours set above don't carry over
    // into the ring.
    if (m_focused && m_windowKey) BRDrawFocusRing(context, BezierPath::rect(r.insetBy(1, 1)));
}

void BRValueRangesViewController::drawRangesInRect(GraphicsContext& context, const Rect& r)
{
    // Covers the early return below as well, so the rounded clip is undone on both ways out.
    GraphicsStateSaver saver(context);
    const double radius = std::trunc(r.height() / 2);
    context.clipToPath(BezierPath::roundedRect(r, radius, radius));
    if (m_preferences->fillUsingColorGradient() && m_ranges.size() >= 2) {
        const auto& first = m_ranges.front()->color();
        const auto& last = m_ranges.back()->color();
        // The gradient runs from the first range's colour to the last one's and ignores those
        // between. If either is missing, nothing is painted, as the return below doesn't fall back
        // to single fills.
        if (first && last) context.drawGradientInRect(Gradient(*first, *last), r, 0.0);
        return;
    }
    double x = r.minX();
    std::optional<Color> fill;
    for (const auto& range : m_ranges) {
        double edge = r.minX() + offsetForRange(range.get());
        // offsetForRange stops at the end of the scale; adding the overhang carries the last fill
        // to the bar's right edge, 255 + 25 = 280 in a bar 280 wide.
        if (range->isOpenEnded()) edge += contentOverhang();
        // A range without a colour continues the colour of the one before it. Ranges ahead of the
        // first colour stay unpainted.
        if (range->color()) fill = range->color();
        if (fill && edge > x) {
            context.setFillColor(*fill);
            context.fillRect(Rect(x, r.minY(), edge - x, r.height()));
        }
        // The left edge only moves forward, so a range whose maximum lies below its predecessor's
        // is skipped without painting over it.
        x = std::max(x, edge);
    }
}
