/*
 * Keeps one value range for each visible zone of the current set and carries edits of a range's
 * bound or color back to its zone. Data runs from zones to ranges in updateZonesValueRanges and
 * from ranges to zones in observeValueForKeyPath; a change of the set's options rebuilds the list.
 * The zone set is observed from construction, while begin or setZones builds the ranges and
 * announces the start of editing. Observers are removed with the key and context they were added
 * with, before the range or set is let go.
 */
#include "src/presentation/browsing/ZonesRangesController.h"

#include <cmath>

namespace {

// Observer contexts are told apart by address, not text, so adding, removing and comparing must
// all use these same arrays.
const char kZonesBarOptionContext[] = "kZonesViewControllerZonesOptionContext";
const char kZonesBarMaxValueContext[] = "kZonesViewControllerMaxValueContext";
const char kZonesBarColorContext[] = "kZonesViewControllerColorContext";

const QString kZonesBarOptionsKey = QStringLiteral("zonesOptions");
const QString kZonesBarMaxValueKey = QStringLiteral("maxValue");
const QString kZonesBarColorKey = QStringLiteral("color");

constexpr int kZonesBarHeartRateType = 6;

} // namespace

ZonesRangesController::ZonesRangesController(std::shared_ptr<KesaAthlete> athlete, KesaDocumentZonesPtr zones,
                                             KesaDocumentVariableConfigurationPtr variableConfiguration)
    : m_athlete(std::move(athlete)), m_zones(std::move(zones)), m_variableConfiguration(std::move(variableConfiguration))
{
    observeZones(true);
}

ZonesRangesController::~ZonesRangesController()
{
    // Cleared first, because dropping the ranges below would otherwise call back into the owner
    // during destruction.
    onRangesChanged = nullptr;
    setZones(nullptr);
    clearZonesValueRanges();
}

void ZonesRangesController::begin()
{
    // Takes effect once; setZones also sets m_begun, so a begin after it neither rebuilds the
    // ranges nor posts a second start.
    if (m_begun) return;
    m_begun = true;
    if (!m_zones) return;
    updateZonesValueRanges();
    postStart();
}

void ZonesRangesController::setZones(KesaDocumentZonesPtr zones)
{
    if (zones == m_zones) return;
    if (m_zones) {
        // These steps reach the old set through m_zones, so they must come before it is replaced:
        // postFinish sends that set and observeZones(false) unregisters from it.
        postFinish();
        observeZones(false);
        clearZonesValueRanges();
    }
    m_zones = std::move(zones);
    m_begun = true;
    if (!m_zones) return;
    updateZonesValueRanges();
    observeZones(true);
    postStart();
}

bool ZonesRangesController::heartRateSettingsHidden() const
{
    return !m_zones || int(m_zones->type()) != kZonesBarHeartRateType;
}

// ---- ranges -------------------------------------------------------------------------------------

void ZonesRangesController::clearZonesValueRanges()
{
    for (const BRValueRangePtr& range : m_valueRanges) {
        range->removeObserver(this, kZonesBarMaxValueKey, kZonesBarMaxValueContext);
        range->removeObserver(this, kZonesBarColorKey, kZonesBarColorContext);
    }
    // Clearing an already empty list stays silent, whereas updateZonesValueRanges reports each
    // rebuild.
    const bool hadRanges = !m_valueRanges.empty();
    m_valueRanges.clear();
    m_nameEditingZone.reset();
    if (hadRanges) rangesChanged();
}

void ZonesRangesController::updateZonesValueRanges()
{
    for (const BRValueRangePtr& range : m_valueRanges) {
        range->removeObserver(this, kZonesBarMaxValueKey, kZonesBarMaxValueContext);
        range->removeObserver(this, kZonesBarColorKey, kZonesBarColorContext);
    }
    m_valueRanges.clear();
    // A rebuild drops a rename in progress, so a later applyZoneName returns false.
    m_nameEditingZone.reset();
    if (m_zones) {
        for (const KesaDocumentZonePtr& zone : m_zones->items()) {
            if (!zone->visible()) continue;
            // NaN marks the top zone's missing upper bound; observeValueForKeyPath skips NaN, so
            // the marker is not written back to the zone.
            const double upper = zone->topZone() ? std::nan("") : zone->maxValue();
            // The zone travels as the represented object, which zoneOfRange reads back. Indexes
            // would not do: with the second of three zones hidden, the third zone is item 2 but
            // range 1.
            BRValueRangePtr range = BRValueRange::create(zone->name(), upper, zone->color(), platform::Value(zone));
            range->addObserver(this, kZonesBarMaxValueKey, platform::ObservingOptionNew, kZonesBarMaxValueContext);
            range->addObserver(this, kZonesBarColorKey, platform::ObservingOptionNew, kZonesBarColorContext);
            m_valueRanges.push_back(std::move(range));
        }
    }
    rangesChanged();
}

void ZonesRangesController::rangesChanged()
{
    if (onRangesChanged) onRangesChanged();
}

KesaDocumentZonePtr ZonesRangesController::zoneOfRange(const BRValueRange& range)
{
    return range.representedObject().toObject<KesaDocumentZone>();
}

QString ZonesRangesController::textForRange(const BRValueRange& range, bool useNauticalUnits, int64_t unitOptions)
{
    const KesaDocumentZonePtr zone = zoneOfRange(range);
    if (!zone) return QString();
    return zone->descriptionOfValue(range.maxValue(), useNauticalUnits ? 2 : 0, unitOptions);
}

// ---- renaming -----------------------------------------------------------------------------------

void ZonesRangesController::beginRenaming(const BRValueRange* range)
{
    m_nameEditingZone = range ? zoneOfRange(*range) : nullptr;
}

bool ZonesRangesController::applyZoneName(const QString& name)
{
    if (!m_nameEditingZone) return false;
    // Taking the zone out first ends the rename, so a second call without a new beginRenaming
    // returns false.
    const KesaDocumentZonePtr zone = std::move(m_nameEditingZone);
    m_nameEditingZone.reset();
    zone->setName(name);
    // A range got its name at creation and names are not observed, so the matching range must be
    // renamed here as well.
    for (const BRValueRangePtr& range : m_valueRanges)
        if (zoneOfRange(*range) == zone) range->setName(name);
    return true;
}

// ---- heart-rate options -------------------------------------------------------------------------

std::optional<int64_t> ZonesRangesController::optionForColumn(int column)
{
    if (column < KesaHeartrateZonesOptionPercentHRmax || column > KesaHeartrateZonesOptionBpm) return std::nullopt;
    return column;
}

void ZonesRangesController::setNewHRZonesOption(int64_t option, platform::Date today)
{
    if (!m_zones) return;
    // Null without an athlete; the conversion is still called, with a null entry.
    const KesaAthlete::ItemPtr entry = m_athlete ? m_athlete->historyItemForDate(today) : nullptr;
    m_zones->convertHeartrateZonesToOption(option, entry.get());
}

// ---- observation --------------------------------------------------------------------------------

void ZonesRangesController::observeZones(bool observe)
{
    if (!m_zones) return;
    if (observe) m_zones->addObserver(this, kZonesBarOptionsKey, platform::ObservingOptionNew, kZonesBarOptionContext);
    else m_zones->removeObserver(this, kZonesBarOptionsKey, kZonesBarOptionContext);
}

void ZonesRangesController::postStart()
{
    if (m_variableConfiguration && m_zones) m_variableConfiguration->postStartEditingNotification(platform::Value(m_zones));
}

void ZonesRangesController::postFinish()
{
    if (m_variableConfiguration && m_zones)
        m_variableConfiguration->postFinishedEditingNotification(platform::Value(m_zones));
}

void ZonesRangesController::observeValueForKeyPath(const QString&, platform::Object* object, const platform::ValueDictionary&,
                                                   const void* context)
{
    // Handled first, since the observed object here is the zone set and the cast to a range below
    // would give null.
    if (context == kZonesBarOptionContext) {
        updateZonesValueRanges();
        return;
    }
    auto* range = dynamic_cast<BRValueRange*>(object);
    const KesaDocumentZonePtr zone = range ? zoneOfRange(*range) : nullptr;
    if (!zone) return;
    if (context == kZonesBarMaxValueContext) {
        if (std::isnan(range->maxValue())) return;
        zone->setMaxValue(range->maxValue());
        if (m_variableConfiguration && m_zones)
            m_variableConfiguration->postDidChangeZonesNotificationWithZones(platform::Value(m_zones));
    } else if (context == kZonesBarColorContext) {
        // A range without a color leaves the zone's color as it was. Unlike a new bound, a new
        // color posts no change notification from here.
        if (range->color()) zone->setColor(*range->color());
    }
}
