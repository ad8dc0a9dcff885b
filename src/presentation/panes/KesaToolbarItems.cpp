/*
 * Describes the toolbar items in one constant table and works out arrangements, which are plain
 * lists of identifiers, from it. Saved lists pass through arrangementFromSaved, and the results
 * can then be given to hiding, showing and moving, each of which returns a new list and leaves its
 * argument untouched. The default list has a second role: it is the reference order by which
 * showing decides where a hidden item returns.
 */
#include "src/presentation/panes/KesaToolbarItems.h"

#include <QSet>

namespace KesaToolbarItems {

const std::vector<ItemRow>& items()
{
    // Rows must stand in the order of the Item enum, because itemRow uses the enum value as an
    // index and does not check the row's item field. Identifiers are what saved arrangements
    // contain, so changing one makes earlier saved entries unknown and they are dropped on
    // reading. The window-features images follow the Feature numbers of KesaWindowFeatures, from
    // sidebar 0 to focus mode 4.
    static const std::vector<ItemRow> table = {
        {Item::Dashboard, "C8B283B8-1E68-4754-9072-79221AD68EAF", ViewKind::SegmentedControl, {},
         "OSX:UI:Main:Toolbar:Views:Label:Dashboard", Tracking::SelectAny, "toggleDashboard",
         "OSX:UI:Main:Toolbar:Views:Tooltip:Dashboard", {"OSX:UI:Main:Toolbar:Views:Tooltip:Dashboard"}},
        {Item::DisplayMode, "5A0821AB-D43B-40B2-A5BC-1B4B20364284", ViewKind::SegmentedControl,
         {"tb_CollectionTemplate", "tb_TableTemplate", "tb_CalendarTemplate", "tb_SegmentsTemplate"}, "",
         Tracking::SelectOne, "", "OSX:UI:Main:Toolbar:View",
         {"OSX:UI:Main:Toolbar:Views:Tooltip:Collection", "OSX:UI:Main:Toolbar:Views:Tooltip:List",
          "OSX:UI:Main:Toolbar:Views:Tooltip:Calendar", "OSX:UI:Main:Toolbar:Views:Tooltip:Segment"}},
        {Item::Sync, "48E92E5B-FD35-445D-A12A-8C57DA5886C4", ViewKind::SegmentedControl, {"tb_SyncTemplate"}, "",
         Tracking::Momentary, "syncAll", "OSX:UI:Main:Toolbar:Sync", {}},
        {Item::Action, "2171F1AC-A846-4D3C-BF1A-728AE50AB243", ViewKind::ActionPopUp, {}, "", Tracking::None, "",
         "OSX:UI:Main:Toolbar:Action", {}},
        {Item::WindowFeatures, "4AE161DB-7A77-481C-B118-952FCEFA93A7", ViewKind::SegmentedControl,
         {"tb_SidebarTemplate", "tb_ActivitiesTemplate", "tb_TrackTemplate", "tb_ChartTemplate", "tb_FocusModeTemplate"}, "",
         Tracking::SelectAny, "toggleWindowFeatures", "OSX:UI:Main:Toolbar:Window", {}},
        {Item::Places, "FA973982-6826-4A90-8A54-B249364586C2", ViewKind::SegmentedControl, {"tb_MapPlacesTemplate"}, "",
         Tracking::Momentary, "showPlacesClicked", "OSX:UI:Main:Toolbar:Places", {}},
        {Item::Athlete, "84E53F57-B863-4CA9-8E06-D65D257A82C6", ViewKind::AthleteButton, {}, "", Tracking::None,
         "showAthleteDetails", "OSX:UI:Main:Toolbar:Athlete", {}},
        {Item::DocumentFeatures, "D1FA0B48-4FCC-4254-B1F7-3A9F03AB36C6", ViewKind::SegmentedControl,
         {"tb_EquipmentTemplate", "tb_SummaryTemplate"}, "", Tracking::Momentary, "showDocumentFeatures",
         "OSX:UI:Main:Toolbar:Document", {}},
        {Item::Search, "15DA02DE-3BBF-494F-B7D3-D9465F785EE0", ViewKind::SearchField, {}, "", Tracking::None, "",
         "OSX:UI:Main:Toolbar:Search", {}},
    };
    return table;
}

const ItemRow& itemRow(Item item) { return items()[size_t(item)]; }

// The pointer refers into the static table, so callers neither own it nor need to copy the row.
const ItemRow* rowForIdentifier(const QString& identifier)
{
    for (const ItemRow& row : items())
        if (identifier == QLatin1String(row.identifier)) return &row;
    return nullptr;
}

QString identifier(Item item) { return QString::fromLatin1(itemRow(item).identifier); }

bool isSpace(const QString& identifier) { return identifier == kFlexibleSpace || identifier == kSpace || identifier == kSeparator; }

QStringList allowedIdentifiers()
{
    QStringList list;
    // A new table row becomes allowed automatically, whereas defaultIdentifiers names its items by
    // hand.
    for (const ItemRow& row : items()) list << QString::fromLatin1(row.identifier);
    return list << kFlexibleSpace << kSeparator << kSpace;
}

QStringList defaultIdentifiers()
{
    // Changing the order or the spaces here also changes where insertionIndex puts an item that is
    // shown again.
    return {kFlexibleSpace,
            identifier(Item::Dashboard),
            identifier(Item::DisplayMode),
            kSpace,
            identifier(Item::Sync),
            identifier(Item::Action),
            kSpace,
            identifier(Item::WindowFeatures),
            kSpace,
            identifier(Item::Places),
            kFlexibleSpace,
            identifier(Item::Athlete),
            kFlexibleSpace,
            identifier(Item::DocumentFeatures),
            identifier(Item::Search)};
}

QStringList arrangementFromSaved(const std::optional<QStringList>& saved)
{
    if (!saved) return defaultIdentifiers();
    QStringList arrangement;
    QSet<QString> seen;
    for (const QString& entry : *saved) {
        // Spaces bypass the duplicate check, since the same space may stand in several places. A
        // saved list of sync, space, an unknown name, space, sync is read as sync, space, space.
        if (isSpace(entry)) {
            arrangement << entry;
        } else if (rowForIdentifier(entry) && !seen.contains(entry)) {
            seen.insert(entry);
            arrangement << entry;
        }
    }
    return arrangement;
}

bool isShown(const QStringList& arrangement, Item item) { return arrangement.contains(identifier(item)); }

QStringList hiding(const QStringList& arrangement, Item item)
{
    QStringList result = arrangement;
    // The spaces around the item stay behind, and insertionIndex relies on them to find the old
    // place again.
    result.removeAll(identifier(item));
    return result;
}

namespace {

// Where item goes back: behind its nearest shown predecessor of the default list (and the spaces
// that separate the two there and stand behind the predecessor now), else before its nearest shown
// successor, else at the end.
qsizetype insertionIndex(const QStringList& arrangement, const QString& id)
{
    const QStringList defaults = defaultIdentifiers();
    const qsizetype at = defaults.indexOf(id);
    int spacesBetween = 0;
    // Walks back through the defaults, adding up spaces even across hidden items. If only the
    // athlete was hidden from the default list, one flexible space is counted, places is found at
    // 9, and stepping over it and one space gives 11, the athlete's former position between the
    // two flexible spaces.
    for (qsizetype i = at - 1; i >= 0; --i) {
        if (isSpace(defaults[i])) {
            ++spacesBetween;
            continue;
        }
        qsizetype index = arrangement.indexOf(defaults[i]);
        if (index < 0) continue;
        ++index;
        // Skips at most the counted number of spaces, whatever their kind, and stops early at an
        // item or at the end of the list, so the index stays valid for an insert.
        for (int skipped = 0; skipped < spacesBetween && index < arrangement.size() && isSpace(arrangement[index]); ++skipped) ++index;
        return index;
    }
    // Reached only when no predecessor is shown. With the dashboard hidden from the default list,
    // display mode is found at 1, so the dashboard returns behind the leading flexible space.
    for (qsizetype i = at + 1; i < defaults.size(); ++i) {
        if (isSpace(defaults[i])) continue;
        const qsizetype index = arrangement.indexOf(defaults[i]);
        if (index >= 0) return index;
    }
    return arrangement.size();
}

} // namespace

QStringList showing(const QStringList& arrangement, Item item)
{
    const QString id = identifier(item);
    // Keeps an item from appearing twice; insertionIndex also expects a list without the item.
    if (arrangement.contains(id)) return arrangement;
    QStringList result = arrangement;
    result.insert(insertionIndex(arrangement, id), id);
    return result;
}

QStringList moving(const QStringList& arrangement, Item item, int direction)
{
    const qsizetype from = arrangement.indexOf(identifier(item));
    if (from < 0 || direction == 0) return arrangement;
    // Only the sign of direction counts: -5 moves the item past one neighbour, just as -1 does.
    const int step = direction < 0 ? -1 : 1;
    // Passes over spaces until another item is found, then swaps the two. Moving sync right in
    // sync, space, action gives action, space, sync.
    for (qsizetype to = from + step; to >= 0 && to < arrangement.size(); to += step) {
        if (isSpace(arrangement[to])) continue;
        QStringList result = arrangement;
        result.swapItemsAt(from, to);
        return result;
    }
    // Only spaces, or nothing, lay in that direction.
    return arrangement;
}

} // namespace KesaToolbarItems
