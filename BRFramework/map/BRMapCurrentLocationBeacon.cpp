/*
 * Shows the current location as a badge and plays a pulse around it from a second layer. A new
 * location only shifts the stored coordinates; the map points are filled in by updateWithMap,
 * which has to run before position and arrow are right. The pulse is a chain of two timed
 * transactions linked by completion blocks, guarded by one flag that the last block clears. The
 * pulse layer is a sibling of the marker's layer, so this class has to position and remove it
 * itself.
 */
#include "BRFramework/map/BRMapCurrentLocationBeacon.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/map/BRMap.h"
#include "platform/layers/Transaction.h"

using namespace platform;

// The base is initialised first and takes a copy of the preferences pointer, so moving it into the
// member afterwards is sound.
BRMapCurrentLocationBeacon::BRMapCurrentLocationBeacon(BRMapPreferencesPtr preferences, Layer* parentLayer)
    : BRMapDirectionMarker(nullptr, nullptr, preferences, parentLayer, kSide), m_mapPreferences(std::move(preferences))
{
    m_pulseLayer = std::make_shared<ShapeLayer>();
    m_pulseLayer->setBounds(Rect(0, 0, kSide, kSide));
    m_pulseLayer->setAnchorPoint({0.5, 0.5});
    // One step below the badge, so the ring grows out from underneath it.
    m_pulseLayer->setZPosition(kZPosition - 1);
    m_pulseLayer->setHidden(true);
    setupPulseShape();
    if (parentLayer) parentLayer->addSublayer(m_pulseLayer);
    m_qualityObservation = m_mapPreferences->addObserver(
        [this](const QString&, Object*, const ValueDictionary&, const void*) { setLayerNeedsDisplay(); },
        QStringLiteral("signalQuality"), ObservingOptionNew);
}

BRMapCurrentLocationBeacon::~BRMapCurrentLocationBeacon()
{
    // The observer captures a bare this, so it must be gone before the object is.
    m_mapPreferences->removeObserver(m_qualityObservation.get(), QStringLiteral("signalQuality"));
    m_pulseLayer->removeFromSuperlayer();
}

void BRMapCurrentLocationBeacon::setupPulseShape()
{
    // The inset is (28 - 20) / 2 = 4, which centres the circle in the bounds, so scaling about the
    // anchor keeps it concentric.
    const double inset = (kSide - kPulseDiameter) / 2;
    m_pulseLayer->setPath(BezierPath::oval(Rect(inset, inset, kPulseDiameter, kPulseDiameter)));
}

// A null location clears the current coordinate but keeps the last one as previous; a further null
// leaves that alone. The next fix then points from the last known place. The copy matters because
// updateWithMap writes map points into it.
void BRMapCurrentLocationBeacon::setCurrentLocation(const BRMapCoordinatePtr& location)
{
    if (coordinate()) setPreviousCoordinate(coordinate());
    setCoordinate(location ? location->copy() : nullptr);
    setNeedsUpdate();
}

void BRMapCurrentLocationBeacon::updateWithMap(const BRMap& map)
{
    if (!coordinate()) return;
    coordinate()->setMapPoint(map.devicePointForCoordinate(*coordinate()));
    // The previous point is projected again too, since the arrow's direction comes from both map
    // points and they must belong to the same state of the map.
    if (previousCoordinate()) previousCoordinate()->setMapPoint(map.devicePointForCoordinate(*previousCoordinate()));
    moveIntoPlaceWithAnimation(false);
    if (!m_pulseLayer->isHidden()) {
        QuietTransaction quiet;
        m_pulseLayer->setPosition(layerFrame().origin);
    }
}

void BRMapCurrentLocationBeacon::pulseWithColor(const Color& color)
{
    if (m_pulseInProgress) return;
    m_pulseInProgress = true;
    // A layer takes animations only after the transaction it was made in: commit that first.
    Transaction::flush();
    expandPulseWithColor(color);
}

void BRMapCurrentLocationBeacon::expandPulseWithColor(const Color& color)
{
    // The completion blocks hold only a weak reference, so a running pulse neither keeps the
    // beacon alive nor touches it once it is gone.
    const std::weak_ptr<BRMarker> weak = weak_from_this();
    {
        QuietTransaction quiet;
        m_pulseLayer->setPosition(layerFrame().origin);
        m_pulseLayer->setHidden(false);
        m_pulseLayer->setFillColor(color.withAlphaComponent(0.3));
        m_pulseLayer->setStrokeColor(color.withAlphaComponent(1.0));
        m_pulseLayer->setLineWidth(2);
    }
    // Each stage starts when the one before has ended; the line stays 2 points wide on screen.
    const auto finish = [weak] {
        const auto self = std::static_pointer_cast<BRMapCurrentLocationBeacon>(weak.lock());
        if (!self) return;
        QuietTransaction quiet;
        // Hidden before opacity and scale are reset, so the ring does not reappear at full
        // strength. The line width is left for the next pulse to set.
        self->m_pulseLayer->setHidden(true);
        self->m_pulseLayer->setOpacity(1);
        self->m_pulseLayer->setTransform(Transform3D());
        self->m_pulseInProgress = false;
    };
    const auto fade = [weak, finish] {
        const auto self = std::static_pointer_cast<BRMapCurrentLocationBeacon>(weak.lock());
        if (!self) return;
        Transaction::begin();
        Transaction::setAnimationDuration(kSecondStageDuration);
        Transaction::setAnimationTimingFunction(TimingFunction());
        Transaction::setCompletionBlock(finish);
        self->m_pulseLayer->setTransform(Transform3D::makeScale(kSecondStageScale, kSecondStageScale));
        self->m_pulseLayer->setOpacity(0);
        self->m_pulseLayer->setLineWidth(2 / kSecondStageScale);
        Transaction::commit();
    };
    Transaction::begin();
    Transaction::setAnimationDuration(kFirstStageDuration);
    Transaction::setAnimationTimingFunction(TimingFunction());
    Transaction::setCompletionBlock(fade);
    m_pulseLayer->setTransform(Transform3D::makeScale(kFirstStageScale, kFirstStageScale));
    // The scale also magnifies the line, so the width is divided by it: 2 / 3.5 is about 0.57, and
    // times 3.5 that is 2 again.
    m_pulseLayer->setLineWidth(2 / kFirstStageScale);
    Transaction::commit();
}

// Exactly one of fill and stroke is set; a quality of exactly 0.5 counts as weak and gives the
// outline.
BRMapDirectionMarker::BadgeStyle BRMapCurrentLocationBeacon::markerDrawStyle() const
{
    const bool strong = m_mapPreferences->signalQuality() > 0.5;
    return {kPulseDiameter, 13, strong, !strong};
}

std::optional<Color> BRMapCurrentLocationBeacon::bubbleContentColor() const
{
    const double quality = m_mapPreferences->signalQuality();
    const Color blue = BRColors::blueColor();
    // Returning early also keeps the blend fraction from going negative. A quality of 0.75 blends
    // in 0.25 of the grey.
    if (quality >= 1) return blue;
    return blue.blendedColor(1 - quality, BRColors::gray40());
}
