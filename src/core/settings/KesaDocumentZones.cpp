/*
 * Builds, edits, converts, archives and describes sets of zones whose upper bounds split a
 * quantity such as speed or heart rate into bands. A set is filled from default bounds, an archive
 * or another set, and ensureZonesIntegrity then derives its parameters, gives each zone its owner
 * and index, and clamps the top index. Type and option decide the transformer, the minimum gap and
 * the number rules, so setZonesParameters has to follow a change of option. Bounds stay in fixed
 * units (m/s, seconds per kilometre, metres), while the unit preferences affect default bounds and
 * unit names. Zones get their owner through weak_from_this, so a set must already be held by a
 * shared_ptr when it adopts them.
 */
#include "src/core/settings/KesaDocumentZones.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/ValueTransformer.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/KesaValueTransformers.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/UnitValueTransformer.h"
#include "src/core/units/Units.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Bounds = std::array<double, 10>;

// Upper bounds by zone index. The last number is repeated because the tenth zone is open upwards:
// with ten zones in use, zoneIndexOfValue starts its comparisons at the ninth bound.
constexpr Bounds kBpmDefaults = {115, 130, 140, 150, 160, 167, 173, 180, 185, 185};
constexpr Bounds kPercentHRresDefaults = {0.46, 0.56, 0.65, 0.71, 0.79, 0.84, 0.88, 0.92, 0.96, 0.96};
constexpr Bounds kPercentHRmaxDefaults = {0.60, 0.68, 0.74, 0.79, 0.84, 0.88, 0.91, 0.94, 0.97, 0.97};

Bounds scaled(Bounds bounds, double factor, bool divide)
{
    for (double& b : bounds) b = divide ? b / factor : b * factor;
    return bounds;
}

// The preferences choose which round numbers the user sees, not the stored unit: both variants of
// a type come out in the same unit, so later code need not know which one was used.
Bounds defaultBounds(KLChartType type)
{
    const AppPreferences& prefs = AppPreferences::sharedPreferences();
    const bool metricSpeed = prefs.metricUnitsForSpeed();
    const bool metricElevation = prefs.metricUnitsForElevation();
    switch (type) {
    case KLSpeedChartType: {
        // km/h and mph bounds in m/s (one mph is 0.44704 m/s).
        const double kmhPerMetrePerSecond = units::kKilometresPerHourPerMetrePerSecond;
        const double metresPerSecondPerMph = units::metresPerSecondFromSpeed(1.0, false);
        // For example, 30 km/h is stored as 30 / 3.6 = 8.33 m/s and 15 mph as 15 x 0.44704 = 6.71
        // m/s.
        return metricSpeed ? scaled({5, 10, 15, 20, 25, 30, 40, 50, 60, 60}, kmhPerMetrePerSecond, true)
                           : scaled({3, 6, 9, 12, 15, 20, 25, 30, 40, 40}, metresPerSecondPerMph, false);
    }
    case KLPaceChartType:
        // Seconds per kilometre. The per-mile numbers are divided by the kilometres in a mile, so
        // 480 s per mile becomes about 298 s per kilometre.
        return metricSpeed ? Bounds{240, 270, 300, 330, 360, 390, 420, 450, 480, 480}
                           : scaled({360, 390, 420, 480, 540, 600, 660, 720, 780, 780}, units::kKilometresPerMile, true);
    case KLElevationChartType:
        // Stored in metres; 500 ft becomes 152.4 m.
        return metricElevation ? Bounds{100, 300, 500, 750, 1000, 1250, 1500, 2000, 2500, 2500}
                               : scaled({500, 1000, 1500, 2000, 3000, 4000, 5000, 6500, 8000, 8000},
                                        units::kMetresPerFoot, false);
    // Fractions of the maximum heart rate match option 0, the option a new set starts with.
    case KLHeartRateChartType: return kPercentHRmaxDefaults;
    case KLCadenceChartType: return {60, 80, 100, 120, 140, 160, 180, 200, 220, 220};
    case KLPowerChartType: return {50, 100, 150, 200, 250, 300, 350, 400, 450, 450};
    case KLGradientChartType: return {0.02, 0.04, 0.06, 0.08, 0.10, 0.12, 0.14, 0.16, 0.18, 0.18};
    default: return {};
    }
}

// Pace zones share names: the slow bands are grouped.
const char* const kPaceZoneNames[10] = {"Zone 1", "Zone 2", "Zone 2", "Zone 2", "Zone 3",
                                        "Zone 3", "Zone 4", "Zone 4", "Zone 5", "Zone 6"};

// Must accept the same types as defaultBounds. A type accepted here but without a case there would
// get ten zones with a bound of 0.
bool isDefaultZonesType(KLChartType type)
{
    switch (type) {
    case KLSpeedChartType:
    case KLPaceChartType:
    case KLElevationChartType:
    case KLHeartRateChartType:
    case KLCadenceChartType:
    case KLPowerChartType:
    case KLGradientChartType: return true;
    default: return false;
    }
}

// A number of the athlete log entry read through its key-value table; 0 when absent.
double historyItemNumber(const platform::Object* item, const char* key)
{
    return item ? item->valueForKey(QString::fromLatin1(key)).toDouble() : 0.0;
}

} // namespace

// One row per property, in archive order; the parameters that follow from the type and option are
// not stored.
struct KesaDocumentZones::Declared {
    using C = KesaDocumentZones;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using Archived = platform::Archived;
    using Access = platform::Access;

    static constexpr Row<KLChartType> type{.key = "type", .member = &C::m_type, .access = Access::ReadOnly};
    static constexpr Row<Zones> items{
        .key = "items", .member = &C::m_items, .objectClass = "KesaDocumentZone", .access = Access::ReadOnly};
    // The setter sends key-value writes through setZonesOptions, so the parameters that depend on
    // the option are updated too.
    static constexpr Row<int64_t> zonesOptions{.key = "zonesOptions", .member = &C::m_zonesOptions,
                                               .setter = &C::setZonesOptions};
    // Absent in older sets: the number of zones - 1 (initWithCoder).
    static constexpr Row<int64_t> topZoneIndex{"topZoneIndex", &C::m_topZoneIndex, Archived::YesIfPresent};
    // Not archived, like the two flags below, because setZonesParameters derives it again from
    // type and option.
    static constexpr Row<double> minimumDifference{.key = "minimumDifference", .member = &C::m_minimumDifference,
                                                   .archived = Archived::No, .access = Access::ReadOnly};
    static constexpr Row<bool> valueIsInteger{.key = "valueIsInteger", .member = &C::m_valueIsInteger,
                                              .archived = Archived::No, .access = Access::ReadOnly};
    static constexpr Row<bool> allowsNegativeValues{.key = "allowsNegativeValues",
                                                    .member = &C::m_allowsNegativeValues,
                                                    .archived = Archived::No, .access = Access::ReadOnly};
    // A transformer has no archive form: its key-value entry and announcement are written by hand.
    static constexpr const char* valueTransformer = "valueTransformer";

    static constexpr platform::DeclaredProperties all{type, items, zonesOptions, topZoneIndex, minimumDifference,
                                                      valueIsInteger, allowsNegativeValues};
};

KesaDocumentZones::KesaDocumentZones(KLChartType type) : m_type(type) {}

KesaDocumentZones::~KesaDocumentZones() = default;

KesaDocumentZonesPtr KesaDocumentZones::zonesForChartType(KLChartType type)
{
    auto zones = std::make_shared<KesaDocumentZones>(type);
    // An unsupported type yields a set without zones and without derived parameters, as this path
    // leaves before ensureZonesIntegrity.
    if (!isDefaultZonesType(type)) {
        platform::logText(QStringLiteral("No zones Definition for value type"));
        BR_ASSERT(isDefaultZonesType(type));
        return zones;
    }
    const Bounds bounds = defaultBounds(type);
    Zones items;
    for (int i = 0; i < 10; ++i) {
        const QString name = type == KLPaceChartType ? QString::fromLatin1(kPaceZoneNames[i])
                                                     : QStringLiteral("Zone %1").arg(i + 1);
        // Pace bounds ascend in seconds, so index 0 is the fastest band. Reversing the palette
        // gives it colour 9 and the slowest band colour 0, in line with speed, where the fastest
        // band also has colour 9.
        const int64_t colorIndex = type == KLPaceChartType ? 9 - i : i;
        items.push_back(std::make_shared<KesaDocumentZone>(platform::localized(name), bounds[size_t(i)],
                                                           BRColors::zoneColorWithIndex(colorIndex)));
    }
    // The zones must be in place before ensureZonesIntegrity runs: on an empty set it would clamp
    // the top index of 9 down to 0 and adopt nothing.
    zones->m_items = std::move(items);
    zones->m_topZoneIndex = 9;
    zones->ensureZonesIntegrity();
    return zones;
}

const platform::PropertyTable& KesaDocumentZones::staticPropertyTable()
{
    using C = KesaDocumentZones;
    // Built once, on the first call, on top of the base class's table. The dependsOn entries tie
    // numberOfZones to topZoneIndex and valueUnit to zonesOptions, because both are computed from
    // those keys and have no stored value of their own.
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::all.addTo(t)
            .computed<C>(Declared::valueTransformer,
                         [](const C& c) { return platform::Value(c.m_valueTransformer); })
            .property("numberOfZones", &C::numberOfZones, &C::setNumberOfZones)
            .property("mirrorNegativeValues", &C::mirrorNegativeValues)
            .property("chartTypeDescription", &C::chartTypeDescription)
            .property("valueUnit", &C::valueUnit)
            .dependsOn("numberOfZones", platform::declaredKeys(Declared::topZoneIndex))
            .dependsOn("valueUnit", platform::declaredKeys(Declared::zonesOptions));
        return t;
    }();
    return table;
}

void KesaDocumentZones::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

bool KesaDocumentZones::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    // An archive without the key gets its last zone as top, so ten zones give 9. This has to
    // follow the decoding of the items, whose number it uses.
    if (!coder.containsValueForKey(QLatin1StringView(Declared::topZoneIndex.key)))
        m_topZoneIndex = int64_t(m_items.size()) - 1;
    // Restores what the archive does not hold: the parameters, and each zone's owner and index. It
    // also pulls a stored top index back into the range of the decoded zones.
    ensureZonesIntegrity();
    return !coder.hasFailed();
}

// Zones are copied one by one, since a zone has a single owner and index. The transformer is not
// taken over; ensureZonesIntegrity makes a new one, which is why the option is assigned before
// that call.
KesaDocumentZonesPtr KesaDocumentZones::copy() const
{
    auto zones = std::make_shared<KesaDocumentZones>(m_type);
    for (const auto& z : m_items) zones->m_items.push_back(z->copy());
    zones->m_zonesOptions = m_zonesOptions;
    zones->m_topZoneIndex = m_topZoneIndex;
    zones->ensureZonesIntegrity();
    return zones;
}

// Has to run whenever m_items is replaced, as owner and index of a zone come from its place here.
// If no shared_ptr holds the set yet, for instance inside a constructor, lock() gives null and the
// zones get no owner.
void KesaDocumentZones::adoptZones()
{
    auto self = std::static_pointer_cast<KesaDocumentZones>(weak_from_this().lock());
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->setOwner(self);
        m_items[i]->setIndex(int64_t(i));
    }
}

// Takes over the given zone objects themselves, not copies, so zones that belonged to another set
// now have this one as owner.
void KesaDocumentZones::setItems(const Zones& items)
{
    const QString key = QString::fromLatin1(Declared::items.key);
    willChange(key);
    m_items = items;
    // Done before didChange, so that whoever is told of the new items finds them with owner and
    // index set.
    adoptZones();
    didChange(key);
    setTopZoneIndex(int64_t(m_items.size()) - 1);
}

void KesaDocumentZones::setZonesOptions(int64_t option)
{
    // An unchanged option leaves the parameters as they are, without deriving them again.
    if (option == m_zonesOptions) return;
    Declared::zonesOptions.set(*this, option);
    // Must come after the option is stored, as the heart-rate transformer and minimum gap are
    // chosen from m_zonesOptions.
    setZonesParameters();
}

// Stores the value without a range check; ensureZonesIntegrity is where the index is clamped to
// the zones present.
void KesaDocumentZones::setTopZoneIndex(int64_t value) { Declared::topZoneIndex.set(*this, value); }

void KesaDocumentZones::setNumberOfZones(int64_t count)
{
    // With ten zones, a count of 12 is cut to 10 and gives top index 9, while a count of 1 gives
    // top index 2, that is three zones.
    const int64_t k = std::min<int64_t>(count, int64_t(m_items.size()));
    const int64_t top = k < 3 ? 2 : k - 1;
    // Bounds are adjusted only when the number in use grows. Lowering it leaves the bounds of the
    // unused zones in place, ready for a later increase.
    if (top > m_topZoneIndex) {
        // Raise the bounds above the zones coming into use so that each exceeds its lower
        // neighbour by at least the minimum difference; the shift only ever grows.
        double shift = 0.0;
        // Runs over zones above the new top as well, so their bounds keep ascending along with the
        // raised ones.
        for (size_t i = 1; i < std::min<size_t>(m_items.size(), 10); ++i) {
            const double previous = m_items[i - 1]->maxValue();
            const double value = m_items[i]->maxValue();
            // The neighbour's bound is read after it was raised itself. With bounds 130, 130, 150
            // and a minimum difference of 1, the second needs a shift of 1 and is set to 131; the
            // third then gets 151, because the shift is carried on even where the gap was already
            // wide enough.
            if (previous + m_minimumDifference > value + shift) shift += previous + m_minimumDifference - (value + shift);
            if (shift > 0) m_items[i]->setMaxValue(value + shift);
        }
    }
    setTopZoneIndex(top);
}

// An index outside the set is ignored. Neighbouring bounds are not moved here, unlike in
// setNumberOfZones.
void KesaDocumentZones::setZoneValue(double value, int64_t index)
{
    if (index >= 0 && index < int64_t(m_items.size())) m_items[size_t(index)]->setMaxValue(value);
}

// Speed, pace and elevation names follow the current preferences, heart rate follows the option,
// and a type without a unit gives a null string.
QString KesaDocumentZones::valueUnit() const
{
    switch (m_type) {
    case KLSpeedChartType: return AppPreferences::sharedPreferences().speedUnitName();
    case KLPaceChartType: return AppPreferences::sharedPreferences().paceUnitName();
    case KLElevationChartType: return AppPreferences::sharedPreferences().smallDistanceUnitName();
    case KLHeartRateChartType:
        if (m_zonesOptions == KesaHeartrateZonesOptionBpm) return platform::localized(QStringLiteral("UNIT:bpm"));
        if (m_zonesOptions == KesaHeartrateZonesOptionPercentHRres)
            return platform::localized(QStringLiteral("UNIT:% HRres"));
        return platform::localized(QStringLiteral("UNIT:% HRmax"));
    case KLCadenceChartType: return platform::localized(QStringLiteral("UNIT:rpm"));
    case KLPowerChartType: return platform::localized(QStringLiteral("UNIT:watt"));
    case KLGradientChartType: return platform::localized(QStringLiteral("UNIT:%"));
    default: return QString();
    }
}

int64_t KesaDocumentZones::zoneIndexOfValue(double value) const
{
    // With fewer than two zones there is no lower bound to compare with, so the top index is
    // returned unexamined.
    if (m_items.size() < 2) return m_topZoneIndex;
    if (mirrorNegativeValues()) value = std::fabs(value);
    // Starts one below the top zone, whose own bound is never compared because that zone takes
    // whatever lies above the bound below it.
    const int64_t last = std::min<int64_t>(m_topZoneIndex, int64_t(m_items.size())) - 1;
    // Walks down until a bound lies below the value. With the bpm defaults and ten zones in use,
    // 155 passes 160 at index 4, stops at 150 at index 3 and returns 4. A value equal to a bound
    // belongs to the lower zone, so 150 returns 3, and 200 stops at once and returns 9.
    for (int64_t k = last; k >= 0; --k) {
        // A bound not below the value or not comparable with it (NaN) ends the search.
        if (!(m_items[size_t(k)]->maxValue() >= value)) return k + 1;
    }
    return 0;
}

KesaDocumentZonePtr KesaDocumentZones::zoneOfValue(double value) const
{
    // A split without a value (a gap) lies in no zone; the index search alone would give the top.
    if (std::isnan(value)) return nullptr;
    const int64_t index = zoneIndexOfValue(value);
    // The index search does not promise an existing zone, for instance in an empty set, so the
    // range is checked before access.
    return index >= 0 && index < int64_t(m_items.size()) ? m_items[size_t(index)] : nullptr;
}

void KesaDocumentZones::convertHeartrateZonesToOption(int64_t option, const platform::Object* historyItem)
{
    // The old option is kept because it tells how the present bounds are to be read;
    // setZonesOptions replaces it only after the conversion.
    const int64_t current = m_zonesOptions;
    if (option == current || m_type != KLHeartRateChartType) return;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Posted before the first bound changes and paired with the post at the end. The early return
    // above sends neither.
    center.post(kKesaDocumentZonesWillChangeZonesOptionsNotificationName, this);

    const double maxHR = historyItemNumber(historyItem, "maximumHeartrate");
    const double restHR = historyItemNumber(historyItem, "restingHeartrate");
    const double reserve = maxHR - restHR;
    // These conditions keep both divisors, maxHR and reserve, above zero. A missing heart rate
    // reads as 0 and so leads to the default bounds.
    if (historyItem && restHR > 0 && maxHR > restHR) {
        // Conversions go through beats per minute. With maximum 190 and resting 50 the reserve is
        // 140: 0.84 of the maximum is 159.6, stored as 160 bpm or as (159.6 - 50) / 140 = 0.783 of
        // the reserve. Rounding happens only on the way to bpm, so going there and back can change
        // a fraction slightly.
        for (const auto& zone : m_items) {
            const double v = zone->maxValue();
            double converted = v;
            if (current == KesaHeartrateZonesOptionPercentHRmax) {
                if (option == KesaHeartrateZonesOptionBpm) converted = std::round(v * maxHR);
                else if (option == KesaHeartrateZonesOptionPercentHRres) converted = (v * maxHR - restHR) / reserve;
            } else if (current == KesaHeartrateZonesOptionPercentHRres) {
                if (option == KesaHeartrateZonesOptionBpm) converted = std::round(v * reserve + restHR);
                else if (option == KesaHeartrateZonesOptionPercentHRmax) converted = (v * reserve + restHR) / maxHR;
            } else if (current == KesaHeartrateZonesOptionBpm) {
                if (option == KesaHeartrateZonesOptionPercentHRmax) converted = v / maxHR;
                else if (option == KesaHeartrateZonesOptionPercentHRres) converted = (v - restHR) / reserve;
            }
            zone->setMaxValue(converted);
        }
    } else {
        // Without usable heart rates the old bounds cannot be converted, so they are overwritten,
        // including any the user has set.
        const Bounds& defaults = option == KesaHeartrateZonesOptionBpm ? kBpmDefaults
                                 : option == KesaHeartrateZonesOptionPercentHRres ? kPercentHRresDefaults
                                                                                  : kPercentHRmaxDefaults;
        for (size_t i = 0; i < m_items.size() && i < defaults.size(); ++i) m_items[i]->setMaxValue(defaults[i]);
    }
    // Comes last so that the new transformer and minimum gap take effect once the bounds are in
    // the new unit, and before the closing notification.
    setZonesOptions(option);
    center.post(kKesaDocumentZonesDidChangeZonesOptionsNotificationName, this);
}

double KesaDocumentZones::heartrateFactorWithHistoryItem(const platform::Object* historyItem, double* constant) const
{
    if (m_type != KLHeartRateChartType) return 0.0;
    const double maxHR = historyItemNumber(historyItem, "maximumHeartrate");
    const double restHR = historyItemNumber(historyItem, "restingHeartrate");
    switch (m_zonesOptions) {
    case KesaHeartrateZonesOptionPercentHRmax:
        if (constant) *constant = 0.0;
        return maxHR;
    case KesaHeartrateZonesOptionPercentHRres:
        if (constant) *constant = restHR;
        return maxHR - restHR;
    case KesaHeartrateZonesOptionBpm:
        if (constant) *constant = 0.0;
        return 1.0;
    default: return 0.0;
    }
}

// The constant is written only for speed and for heart rate with an entry, so a caller should
// initialise it to 0. Without an entry the heart-rate types and TRIMP return 1, leaving values
// unscaled.
double KesaDocumentZones::zonesValueFactorWithHistoryItem(const platform::Object* historyItem, double* constant) const
{
    switch (m_type) {
    case KLSpeedChartType:
        if (constant) *constant = 0.0;
        return units::kKilometresPerHourPerMetrePerSecond;
    case KLHeartRateChartType:
        return historyItem ? heartrateFactorWithHistoryItem(historyItem, constant) : 1.0;
    case KLTrimpChartType:
        if (historyItem)
            return historyItemNumber(historyItem, "maximumHeartrate") - historyItemNumber(historyItem, "restingHeartrate");
        return 1.0;
    case KLHeartRatePercentHRmaxChartType:
        return historyItem ? historyItemNumber(historyItem, "maximumHeartrate") : 1.0;
    default: return 1.0;
    }
}

QString KesaDocumentZones::descriptionOfValue(double value, int64_t options, int64_t unitOptions) const
{
    QString text;
    if (m_valueTransformer) {
        // A transformer of this call's own: the set's one is shared with bindings on the main
        // thread and follows the current unit choices.
        const auto transformer =
            platform::ValueTransformer::makeWithClassName(QString::fromLatin1(m_valueTransformer->className()));
        if (!transformer) return QString();
        // Transformers of other classes have no unit choice and skip this step; the nautical
        // option below likewise reaches speed transformers alone.
        if (auto unit = std::dynamic_pointer_cast<UnitValueTransformer>(transformer)) unit->setUnitOptions(unitOptions);
        if (auto speed = std::dynamic_pointer_cast<SpeedValueTransformer>(transformer))
            speed->setUsesNauticalUnits((options & 2) != 0);
        const platform::Value result = transformer->transformedValue(platform::Value(value));
        if (result.isString())
            text = result.toString();
        else if (result.isNumber())
            text = platform::valueDescription(result);
        else
            return QString();
    } else {
        text = platform::formatC("%.1f", value);
    }
    // The sign is put in front of the finished text. Callers pass the absolute bound, so 0.04
    // formatted with option 1 reads as its negative counterpart.
    return ((options & 1) ? QStringLiteral("-") : QStringLiteral("")) + text;
}

QString KesaDocumentZones::valueDescriptionOfZoneAtIndex(int64_t index, int64_t options, int64_t unitOptions) const
{
    if (index < 0 || index >= int64_t(m_items.size())) return QString();
    return descriptionOfValue(m_items[size_t(index)]->maxValue(), options, unitOptions);
}

QString KesaDocumentZones::valueBoundsDescriptionOfZoneAtIndex(int64_t index, int64_t options,
                                                               int64_t unitOptions) const
{
    if (index < 0 || index >= int64_t(m_items.size())) return QString();
    const bool top = index == m_topZoneIndex;
    // The top zone is open upwards: it is described by the bound below it.
    const QString d = valueDescriptionOfZoneAtIndex(top && index > 0 ? index - 1 : index, options, unitOptions);
    // A middle zone shows the range between two bounds. For a mirrored zone the order is swapped
    // so that the smaller number stays first: bounds 0.02 and 0.04 become the range from -0.04 to
    // -0.02. If the lower text is null, the operator form at the end is used.
    if (index > 0 && !top) {
        const QString e = valueDescriptionOfZoneAtIndex(index - 1, options, unitOptions);
        if (!e.isNull()) return options == 1 ? platform::formatC("%@ - %@", d, e) : platform::formatC("%@ - %@", e, d);
    }
    // The first zone of a gradient set begins at 0, so it is shown as a range; in other sets it
    // has no lower limit and gets the operator form.
    if (index == 0 && mirrorNegativeValues())
        return options == 1 ? platform::formatC("%@ - %@", d, QStringLiteral("0"))
                            : platform::formatC("%@ - %@", QStringLiteral("0"), d);
    return platform::formatC("%@ %@", m_items[size_t(index)]->operatorName(), d);
}

void KesaDocumentZones::reassignZoneColors()
{
    const int64_t count = int64_t(m_items.size());
    // An empty set gives -1 here, so the loop does not run.
    const int64_t top = std::min(m_topZoneIndex, count - 1);
    for (int64_t i = 0; i <= top; ++i) {
        // A set with only its first zone in use takes the first zone colour.
        const int64_t colorIndex = top > 0 ? int64_t(std::lround(double(i) / double(top) * double(count - 1))) : 0;
        m_items[size_t(i)]->setColor(BRColors::zoneColorWithIndex(colorIndex));
    }
}

std::shared_ptr<platform::ValueTransformer> KesaDocumentZones::valueTransformerForZonesType() const
{
    const char* name = nullptr;
    switch (m_type) {
    case KLSpeedChartType: name = "ZonesSpeedValueTransformer"; break;
    case KLPaceChartType: name = "ZonesPaceValueTransformer"; break;
    case KLElevationChartType: name = "ZonesElevationValueTransformer"; break;
    case KLHeartRateChartType:
        name = m_zonesOptions == KesaHeartrateZonesOptionBpm ? "ZonesHeartrateAbsoluteValueTransformer"
                                                             : "ZonesHeartratePercentValueTransformer";
        break;
    case KLGradientChartType: name = "ZonesGradientValueTransformer"; break;
    // Cadence and power end here too; without a transformer their bounds are written with one
    // decimal.
    default: return nullptr;
    }
    // Must precede the lookup, which finds the class by its name.
    registerValueTransformerClasses();
    return platform::ValueTransformer::makeWithClassName(QString::fromLatin1(name));
}

// Each output pointer may be null. Differences are in the stored unit, so speed uses 1 km/h, about
// 0.278 m/s, even when mph is shown.
void KesaDocumentZones::zoneMinDiff(double* minimumDifference, bool* isInt, bool* allowsNegative) const
{
    double diff = 0.0;
    bool integer = false;
    bool negative = false;
    switch (m_type) {
    case KLSpeedChartType: diff = 1.0 / units::kKilometresPerHourPerMetrePerSecond; break;
    case KLPaceChartType: diff = 1.0; integer = true; break;
    // Elevation alone allows negative bounds. Gradient sets keep positive ones and mirror negative
    // values instead.
    case KLElevationChartType: diff = units::kMetresPerFoot; negative = true; break;
    case KLHeartRateChartType:
        if (m_zonesOptions == KesaHeartrateZonesOptionBpm) {
            diff = 1.0;
            integer = true;
        } else {
            diff = 0.01;
        }
        break;
    case KLCadenceChartType:
    case KLPowerChartType: diff = 1.0; integer = true; break;
    case KLGradientChartType: diff = 0.01; break;
    default: break;
    }
    if (minimumDifference) *minimumDifference = diff;
    if (isInt) *isInt = integer;
    if (allowsNegative) *allowsNegative = negative;
}

// Everything set here is derived, so a direct write to one of these values lasts only until the
// next call.
void KesaDocumentZones::setZonesParameters()
{
    double diff = 0.0;
    bool integer = false;
    bool negative = false;
    zoneMinDiff(&diff, &integer, &negative);
    changeValue(QString::fromLatin1(Declared::valueTransformer), m_valueTransformer, valueTransformerForZonesType());
    Declared::minimumDifference.set(*this, diff);
    Declared::valueIsInteger.set(*this, integer);
    Declared::allowsNegativeValues.set(*this, negative);
}

void KesaDocumentZones::ensureZonesIntegrity(bool)
{
    setZonesParameters();
    adoptZones();
    const int64_t last = std::max<int64_t>(0, int64_t(m_items.size()) - 1);
    // Written straight to the member, so this correction is not announced to observers. The lower
    // limit of 0 also covers an empty set.
    m_topZoneIndex = std::clamp<int64_t>(m_topZoneIndex, 0, last);
}
