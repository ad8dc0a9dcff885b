/*
 * Keeps the fixed table of status keys and answers lookups in both directions. Going from key to
 * row is a plain array access by enumeration value, which a compile-time check makes valid. Going
 * from stored text to key uses a hash built from the same table, so a new key needs only an
 * enumerator and its row here.
 */
#include "src/presentation/panes/KesaDataStatusKeys.h"

#include "platform/foundation/text/TextTable.h"

#include <QHash>
#include <array>

namespace statuskeys {

using K = KesaDataStatusKey;

// The sort index orders keys differently from the rows: average distance (20) sorts before
// farthest distance (30), although its row comes later. The array size must grow with the
// enumeration.
constexpr std::array<KesaDataStatusKeyRow, 18> kRows{{
    {K::NumberOfActivities, "kKesaDataStatusNumberOfActivitiesKey", "STATUS:Activities", 0},
    {K::OldestActivityDate, "kKesaDataStatusOldestActivityDateKey", "STATUS:Oldest Activity", std::nullopt},
    {K::TotalDistance, "kKesaDataStatusTotalDistanceKey", "STATUS:Total Distance", 10},
    {K::MaxDistance, "kKesaDataStatusMaxDistanceKey", "STATUS:Farthest Distance", 30},
    {K::AverageDistance, "kKesaDataStatusAverageDistanceKey", "STATUS:Average Distance", 20},
    {K::TotalDuration, "kKesaDataStatusTotalDurationKey", "STATUS:Total Duration", 40},
    {K::MaxDuration, "kKesaDataStatusMaxDurationKey", "STATUS:Longest Duration", 60},
    {K::AverageDuration, "kKesaDataStatusAverageDurationKey", "STATUS:Average Duration", 50},
    {K::TotalAscent, "kKesaDataStatusTotalAscentKey", "STATUS:Total Ascent", 70},
    {K::TotalDescent, "kKesaDataStatusTotalDescentKey", "STATUS:Total Descent", 80},
    {K::TotalCalories, "kKesaDataStatusTotalCaloriesKey", "STATUS:Total Calories", 90},
    {K::AthleteActivityLevel, "kKesaDataStatusAthleteActivityLevelKey", "STATUS:Activity Level", std::nullopt},
    {K::MinimumPace, "kKesaDataStatusMinimumPaceKey", "STATUS:Minimum Pace", std::nullopt},
    {K::MaximumPace, "kKesaDataStatusMaximumPaceKey", "STATUS:Maximum Pace", std::nullopt},
    {K::MinimumPower, "kKesaDataStatusMinimumPowerKey", "STATUS:Minimum Power", std::nullopt},
    {K::MaximumPower, "kKesaDataStatusMaximumPowerKey", "STATUS:Maximum Power", std::nullopt},
    {K::AthleteLactateThresholdPace, "kKesaDataStatusAthleteLactateThresholdPaceKey",
     "STATUS:Lactate Threshold Pace", std::nullopt},
    {K::AthleteLactateThresholdPower, "kKesaDataStatusAthleteLactateThresholdPowerKey",
     "STATUS:Lactate Threshold Power", std::nullopt},
}};

// Swapping the rows of MaxDistance (3) and AverageDistance (4) makes this false and stops the
// build. So does a row left out at the end, since the empty slot gets key 0.
constexpr bool rowsFollowTheEnumeration()
{
    for (size_t i = 0; i < kRows.size(); ++i)
        if (size_t(kRows[i].key) != i) return false;
    return true;
}
static_assert(rowsFollowTheEnumeration(), "one row per key, in the order of KesaDataStatusKey");

} // namespace statuskeys



std::span<const KesaDataStatusKeyRow> statusKeyRows() { return statuskeys::kRows; }

// The index is not range-checked, so the key must be one of the enumerators; convert stored text
// with statusKeyFromText, not a cast from a number.
const KesaDataStatusKeyRow& statusKeyRow(KesaDataStatusKey key) { return statuskeys::kRows[size_t(key)]; }

QString statusKeyText(KesaDataStatusKey key) { return QString::fromLatin1(statusKeyRow(key).text); }

std::optional<KesaDataStatusKey> statusKeyFromText(const QString& text)
{
    // Built once, on the first call. The texts must be distinct, because a second insert under the
    // same text would replace the first key.
    static const QHash<QString, KesaDataStatusKey> index = [] {
        QHash<QString, KesaDataStatusKey> result;
        for (const KesaDataStatusKeyRow& row : statuskeys::kRows) result.insert(QString::fromLatin1(row.text), row.key);
        return result;
    }();
    // The match is exact, including case.
    const auto it = index.constFind(text);
    if (it == index.constEnd()) return std::nullopt;
    return *it;
}

QString statusKeyName(KesaDataStatusKey key)
{
    return platform::localized(QString::fromLatin1(statusKeyRow(key).nameKey));
}
