#pragma once

#include "platform/foundation/values/Date.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace platform {

class Locale;

// A time zone (ICU underneath): an IANA zone with its daylight-saving rules, or a fixed offset
// from GMT. Cheap to copy; immutable, so one instance may be shared between threads.
class TimeZone {
public:
    TimeZone(); // UTC

    // An IANA name ("Europe/Berlin") or another name ICU knows ("UTC", "GMT", "CET"); nothing for
    // an unknown name.
    static std::optional<TimeZone> fromName(const QString& name);
    // A zone without daylight saving, named "GMT+0200" (or "GMT" for 0). Offsets beyond ±18 hours
    // give nothing.
    static std::optional<TimeZone> fromSecondsFromGMT(int seconds);
    static TimeZone utc();

    // The computer's zone (TZ, else /etc/localtime), read once and kept until resetLocal().
    static TimeZone local();
    static void resetLocal();
    // The zone that calendars and formatters use when none is given: local() unless set.
    static TimeZone defaultZone();
    static void setDefaultZone(const TimeZone& zone);
    static void resetDefaultZone();

    // The names of every zone the system knows, in ICU's order (canonical and alias names, no
    // fixed offsets). Made once per process; thread-safe.
    static const QStringList& knownTimeZoneNames();

    QString name() const;
    // The long name of the zone's standard time ("Central European Standard Time" in English);
    // the current locale unless one is given.
    QString localizedStandardName() const;
    QString localizedStandardName(const Locale& locale) const;
    // The short name in force at the date, in the current locale ("GMT+1" in English for Berlin).
    QString abbreviation(Date date = {}) const;
    QString abbreviation(Date date, const Locale& locale) const;
    int secondsFromGMT(Date date) const;
    bool isDaylightSavingTime(Date date) const;
    double daylightSavingTimeOffset(Date date) const;

    // Same name and same rules.
    bool operator==(const TimeZone& other) const;

    const icu::TimeZone& icuTimeZone() const { return *m_zone; }

private:
    explicit TimeZone(std::shared_ptr<const icu::TimeZone> zone) : m_zone(std::move(zone)) {}

    std::shared_ptr<const icu::TimeZone> m_zone;
};

} // namespace platform
