#pragma once

#include "platform/foundation/text/TimeZone.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/Color.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Activity;
class AppPreferences;
class KesaActivityType;
class KesaData;
namespace platform {
class ArrayController;
class SelectionProxy;
class ValueTransformer;
} // namespace platform

// The units of the editor's distance, speed and pace fields, chosen by the first activity's type:
// swim units for the swimming type, nautical units for a type that uses them, else the standard
// units.
struct ActivityUnitChoice {
    enum class Kind { Standard, Swimming, Nautical };
    Kind kind = Kind::Standard;

    static ActivityUnitChoice forType(const KesaActivityType* type);
    // New transformers for the fields (each binding gets its own).
    std::shared_ptr<platform::ValueTransformer> distanceTransformer() const;
    std::shared_ptr<platform::ValueTransformer> speedTransformer() const;
    std::shared_ptr<platform::ValueTransformer> paceTransformer() const;
    // The unit names the labels show, from the application settings.
    QString distanceUnitName(const AppPreferences& preferences) const;
    QString speedUnitName(const AppPreferences& preferences) const;
    QString paceUnitName(const AppPreferences& preferences) const;
    bool operator==(const ActivityUnitChoice&) const = default;
};

// One entry of the equipment menu: an item, its title and its usage by the edited activities
// (0 none, 1 all, 2 some); a retired item in use cannot be toggled from the menu.
struct EquipmentMenuEntry {
    QString equipmentId;
    QString title;
    int state = 0;
    bool enabled = true;
};

// A token of the equipment field: a known item's id, or a name no item has yet, which becomes an
// item only when the editor commits.
struct EquipmentToken {
    QString equipmentId;
    QString pendingName;
    bool isPending() const { return equipmentId.isEmpty(); }
    bool operator==(const EquipmentToken&) const = default;
};

// The activity details editor without its widgets: the edited activities behind an array
// controller and a selection proxy (whose writes are one undo group of the document each, named
// by the store), the choice lists, completions, tokens, the equipment menu, the date picker's zone,
// units, the lock, and the region from the map or from the activities' locations.
//
// Every user edit is one undo step of the document, however many activities it reaches.
//
// Lifetimes: the document outlives the model. Main thread only.
class ActivityDetailsModel {
public:
    ActivityDetailsModel(KesaData& data, std::vector<std::shared_ptr<Activity>> activities);
    ~ActivityDetailsModel();
    ActivityDetailsModel(const ActivityDetailsModel&) = delete;
    ActivityDetailsModel& operator=(const ActivityDetailsModel&) = delete;

    KesaData& data() const { return m_data; }
    const std::vector<std::shared_ptr<Activity>>& activities() const { return m_activities; }
    std::shared_ptr<Activity> firstActivity() const;
    const std::shared_ptr<platform::ArrayController>& activitiesController() const { return m_controller; }
    const std::shared_ptr<platform::SelectionProxy>& selection() const { return m_selection; }
    // The selected activities in the controller's order.
    std::vector<std::shared_ptr<Activity>> selectedActivities() const;

    // The colour of the first activity's type; none without activities or colour.
    std::optional<platform::Color> topColor() const;

    // --- Date and zone ---
    // Every zone the system knows as (stored name, localized standard name), in the system's
    // order; made once per process (thread-safe) and kept.
    static const std::vector<std::pair<QString, QString>>& timeZoneChoices();
    // The zone of the first selected activity whose zone name the system knows.
    std::optional<platform::TimeZone> firstValidTimeZone() const;
    // The first selected activity's date, else now.
    platform::Date firstValidDate(platform::Date now) const;

    // --- Units, speed or pace ---
    ActivityUnitChoice unitChoice() const;
    bool showsVelocityAsPace() const;
    QString velocityDisplayButtonTitle() const;
    // Switches the first activity's type between speed and pace (for every activity of the type).
    void toggleVelocityDisplay();

    // --- Lock ---
    // true when every selected activity is editable.
    bool isUnlocked() const;
    // Flips each edited activity's lock, in one undo step.
    void toggleLock();

    // --- Choice lists (cached until releaseCaches) ---
    // The document's used values followed by the defaults of the application settings not in them.
    std::optional<QStringList> moodDescriptions();
    std::optional<QStringList> constitutionDescriptions();
    std::optional<QStringList> intensityDescriptions();
    // The document offers no list of equipment descriptions, so there is none here either.
    std::optional<QStringList> equipmentDescriptions();
    void releaseCaches();
    // The defaults appended to an existing list only (none stays none).
    static std::optional<QStringList> appendingDefaults(const std::optional<QStringList>& used, const QStringList& defaults);

    // --- Completions ---
    // The candidates beginning with the text (ignoring case), sorted; none when none is left or the
    // text is empty.
    static std::optional<QStringList> completions(const QString& substring, const QStringList& candidates);
    // The first candidate beginning with the text ignoring case, or -1.
    static int firstCompletionIndex(const QString& substring, const QStringList& candidates);
    std::optional<QStringList> tagCompletions(const QString& substring);
    std::optional<QStringList> equipmentCompletions(const QString& substring) const;
    // Division names of the first activity's country, or city names of its division.
    std::optional<QStringList> divisionCompletions() const;
    std::optional<QStringList> cityCompletions() const;

    // --- Equipment tokens ---
    // The item of that (trimmed) name, else a pending name; nothing for a blank text.
    std::optional<EquipmentToken> equipmentTokenForText(const QString& text) const;
    QString displayText(const EquipmentToken& token) const;
    // The tokens of the selected activities' shared equipment; none when they differ.
    std::optional<std::vector<EquipmentToken>> equipmentTokens() const;
    // Writes the tokens to every selected activity in one undo step; pending names become items
    // first (with the first activity's type), in the same step. Returns the names of the new items.
    QStringList commitEquipmentTokens(const std::vector<EquipmentToken>& tokens);

    // --- Equipment menu ---
    std::vector<EquipmentMenuEntry> equipmentMenuEntries() const;
    // Adds the item to every selected activity unless all have it, else removes it; one undo step.
    void assignEquipment(const QString& equipmentId);

    // --- Region ---
    // true when the first activity has no valid start location.
    bool regionResetControlsHidden() const;
    // Each edited activity's region again from its own locations or track; one undo step.
    void resetRegionInfo();
    // A Ctrl+Shift click on a map: sets every selected activity's region (a missing key clears it)
    // and a track-less activity's start and end; one undo step. Only the own document's map
    // counts: a notice from any other sender changes nothing (false).
    bool applyMapContextInfo(const void* sender, const platform::ValueDictionary& info);

private:
    std::optional<QStringList> cachedList(std::optional<QStringList>& cache, const QStringList& used,
                                          const QStringList& defaults);

    KesaData& m_data;
    std::vector<std::shared_ptr<Activity>> m_activities;
    std::shared_ptr<platform::ArrayController> m_controller;
    std::shared_ptr<platform::SelectionProxy> m_selection;
    std::optional<QStringList> m_moods, m_constitutions, m_intensities, m_tags;
};
