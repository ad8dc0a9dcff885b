#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

// The status keys of the document summaries. Documents store a key's text (the dashboard's tile
// list, "infoKeys"), so each text is fixed for good: it equals the key's constant name
// ("kKesaDataStatusTotalDistanceKey"). The one table in KesaDataStatusKeys.cpp holds, per key, that
// text, the text-table key of its display name ("STATUS:Total Distance") and the dashboard's sort
// index of an activity key (none for the performance keys and the oldest date).
enum class KesaDataStatusKey : int32_t {
    NumberOfActivities,
    OldestActivityDate,
    TotalDistance,
    MaxDistance,
    AverageDistance,
    TotalDuration,
    MaxDuration,
    AverageDuration,
    TotalAscent,
    TotalDescent,
    TotalCalories,
    AthleteActivityLevel,
    MinimumPace,
    MaximumPace,
    MinimumPower,
    MaximumPower,
    AthleteLactateThresholdPace,
    AthleteLactateThresholdPower,
};

struct KesaDataStatusKeyRow {
    KesaDataStatusKey key;
    const char* text;    // the stored text, e.g. "kKesaDataStatusTotalDistanceKey"
    const char* nameKey; // text-table key of the display name
    std::optional<int32_t> sortIndex;
};

// Every key, in the order of the enumeration.
std::span<const KesaDataStatusKeyRow> statusKeyRows();
const KesaDataStatusKeyRow& statusKeyRow(KesaDataStatusKey key);
// The stored text of a key.
QString statusKeyText(KesaDataStatusKey key);
// The key a stored text names; nullopt for a text no key has (an unknown key of a newer version).
std::optional<KesaDataStatusKey> statusKeyFromText(const QString& text);
// The display name (the text table's text for the name key, empty when it has none).
QString statusKeyName(KesaDataStatusKey key);
