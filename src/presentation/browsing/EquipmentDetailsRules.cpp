/*
 * Works out what the equipment editors offer and accept, in functions that keep no state besides a
 * constant row table. The parts functions share one rule: the items under edit are left out, so
 * none of them can be picked as a part of itself or of another edited item. The menu, typed names
 * and added tokens apply it through isEdited(), the name candidates through the store's own query.
 */
#include "src/presentation/browsing/EquipmentDetailsRules.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "src/presentation/browsing/NewActivityPrefill.h"

#include <algorithm>

namespace EquipmentDetailsRules {

namespace {

// Compares addresses, not ids: the edited list must hold the same objects as the KesaEquipment,
// since a copy would not be recognised. Callers rule out a null item first, because a null entry
// in the list would match it.
bool isEdited(const std::vector<EquipmentPtr>& edited, const Equipment* item)
{
    return std::any_of(edited.begin(), edited.end(), [item](const EquipmentPtr& e) { return e.get() == item; });
}

// One owner is enough; null entries and items without a part list are passed over.
bool someEditedHasPart(const std::vector<EquipmentPtr>& edited, const QString& id)
{
    return std::any_of(edited.begin(), edited.end(),
                       [&id](const EquipmentPtr& e) { return e && e->partIds() && e->partIds()->contains(id); });
}

} // namespace

std::vector<PartMenuEntry> partsMenuEntries(const KesaEquipment& equipment, const std::vector<EquipmentPtr>& edited)
{
    std::vector<PartMenuEntry> entries;
    for (const EquipmentPtr& item : equipment.itemsSortedByName()) {
        if (!item || isEdited(edited, item.get())) continue;
        const bool checked = someEditedHasPart(edited, item->uniqueId());
        // Needs the check mark worked out above, as a retired item stays in the menu only while it
        // is a part. A retired entry that gets past this line is therefore checked, and ends up
        // disabled.
        if (item->isRetired() && !checked) continue;
        QString title = item->nameAndBrand();
        if (title.isEmpty()) title = platform::localized(QStringLiteral("Equipment:Item:Unnamed"));
        entries.push_back({item->uniqueId(), title, checked, !(checked && item->isRetired())});
    }
    return entries;
}

QString partIdForTypedName(const KesaEquipment& equipment, const std::vector<EquipmentPtr>& edited, const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty()) return {};
    // Only the item this lookup returns is considered: when that one is being edited the result is
    // null, even if another item has the same name.
    const EquipmentPtr item = equipment.findEquipmentNamed(name);
    if (!item || isEdited(edited, item.get())) return {};
    return item->uniqueId();
}

QStringList acceptedPartIds(const KesaEquipment& equipment, const std::vector<EquipmentPtr>& edited, const QStringList& ids)
{
    QStringList accepted = ids;
    // Going backwards keeps the indexes still to visit right after a removal: in a, x, b with x
    // unknown, index 1 goes and a is still at 0. Duplicates remain.
    for (qsizetype i = accepted.size() - 1; i >= 0; --i) {
        const EquipmentPtr item = equipment.findEquipmentWithId(accepted.at(i));
        if (!item || isEdited(edited, item.get())) accepted.removeAt(i);
    }
    return accepted;
}

QString partTokenDisplayName(const KesaEquipment& equipment, const QString& uniqueId)
{
    return equipment.nameOfEquipmentWithId(uniqueId);
}

QStringList completions(const QStringList& candidates, const QString& substring)
{
    // Every string starts with the empty string, so without this line all the candidates would
    // match.
    if (substring.isEmpty()) return {};
    QStringList matches;
    for (const QString& candidate : candidates)
        if (candidate.startsWith(substring, Qt::CaseInsensitive)) matches.append(candidate);
    std::sort(matches.begin(), matches.end(),
              [](const QString& a, const QString& b) { return platform::localizedCompare(a, b) < 0; });
    return matches;
}

QStringList partCandidates(const KesaEquipment& equipment, const std::vector<EquipmentPtr>& edited)
{
    return equipment.allUsedEquipmentNamesExcept(edited);
}

std::optional<platform::Color> topColorForPicture(const QImage& picture)
{
    if (picture.isNull()) return std::nullopt;
    // The selective mean has precedence. The plain one below may give no colour either, hence the
    // test before its alpha is set.
    if (auto color = averageColorIgnoringWhiteWithAlpha(picture, 1.0, true)) return color;
    auto color = averageColor(picture);
    if (color) color = color->withAlphaComponent(1.0);
    return color;
}

QString typeIdForNewEquipment(const platform::Value& lastNewObjectInfo, const KesaActivityTypes& types)
{
    return NewActivityPrefill::typeIdForNewActivity(lastNewObjectInfo, types);
}

platform::Value rememberedInfo(const platform::Value& previousInfo, const QString& typeId)
{
    if (typeId.isEmpty()) return previousInfo;
    // Starts from the remembered entries so that the others survive; a value that is not a
    // dictionary counts as empty.
    platform::ValueDictionary info = previousInfo.isDictionary() ? previousInfo.toDictionary() : platform::ValueDictionary();
    info.insert(NewActivityPrefill::kTypeIdKey, platform::Value(typeId));
    return platform::Value(std::move(info));
}

bool mayPlaySound(const QString& name, const QStringList& offeredNames)
{
    // The match is exact and case-sensitive; an empty name is refused even if the list contains
    // one.
    return !name.isEmpty() && offeredNames.contains(name);
}

// Built once, on first use. The titles are text keys, unlike those of partsMenuEntries(), which
// are ready to show.
const std::vector<CounterRow>& counterRows()
{
    static const std::vector<CounterRow> rows{
        {QStringLiteral("distance"), QStringLiteral("initialDistance"), "UI-EQ-COL:Distance", CounterUnit::Distance},
        {QStringLiteral("duration"), QStringLiteral("initialDuration"), "UI-EQ-COL:Duration", CounterUnit::Duration},
        {QStringLiteral("usageCount"), QStringLiteral("initialUsageCount"), "UI-EQ-COL:Usages", CounterUnit::Count},
        {QStringLiteral("ascent"), QStringLiteral("initialAscent"), "UI-EQ-FIELD:Ascent", CounterUnit::Elevation},
        {QStringLiteral("descent"), QStringLiteral("initialDescent"), "UI-EQ-FIELD:Descent", CounterUnit::Elevation},
    };
    return rows;
}

std::vector<std::pair<QString, platform::Value>> ratingChoices()
{
    std::vector<std::pair<QString, platform::Value>> choices{{platform::localized(QStringLiteral("UI-EQ-RATING:None")), {}}};
    // The constructor repeats the star character, so 3 gives three stars with the value 3.0.
    // Ratings are stored as doubles.
    for (int stars = 1; stars <= 5; ++stars) choices.emplace_back(QString(stars, QChar(0x2605)), platform::Value(double(stars)));
    return choices;
}

} // namespace EquipmentDetailsRules
