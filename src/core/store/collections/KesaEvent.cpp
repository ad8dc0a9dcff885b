/*
 * Drives an event's setters, undo keys, property table and archive from one table of declared
 * rows. A setter passes its value through the row of its property, while observedKeys,
 * encodeWithCoder and initWithCoder use the whole list. The time of day has no storage of its own:
 * it is read from the date and written by rebuilding the date.
 */
#include "src/core/store/collections/KesaEvent.h"

#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/PropertyTable.h"

// One row per stored property, in archive order.
struct KesaEvent::Declared {
    using C = KesaEvent;
    template <class T, class Form = platform::DeclaredArchiveForm<T>>
    using Row = platform::DeclaredProperty<C, T, C, Form>;

    static constexpr Row<QString> name{"name", &C::m_name};
    static constexpr Row<QString> location{"location", &C::m_location};
    static constexpr Row<std::optional<platform::Date>> date{"date", &C::m_date};
    static constexpr Row<platform::Value, platform::DeclaredStyledTextForm> notes{"notes", &C::m_notes};
    static constexpr Row<bool> allDay{"allDay", &C::m_allDay};
    static constexpr Row<std::optional<double>> duration{"duration", &C::m_duration};
    // A row missing here would be neither archived nor observed for undo, even though its setter
    // used it.
    static constexpr platform::DeclaredProperties all{name, location, date, notes, allDay, duration};
};

void KesaEvent::setName(const QString& name) { Declared::name.set(*this, name); }
void KesaEvent::setDate(std::optional<platform::Date> date) { Declared::date.set(*this, date); }
void KesaEvent::setLocation(const QString& location) { Declared::location.set(*this, location); }
void KesaEvent::setNotes(const platform::Value& notes) { Declared::notes.set(*this, notes); }
void KesaEvent::setAllDay(bool allDay) { Declared::allDay.set(*this, allDay); }
void KesaEvent::setDuration(std::optional<double> duration) { Declared::duration.set(*this, duration); }

const QStringList& KesaEvent::observedKeys()
{
    static const QStringList keys = Declared::all.keys();
    return keys;
}

void KesaEvent::setTimeOfDay(std::optional<platform::Date> time)
{
    // Without a day to keep or a time to take, the date stays as it is.
    if (!time || !m_date) return;
    const platform::Calendar calendar = platform::Calendar::current();
    const platform::DateComponents clock = calendar.components(platform::Calendar::Hour | platform::Calendar::Minute, *time);
    platform::DateComponents add;
    add.hour = clock.hour;
    add.minute = clock.minute;
    // With a date of 14 May 18:45:10 and a time of 07:30:20, the start of 14 May plus 7 hours and
    // 30 minutes gives 07:30:00. Undo sees this as a change of date.
    setDate(calendar.dateByAddingComponents(add, calendar.startOfDay(*m_date)));
}

const platform::PropertyTable& KesaEvent::staticPropertyTable()
{
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        // timeOfDay stays outside the declared rows, so one edit of it gives one undo record,
        // under date.
        Declared::all.addTo(t)
            .property("timeOfDay", &KesaEvent::timeOfDay, &KesaEvent::setTimeOfDay)
            .dependsOn("timeOfDay", {QString::fromLatin1(Declared::date.key)});
        return t;
    }();
    return table;
}

void KesaEvent::encodeWithCoder(platform::KeyedArchiver& coder) const { Declared::all.encode(*this, coder); }

bool KesaEvent::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    return !coder.hasFailed();
}
