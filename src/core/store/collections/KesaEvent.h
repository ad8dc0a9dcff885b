#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

// An entry the user places on a day of the activity calendar: a name, a moment, a place, styled
// notes, an all-day flag and a duration. Every setter announces its change ("timeOfDay" goes with
// "date"); the events collection observes them for undo. Main thread only.
class KesaEvent : public platform::Observable {
public:
    KesaEvent() = default;
    explicit KesaEvent(std::optional<platform::Date> date) : m_date(date) {}

    const char* className() const override { return "KesaEvent"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date);
    // The event's date (the views show its time of day).
    const std::optional<platform::Date>& timeOfDay() const { return m_date; }
    // Keeps the event's day (current calendar) and takes the hour and minute of `time`; seconds 0.
    void setTimeOfDay(std::optional<platform::Date> time);
    const QString& location() const { return m_location; }
    void setLocation(const QString& location);
    // Styled text (an attributed string object), a plain text (older files) or null.
    const platform::Value& notes() const { return m_notes; }
    void setNotes(const platform::Value& notes);
    bool allDay() const { return m_allDay; }
    void setAllDay(bool allDay);
    // Seconds.
    const std::optional<double>& duration() const { return m_duration; }
    void setDuration(std::optional<double> duration);

    // The keys of the values a user can change (every stored one), observed for undo.
    static const QStringList& observedKeys();

private:
    struct Declared;

    QString m_name;
    std::optional<platform::Date> m_date;
    QString m_location;
    platform::Value m_notes;
    bool m_allDay = false;
    std::optional<double> m_duration;
};

using KesaEventPtr = std::shared_ptr<KesaEvent>;
