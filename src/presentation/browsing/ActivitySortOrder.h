#pragma once

#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/Locale.h"

#include <QString>
#include <vector>

// One entry of the sort-by submenu of the browsing views: its localized title and the activity
// property it sorts by.
struct ActivitySortEntry {
    QString title;
    QString key;
    bool operator==(const ActivitySortEntry&) const = default;
};

// The orderings of the browsing views, from the sort keys and directions the document settings
// keep. Pure functions; any thread (titles are looked up in the shared text table).
namespace ActivitySortOrder {

// The ten sort-by entries, ordered by their localized titles in the locale's collation (ascending);
// an entry's position is its index and the tag of its menu item.
std::vector<ActivitySortEntry> sortByEntries(const platform::Locale& locale = platform::Locale::current());

// The tiles' ordering: the key in the direction, followed (unless the key is "date") by "date" in
// the same direction, so that ties go by date.
std::vector<platform::SortKey> tileSortKeys(const QString& key, bool ascending);

// Whether the ordering already starts with the key in that direction (then nothing is replaced).
bool startsWith(const std::vector<platform::SortKey>& keys, const QString& key, bool ascending);

// The activity list's starting order: the stored key and direction, or "date" ascending when no
// key is stored or the stored one is "notes" (which no column sorts by).
platform::SortKey listInitialSortKey(const QString& storedKey, bool ascending);

// The segments outline's starting order: the stored key and direction, or "nameOrDate" ascending.
platform::SortKey segmentOutlineInitialSortKey(const QString& storedKey, bool ascending);

} // namespace ActivitySortOrder
