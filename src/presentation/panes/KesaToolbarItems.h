#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The document window's toolbar as data: its nine items (what each shows, which command it sends,
// its texts), the spaces between them, the lists of allowed and default identifiers, and the
// arrangement the user chose (which items are shown, in which order), with the rules for showing
// and hiding one item and for reading a saved arrangement back. No widgets: the window's toolbar
// builds its controls from this table.
namespace KesaToolbarItems {

// The nine items, in the order of the allowed list.
enum class Item { Dashboard, DisplayMode, Sync, Action, WindowFeatures, Places, Athlete, DocumentFeatures, Search };
constexpr int kItemCount = 9;

enum class ViewKind { SegmentedControl, ActionPopUp, AthleteButton, SearchField };
// How a segmented control's segments follow clicks: exactly one selected, each toggled on its
// own, or none kept selected.
enum class Tracking { None, SelectOne, SelectAny, Momentary };

struct ItemRow {
    Item item;
    const char* identifier;
    ViewKind view;
    // The template images of the segments, in order (a segmented control without images shows the
    // text of segmentTextKey in its one segment).
    std::vector<const char*> segmentImages;
    const char* segmentTextKey;
    Tracking tracking;
    // The command sent untargeted along the responder chain; empty when the item's view is bound
    // instead (display mode) or acts by itself (action pop-up, search field).
    const char* command;
    // The key of the item's label, which is also its palette label.
    const char* labelKey;
    // The key of each segment's tool tip; empty when the item has none.
    std::vector<const char*> segmentToolTipKeys;
};

// The spaces that may stand between items (saved under these identifiers).
inline const QString kFlexibleSpace = QStringLiteral("FlexibleSpaceItem");
inline const QString kSpace = QStringLiteral("SpaceItem");
inline const QString kSeparator = QStringLiteral("SeparatorItem");

// Under this key of the application settings the arrangement is kept.
inline const QString kConfigurationKey = QStringLiteral("kesalog4Plus");

// Segment width, in points.
constexpr int kSegmentWidth = 32;

const std::vector<ItemRow>& items();
const ItemRow& itemRow(Item item);
// The description of an item identifier; null for spaces and unknown identifiers.
const ItemRow* rowForIdentifier(const QString& identifier);
QString identifier(Item item);
bool isSpace(const QString& identifier);

// The nine items, then the flexible space, the separator and the space.
QStringList allowedIdentifiers();
// flexible space, dashboard, display mode, space, sync, action, space, window features, space,
// places, flexible space, athlete, flexible space, document features, search.
QStringList defaultIdentifiers();

// A saved arrangement read back: unknown identifiers are dropped, an item named twice is kept where
// it first stands, spaces are kept as they are. Nothing saved (nullopt) gives the default list; a
// saved list that is empty stays empty (the user hid every item).
QStringList arrangementFromSaved(const std::optional<QStringList>& saved);

bool isShown(const QStringList& arrangement, Item item);
// The arrangement without the item (unchanged when it is not shown).
QStringList hiding(const QStringList& arrangement, Item item);
// The arrangement with the item (unchanged when it is shown already): it goes back behind the
// nearest item that precedes it in the default list and is shown, together with the spaces that
// stood between the two in the default list; with none shown before it, in front of the first
// shown item that follows it there; with no item shown at all, at the end.
QStringList showing(const QStringList& arrangement, Item item);
// The arrangement with the item and its shown neighbour on the left (direction < 0) or right
// (direction > 0) changing places, the spaces staying where they are; unchanged at the ends or
// when the item is not shown.
QStringList moving(const QStringList& arrangement, Item item, int direction);

} // namespace KesaToolbarItems
