/*
 * Holds the logic of a calendar event that goes beyond plain accessors: setting its clock time,
 * exposing its properties by name and reading or writing its keyed archive form. The time of day
 * has no archive key of its own; it is folded into the date, which is what gets stored. Encoder
 * and decoder must keep using the same keys and value kinds.
 */
#include "src/core/store/KesaEvent.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"

void KesaEvent::setTimeOfDay(std::optional<platform::Date> time)
{
    // Without a date there is no day to put the clock time on, and a missing time leaves the date
    // as it is instead of clearing it.
    if (!time || !m_date) return;
    const platform::Calendar calendar = platform::Calendar::current();
    // Only hour and minute are taken, so the day and the seconds of the given time are ignored.
    // With a date of 5 March 18:20 and a time of 07:45:30 on another day, the result is 5 March
    // 07:45.
    const platform::DateComponents clock = calendar.components(platform::Calendar::Hour | platform::Calendar::Minute, *time);
    platform::DateComponents add;
    add.hour = clock.hour;
    add.minute = clock.minute;
    setDate(calendar.dateByAddingComponents(add, calendar.startOfDay(*m_date)));
}

const platform::PropertyTable& KesaEvent::staticPropertyTable()
{
    using E = KesaEvent;
    // Starts from a copy of the base class table and is built once, on the first call. The
    // dependency makes a change of the date count as a change of the time of day too.
    static const platform::PropertyTable table = platform::PropertyTable(platform::Observable::staticPropertyTable())
                                                     .property("name", &E::name, &E::setName)
                                                     .property("date", &E::date, &E::setDate)
                                                     .property("timeOfDay", &E::timeOfDay, &E::setTimeOfDay)
                                                     .property("location", &E::location, &E::setLocation)
                                                     .property("notes", &E::notes, &E::setNotes)
                                                     .property("allDay", &E::allDay, &E::setAllDay)
                                                     .property("duration", &E::duration, &E::setDuration)
                                                     .dependsOn("timeOfDay", {QStringLiteral("date")});
    return table;
}

void KesaEvent::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // A null string is written as an empty value, which the decoder turns back into a null string.
    coder.encodeObject(m_name.isNull() ? platform::Value() : platform::Value(m_name), u"name");
    coder.encodeObject(m_location.isNull() ? platform::Value() : platform::Value(m_location), u"location");
    coder.encodeObject(m_date ? platform::Value(*m_date) : platform::Value(), u"date");
    coder.encodeObject(m_notes, u"notes");
    coder.encodeBool(m_allDay, u"allDay");
    coder.encodeObject(m_duration ? platform::Value(*m_duration) : platform::Value(), u"duration");
}

bool KesaEvent::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value name = coder.decodeObjectOfClasses({"NSString", "NSMutableString"}, u"name");
    m_name = name.isString() ? name.toString() : QString();
    const platform::Value location = coder.decodeObjectOfClasses({"NSString", "NSMutableString"}, u"location");
    m_location = location.isString() ? location.toString() : QString();
    const platform::Value date = coder.decodeObjectOfClass("NSDate", u"date");
    m_date = date.isDate() ? std::optional<platform::Date>(date.toDate()) : std::nullopt;
    // Notes may be plain or attributed text and are kept as the decoded value, without conversion.
    m_notes = coder.decodeObjectOfClasses({"NSAttributedString", "NSMutableAttributedString", "NSString", "NSMutableString"},
                                          u"notes");
    m_allDay = coder.decodeBoolForKey(u"allDay");
    const platform::Value duration = coder.decodeObjectOfClass("NSNumber", u"duration");
    m_duration = duration.isNumber() ? std::optional<double>(duration.toDouble()) : std::nullopt;
    // A field that is absent or of another kind is just left unset; only a failure of the coder
    // itself makes the result false.
    return !coder.hasFailed();
}
