#pragma once

#include "platform/foundation/values/Observable.h"
#include "src/core/settings/KesaCharting.h"
#include "src/core/settings/KesaDocumentZone.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
class ValueTransformer;
}
class KesaDocumentZones;
using KesaDocumentZonesPtr = std::shared_ptr<KesaDocumentZones>;

// How the bounds of a heart-rate zone set are stored.
enum KesaHeartrateZonesOption : int64_t {
    KesaHeartrateZonesOptionPercentHRmax = 0, // fraction of the maximum heart rate
    KesaHeartrateZonesOptionPercentHRres = 1, // fraction of the heart-rate reserve
    KesaHeartrateZonesOptionBpm = 2,          // beats per minute
};

// Posted (object: the zone set, no user info) around a heart-rate conversion.
inline const QString kKesaDocumentZonesWillChangeZonesOptionsNotificationName =
    QStringLiteral("kKesaDocumentZonesWillChangeZonesOptionsNotificationName");
inline const QString kKesaDocumentZonesDidChangeZonesOptionsNotificationName =
    QStringLiteral("kKesaDocumentZonesDidChangeZonesOptionsNotificationName");

// A zone set: ten zones of one quantity (a chart type) with ascending upper bounds, of which the
// zones up to the top zone index are in use; the top zone is open upwards. The set's parameters
// (minimum gap between bounds, whole numbers, negative values, the transformer that formats a
// bound) follow from its type and option.
class KesaDocumentZones : public platform::Observable, public KesaDocumentZoneOwner {
public:
    using Zones = std::vector<KesaDocumentZonePtr>;

    KesaDocumentZones() = default;
    // An empty set of the type: no zones, option 0.
    explicit KesaDocumentZones(KLChartType type);
    ~KesaDocumentZones() override;

    // The default set of speed, pace, elevation, heart rate, cadence, power or gradient, in the
    // units chosen now; any other type is a programming error (asserted; an empty set).
    static KesaDocumentZonesPtr zonesForChartType(KLChartType type);
    static constexpr int64_t numberOfZonesInItems() { return 10; }

    const char* className() const override { return "KesaDocumentZones"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // Copies of the zones (owned by the copy), same type, option and top zone index.
    KesaDocumentZonesPtr copy() const;

    KLChartType type() const { return m_type; }
    const Zones& items() const { return m_items; }
    // Replaces the zones; the top zone index becomes their number - 1.
    void setItems(const Zones& items);
    int64_t zonesOptions() const { return m_zonesOptions; }
    // A change stores the option and sets the parameters.
    void setZonesOptions(int64_t option);
    std::shared_ptr<platform::ValueTransformer> valueTransformer() const { return m_valueTransformer; }
    double minimumDifference() const { return m_minimumDifference; }
    bool valueIsInteger() const { return m_valueIsInteger; }
    bool allowsNegativeValues() const { return m_allowsNegativeValues; }
    int64_t topZoneIndex() const override { return m_topZoneIndex; }
    void setTopZoneIndex(int64_t value);

    int64_t numberOfZones() const { return m_topZoneIndex + 1; }
    // At least three zones stay in use; when more zones come into use the bounds are raised so
    // that neighbours differ by at least the minimum difference.
    void setNumberOfZones(int64_t count);
    void setZoneValue(double value, int64_t index);

    // Gradient sets put a negative value into the zone of its absolute value.
    bool mirrorNegativeValues() const { return m_type == KLGradientChartType; }
    QString chartTypeDescription() const { return KLMakeChartTypeTitle(m_type); }
    QString valueUnit() const override;

    // The zone a value falls into: zone 0 up to its bound, zone k above bound k-1 up to bound k,
    // the top zone above that (and NaN).
    int64_t zoneIndexOfValue(double value) const;
    // The zone of a value; null for NaN (a split without a value is counted in no zone).
    KesaDocumentZonePtr zoneOfValue(double value) const;

    // Heart-rate sets: converts every bound to the option (0, 1 or 2) with the maximum and
    // resting heart rates ("maximumHeartrate", "restingHeartrate") of the athlete log entry, or
    // sets the option's default bounds when the entry has no usable heart rates. Posts the
    // will/did-change-options notifications around it; nothing when the option is unchanged.
    void convertHeartrateZonesToOption(int64_t option, const platform::Object* historyItem);
    // f and c such that bound x f + c is beats per minute; f = 0 (c untouched) for other sets.
    double heartrateFactorWithHistoryItem(const platform::Object* historyItem, double* constant) const;
    // What turns the stored bounds into the values of an activity's chart series, given the
    // athlete log entry in effect at the activity's date (null when none).
    double zonesValueFactorWithHistoryItem(const platform::Object* historyItem, double* constant) const;

    // Display texts of bounds. Options: bit 1 shows the value negative (a mirrored zone below 0),
    // bit 2 nautical speeds. The texts are in the units of unitOptions (kUnitOption... bits), which
    // the caller takes on the main thread: these calls never read the settings, so a worker (the
    // cruncher's legends) may make them with its own unit choices. Each call formats with a
    // transformer of its own, of the class of the set's valueTransformer (none: "%.1f").
    QString descriptionOfValue(double value, int64_t options, int64_t unitOptions) const override;
    QString valueDescriptionOfZoneAtIndex(int64_t index, int64_t options, int64_t unitOptions) const override;
    QString valueBoundsDescriptionOfZoneAtIndex(int64_t index, int64_t options, int64_t unitOptions) const override;

    // Spreads the zone palette over the zones in use.
    void reassignZoneColors();

    std::shared_ptr<platform::ValueTransformer> valueTransformerForZonesType() const;
    void setZonesParameters();
    void zoneMinDiff(double* minimumDifference, bool* isInt, bool* allowsNegative) const;
    // Sets the parameters, numbers the zones and clamps the top zone index.
    void ensureZonesIntegrity(bool flag = true);

private:
    struct Declared;
    void adoptZones();

    KLChartType m_type = KLSpeedChartType;
    Zones m_items;
    int64_t m_zonesOptions = 0;
    std::shared_ptr<platform::ValueTransformer> m_valueTransformer;
    double m_minimumDifference = 0.0;
    bool m_valueIsInteger = false;
    bool m_allowsNegativeValues = false;
    int64_t m_topZoneIndex = 0;
};
