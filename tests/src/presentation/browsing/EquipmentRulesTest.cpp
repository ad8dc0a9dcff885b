/*
 * Checks three sets of free functions that hold the decisions behind the equipment window, the
 * equipment picker and the equipment details. They take plain values, items or the equipment
 * collection and return modes, commands, texts, predicates and ids, so no window is created. Tests
 * that need items fill an `EquipmentDocument`, and the picker's predicates are judged by the names
 * they let through rather than by their form alone.
 */
#include "src/presentation/browsing/EquipmentDetailsRules.h"
#include "src/presentation/browsing/EquipmentPickerRules.h"
#include "src/presentation/browsing/EquipmentWindowRules.h"

#include "src/core/model/Activity.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/browsing/NewActivityPrefill.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;
using platform::Value;
namespace W = EquipmentWindowRules;
namespace P = EquipmentPickerRules;
namespace D = EquipmentDetailsRules;

// A document with named items; parts and retired flags set per test.
struct EquipmentDocument {
    // Each instance owns its own store, so items added in one test, or in another document of the
    // same test, don't change its counts.
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    KesaEquipment& equipment() { return *data->equipment(); }
    // Flags and parts are set before the item joins the collection. The returned pointer gives
    // callers the `uniqueId()` they need to name this item as a part of a later one.
    EquipmentPtr add(const QString& name, bool retired = false, QStringList parts = {})
    {
        auto item = Equipment::equipmentNamed(name);
        if (retired) item->setRetired(true);
        if (!parts.isEmpty()) item->setPartIds(parts);
        equipment().addEquipment(item);
        return item;
    }
    // A null predicate lets every item through, the same meaning `countMatching` gives it. Names
    // come in the order of `items()`, so expected lists follow the order of the `add` calls.
    QStringList shownNames(const platform::PredicatePtr& predicate)
    {
        QStringList names;
        for (const auto& item : equipment().items())
            if (!predicate || predicate->evaluateWithObject(Value(item))) names << item->name();
        return names;
    }
};

} // namespace

// The first anchor shows the truncation: (301 - 100) / 2 = 100.5 gives offset 100 and x = 110, and
// (45 - 20) / 2 = 12.5 gives offset 12 and y = 32.
TEST(EquipmentWindowRules, AnchorsModesAndEdges)
{
    // The fallback narrows only what is larger, centred with truncated offsets.
    EXPECT_EQ(W::fallbackAnchor(Rect{{10, 20}, {301, 45}}), (Rect{{110, 32}, {100, 20}}));
    // Neither side exceeds 100 by 20, so the rectangle comes back unchanged instead of being
    // enlarged.
    EXPECT_EQ(W::fallbackAnchor(Rect{{10, 20}, {80, 15}}), (Rect{{10, 20}, {80, 15}}));
    // One unit too large on each side: the offset of 0.5 truncates to 0 and the origin does not
    // move.
    EXPECT_EQ(W::fallbackAnchor(Rect{{0, 0}, {101, 21}}), (Rect{{0, 0}, {100, 20}}));

    struct Case {
        bool list, byEditCommand, notAvailable;
        W::EquipmentPopover popover;
        BRShapeAnchorMode mode;
        BRRectEdge edge;
    };
    using E = W::EquipmentPopover;
    // Tab needs all three flags false; setting any single one turns the mode into Tip. MinY
    // appears just for maintenance checks in Tab mode, so the same popover moves to MaxX once the
    // mode is Tip.
    const Case cases[] = {
        {false, false, false, E::MaintenanceChecks, BRShapeAnchorMode::Tab, BRRectEdge::MinY},
        {false, false, false, E::ActivityType, BRShapeAnchorMode::Tab, BRRectEdge::MaxX},
        {false, false, false, E::Details, BRShapeAnchorMode::Tab, BRRectEdge::MaxX},
        {false, true, false, E::Details, BRShapeAnchorMode::Tip, BRRectEdge::MaxX},
        {true, false, false, E::MaintenanceChecks, BRShapeAnchorMode::Tip, BRRectEdge::MaxX},
        {false, false, true, E::MaintenanceChecks, BRShapeAnchorMode::Tip, BRRectEdge::MaxX},
    };
    for (const Case& c : cases) {
        // The computed mode is passed on to `preferredEdge`, so each row checks the two functions
        // as a chain.
        const auto mode = W::anchorMode(c.list, c.byEditCommand, c.notAvailable);
        EXPECT_EQ(mode, c.mode) << c.list << c.byEditCommand << c.notAvailable;
        EXPECT_EQ(W::preferredEdge(mode, c.popover), c.edge) << int(c.popover);
    }
    // Details is the one of these three popovers that stays open when the window stops being key.
    EXPECT_FALSE(W::closesWhenResigningKey(E::Details));
    EXPECT_TRUE(W::closesWhenResigningKey(E::MaintenanceChecks));
    EXPECT_TRUE(W::closesWhenResigningKey(E::ActivityType));
}

TEST(EquipmentWindowRules, ButtonsDoubleClicksAndSortStarts)
{
    EXPECT_EQ(W::commandForTileButton(1), W::clearFiredFlagAndEditEquipmentChecks);
    EXPECT_EQ(W::commandForTileButton(2), W::editCurrentActivityType);
    EXPECT_EQ(W::commandForTileButton(3), W::editEquipmentChecks);
    EXPECT_TRUE(W::commandForTileButton(4).isEmpty());
    // The reverse lookup of the button numbers above. Editing the current equipment belongs to no
    // tile button and gives 0.
    EXPECT_EQ(W::tileButtonForOpener(W::editCurrentActivityType), 2);
    EXPECT_EQ(W::tileButtonForOpener(W::editEquipmentChecks), 3);
    EXPECT_EQ(W::tileButtonForOpener(W::editCurrentEquipment), 0);
    // Option with Shift has its own command, so the pair must be recognised before either modifier
    // alone; otherwise it would be taken for one of the two cases below.
    EXPECT_EQ(W::doubleClickCommand(platform::ModifierOption | platform::ModifierShift), W::editEquipmentChecks);
    EXPECT_EQ(W::doubleClickCommand(platform::ModifierOption), W::editCurrentActivityType);
    EXPECT_EQ(W::doubleClickCommand(platform::ModifierShift), W::editCurrentEquipment);

    // With a key that can't be sorted by, or none at all, the stored direction is dropped too:
    // false comes in and true comes out with "name". A usable key such as "distance" keeps its
    // stored false.
    EXPECT_EQ(W::listSortStart(Value(QStringLiteral("notes")), Value(false)), (W::ListSort{"name", true}));
    EXPECT_EQ(W::listSortStart(Value(), Value(false)), (W::ListSort{"name", true}));
    EXPECT_EQ(W::listSortStart(Value(QStringLiteral("distance")), Value(false)), (W::ListSort{"distance", false}));
    EXPECT_EQ(W::tileSortEntries().size(), 8u);
    // Pins the position as well as the key, so reordering the entries fails here even if the count
    // stays 8.
    EXPECT_EQ(W::tileSortEntries()[6].key, "localizedActivityType");
}

TEST(EquipmentWindowRules, StatusCountsWhatThePredicateLetsThroughAndDeleteTexts)
{
    EquipmentDocument doc;
    doc.add("Road bike");
    doc.add("Old shoes", true);
    doc.add("Trail shoes");
    const auto& items = doc.equipment().items();
    EXPECT_EQ(W::countMatching(items, nullptr), 3);
    // Three items were added and one of them is retired, which leaves 2.
    EXPECT_EQ(W::countMatching(items, P::nonRetiredItemsFilter()), 2);
    EXPECT_EQ(W::countMatching({}, nullptr), 0);
    EXPECT_EQ(W::statusText(0), "No Equipment");
    EXPECT_EQ(W::statusText(1), "1 Item");
    EXPECT_EQ(W::statusText(3), "3 Items");
    EXPECT_EQ(W::deleteConfirmationMessage("Road bike", 1), "“Road bike” is used by an activity.");
    EXPECT_EQ(W::deleteConfirmationMessage("Road bike", 2), "“Road bike” is used by 2 activities.");
}

TEST(EquipmentPickerRules, FiltersShowTheirItems)
{
    EquipmentDocument doc;
    const auto chain = doc.add("Chain");
    const auto bike = doc.add("Bike", false, {chain->uniqueId()});
    const auto old = doc.add("Old shoes", true);
    doc.add("Shoes");
    // The ids are listed in the opposite order to the items. The Used result still follows the
    // document, because the ids only filter and don't sort.
    const QStringList assigned{old->uniqueId(), chain->uniqueId()};
    struct Case {
        QString context;
        QStringList shown;
    };
    // Groups holds items that have parts and Items those without. Both leave out retired items,
    // which is why "Old shoes" is missing from Items. An unknown context filters like All.
    const Case cases[] = {
        {P::kAllContext, {"Chain", "Bike", "Shoes"}},
        {P::kUsedContext, {"Chain", "Old shoes"}}, // a retired item still assigned shows under Used
        {P::kGroupsContext, {"Bike"}},
        {P::kItemsContext, {"Chain", "Shoes"}},
        {QStringLiteral("unknown"), {"Chain", "Bike", "Shoes"}},
    };
    for (const Case& c : cases) {
        platform::PredicatePtr predicate;
        // The predicate comes back through the pointer, while the returned dictionary carries the
        // context as it was passed in, even an unknown one.
        const auto object = P::representedObjectForContext(c.context, assigned, &predicate);
        EXPECT_EQ(object.value(P::kContextKey).toString(), c.context);
        EXPECT_EQ(doc.shownNames(predicate), c.shown) << c.context.toStdString();
    }
    // One id gives the comparison itself; no ids no predicate.
    EXPECT_EQ(P::usedEquipmentFilter(QStringList{chain->uniqueId()})->kind(), platform::Predicate::Kind::Comparison);
    EXPECT_EQ(P::usedEquipmentFilter(std::nullopt), nullptr);
    platform::PredicatePtr none;
    // Without ids there is no predicate to carry, so the object key is left out rather than stored
    // with an empty value.
    EXPECT_FALSE(P::representedObjectForContext(P::kUsedContext, std::nullopt, &none).contains(P::kObjectKey));
    (void)bike;
}

TEST(EquipmentPickerRules, ButtonsShownAndTheRememberedChoice)
{
    EquipmentDocument plain;
    plain.add("Shoes");
    // Without equipment of the activity there is no Used; a remembered Used starts on All.
    auto bar = P::filterBar(plain.equipment(), std::nullopt, P::kUsedContext);
    // Fatal on a wrong size, because the next line indexes the first button.
    ASSERT_EQ(bar.buttons.size(), 1u);
    EXPECT_EQ(bar.buttons[0].titleKey, "AE:All");
    EXPECT_EQ(bar.selected, 0u);
    EXPECT_EQ(plain.shownNames(bar.applied), (QStringList{"Shoes"}));

    EquipmentDocument parts;
    const auto chain = parts.add("Chain");
    parts.add("Bike", false, {chain->uniqueId()});
    // With assigned ids and an unretired item that has parts, all four buttons appear. The
    // remembered Groups is then found at index 2, and its filter is already in `applied`.
    bar = P::filterBar(parts.equipment(), QStringList{chain->uniqueId()}, P::kGroupsContext);
    QStringList titles;
    for (const auto& b : bar.buttons) titles << b.titleKey;
    EXPECT_EQ(titles, (QStringList{"AE:All", "AE:Used", "AE:Groups", "AE:Items"}));
    EXPECT_TRUE(bar.buttons[2].separatorBefore);
    EXPECT_EQ(bar.selected, 2u);
    EXPECT_EQ(parts.shownNames(bar.applied), (QStringList{"Bike"}));

    // Parts only on a retired item: no Groups and Items.
    EquipmentDocument retiredParts;
    const auto spoke = retiredParts.add("Spoke");
    retiredParts.add("Wheel", true, {spoke->uniqueId()});
    bar = P::filterBar(retiredParts.equipment(), std::nullopt, P::kAllContext);
    EXPECT_EQ(bar.buttons.size(), 1u);
}

TEST(EquipmentPickerRules, ATickChangesOnlyTheShownItems)
{
    EquipmentDocument doc;
    const auto a = doc.add("A"), b = doc.add("B"), c = doc.add("C");
    auto activity = Activity::activity();
    activity->setEquipmentIds(QStringList{a->uniqueId(), c->uniqueId()});
    // Only A and B are shown; the user unticks A and ticks B: C (hidden) stays.
    const platform::ValueArray shown{Value(a), Value(b)};
    // The second argument limits the edit to the shown items: an id in it but not in the new list
    // is removed, and an id outside it is left alone.
    activity->setEquipmentIds(QStringList{b->uniqueId()}, P::changeSet(shown));
    // The kept C comes first and the newly ticked B is appended, so the order shows that the old
    // list was edited rather than replaced.
    EXPECT_EQ(*activity->equipmentIds(), (QStringList{c->uniqueId(), b->uniqueId()}));
    EXPECT_EQ(P::idsOf(shown), (QStringList{a->uniqueId(), b->uniqueId()}));
}

TEST(EquipmentPickerRules, OrderAndSize)
{
    EquipmentDocument doc;
    const auto chain = doc.add("Chain");
    const auto bike = doc.add("Zed bike", false, {chain->uniqueId()});
    const auto apple = doc.add("apple");
    // "Zed bike" wins over "apple" despite its name, because having parts is compared first. Among
    // items without parts the name decides regardless of case; a plain character comparison would
    // put "Chain" before "apple".
    EXPECT_TRUE(P::sortsBefore(*bike, *apple)); // parts first
    EXPECT_TRUE(P::sortsBefore(*apple, *chain));
    EXPECT_FALSE(P::sortsBefore(*chain, *apple));

    const platform::Size item{54, 64};
    struct Case {
        int64_t n;
        double height;
    };
    // Five items fit in a row. One row is 72 high, and a second adds 64 + 1 for 137. From the
    // third row on, part of a row is added instead: 137 + 41.6 + 1 = 179.6, rounded to 180. Forty
    // items give the same height as eleven.
    for (const Case& c : {Case{1, 72}, Case{5, 72}, Case{6, 137}, Case{10, 137}, Case{11, std::round(137 + 0.65 * 64 + 1)},
                          Case{40, std::round(137 + 0.65 * 64 + 1)}}) {
        const auto size = P::gridSize(c.n, item, 15);
        // The width is the same for every count, even a single item: 270 + 4 + 15 + 16 = 305,
        // where 15 is the third argument.
        EXPECT_EQ(size.width, 5 * 54 + 4 + 15 + 16) << c.n;
        EXPECT_EQ(size.height, c.height) << c.n;
    }
    // No items give an empty size, not the fixed width with zero height.
    EXPECT_EQ(P::gridSize(0, item, 15), (platform::Size{}));
    auto activity = Activity::activity();
    // Four assigned ids count as 4 although the document holds three items and none has such an
    // id. Without ids the three items are counted.
    EXPECT_EQ(P::sizingCount(doc.equipment(), QStringList{"x", "y", "z", "w"}), 4);
    EXPECT_EQ(P::sizingCount(doc.equipment(), std::nullopt), 3);
}

TEST(EquipmentDetailsRules, PartsMenuAndTokens)
{
    EquipmentDocument doc;
    const auto bike = doc.add("Bike");
    const auto chain = doc.add("Chain");
    const auto oldChain = doc.add("Old chain", true);
    const auto oldTire = doc.add("Old tire", true);
    const auto unnamed = doc.add("");
    // Makes a retired item a current part, the case that separates "Old chain" from "Old tire" in
    // the menu.
    bike->setPartIds(QStringList{oldChain->uniqueId()});

    QStringList titles;
    for (const auto& e : D::partsMenuEntries(doc.equipment(), {bike})) {
        // Packs the state into the text, "+" for checked and "!" for disabled, so one list
        // comparison covers titles, order and state.
        titles << e.title + (e.checked ? "+" : "") + (e.enabled ? "" : "!");
    }
    // The edited item is left out; a retired part shows checked and disabled; a retired non-part not at all.
    EXPECT_EQ(titles, (QStringList{"Unnamed", "Chain", "Old chain+!"}));
    (void)oldTire;
    (void)unnamed;

    // Surrounding white space and letter case are ignored when a typed name is matched.
    EXPECT_EQ(D::partIdForTypedName(doc.equipment(), {bike}, "  chain\n"), chain->uniqueId());
    // "Bike" exists but is the item being edited, so it is refused like an unknown name; an item
    // can't become its own part.
    EXPECT_TRUE(D::partIdForTypedName(doc.equipment(), {bike}, "Bike").isNull());
    EXPECT_TRUE(D::partIdForTypedName(doc.equipment(), {bike}, "No such part").isNull());
    // The same rule applied to ids: the unknown one and the bike's own are dropped, and the rest
    // are kept.
    EXPECT_EQ(D::acceptedPartIds(doc.equipment(), {bike}, {"unknown", chain->uniqueId(), bike->uniqueId()}),
              (QStringList{chain->uniqueId()}));
    EXPECT_EQ(D::partTokenDisplayName(doc.equipment(), chain->uniqueId()), "Chain");
    EXPECT_TRUE(D::partTokenDisplayName(doc.equipment(), "unknown").isNull());

    // The prefix matches in either case and the results are sorted without regard to case, so
    // "Trail" comes after "track". "Race" has no matching prefix.
    EXPECT_EQ(D::completions({"Trail", "tempo", "Race", "track"}, "t"), (QStringList{"tempo", "track", "Trail"}));
    EXPECT_TRUE(D::completions({"Trail"}, "").isEmpty());
    EXPECT_TRUE(D::completions({"Trail"}, "x").isEmpty());
    // Candidates are narrower than the menu: the retired "Old chain" is missing here although it
    // is a part of the bike.
    EXPECT_EQ(D::partCandidates(doc.equipment(), {bike}), (QStringList{"Chain"}));
}

TEST(EquipmentDetailsRules, TopColourNewItemTypeAndSounds)
{
    // A red picture on white with a grey frame: the top colour is the red alone, opaque.
    QImage picture(20, 20, QImage::Format_ARGB32);
    // White fills 280 of the 400 pixels, grey 20 and red 100. A plain mean would give a green of
    // about 0.73, so the expected 0 shows that white and grey are left out.
    picture.fill(Qt::white);
    for (int y = 0; y < 20; ++y) picture.setPixelColor(0, y, QColor(128, 128, 128));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) picture.setPixelColor(x, y, QColor(200, 0, 0));
    auto color = D::topColorForPicture(picture);
    ASSERT_TRUE(color);
    EXPECT_NEAR(color->redComponent(), 200 / 255.0, 1e-3);
    EXPECT_NEAR(color->greenComponent(), 0, 1e-3);
    EXPECT_EQ(color->alphaComponent(), 1.0);
    // All grey: the plain mean, opaque.
    QImage grey(4, 4, QImage::Format_ARGB32);
    grey.fill(QColor(100, 100, 100, 128));
    // With no coloured pixel to choose, the mean of all pixels is used. The picture's alpha of 128
    // must not reach the result, which stays at 1.0.
    color = D::topColorForPicture(grey);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->alphaComponent(), 1.0);
    // A null image gives no colour at all, so callers must test the result before reading it.
    EXPECT_FALSE(D::topColorForPicture(QImage()));

    EquipmentDocument doc;
    const auto& types = *doc.data->activityTypes();
    // With nothing remembered, the type falls back to "Biking".
    EXPECT_EQ(D::typeIdForNewEquipment(Value(), types), "Biking");
    // Goes through the write and the read side: the type id is stored under the key shared with
    // `NewActivityPrefill`, then found again by `typeIdForNewEquipment`.
    const Value remembered = D::rememberedInfo(Value(), "Running");
    EXPECT_EQ(remembered.toDictionary().value(NewActivityPrefill::kTypeIdKey).toString(), "Running");
    EXPECT_EQ(D::typeIdForNewEquipment(remembered, types), "Running");
    // A null type id produces a null value rather than a dictionary with an empty entry.
    EXPECT_TRUE(D::rememberedInfo(Value(), QString()).isNull());

    // A sound may play when its name is in the given list. The path in the next check is not in it
    // and is refused.
    EXPECT_TRUE(D::mayPlaySound("Glass", {"Basso", "Glass"}));
    EXPECT_FALSE(D::mayPlaySound("../../etc/passwd", {"Basso", "Glass"}));
    EXPECT_FALSE(D::mayPlaySound("", {"Basso", ""}));
}
