/*
 * Supplies the entries of a sort menu and the sort keys for tiles, lists and segment outlines.
 * Entries pair a localized title with an untranslated key path, and the first key of a list is the
 * primary one.
 */
#include "src/presentation/browsing/ActivitySortOrder.h"

#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"

#include <algorithm>

namespace ActivitySortOrder {

namespace {

const QString kDateKey = QStringLiteral("date");

} // namespace

std::vector<ActivitySortEntry> sortByEntries(const platform::Locale& locale)
{
    static const char* const kEntries[][2] = {
        {"Date", "date"},
        {"Location", "locationAndRoute"},
        {"Active Duration", "duration"},
        {"Active Distance", "distance"},
        {"Average Speed", "averageSpeed"},
        {"Average Heart Rate", "averageHeartrate"},
        {"Average Cadence", "averageCadence"},
        {"Calories", "calories"},
        {"Ascent", "ascent"},
        {"Descent", "descent"},
    };
    std::vector<ActivitySortEntry> entries;
    for (const auto& entry : kEntries)
        entries.push_back({platform::localized(QString::fromLatin1(entry[0])), QString::fromLatin1(entry[1])});
    // Sorting follows localization, so the order fits the shown titles rather than the table
    // above.
    std::stable_sort(entries.begin(), entries.end(), [&](const ActivitySortEntry& a, const ActivitySortEntry& b) {
        return platform::compareStrings(a.title, b.title, 0, locale) < 0;
    });
    return entries;
}

std::vector<platform::SortKey> tileSortKeys(const QString& key, bool ascending)
{
    std::vector<platform::SortKey> keys{{key, ascending}};
    // Date breaks ties in the same direction: distance descending gives distance, then date, both
    // descending. Sorting by date needs no second key.
    if (key != kDateKey) keys.push_back({kDateKey, ascending});
    return keys;
}

bool startsWith(const std::vector<platform::SortKey>& keys, const QString& key, bool ascending)
{
    // Only the primary key counts; a tie-breaking date key is ignored.
    return !keys.empty() && keys.front().keyPath == key && keys.front().ascending == ascending;
}

platform::SortKey listInitialSortKey(const QString& storedKey, bool ascending)
{
    // The fallback ignores the passed direction: "notes" with false still gives date ascending.
    if (storedKey.isEmpty() || storedKey == QStringLiteral("notes")) return {kDateKey, true};
    return {storedKey, ascending};
}

platform::SortKey segmentOutlineInitialSortKey(const QString& storedKey, bool ascending)
{
    // Here too the fallback is ascending whatever was passed.
    if (storedKey.isEmpty()) return {QStringLiteral("nameOrDate"), true};
    return {storedKey, ascending};
}

} // namespace ActivitySortOrder
