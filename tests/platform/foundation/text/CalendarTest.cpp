/*
 * Checks dates, time zones, calendars and locales against known moments, mostly in Berlin time
 * because its offset changes twice a year. Texts are read into dates by one helper and written
 * back at the zone's offset by another, so an expected value shows both the wall-clock time and
 * the offset in force. The calendar tests build on this with week numbers, unit starts, additions
 * and differences. Some tests replace the process-wide default zone or locale and must reset it,
 * since other tests rely on the pinned defaults.
 */
#include "platform/foundation/text/Calendar.h"

#include <gtest/gtest.h>

using platform::Calendar;
using platform::Date;
using platform::DateComponents;
using platform::Locale;
using platform::TimeZone;

namespace {

// The zone is used without a check, so the tests need time zone data that knows Europe/Berlin.
TimeZone berlinZone()
{
    return *TimeZone::fromName(QStringLiteral("Europe/Berlin"));
}

// An unreadable text marks the test as failed but does not stop it; the caller goes on with
// Date(), which is the start of 2001. A fatal assertion is not possible in a function that returns
// a value.
Date iso(const char* text)
{
    const auto date = Date::fromISO8601(QString::fromLatin1(text));
    EXPECT_TRUE(date) << text;
    return date.value_or(Date());
}

// The date as an ISO text at the zone's offset in force then: "2014-03-30T00:00:00+01:00".
QString local(Date date, const TimeZone& zone = berlinZone())
{
    // The offset is looked up for this very date, so one zone gives +01:00 in winter and +02:00 in
    // summer.
    return date.iso8601String(zone.secondsFromGMT(date));
}

} // namespace

TEST(DateTest, ReadsIso8601Texts)
{
    const double tenUtc = 1398938400.0; // 2014-05-01 10:00:00 UTC
    // Most rows name the same moment in different spellings: 12:00 at +02:00 and 05:30 at -04:30
    // are both 10:00 UTC, and a text without a zone is read as UTC. The row with -0.5 lies half a
    // second before 1970, where a fraction must still count forwards from 23:59:59.
    struct Case {
        const char* text;
        double unixSeconds;
    } cases[] = {
        {"2014-05-01T10:00:00Z", tenUtc},
        {"2014-05-01t10:00:00z", tenUtc},
        {"2014-05-01 10:00:00", tenUtc},
        {"2014-05-01T10:00:00.750Z", tenUtc + 0.75},
        {"2014-05-01T10:00:00,5Z", tenUtc + 0.5},
        {"2014-05-01T10:00:00.123456789Z", tenUtc + 0.123456789},
        {"2014-05-01T12:00:00+02:00", tenUtc},
        {"2014-05-01T12:00:00+0200", tenUtc},
        {"2014-05-01T12:00:00+02", tenUtc},
        {"2014-05-01T05:30:00-04:30", tenUtc},
        {"2016-02-29T00:00:00Z", 1456704000.0},
        {"1969-12-31T23:59:59.5Z", -0.5},
        {"2001-01-01T00:00:00Z", Date::kUnixOffset},
    };
    for (const auto& c : cases) {
        const auto date = Date::fromISO8601(QString::fromLatin1(c.text));
        ASSERT_TRUE(date) << c.text;
        // A tolerance is needed because doubles of this size lie about 2.4e-7 seconds apart and
        // cannot hold nine decimals.
        EXPECT_NEAR(date->timeIntervalSince1970(), c.unixSeconds, 1e-6) << c.text;
    }
    // A text without a zone may be read at another offset.
    EXPECT_EQ(Date::fromISO8601(u"2014-05-01 12:00:00", 7200)->timeIntervalSince1970(), tenUtc);

    // Each text breaks one rule: a missing part, a field with one digit, a day the calendar lacks
    // (31 April, 29 February 2015), a value out of range such as hour 24, an empty fraction or one
    // of ten digits, an incomplete offset, or extra characters.
    for (const char* bad : {"", "2014-05-01", "T10:00:00Z", "2014-5-01T10:00:00Z", "2014-13-01T10:00:00Z",
                            "2014-04-31T10:00:00Z", "2015-02-29T10:00:00Z", "2014-05-01T24:00:00Z",
                            "2014-05-01T10:60:00Z", "2014-05-01T10:00Z", "2014-05-01T10:00:00.Z",
                            "2014-05-01T10:00:00Zjunk", "2014-05-01T10:00:00+2", "2014-05-01T10:00:00+02:0",
                            "2014-05-01T10:00:00 +02:00", "2014-05-01T10:00:00.1234567890Z", "2014-05-01X10:00:00"})
        EXPECT_FALSE(Date::fromISO8601(QString::fromLatin1(bad))) << bad;
}

TEST(DateTest, WritesIso8601Texts)
{
    const Date date = iso("2014-05-01T10:00:00.7496Z");
    // Without fractions .7496 is cut off, not rounded up to 10:00:01; with them it rounds to .750.
    EXPECT_EQ(date.iso8601String(), "2014-05-01T10:00:00Z");
    EXPECT_EQ(date.iso8601String(0, true), "2014-05-01T10:00:00.750Z");
    // The offset changes only how the moment is written: 7200 seconds move 10:00 to 12:00 and add
    // +02:00.
    EXPECT_EQ(date.iso8601String(7200), "2014-05-01T12:00:00+02:00");
    EXPECT_EQ(date.iso8601String(-16200), "2014-05-01T05:30:00-04:30");
    // Rounding to milliseconds carries into the seconds; without fractions seconds truncate.
    EXPECT_EQ(iso("2014-12-31T23:59:59.9996Z").iso8601String(0, true), "2015-01-01T00:00:00.000Z");
    EXPECT_EQ(iso("2014-12-31T23:59:59.9996Z").iso8601String(), "2014-12-31T23:59:59Z");
    EXPECT_EQ(Date().iso8601String(), "2001-01-01T00:00:00Z");
    // Before 1970 the seconds have to round down, not towards zero: -0.5 is 23:59:59 plus 500
    // milliseconds.
    EXPECT_EQ(Date::fromUnixTime(-0.5).iso8601String(0, true), "1969-12-31T23:59:59.500Z");
    // NaN is no moment at all and gives an empty text.
    EXPECT_EQ(Date(std::nan("")).iso8601String(), "");

    // Reading and writing must return the same characters. The year 2400 is divisible by 400 and
    // so does have a 29 February.
    for (const char* text : {"2014-05-01T10:00:00.125Z", "1999-12-31T23:59:59.999+05:30", "2400-02-29T00:00:00.000Z"}) {
        const QString original = QString::fromLatin1(text);
        const Date read = *Date::fromISO8601(original);
        // A date holds just the moment, not the offset it was read with, so the offset is passed
        // again: 5.5 hours are 19800 seconds.
        const int offset = original.endsWith(u"+05:30") ? 19800 : 0;
        EXPECT_EQ(read.iso8601String(offset, true), original);
    }
}

TEST(TimeZoneTest, BerlinOffsetsFollowDaylightSaving)
{
    const TimeZone berlin = berlinZone();
    EXPECT_EQ(berlin.name(), "Europe/Berlin");
    EXPECT_EQ(berlin.secondsFromGMT(iso("2014-01-15T12:00:00Z")), 3600);
    EXPECT_EQ(berlin.secondsFromGMT(iso("2014-07-15T12:00:00Z")), 7200);
    EXPECT_FALSE(berlin.isDaylightSavingTime(iso("2014-01-15T12:00:00Z")));
    EXPECT_TRUE(berlin.isDaylightSavingTime(iso("2014-07-15T12:00:00Z")));
    // The daylight saving part alone, one hour, while the full July offset is two.
    EXPECT_EQ(berlin.daylightSavingTimeOffset(iso("2014-07-15T12:00:00Z")), 3600.0);
    // The change happens at 01:00 UTC on the last Sunday of March.
    EXPECT_EQ(berlin.secondsFromGMT(iso("2014-03-30T00:59:59Z")), 3600);
    // One second after the check above, local time jumps from 01:59:59 to 03:00:00; the new offset
    // holds from the first moment of the change.
    EXPECT_EQ(berlin.secondsFromGMT(iso("2014-03-30T01:00:00Z")), 7200);

    // The abbreviation depends on the date as well as the zone, so winter and summer are both
    // asked for.
    const TimeZone newYork = *TimeZone::fromName(QStringLiteral("America/New_York"));
    EXPECT_EQ(newYork.abbreviation(iso("2014-01-15T12:00:00Z"), Locale(QStringLiteral("en_US"))), "EST");
    EXPECT_EQ(newYork.abbreviation(iso("2014-07-15T12:00:00Z"), Locale(QStringLiteral("en_US"))), "EDT");
}

TEST(TimeZoneTest, KnownNamesAreAllValidAndNameTheirStandardTime)
{
    const QStringList& names = TimeZone::knownTimeZoneNames();
    // Just a lower bound, because the exact number depends on the installed time zone data.
    EXPECT_GT(names.size(), 300);
    EXPECT_TRUE(names.contains(QStringLiteral("Europe/Berlin")));
    EXPECT_TRUE(names.contains(QStringLiteral("America/New_York")));
    // A name offered in the list has to be accepted by fromName, so a choice made from it cannot
    // fail.
    for (const QString& name : names) EXPECT_TRUE(TimeZone::fromName(name)) << name.toStdString();

    const Locale english(QStringLiteral("en_US"));
    // Takes no date: the standard name is the same all year, even while daylight saving is in
    // force.
    EXPECT_EQ(berlinZone().localizedStandardName(english), "Central European Standard Time");
    EXPECT_EQ(TimeZone::fromName(QStringLiteral("America/New_York"))->localizedStandardName(english),
              "Eastern Standard Time");
    EXPECT_EQ(berlinZone().localizedStandardName(Locale(QStringLiteral("de_DE"))), "Mitteleuropäische Normalzeit");
}

TEST(TimeZoneTest, NamesFixedOffsetsAndDefaults)
{
    // Unknown and null names give no zone, rather than falling back to UTC or the local zone.
    EXPECT_FALSE(TimeZone::fromName(QStringLiteral("Nowhere/Atlantis")));
    EXPECT_FALSE(TimeZone::fromName(QString()));
    EXPECT_EQ(TimeZone::fromName(QStringLiteral("UTC"))->secondsFromGMT(Date()), 0);
    // CET follows daylight saving here, so its July offset is two hours and not a fixed one.
    EXPECT_EQ(TimeZone::fromName(QStringLiteral("CET"))->secondsFromGMT(iso("2014-07-15T12:00:00Z")), 7200);

    // A fixed offset has no daylight saving, and its name is made from the offset: 19800 seconds
    // are 5 hours 30 minutes, "+0530".
    const TimeZone india = *TimeZone::fromSecondsFromGMT(19800);
    EXPECT_EQ(india.name(), "GMT+0530");
    EXPECT_EQ(india.secondsFromGMT(iso("2014-07-15T12:00:00Z")), 19800);
    EXPECT_EQ(TimeZone::fromSecondsFromGMT(-3600)->name(), "GMT-0100");
    EXPECT_EQ(TimeZone::fromSecondsFromGMT(0)->name(), "GMT");
    // 19 hours lie outside the accepted range, so no zone is returned.
    EXPECT_FALSE(TimeZone::fromSecondsFromGMT(19 * 3600));

    EXPECT_EQ(berlinZone(), *TimeZone::fromName(QStringLiteral("Europe/Berlin")));
    EXPECT_FALSE(berlinZone() == *TimeZone::fromName(QStringLiteral("Europe/Paris")));
    EXPECT_FALSE(india == *TimeZone::fromSecondsFromGMT(19800 + 60));

    // The test program pins TZ to Europe/Berlin.
    EXPECT_EQ(TimeZone::local().name(), "Europe/Berlin");
    const TimeZone tokyo = *TimeZone::fromName(QStringLiteral("Asia/Tokyo"));
    // Changes the default for the whole process, which Calendar::current() then uses. Without the
    // reset below, later tests would run in Tokyo time.
    TimeZone::setDefaultZone(tokyo);
    EXPECT_EQ(Calendar::current().timeZone(), tokyo);
    TimeZone::resetDefaultZone();
    // After the reset the default follows the local zone again.
    EXPECT_EQ(TimeZone::defaultZone(), berlinZone());
}

// The days around New Year 2015 are numbered under both common week rules. The first weekday
// decides where a week starts; the minimum number of days decides which year owns a week that
// spans two.
TEST(CalendarTest, WeeksAroundTheYearBoundaryByFirstWeekday)
{
    // In the Sunday rows the week from 28 December holds 1 January, and one day is enough, so it
    // is week 1 of 2015. In the Monday rows the week from 29 December has four days in January,
    // just the minimum. The last column counts from the first weekday: Saturday 27 December is 7
    // or 6.
    struct Case {
        int firstWeekday, minimumDays;
        const char* date;
        const char* startOfWeek;
        int weekOfYear, yearForWeekOfYear, weekdayInWeek;
    } cases[] = {
        // Sunday first, week 1 holds 1 January.
        {1, 1, "2014-12-27T12:00:00+01:00", "2014-12-21T00:00:00+01:00", 52, 2014, 7},
        {1, 1, "2014-12-28T12:00:00+01:00", "2014-12-28T00:00:00+01:00", 1, 2015, 1},
        {1, 1, "2015-01-01T12:00:00+01:00", "2014-12-28T00:00:00+01:00", 1, 2015, 5},
        {1, 1, "2015-01-04T00:00:00+01:00", "2015-01-04T00:00:00+01:00", 2, 2015, 1},
        // Monday first, week 1 holds the first Thursday (ISO weeks).
        {2, 4, "2014-12-27T12:00:00+01:00", "2014-12-22T00:00:00+01:00", 52, 2014, 6},
        {2, 4, "2014-12-28T23:59:59+01:00", "2014-12-22T00:00:00+01:00", 52, 2014, 7},
        {2, 4, "2014-12-29T00:00:00+01:00", "2014-12-29T00:00:00+01:00", 1, 2015, 1},
        {2, 4, "2015-01-04T12:00:00+01:00", "2014-12-29T00:00:00+01:00", 1, 2015, 7},
        {2, 4, "2015-01-05T12:00:00+01:00", "2015-01-05T00:00:00+01:00", 2, 2015, 1},
    };
    for (const auto& c : cases) {
        // A new calendar for each row, so no setting carries over; both week rules of the locale
        // are then replaced.
        Calendar calendar(berlinZone(), Locale(QStringLiteral("en_US")));
        calendar.setFirstWeekday(c.firstWeekday);
        calendar.setMinimumDaysInFirstWeek(c.minimumDays);
        const Date date = iso(c.date);
        SCOPED_TRACE(c.date);
        EXPECT_EQ(local(calendar.startOfWeek(date)), c.startOfWeek);
        // Only week-based fields are asked for. Near New Year, yearForWeekOfYear can differ from
        // the calendar year: 28 December 2014 may belong to 2015.
        const DateComponents parts =
            calendar.components(Calendar::WeekOfYear | Calendar::YearForWeekOfYear | Calendar::Weekday, date);
        EXPECT_EQ(parts.weekOfYear, c.weekOfYear);
        EXPECT_EQ(parts.yearForWeekOfYear, c.yearForWeekOfYear);
        EXPECT_EQ(calendar.ordinalityOfUnit(Calendar::Weekday, Calendar::WeekOfYear, date), c.weekdayInWeek);
        // Week-based components lead back to the same day.
        const auto sameDay = calendar.dateFromComponents(parts);
        // Must stop here if there is no date, as the next line dereferences it.
        ASSERT_TRUE(sameDay);
        // The parts carry no time of day, so only the day can be compared.
        EXPECT_TRUE(calendar.isDateInSameDayAsDate(*sameDay, date));
    }
}

TEST(CalendarTest, WeeksAndDaysAcrossDaylightSavingChanges)
{
    Calendar calendar(berlinZone(), Locale(QStringLiteral("de_DE")));
    // Both values come from the German locale: weeks start on Monday (2), and week 1 needs four
    // days.
    EXPECT_EQ(calendar.firstWeekday(), 2);
    EXPECT_EQ(calendar.minimumDaysInFirstWeek(), 4);
    // A normal week has 7 * 24 = 168 hours. The change on Sunday 30 March falls in the week from
    // 24 March if weeks start on Monday, but in the one from 30 March if they start on Sunday, so
    // the short week moves with the setting.
    struct Case {
        int firstWeekday;
        const char* date;
        const char* start;
        const char* nextStart;
        double hours;
    } cases[] = {
        // The spring week is an hour short, the autumn week an hour long; midnight stays midnight.
        {2, "2014-03-26T12:00:00+01:00", "2014-03-24T00:00:00+01:00", "2014-03-31T00:00:00+02:00", 167},
        {2, "2014-03-30T23:00:00+02:00", "2014-03-24T00:00:00+01:00", "2014-03-31T00:00:00+02:00", 167},
        {1, "2014-03-30T23:00:00+02:00", "2014-03-30T00:00:00+01:00", "2014-04-06T00:00:00+02:00", 167},
        {1, "2014-03-29T23:00:00+01:00", "2014-03-23T00:00:00+01:00", "2014-03-30T00:00:00+01:00", 168},
        {2, "2014-10-26T12:00:00+01:00", "2014-10-20T00:00:00+02:00", "2014-10-27T00:00:00+01:00", 169},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        calendar.setFirstWeekday(c.firstWeekday);
        const auto week = calendar.dateIntervalOfUnit(Calendar::WeekOfYear, iso(c.date));
        ASSERT_TRUE(week);
        EXPECT_EQ(local(week->start), c.start);
        EXPECT_EQ(week->duration, c.hours * 3600);
        // Adds a calendar week, not 168 hours, which would end at 01:00 after the short spring
        // week.
        EXPECT_EQ(local(calendar.dateByAddingUnit(Calendar::WeekOfYear, 1, week->start)), c.nextStart);
    }

    // Set again so that the checks below do not depend on the last row of the table.
    calendar.setFirstWeekday(2);
    EXPECT_EQ(calendar.dateIntervalOfUnit(Calendar::Day, iso("2014-03-30T12:00:00+02:00"))->duration, 23 * 3600.0);
    EXPECT_EQ(calendar.dateIntervalOfUnit(Calendar::Day, iso("2014-10-26T12:00:00+01:00"))->duration, 25 * 3600.0);
    // A day keeps the wall-clock time, 24 hours do not.
    const Date saturdayNoon = iso("2014-03-29T12:00:00+01:00");
    // Noon stays noon although the offset changes from +01:00 to +02:00, so only 23 hours pass.
    EXPECT_EQ(local(calendar.dateByAddingUnit(Calendar::Day, 1, saturdayNoon)), "2014-03-30T12:00:00+02:00");
    // 24 real hours from 11:00 UTC end at 11:00 UTC, which is now 13:00 in Berlin.
    EXPECT_EQ(local(calendar.dateByAddingUnit(Calendar::Hour, 24, saturdayNoon)), "2014-03-30T13:00:00+02:00");
    // Whole days between count calendar days, not 24-hour spans.
    const Date mondayNoon = iso("2014-03-31T12:00:00+02:00");
    // The span is 47 hours, so dividing by 24 would give 1 instead of 2.
    EXPECT_EQ(calendar.components(Calendar::Day, saturdayNoon, mondayNoon).day, 2);
    // Swapping the two dates turns the sign and keeps the amount.
    EXPECT_EQ(calendar.components(Calendar::Day, mondayNoon, saturdayNoon).day, -2);
    EXPECT_EQ(calendar.components(Calendar::Hour, saturdayNoon, mondayNoon).hour, 47);
    // Invalid first weekdays are ignored.
    calendar.setFirstWeekday(0);
    calendar.setFirstWeekday(8);
    // 0 and 8 lie just outside the range 1 to 7, so the Monday set before remains.
    EXPECT_EQ(calendar.firstWeekday(), 2);
}

TEST(CalendarTest, ComponentsAndDatesFromComponents)
{
    const Calendar calendar(berlinZone(), Locale(QStringLiteral("en_US")));
    const Date date = iso("2014-05-01T10:00:00.25Z"); // a Thursday, 12:00 in Berlin
    // Fields that are not asked for keep their defaults, so the comparison below also fails if an
    // extra one is filled in.
    const DateComponents parts = calendar.components(
        Calendar::Era | Calendar::Year | Calendar::Month | Calendar::Day | Calendar::Hour | Calendar::Minute
            | Calendar::Second | Calendar::Nanosecond | Calendar::Weekday | Calendar::WeekdayOrdinal
            | Calendar::WeekOfMonth,
        date);
    DateComponents expected;
    expected.era = 1;
    expected.year = 2014;
    expected.month = 5;
    expected.day = 1;
    expected.hour = 12;
    expected.minute = 0;
    expected.second = 0;
    // A quarter of a second has an exact binary form, which allows exact comparison here and on
    // the way back to a date.
    expected.nanosecond = 250000000;
    // Weekdays count from Sunday as 1, so Thursday is 5 whatever the first weekday of the
    // calendar.
    expected.weekday = 5;
    // The first Thursday of the month, counted by weekday and not by week.
    expected.weekdayOrdinal = 1;
    expected.weekOfMonth = 1;
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(calendar.dateFromComponents(parts), date);

    DateComponents dayZero;
    dayZero.year = 2016;
    dayZero.month = 3;
    // Day 0 is the day before 1 March, and 2016 is a leap year, so the result is the 29th. Values
    // outside the month carry over instead of being refused.
    dayZero.day = 0; // the last day of February
    EXPECT_EQ(local(*calendar.dateFromComponents(dayZero)), "2016-02-29T00:00:00+01:00");
    // The day of month wins over a weekday that contradicts it.
    DateComponents withWeekday = dayZero;
    withWeekday.weekday = 2;
    EXPECT_EQ(calendar.dateFromComponents(withWeekday), calendar.dateFromComponents(dayZero));
    // The second Sunday of May.
    DateComponents mothersDay;
    // No day is set, so weekday and ordinal decide. 1 May 2014 is a Thursday, the first Sunday is
    // the 4th and the second the 11th.
    mothersDay.year = 2014;
    mothersDay.month = 5;
    mothersDay.weekday = 1;
    mothersDay.weekdayOrdinal = 2;
    EXPECT_EQ(local(*calendar.dateFromComponents(mothersDay)), "2014-05-11T00:00:00+02:00");

    EXPECT_EQ(calendar.component(Calendar::Hour, date), 12);
    // A date that is NaN has no parts, so the result equals an empty set of components.
    EXPECT_EQ(calendar.components(Calendar::Year, Date(std::nan(""))), DateComponents());
}

TEST(CalendarTest, AddingStartsRangesAndDifferences)
{
    const Calendar calendar(berlinZone(), Locale(QStringLiteral("en_US")));
    // The 31st is chosen because February has no such day, which makes month arithmetic visible.
    const Date lastOfJanuary = iso("2014-01-31T18:30:00+01:00");

    DateComponents oneMonthOneDay;
    oneMonthOneDay.month = 1;
    oneMonthOneDay.day = 1;
    // 31 January plus a month is the last day of February, then one day more.
    EXPECT_EQ(local(calendar.dateByAddingComponents(oneMonthOneDay, lastOfJanuary)), "2014-03-01T18:30:00+01:00");
    // Negative amounts go back, and the time of day is kept.
    EXPECT_EQ(local(calendar.dateByAddingUnit(Calendar::Year, -20, lastOfJanuary)), "1994-01-31T18:30:00+01:00");
    // Calendar arithmetic must not lose the fraction of the second.
    EXPECT_EQ(calendar.dateByAddingUnit(Calendar::Second, 1, iso("2014-01-31T18:30:00.25Z")),
              iso("2014-01-31T18:30:01.25Z"));

    EXPECT_EQ(local(calendar.startOfDay(lastOfJanuary)), "2014-01-31T00:00:00+01:00");
    EXPECT_EQ(local(calendar.startOfMonth(lastOfJanuary)), "2014-01-01T00:00:00+01:00");
    // The start of the year lies in winter, so it is written at +01:00 although the given date is
    // at +02:00.
    EXPECT_EQ(local(calendar.startOfYear(iso("2014-07-01T00:30:00+02:00"))), "2014-01-01T00:00:00+01:00");
    EXPECT_EQ(local(calendar.dateIntervalOfUnit(Calendar::Hour, lastOfJanuary)->start), "2014-01-31T18:00:00+01:00");

    using R = Calendar::Range;
    // The range depends on the month that holds the date: February has 29 days in 2016 but 28 in
    // 2015.
    EXPECT_EQ(calendar.rangeOfUnit(Calendar::Day, Calendar::Month, iso("2016-02-10T12:00:00Z")), (R{1, 29}));
    EXPECT_EQ(calendar.rangeOfUnit(Calendar::Day, Calendar::Month, iso("2015-02-10T12:00:00Z")), (R{1, 28}));
    EXPECT_EQ(calendar.rangeOfUnit(Calendar::Day, Calendar::Year, iso("2016-02-10T12:00:00Z")), (R{1, 366}));
    EXPECT_EQ(calendar.rangeOfUnit(Calendar::Weekday, Calendar::WeekOfYear, lastOfJanuary), (R{1, 7}));
    // This pair of units gives no range, and the result says so instead of giving a number.
    EXPECT_EQ(calendar.rangeOfUnit(Calendar::Hour, Calendar::Year, lastOfJanuary), std::nullopt);
    // Takes no date, because it gives the limits of the unit itself.
    EXPECT_EQ(calendar.maximumRangeOfUnit(Calendar::Weekday), (R{1, 7}));
    EXPECT_EQ(calendar.maximumRangeOfUnit(Calendar::Month), (R{1, 12}));
    EXPECT_EQ(calendar.ordinalityOfUnit(Calendar::Day, Calendar::Year, iso("2016-12-31T12:00:00Z")), 366);
    EXPECT_EQ(calendar.ordinalityOfUnit(Calendar::Month, Calendar::Year, lastOfJanuary), 1);

    // Larger units are taken out first and each smaller one gets the rest. From 28 February 18:30,
    // two days lead to 2 March 18:30 and two hours to 20:30. Seconds are not asked for, so the
    // last half second is left to the nanoseconds.
    const DateComponents between = calendar.components(
        Calendar::Month | Calendar::Day | Calendar::Hour | Calendar::Nanosecond, lastOfJanuary,
        iso("2014-03-02T20:30:00.5+01:00"));
    EXPECT_EQ(between.month, 1);
    EXPECT_EQ(between.day, 2); // 31 January + 1 month = 28 February, + 2 days = 2 March
    EXPECT_EQ(between.hour, 2);
    EXPECT_EQ(between.nanosecond, 500000000);

    // In UTC the first moment is still 30 April, 22:30, so the comparison must use the calendar's
    // zone.
    EXPECT_TRUE(calendar.isDateInSameDayAsDate(iso("2014-05-01T00:30:00+02:00"), iso("2014-05-01T23:30:00+02:00")));
    // Only an hour apart, but on either side of midnight in Berlin.
    EXPECT_FALSE(calendar.isDateInSameDayAsDate(iso("2014-05-01T23:30:00+02:00"), iso("2014-05-02T00:30:00+02:00")));
    // In UTC the same two moments share a day.
    const Calendar utc(TimeZone::utc(), Locale(QStringLiteral("en_US")));
    // The moments are 21:30 and 22:30 UTC, both on 1 May.
    EXPECT_TRUE(utc.isDateInSameDayAsDate(iso("2014-05-01T23:30:00+02:00"), iso("2014-05-02T00:30:00+02:00")));
}

TEST(LocaleTest, CurrentFollowsQtUnlessSet)
{
    // The test program pins Qt's default locale to en_US.
    EXPECT_EQ(Locale::current().identifier(), "en_US");
    // Units and the first weekday (Sunday, 1) both follow from the region US.
    EXPECT_FALSE(Locale::current().usesMetricSystem());
    EXPECT_EQ(Calendar::current().firstWeekday(), 1);

    // The hyphen is accepted and becomes an underscore in the identifier. The setting holds for
    // the whole process until it is reset below.
    Locale::setCurrent(Locale(QStringLiteral("de-DE")));
    EXPECT_EQ(Locale::current().identifier(), "de_DE");
    EXPECT_TRUE(Locale::current().usesMetricSystem());
    EXPECT_EQ(Locale::current().decimalSeparator(), ",");
    EXPECT_EQ(Locale::current().groupingSeparator(), ".");
    // Calendar::current() takes up the new locale, so weeks now start on Monday.
    EXPECT_EQ(Calendar::current().firstWeekday(), 2);
    Locale::resetCurrent();
    EXPECT_EQ(Locale::current(), Locale(QStringLiteral("en_US")));
    // A locale made without a name is the POSIX one, not the current one, so its result does not
    // depend on settings.
    EXPECT_EQ(Locale().identifier(), "en_US_POSIX");
    // A plain C locale is no choice of American units.
    EXPECT_TRUE(Locale::posix().usesMetricSystem());
}
