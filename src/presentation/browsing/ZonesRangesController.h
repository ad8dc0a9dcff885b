#pragma once

#include "BRFramework/controls/BRValueRange.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The logic of a zones bar without its widgets: one BRValueRange per visible zone of the zone set
// shown (the top zone open-ended), kept in step with the model both ways, the zone-editing
// notifications of the variable configuration, the rename state and the heart-rate options.
// ZonesViewController puts its ranges on a BRValueRangesView and wires its fields to it.
//
// Every change is written to the model at once: a range's new upper value becomes its zone's
// maxValue and posts "kKesaDocumentZonesDidChangeZonesNotificationName" with the zone set; a
// range's new colour becomes its zone's colour; a change of the set's "zonesOptions" builds the
// ranges again. Showing a set posts the start of its editing, leaving it (another set, none, or
// the controller going) posts the end for it, always the end for the old set before the start for
// the new one.
//
// Lifetime: athlete, zone set and configuration are shared and kept; the ranges are owned and
// observed until they are dropped. onRangesChanged is called after the ranges were built again or
// dropped (the view hands them to its bar). Main thread only.
class ZonesRangesController : private platform::KeyValueObserver {
public:
    ZonesRangesController(std::shared_ptr<KesaAthlete> athlete, KesaDocumentZonesPtr zones,
                          KesaDocumentVariableConfigurationPtr variableConfiguration);
    ~ZonesRangesController() override;
    ZonesRangesController(const ZonesRangesController&) = delete;
    ZonesRangesController& operator=(const ZonesRangesController&) = delete;

    // Builds the ranges of the set given at construction and posts the start of its editing (the
    // view calls it once it is set up). Later calls do nothing.
    void begin();

    const std::shared_ptr<KesaAthlete>& athlete() const { return m_athlete; }
    void setAthlete(std::shared_ptr<KesaAthlete> athlete) { m_athlete = std::move(athlete); }
    const KesaDocumentZonesPtr& zones() const { return m_zones; }
    // Another set (or none): the end of editing for the old set, its ranges dropped; the new set's
    // ranges built and the start of its editing posted. The same set again changes nothing.
    void setZones(KesaDocumentZonesPtr zones);
    const KesaDocumentVariableConfigurationPtr& variableConfiguration() const { return m_variableConfiguration; }

    // true unless the set is a heart-rate set (type 6).
    bool heartRateSettingsHidden() const;

    // --- ranges ---
    const std::vector<BRValueRangePtr>& valueRanges() const { return m_valueRanges; }
    // Drops the old ranges (and a pending rename), then one range per visible zone in order, named
    // and coloured like it, representing it, upper value NaN for the top zone, else its maxValue.
    void updateZonesValueRanges();
    void clearZonesValueRanges();
    // How the bar takes the ranges: whole values, smallest width, positive values only.
    bool integerValues() const { return m_zones && m_zones->valueIsInteger(); }
    double minimumDifference() const { return m_zones ? m_zones->minimumDifference() : 0.0; }
    bool positiveValues() const
    {
        return m_zones && (m_zones->mirrorNegativeValues() || !m_zones->allowsNegativeValues());
    }
    // The zone a range represents (null for a foreign range).
    static KesaDocumentZonePtr zoneOfRange(const BRValueRange& range);
    // The text of a range's boundary: the zone's description of the range's upper value, in
    // nautical units (option 2) when asked, in the given unit choices.
    static QString textForRange(const BRValueRange& range, bool useNauticalUnits, int64_t unitOptions);

    // --- renaming ---
    const KesaDocumentZonePtr& nameEditingZone() const { return m_nameEditingZone; }
    // The zone of a clicked range becomes the one being renamed (null: none).
    void beginRenaming(const BRValueRange* range);
    // Sets the zone's name to the text and ends the rename; false when no zone was being renamed.
    bool applyZoneName(const QString& name);
    void endRenaming() { m_nameEditingZone.reset(); }

    // --- heart-rate options (0 % of maximum, 1 % of reserve, 2 beats per minute) ---
    // The option of an option matrix column; nullopt outside 0 ... 2.
    static std::optional<int64_t> optionForColumn(int column);
    // Converts the set to the option with the athlete's log entry for the date ("today"): the
    // model converts with usable heart rates, else it takes the option's default bounds.
    void setNewHRZonesOption(int64_t option, platform::Date today);

    std::function<void()> onRangesChanged;

private:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    void observeZones(bool observe);
    void postStart();
    void postFinish();
    void rangesChanged();

    std::shared_ptr<KesaAthlete> m_athlete;
    KesaDocumentZonesPtr m_zones;
    KesaDocumentVariableConfigurationPtr m_variableConfiguration;
    std::vector<BRValueRangePtr> m_valueRanges;
    KesaDocumentZonePtr m_nameEditingZone;
    bool m_begun = false;
};
