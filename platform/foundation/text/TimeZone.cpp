/*
 * Wraps ICU zones in a shared pointer to a constant object, so copies share one ICU zone. Date
 * queries pass through zoneOffsets, which yields the standard offset and the daylight-saving part
 * separately; display names come from ICU in a given or the current locale. Two process-wide
 * zones, the detected local one and an optional override, sit behind one mutex, and defaultZone
 * returns the override when it is set, else the local zone.
 */
#include "platform/foundation/text/TimeZone.h"

#include "platform/foundation/text/IcuSupport.h"
#include "platform/foundation/text/Locale.h"

#include <cstdlib>
#include <mutex>
#include <unicode/simpletz.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

namespace platform {

namespace {

std::mutex gZoneMutex;
std::optional<TimeZone> gLocalZone;
std::optional<TimeZone> gDefaultZone;

void zoneOffsets(const icu::TimeZone& zone, Date date, int32_t& raw, int32_t& dst)
{
    UErrorCode status = U_ZERO_ERROR;
    // The false tells ICU that the date is an instant in UTC, not local wall time. Both offsets
    // come back in milliseconds.
    zone.getOffset(icusupport::toUDate(date), false, raw, dst, status);
    // On failure the zone reads as GMT without daylight saving, so callers never see unset values.
    if (U_FAILURE(status)) raw = dst = 0;
}

} // namespace

TimeZone::TimeZone() : TimeZone(utc()) {}

std::optional<TimeZone> TimeZone::fromName(const QString& name)
{
    if (name.isEmpty()) return std::nullopt;
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(icusupport::toUnicode(name)));
    // ICU answers an unrecognised ID with its unknown zone, not with null, so the comparison is
    // what catches a misspelt name.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    return TimeZone(std::move(zone));
}

std::optional<TimeZone> TimeZone::fromSecondsFromGMT(int seconds)
{
    if (std::abs(seconds) > 18 * 3600) return std::nullopt;
    QString id = QStringLiteral("GMT");
    if (seconds != 0) {
        // The name carries hours and minutes only: 5400 gives 90 minutes and GMT+0130. Odd seconds
        // stay in the offset alone, so 3630 is named GMT+0100 but keeps its extra 30 seconds.
        const int magnitude = std::abs(seconds) / 60;
        id += (seconds < 0 ? u'-' : u'+') + QString::number(magnitude / 60).rightJustified(2, u'0')
            + QString::number(magnitude % 60).rightJustified(2, u'0');
    }
    return TimeZone(std::make_shared<const icu::SimpleTimeZone>(seconds * 1000, icusupport::toUnicode(id)));
}

TimeZone TimeZone::utc()
{
    static const TimeZone zone(std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")));
    return zone;
}

TimeZone TimeZone::local()
{
    std::lock_guard lock(gZoneMutex);
    if (!gLocalZone) {
        std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
        if (zone && *zone != icu::TimeZone::getUnknown())
            gLocalZone = TimeZone(std::move(zone));
        else
            gLocalZone = utc();
    }
    return *gLocalZone;
}

void TimeZone::resetLocal()
{
    std::lock_guard lock(gZoneMutex);
    gLocalZone.reset();
}

TimeZone TimeZone::defaultZone()
{
    {
        // The inner scope frees the mutex before local() locks the same one; holding it across
        // that call would deadlock.
        std::lock_guard lock(gZoneMutex);
        if (gDefaultZone) return *gDefaultZone;
    }
    return local();
}

void TimeZone::setDefaultZone(const TimeZone& zone)
{
    std::lock_guard lock(gZoneMutex);
    gDefaultZone = zone;
}

void TimeZone::resetDefaultZone()
{
    std::lock_guard lock(gZoneMutex);
    gDefaultZone.reset();
}

QString TimeZone::name() const
{
    icu::UnicodeString id;
    m_zone->getID(id);
    return icusupport::toQString(id);
}

const QStringList& TimeZone::knownTimeZoneNames()
{
    static const QStringList names = [] {
        QStringList list;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> ids(
            icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_ANY, nullptr, nullptr, status));
        if (U_FAILURE(status) || !ids) return list;
        // The enumeration owns the returned string and may reuse it on the next call, so each name
        // is copied at once.
        while (const icu::UnicodeString* id = ids->snext(status)) {
            if (U_FAILURE(status)) break;
            list.push_back(icusupport::toQString(*id));
        }
        return list;
    }();
    return names;
}

QString TimeZone::localizedStandardName() const
{
    return localizedStandardName(Locale::current());
}

QString TimeZone::localizedStandardName(const Locale& locale) const
{
    icu::UnicodeString text;
    m_zone->getDisplayName(false, icu::TimeZone::LONG, locale.icuLocale(), text);
    return icusupport::toQString(text);
}

QString TimeZone::abbreviation(Date date) const
{
    return abbreviation(date, Locale::current());
}

QString TimeZone::abbreviation(Date date, const Locale& locale) const
{
    icu::UnicodeString text;
    m_zone->getDisplayName(isDaylightSavingTime(date), icu::TimeZone::SHORT, locale.icuLocale(), text);
    return icusupport::toQString(text);
}

int TimeZone::secondsFromGMT(Date date) const
{
    int32_t raw, dst;
    zoneOffsets(*m_zone, date, raw, dst);
    // For Berlin in summer this is (3600000 + 3600000) / 1000 = 7200.
    return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(Date date) const
{
    int32_t raw, dst;
    zoneOffsets(*m_zone, date, raw, dst);
    return dst != 0;
}

double TimeZone::daylightSavingTimeOffset(Date date) const
{
    int32_t raw, dst;
    zoneOffsets(*m_zone, date, raw, dst);
    return dst / 1000.0;
}

bool TimeZone::operator==(const TimeZone& other) const
{
    // Copies of one zone match by pointer alone. hasSameRules ignores the ID, so names are
    // compared too: two aliases with equal rules count as different zones.
    return m_zone == other.m_zone || (name() == other.name() && m_zone->hasSameRules(*other.m_zone));
}

} // namespace platform
