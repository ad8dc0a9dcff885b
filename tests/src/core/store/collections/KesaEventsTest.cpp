/*
 * Checks the event collection: adding, removing and editing events with undo, and storing them in
 * archives. A fixture connects a collection to an undo manager. An event is recorded while it
 * belongs to an observing collection, so tests add it first and then edit it inside a step. The
 * last two tests leave undo aside and compare what is archived with what is read back or with a
 * stored file.
 */
#include "platform/foundation/values/ArchiveTypes.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/store/collections/KesaEvents.h"
#include "support/GoldenArchive.h"

#include <gtest/gtest.h>

namespace {

// Builds a date in the current calendar, so the expected times hold in whatever time zone the test
// runs. The parts must name a real date, because the optional result is dereferenced directly.
platform::Date localDate(int year, int month, int day, int hour, int minute, int second)
{
    platform::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return *platform::Calendar::current().dateFromComponents(c);
}

struct ObservedEvents {
    platform::UndoManager undo;
    KesaEventsPtr events = std::make_shared<KesaEvents>();
    ObservedEvents()
    {
        undo.setGroupsByEvent(false);
        events->setUndoManager(&undo);
        events->startObservingData();
    }
    // Puts the changes of one callable into one undo group. Automatic grouping is off, so recorded
    // changes need this open group, and one undo() takes back the whole callable.
    template <class F> void step(F&& f)
    {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }
};

} // namespace

// Setting the time of day takes hour and minute from the given date and nothing else. The day
// 2025-07-20 is ignored and the seconds 50 become 0, so 2026-03-03 09:10:11 turns into 14:35:00 on
// the same day.
TEST(KesaEvents, TimeOfDayKeepsTheDayAndIsUndoable)
{
    ObservedEvents doc;
    auto event = std::make_shared<KesaEvent>(localDate(2026, 3, 3, 9, 10, 11));
    doc.step([&] { doc.events->addEvent(event); });
    int timeOfDayNotices = 0;
    // Observes a key that is derived from the date, so the notice shows that a change of the date
    // is passed on to it.
    auto observer = event->addObserver([&](const QString&, platform::Object*, const platform::ValueDictionary&,
                                           const void*) { ++timeOfDayNotices; },
                                       QStringLiteral("timeOfDay"));
    doc.step([&] { event->setTimeOfDay(localDate(2025, 7, 20, 14, 35, 50)); });
    EXPECT_EQ(event->date(), localDate(2026, 3, 3, 14, 35, 0));
    EXPECT_EQ(timeOfDayNotices, 1) << "a change of the date is a change of the time of day";
    doc.undo.undo();
    // Undo brings back the seconds 11 too, so the whole earlier date is restored and not just the
    // hour and minute.
    EXPECT_EQ(event->date(), localDate(2026, 3, 3, 9, 10, 11));
    doc.undo.redo();
    EXPECT_EQ(event->date(), localDate(2026, 3, 3, 14, 35, 0));
    // The callback refers to the local counter, which is destroyed before the event, so the
    // observer is taken off first.
    event->removeObserver(observer.get());
}

TEST(KesaEvents, AddingRemovingAndEditingAreUndoable)
{
    ObservedEvents doc;
    auto first = std::make_shared<KesaEvent>(platform::Date(1000));
    auto second = std::make_shared<KesaEvent>(platform::Date(2000));
    doc.step([&] { doc.events->addEvent(first); });
    doc.step([&] { doc.events->addEvent(second); });
    EXPECT_TRUE(doc.events->isDirty());
    doc.undo.undo();
    EXPECT_EQ(doc.events->items().size(), 1u);
    doc.undo.redo();
    ASSERT_EQ(doc.events->items().size(), 2u);
    EXPECT_EQ(doc.events->items()[1], second) << "redo adds the same event object";

    // Both removals share one group, so a single undo brings the two events back.
    doc.step([&] { doc.events->removeEvents({first, second}); });
    EXPECT_TRUE(doc.events->items().empty());
    doc.undo.undo();
    EXPECT_EQ(doc.events->items().size(), 2u);

    doc.step([&] {
        first->setName(QStringLiteral("Race"));
        first->setAllDay(true);
        first->setDuration(3600.0);
    });
    // A group of its own: the first undo returns the name to "Race", and the second takes back
    // name, all-day flag and duration together.
    doc.step([&] { first->setName(QStringLiteral("Marathon")); });
    doc.undo.undo();
    EXPECT_EQ(first->name(), QStringLiteral("Race"));
    doc.undo.undo();
    EXPECT_TRUE(first->name().isNull());
    EXPECT_FALSE(first->allDay());
    EXPECT_FALSE(first->duration());

    // A removed event is no longer observed: its edits record nothing.
    doc.step([&] { doc.events->removeEvents({first}); });
    // The removal itself can be undone, so the history is emptied first. Otherwise canUndo() would
    // be true whatever the edit below did.
    doc.undo.removeAllActions();
    first->setName(QStringLiteral("Gone"));
    EXPECT_FALSE(doc.undo.canUndo());
}

// An event must come back with the values it was given, and notes that were never set must stay
// null. The second half reads an archive without any keys, which counts as a valid empty
// collection and not as an error.
TEST(KesaEvents, ArchiveRoundTripAndAPartWithoutItems)
{
    auto events = std::make_shared<KesaEvents>();
    auto event = std::make_shared<KesaEvent>(platform::Date(5000));
    event->setName(QStringLiteral("Club meeting"));
    event->setLocation(QStringLiteral("Boathouse"));
    event->setDuration(5400.0);
    event->setAllDay(true);
    events->addEvent(event);
    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(platform::ObjectPtr(events)), u"events");
    const auto value = platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaEvents"}, data, u"events");
    ASSERT_TRUE(value);
    const auto read = value->toObject<KesaEvents>();
    ASSERT_TRUE(read);
    // Asserted because front() on an empty list is undefined.
    ASSERT_EQ(read->items().size(), 1u);
    const KesaEventPtr& back = read->items().front();
    EXPECT_EQ(back->name(), event->name());
    EXPECT_EQ(back->location(), event->location());
    EXPECT_EQ(back->date(), event->date());
    EXPECT_EQ(back->duration(), event->duration());
    EXPECT_TRUE(back->allDay());
    EXPECT_TRUE(back->notes().isNull());

    platform::KeyedArchiver empty;
    empty.finishEncoding();
    platform::KeyedUnarchiver coder(empty.encodedData());
    KesaEvents none;
    EXPECT_TRUE(none.initWithCoder(coder));
    EXPECT_TRUE(none.items().empty());
}

// Pins the archived form of a filled event, one with plain text notes and a new one. The dates are
// fixed numbers so that the archive is the same on every run.
TEST(KesaEvents, EventsArchiveAsTheGoldenFile)
{
    auto full = std::make_shared<KesaEvent>(platform::Date(700000000.0));
    full->setName(QStringLiteral("Club meeting"));
    full->setLocation(QStringLiteral("Boathouse"));
    full->setNotes(platform::Value(std::make_shared<platform::AttributedString>(QStringLiteral("Bring the log"))));
    full->setAllDay(true);
    full->setDuration(5400.0);
    // Older files kept plain texts as notes.
    auto plainNotes = std::make_shared<KesaEvent>(platform::Date(700086400.0));
    // Notes may hold an attributed string or a plain one. Reading back unchanged means that the
    // plain form is kept and not converted.
    plainNotes->setNotes(platform::Value(QStringLiteral("Rest day")));
    plainNotes->setName(QString(""));
    testsupport::expectArchivesAsGolden<KesaEvent>(
        nullptr, "KesaEvent",
        {{QStringLiteral("full"), full}, {QStringLiteral("plainNotes"), plainNotes},
         {QStringLiteral("new"), std::make_shared<KesaEvent>()}},
        "store/events.golden.archive");
    testsupport::expectGoldenReadsBackUnchanged("store/events.golden.archive", "KesaEvent");
}
