/*
 * Tests an athlete's log of dated entries with optional values, changed through an undo manager.
 * While an entry is in the log, editing it can be undone, drops the per-date lookup cache and
 * marks the athlete dirty; after removal its edits register nothing. The tests go from single
 * edits over adding and removing to imports, merging with a peer, estimates and reading archives.
 * Dates of removed entries are remembered so that an import does not bring them back. Setup edits
 * can land on the undo stack too, so several tests clear it before the steps they mean to undo.
 */
#include "BRFramework/BRImages.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthlete.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Item = KesaAthleteWeightHistoryItem;
using ItemPtr = std::shared_ptr<Item>;
constexpr double kLogDay = 86400;
// 365.25 days of 86400 seconds, so a birth day set 30 × kYear back makes the athlete 30.
constexpr double kYear = 31557600;

// Gives midday in the current calendar, so the dates are calendar days in whatever time zone the
// tests run. The result is dereferenced at once, so the parts must form a real date.
platform::Date noon(int year, int month, int day)
{
    platform::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = 12;
    return *platform::Calendar::current().dateFromComponents(c);
}

// A document athlete with an undo manager that groups only explicitly.
struct DocumentAthlete {
    // Declared before athlete, and so destroyed after it, because the athlete is handed a plain
    // pointer to this manager.
    platform::UndoManager undo;
    std::shared_ptr<KesaAthlete> athlete = std::make_shared<KesaAthlete>();
    DocumentAthlete()
    {
        // With automatic groups off, the edits made inside one step() form exactly one undo.
        undo.setGroupsByEvent(false);
        athlete->setUndoManager(&undo);
    }
    // The athlete is shared and may outlive this struct, so its pointer to the manager is cleared
    // before the manager goes.
    ~DocumentAthlete() { athlete->setUndoManager(nullptr); }
    template <class F> void step(F&& f)
    {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }
};

ItemPtr entryAt(platform::Date date, std::optional<double> weight = {}, std::optional<double> rest = {})
{
    return std::make_shared<Item>(date, weight, rest, std::nullopt, std::nullopt);
}

} // namespace

TEST(KesaAthleteLogUndo, InterpolationBetweenTwoDatesAndThePerDateCache)
{
    DocumentAthlete doc;
    KesaAthlete& athlete = *doc.athlete;
    const ItemPtr first = entryAt(noon(2026, 5, 1), 70.0);
    const ItemPtr second = entryAt(noon(2026, 5, 11), 80.0);
    second->setLactateThresholdPower(250.0);
    athlete.addNewItem(first);
    athlete.addNewItem(second);

    const ItemPtr middle = athlete.historyItemForDate(noon(2026, 5, 6));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->date(), noon(2026, 5, 6));
    // 6 May lies 5 of the 10 days after the first entry, so the weight is 70 + 10 × 5/10 = 75.
    EXPECT_DOUBLE_EQ(*middle->weight(), 75.0);
    EXPECT_EQ(middle->lactateThresholdPower(), 250.0) << "filled forward from the later entry";
    // Outside the logged range nothing is extrapolated: the nearest entry answers, with its own
    // date and not the one asked for.
    EXPECT_EQ(athlete.historyItemForDate(noon(2026, 5, 20))->date(), noon(2026, 5, 11));
    EXPECT_EQ(athlete.historyItemForDate(noon(2026, 4, 20))->date(), noon(2026, 5, 1));
    // The second argument moves the lookup by days: 7 May minus 1 is 6 May, hence 75 and not 76.
    EXPECT_DOUBLE_EQ(*athlete.historyItemForDate(noon(2026, 5, 7), -1)->weight(), 75.0);

    // The same object until the log changes; a value change inside an entry drops the cache.
    EXPECT_EQ(athlete.historyItemForDate(noon(2026, 5, 6)), middle);
    const int64_t updates = athlete.historyUpdateCounter();
    second->setWeight(90.0);
    EXPECT_EQ(athlete.historyUpdateCounter(), updates + 1);
    // The edit makes the lookup build a new object, now halfway between 70 and 90. Code that holds
    // on to an earlier result has to ask again after a change to the log.
    const ItemPtr again = athlete.historyItemForDate(noon(2026, 5, 6));
    EXPECT_NE(again, middle);
    EXPECT_DOUBLE_EQ(*again->weight(), 80.0);
    EXPECT_DOUBLE_EQ(*athlete.currentAccumulatedHistoryItem()->weight(), 90.0);
}

TEST(KesaAthleteLogUndo, DependentBodyValuesFollowEditsAndUndoAsOneStep)
{
    DocumentAthlete doc;
    const ItemPtr item = entryAt(noon(2026, 1, 5), 80.0);
    doc.athlete->addNewItem(item);
    doc.undo.removeAllActions();

    // Setting one of two linked values fills in the other: 20 % of 80 kg is 16 kg of fat.
    doc.step([&] { item->setValue(Item::KeyBodyFatPercent, 20.0); });
    EXPECT_DOUBLE_EQ(*item->value(Item::KeyBodyFatMass), 16.0);
    // A new weight keeps the percentage and recomputes the mass, 20 % of 75 = 15. Both changes
    // fall into one group, so the first undo below takes back weight and mass together.
    doc.step([&] { item->setWeight(75.0); });
    EXPECT_DOUBLE_EQ(*item->value(Item::KeyBodyFatMass), 15.0);
    EXPECT_DOUBLE_EQ(*item->value(Item::KeyBodyFatPercent), 20.0);
    EXPECT_TRUE(doc.athlete->isDirty());

    doc.undo.undo();
    EXPECT_DOUBLE_EQ(*item->weight(), 80.0);
    EXPECT_DOUBLE_EQ(*item->value(Item::KeyBodyFatMass), 16.0) << "undo restores both, and adjusts nothing";
    doc.undo.undo();
    EXPECT_FALSE(item->value(Item::KeyBodyFatPercent));
    EXPECT_FALSE(item->value(Item::KeyBodyFatMass));
    doc.undo.redo();
    EXPECT_DOUBLE_EQ(*item->value(Item::KeyBodyFatMass), 16.0);

    // Without a key both pairs are filled from each other; two present values stay.
    Item both(platform::Date(0), 80.0, std::nullopt, std::nullopt, std::nullopt);
    both.setValue(Item::KeyBodyFatMass, 10.0);
    both.setValue(Item::KeyBodyFatPercent, 20.0);
    both.setValue(Item::KeyVisceralFatRating, 5.0);
    // The mass of 10 stays although 20 % of 80 would be 16, since neither value of a full pair is
    // overwritten. The visceral pair has just a rating of 5, so its mass becomes 80 × 5/100 = 4.
    both.adjustDependendKeys();
    EXPECT_EQ(both.value(Item::KeyBodyFatMass), 10.0);
    EXPECT_DOUBLE_EQ(*both.value(Item::KeyVisceralFatMass), 4.0);
}

TEST(KesaAthleteLogUndo, EveryEditableValueOfAnEntryUndoes)
{
    DocumentAthlete doc;
    const ItemPtr item = entryAt(noon(2026, 1, 5), 80.0);
    doc.athlete->addNewItem(item);
    doc.undo.removeAllActions();

    // Pairs an edit with a predicate that must be true after the edit and false again after undo,
    // so covering another editable value takes one more row.
    struct Case {
        const char* name;
        std::function<void(Item&)> edit;
        std::function<bool(const Item&)> edited;
    };
    const Case cases[] = {
        {"date", [](Item& i) { i.setDate(noon(2026, 1, 6)); },
         [](const Item& i) { return i.date() == noon(2026, 1, 6); }},
        {"value", [](Item& i) { i.setValue(Item::KeyBoneDensity, 1.1); },
         [](const Item& i) { return bool(i.value(Item::KeyBoneDensity)); }},
        {"injured", [](Item& i) { i.setInjured(true); }, [](const Item& i) { return i.injured(); }},
        {"sick", [](Item& i) { i.setSick(true); }, [](const Item& i) { return i.sick(); }},
        {"pain", [](Item& i) { i.setPain(true); }, [](const Item& i) { return i.pain(); }},
        {"flagNotes", [](Item& i) { i.setFlagNotes(QStringLiteral("knee")); },
         [](const Item& i) { return !i.flagNotes().isNull(); }},
        {"notes", [](Item& i) { i.setNotes(platform::Value(QStringLiteral("tired"))); },
         [](const Item& i) { return !i.notes().isNull(); }},
        {"picture", [](Item& i) { i.setPicturePng(QByteArray("png")); },
         [](const Item& i) { return !i.picturePng().isEmpty(); }},
        {"thresholdSource", [](Item& i) { i.setThresholdSourceActivityTypeId(QStringLiteral("Running")); },
         [](const Item& i) { return !i.thresholdSourceActivityTypeId().isNull(); }},
    };
    for (const Case& c : cases) {
        // The cases share one entry, so each relies on the undo before it having put everything
        // back. The flags check also catches a bit left behind by injured, sick or pain.
        doc.step([&] { c.edit(*item); });
        ASSERT_TRUE(c.edited(*item)) << c.name;
        doc.undo.undo();
        EXPECT_FALSE(c.edited(*item)) << c.name;
        EXPECT_EQ(item->flags(), 0u) << c.name;
    }
}

TEST(KesaAthleteLogUndo, AddingAndRemovingEntriesKeepsTheRemovedDates)
{
    DocumentAthlete doc;
    const ItemPtr item = entryAt(noon(2026, 2, 1), 70.0);
    doc.step([&] { doc.athlete->addNewItem(item); });
    doc.step([&] { doc.athlete->removeWeightHistoryItem(item); });
    EXPECT_TRUE(doc.athlete->weightHistory().empty());
    EXPECT_EQ(doc.athlete->removedHistoryItemDates(), std::vector<platform::Date>{*item->date()});
    doc.undo.undo();
    ASSERT_EQ(doc.athlete->weightHistory().size(), 1u);
    // Undo puts back the very same object, not an equal copy, so pointers held elsewhere still
    // refer to the logged entry.
    EXPECT_EQ(doc.athlete->weightHistory().front(), item);
    EXPECT_TRUE(doc.athlete->removedHistoryItemDates().empty());
    doc.undo.undo();
    EXPECT_TRUE(doc.athlete->weightHistory().empty());
    // A removed entry is no longer observed.
    doc.undo.removeAllActions();
    // The second undo took item out of the log, and the stack is empty now, so canUndo could turn
    // true just through this edit.
    item->setWeight(71.0);
    EXPECT_FALSE(doc.undo.canUndo());
}

TEST(KesaAthleteLogUndo, SettingACurrentValueChangesTodaysEntryInPlace)
{
    DocumentAthlete doc;
    KesaAthlete& athlete = *doc.athlete;
    // A fixed present: yesterday late in the evening, today's values set early and late in the day.
    const platform::Date morning = noon(2026, 3, 2).dateByAddingTimeInterval(-5 * 3600.0);
    const platform::Date evening = noon(2026, 3, 2).dateByAddingTimeInterval(11 * 3600.0);
    // This entry falls at 23:00, only 8 hours before morning at 7:00, while evening comes 16 hours
    // after morning. The calendar day therefore decides what counts as today, not the time passed.
    const ItemPtr yesterday = std::make_shared<Item>(morning.dateByAddingTimeInterval(-8 * 3600.0), 70.0, 50.0, 180.0, 55.0);
    athlete.addNewItem(yesterday);
    doc.step([&] { athlete.setCurrentValue(Item::KeyWeight, 70.0, morning); });
    EXPECT_EQ(athlete.weightHistory().size(), 1u) << "the current value: nothing changes";

    // 71 differs from the current 70 and this day has no entry yet, so one is made, carrying over
    // the resting heart rate and VO2max of the day before.
    doc.step([&] { athlete.setCurrentValue(Item::KeyWeight, 71.0, morning); });
    ASSERT_EQ(athlete.weightHistory().size(), 2u);
    const ItemPtr today = athlete.currentHistoryItem();
    EXPECT_EQ(today->date(), morning);
    EXPECT_EQ(today->weight(), 71.0);
    EXPECT_EQ(today->restingHeartrate(), 50.0);
    EXPECT_EQ(today->VO2max(), 55.0);
    // Recorded on today's entry alone, so it would vanish if the next step replaced that entry
    // with a fresh one.
    today->setValue(Item::KeySleepHours, 7.5);

    doc.step([&] { athlete.setCurrentValue(Item::KeyRestingHeartrate, 48.0, evening); });
    ASSERT_EQ(athlete.weightHistory().size(), 2u);
    EXPECT_EQ(athlete.currentHistoryItem(), today) << "today's entry is changed in place";
    EXPECT_EQ(today->restingHeartrate(), 48.0);
    EXPECT_EQ(today->value(Item::KeySleepHours), 7.5) << "other values recorded today stay";
    doc.undo.undo();
    EXPECT_EQ(today->restingHeartrate(), 50.0);
}

TEST(KesaAthleteLogUndo, ImportFilterSkipsRemovedDatesAndFillsUpdateCandidates)
{
    DocumentAthlete doc;
    KesaAthlete& athlete = *doc.athlete;
    const platform::Date base = noon(2026, 3, 1);
    const ItemPtr logged = entryAt(base, 70.0);
    const ItemPtr removed = entryAt(base.dateByAddingTimeInterval(kLogDay), 71.0);
    athlete.addNewItem(logged);
    athlete.addNewItem(removed);
    athlete.removeWeightHistoryItem(removed);
    doc.undo.removeAllActions();

    const ItemPtr richer = entryAt(base, 72.0, 50.0);          // more values at a logged instant
    const ItemPtr poorer = entryAt(base);                       // fewer values there
    const ItemPtr atRemoved = entryAt(base.dateByAddingTimeInterval(kLogDay), 71.0);
    const ItemPtr oneSecondOff = entryAt(base.dateByAddingTimeInterval(1), 70.0);
    const ItemPtr preExisting = entryAt(base.dateByAddingTimeInterval(5 * kLogDay), 70.0);
    preExisting->setIsPreExisting(true);
    std::vector<KesaAthlete::UpdateCandidate> candidates;
    // Sorts the entries without adding or filling anything yet. A date must match exactly to count
    // as logged or removed, so oneSecondOff is taken. At a logged instant an entry becomes a
    // candidate if it has a value the logged one lacks, as richer does with its resting heart
    // rate, and is dropped otherwise. Entries at removed dates and those marked as pre-existing
    // are dropped as well.
    const auto taken = athlete.filterHistoryItems({richer, poorer, atRemoved, oneSecondOff, preExisting}, &candidates);
    EXPECT_EQ(taken, std::vector<ItemPtr>{oneSecondOff});
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().existingItem, logged);
    EXPECT_EQ(candidates.front().newItem, richer);

    int notices = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The callback refers to the local notices and the default center outlives this test, so the
    // observer must be removed below. The checks in between are EXPECTs, since a failing ASSERT
    // would return early and skip the removal.
    const auto token = center.addObserver(QStringLiteral("kKesaDataDidAddImportedAthleteLogEntriesNotificationName"),
                                          nullptr, [&](const platform::Notification&) { ++notices; });
    doc.undo.beginUndoGrouping();
    // Counts one entry added and one filled. From richer just the resting heart rate is used; its
    // weight of 72 gives way to the logged 70.
    EXPECT_EQ(athlete.importHistoryItems({richer, poorer, atRemoved, oneSecondOff}, true), 2);
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Athlete Import"));
    EXPECT_EQ(logged->weight(), 70.0) << "present values are never overwritten";
    EXPECT_EQ(logged->restingHeartrate(), 50.0);
    EXPECT_EQ(athlete.weightHistory().size(), 2u);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(athlete.importHistoryItems({entryAt(base, 70.0)}, true), 0);
    EXPECT_EQ(notices, 1) << "nothing new: no notification";
    // The whole import sits in one group, so a single undo drops the added entry and empties the
    // filled value.
    doc.undo.undo();
    EXPECT_EQ(athlete.weightHistory().size(), 1u);
    EXPECT_FALSE(logged->restingHeartrate());
    center.removeObserver(token);

    // Adding an entry of a removed date by hand clears the date.
    const platform::Date removedDate = base.dateByAddingTimeInterval(kLogDay);
    athlete.addNewItem(entryAt(removedDate));
    const auto& dates = athlete.removedHistoryItemDates();
    EXPECT_EQ(std::find(dates.begin(), dates.end(), removedDate), dates.end());
}

TEST(KesaAthleteLogUndo, MeasuresAndAPeersAthlete)
{
    DocumentAthlete doc;
    KesaAthlete& athlete = *doc.athlete;
    const platform::Date t = noon(2026, 6, 1);
    // Gives each measure the same instant t, so the weight and the percentage of the second
    // import, though separate measures, merge into one entry. Its fat mass then follows as 20 % of
    // 80 = 16.
    auto measure = [&](std::initializer_list<platform::ValueDictionary::Entry> entries) {
        platform::ValueDictionary d(entries);
        d.insert(QStringLiteral("date"), platform::Value(t));
        return d;
    };
    // A fat mass and a percentage without a weight make no entry.
    EXPECT_EQ(athlete.importWithingsHistory({measure({{QStringLiteral("fat"), 10.0}, {QStringLiteral("fatpct"), 12.0}})}, true), 0);
    EXPECT_EQ(athlete.importWithingsHistory({measure({{QStringLiteral("weight"), 80.0}}),
                                             measure({{QStringLiteral("fatpct"), 20.0}})},
                                            true),
              1);
    ASSERT_EQ(athlete.weightHistory().size(), 1u);
    const ItemPtr measured = athlete.weightHistory().front();
    EXPECT_EQ(measured->weight(), 80.0);
    EXPECT_DOUBLE_EQ(*measured->value(Item::KeyBodyFatMass), 16.0);

    // A peer that removed the entry at t and a date this log does not hold, with a later stamp.
    const ItemPtr other = entryAt(t.dateByAddingTimeInterval(3600), 79.0);
    athlete.addNewItem(other);
    athlete.setLastWithingsTimeStamp(t);
    athlete.setLastFitbitTimeStamp(t);
    auto peer = KesaAthlete::athleteForImport();
    const ItemPtr peerEntry = entryAt(t);
    // Adding an entry and removing it again gives the peer a removed date; the next pair of calls
    // does the same for a date this log never held.
    peer->addNewItem(peerEntry);
    peer->removeWeightHistoryItem(peerEntry);
    peer->addNewItem(entryAt(t.dateByAddingTimeInterval(-kLogDay)));
    peer->removeWeightHistoryItem(peer->weightHistory().front());
    peer->addNewItem(entryAt(t.dateByAddingTimeInterval(kLogDay), 78.0));
    peer->setLastWithingsTimeStamp(t.dateByAddingTimeInterval(10));
    peer->setLastFitbitTimeStamp(t.dateByAddingTimeInterval(-10));
    peer->setName(QStringLiteral("Peer"));
    doc.undo.removeAllActions();
    // Applies the peer's removals, adds its entry and takes its name. A time stamp moves only
    // forward: t + 10 replaces t, t - 10 does not. The log still has two entries, as measured goes
    // and the one with 78 comes.
    doc.step([&] { athlete.updateAthleteWithDataFrom(*peer); });
    ASSERT_EQ(athlete.weightHistory().size(), 2u);
    EXPECT_EQ(athlete.weightHistory().front(), other) << "only the entry at exactly the named instant goes";
    // Both of the peer's removed dates are taken over, also the one that matched no entry here.
    EXPECT_EQ(athlete.removedHistoryItemDates().size(), 2u);
    EXPECT_EQ(athlete.lastWithingsTimeStamp(), t.dateByAddingTimeInterval(10));
    EXPECT_EQ(athlete.lastFitbitTimeStamp(), t);
    EXPECT_EQ(athlete.name(), QStringLiteral("Peer"));
    doc.undo.undo();
    EXPECT_EQ(athlete.weightHistory().size(), 2u);
    // The restored entry stands behind other although its date is earlier, so the list is not kept
    // in date order and callers must not rely on one.
    EXPECT_EQ(athlete.weightHistory()[1], measured);
}

TEST(KesaAthleteLogUndo, EstimatesOfHeartRatesAndMetabolicRates)
{
    struct HeartCase {
        double age;
        std::optional<double> max;
        double expectedMax, expectedRest;
    };
    // A maximum already present, 185 in the last case, is kept. The resting value is then the same
    // 62 as with the estimated maximum, so it does not depend on it.
    for (const HeartCase& c : {HeartCase{30, {}, 190, 62}, HeartCase{50, {}, 183, 60}, HeartCase{30, 185.0, 185, 62}}) {
        Item item(platform::Date(0), std::nullopt, std::nullopt, c.max, std::nullopt);
        KesaAthlete::calculateHeartratesForItem(item, c.age);
        EXPECT_EQ(item.maximumHeartrate(), c.expectedMax) << c.age;
        EXPECT_EQ(item.restingHeartrate(), c.expectedRest) << c.age;
    }

    const platform::Date day = noon(2026, 6, 10);
    struct RateCase {
        const char* what;
        int32_t gender;
        std::optional<double> height, bodyFatPercent, basal;
        double weight;
        unsigned options;
        double expectedBasal;
    };
    // The first row is 9.99 × 80 + 6.25 × 180 - 4.92 × 30 + 5 = 1781.6, rounded to 1782, with the
    // height taken in centimetres. Cunningham without a body fat value ends at that same result. A
    // missing height still gives a rate, and a basal rate already recorded is kept.
    const RateCase cases[] = {
        {"Mifflin-St Jeor", 0, 1.80, {}, {}, 80, KesaAthlete::MifflinStJeor, 1782},
        {"Harris-Benedict", 0, 1.80, {}, {}, 80, KesaAthlete::HarrisBenedict, 1864},
        {"Cunningham without body fat", 0, 1.80, {}, {}, 80, KesaAthlete::Cunningham, 1782},
        {"Cunningham", 0, 1.80, 20.0, {}, 80, KesaAthlete::Cunningham, 1742},
        {"fallback", 1, {}, {}, {}, 60, KesaAthlete::HarrisBenedict, 1120},
        {"kept basal", 0, 1.80, {}, 1500.0, 80, KesaAthlete::MifflinStJeor, 1500},
    };
    for (const RateCase& c : cases) {
        KesaAthlete athlete;
        athlete.setBirthDay(day.dateByAddingTimeInterval(-30 * kYear));
        athlete.setGender(c.gender);
        athlete.setSize(c.height);
        Item item(day, c.weight, std::nullopt, std::nullopt, std::nullopt);
        item.setValue(Item::KeyBodyFatPercent, c.bodyFatPercent);
        item.setValue(Item::KeyBasalMetabolicRate, c.basal);
        athlete.calculateMetabolicRatesForItem(item, c.options, false, 1.2, {});
        EXPECT_EQ(item.value(Item::KeyBasalMetabolicRate), c.expectedBasal) << c.what;
    }

    // Six hours of training in the week before and a factor of 0: active = 1.55 × basal.
    KesaAthlete athlete;
    athlete.setBirthDay(day.dateByAddingTimeInterval(-30 * kYear));
    athlete.setSize(1.80);
    std::vector<std::shared_ptr<Activity>> week;
    for (int i = 1; i <= 3; ++i) {
        auto activity = Activity::activity();
        activity->setDate(day.dateByAddingTimeInterval(-i * kLogDay));
        activity->setDuration(7200.0);
        week.push_back(activity);
    }
    auto old = Activity::activity();
    // Eight days back lies outside the week; if it counted, its 10 hours would lift the total from
    // 6 to 16.
    old->setDate(day.dateByAddingTimeInterval(-8 * kLogDay));
    old->setDuration(36000.0);
    week.push_back(old);
    Item item(day, 80.0, std::nullopt, std::nullopt, std::nullopt);
    item.setValue(Item::KeyBasalMetabolicRate, 1500.0);
    athlete.calculateMetabolicRatesForItem(item, KesaAthlete::MifflinStJeor, false, 0, week);
    EXPECT_EQ(item.value(Item::KeyBasalMetabolicRate), 1500.0);
    // The recorded 1500 stays, but the active rate builds on the estimate, and on its unrounded
    // form: 1.55 × 1781.6 = 2761.48 gives 2761, whereas starting from 1782 would give 2762.
    EXPECT_EQ(item.value(Item::KeyActiveMetabolicRate), std::round(1.55 * 1781.6));
    Item noWeight(day);
    noWeight.setValue(Item::KeyBodyFatPercent, 20.0);
    athlete.calculateMetabolicRatesForItem(noWeight, KesaAthlete::Cunningham, true, 1.2, week);
    // Without a weight the basal value stays absent instead of becoming 0, even though body fat is
    // known.
    EXPECT_FALSE(noWeight.value(Item::KeyBasalMetabolicRate));
}

TEST(KesaAthleteLogUndo, OlderArchivesLoseDuplicatesAndKeepReadablePictures)
{
    const platform::Date t = noon(2026, 1, 1);
    const ItemPtr full = entryAt(t, 70.0, 50.0);
    const ItemPtr subset = entryAt(t, 70.0);
    subset->setFlags(0x11); // flags do not take part
    QImage picture(5, 4, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // Writes the archive with or without two marker keys. Without them the reader drops subset,
    // whose date and weight full already has; with them it takes the list as stored and keeps both
    // entries.
    auto write = [&](bool current) {
        platform::KeyedArchiver a;
        a.encodeObject(platform::Value(platform::ValueArray{platform::Value(platform::ObjectPtr(full)),
                                                            platform::Value(platform::ObjectPtr(subset))}),
                       u"weightHistory");
        a.encodeObject(platform::Value(PNGDataRepresentation(picture)), u"picture");
        if (current) {
            a.encodeBool(true, u"didCleanupHistoryVersion302");
            a.encodeBool(true, u"historyUpdatedV23");
        }
        a.finishEncoding();
        return a.encodedData();
    };
    KesaAthlete old;
    platform::KeyedUnarchiver coder(write(false));
    ASSERT_TRUE(old.initWithCoder(coder));
    ASSERT_EQ(old.weightHistory().size(), 1u);
    EXPECT_EQ(old.weightHistory().front()->restingHeartrate(), 50.0);
    EXPECT_FALSE(old.picturePng().isEmpty()) << "the older picture form is read";

    KesaAthlete current;
    platform::KeyedUnarchiver coder2(write(true));
    ASSERT_TRUE(current.initWithCoder(coder2));
    EXPECT_EQ(current.weightHistory().size(), 2u);

    // Flags: one bit set or cleared, unknown bits kept.
    Item flagged(t);
    // Clearing injured takes the bit 0x2 out of 0xF and leaves 0xD, so sick and the bit 0x1
    // survive.
    flagged.setFlags(0xE | 0x1);
    flagged.setInjured(false);
    EXPECT_EQ(flagged.flags(), 0xDu);
    EXPECT_TRUE(flagged.sick());
}
