#pragma once

#include "platform/foundation/values/Value.h"
#include "platform/graphics/Color.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class KesaActivityTypes;

// The equipment editors' rules that need no widget: the parts menu and the part and tag tokens,
// the top colour taken from the picture, the type of a new item, and which maintenance-check
// sounds may be played. Plain functions of their arguments; main thread (they read the items).
namespace EquipmentDetailsRules {

// --- parts ---
// One entry of the parts menu: the item's id, its title (nameAndBrand, else "Unnamed"), a check
// mark when an edited item has it as a part, disabled when checked and retired.
struct PartMenuEntry {
    QString uniqueId;
    QString title;
    bool checked = false;
    bool enabled = true;
};
// Over the items sorted by name, the edited ones left out: every active item, and a retired item
// only when some edited item has it as a part.
std::vector<PartMenuEntry> partsMenuEntries(const KesaEquipment& equipment, const std::vector<EquipmentPtr>& edited);
// The part a typed name gives: the id of the item of that name (trimmed, any case) unless it is one
// of the edited items; a null text otherwise (a typed name never creates an item here).
QString partIdForTypedName(const KesaEquipment& equipment, const std::vector<EquipmentPtr>& edited, const QString& text);
// The ids of added part tokens that may stay: known items other than the edited ones, in order.
QStringList acceptedPartIds(const KesaEquipment& equipment, const std::vector<EquipmentPtr>& edited, const QStringList& ids);
// A part token's text: the name of the item with that id, null when unknown.
QString partTokenDisplayName(const KesaEquipment& equipment, const QString& uniqueId);
// Completions: the candidates beginning with the substring ignoring case, sorted by localized
// comparison; empty for an empty substring or no match.
QStringList completions(const QStringList& candidates, const QString& substring);
// The part candidates: names of active items other than the edited ones.
QStringList partCandidates(const KesaEquipment& equipment, const std::vector<EquipmentPtr>& edited);

// --- picture ---
// The top area's colour: the picture's mean colour ignoring near-white pixels and greys, opaque;
// the plain mean (opaque) when no pixel counts; nullopt for a null picture.
std::optional<platform::Color> topColorForPicture(const QImage& picture);

// --- new item ---
// The type of a new item: the remembered type when it exists, else the first type an activity
// uses, else "Biking".
QString typeIdForNewEquipment(const platform::Value& lastNewObjectInfo, const KesaActivityTypes& types);
// lastNewObjectInfo after adding an item of that type: a copy with the type id (a new dictionary
// when there was none); unchanged for an item without a type.
platform::Value rememberedInfo(const platform::Value& previousInfo, const QString& typeId);

// --- counters and rating ---
// How a counter is shown and its initial value typed.
enum class CounterUnit { Distance, Duration, Count, Elevation };
// One line of the usage page: the counter, its initial value (a change there moves the counter by
// the difference, in the store), the line's title key and its unit.
struct CounterRow {
    QString counterKey;
    QString initialKey;
    const char* titleKey;
    CounterUnit unit;
};
// Distance, duration, uses, ascent, descent, in that order.
const std::vector<CounterRow>& counterRows();
// The rating pop-up: none (a null rating), then one to five stars.
std::vector<std::pair<QString, platform::Value>> ratingChoices();

// --- checks ---
// A check's sound is played only when it is one of the names the program offers; any other name
// (from a document or a peer) plays nothing.
bool mayPlaySound(const QString& name, const QStringList& offeredNames);

} // namespace EquipmentDetailsRules
