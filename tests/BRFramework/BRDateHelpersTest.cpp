/*
 * Checks date parsing, calendar arithmetic and range texts against moments fixed in UTC or in
 * Berlin wall-clock time. Small helpers build those moments and turn optional dates into text, so
 * a failed parse can be compared like any other answer. Many cases sit on edges: the change to
 * summer time, month and year ends, and midnight. The first weekday and the current locale are
 * shared settings, so the tests that change them put them back.
 */
#include "BRFramework/BRDateRangeFormatter.h"
#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/BRDateArithmetic.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Dereferences the parse result unchecked, so the text has to be a valid ISO 8601 date.
Date utc(const char* iso)
{
    return *Date::fromISO8601(QString::fromLatin1(iso));
}

// Gives a missing date a text of its own, so one EXPECT_EQ covers both parsed and refused input
// and prints something readable on failure.
std::string text(std::optional<Date> date)
{
    return date ? date->iso8601String().toStdString() : std::string("nothing");
}

// Zone and locale are named here, not taken from the current settings, so tests that pass this
// calendar on do not depend on the machine. The en_US locale makes Sunday the first weekday.
Calendar berlinCalendar()
{
    return Calendar(*TimeZone::fromName("Europe/Berlin"), Locale("en_US"));
}

// Wall-clock time in Berlin (the zone the tests run in).
Date berlin(int year, int month, int day, int hour = 0, int minute = 0)
{
    // Hour and minute default to zero and the second is set to zero, so berlin(2014, 5, 5) is the
    // midnight that starts the day.
    DateComponents c;
    c.year = year, c.month = month, c.day = day, c.hour = hour, c.minute = minute, c.second = 0;
    return *berlinCalendar().dateFromComponents(c);
}

// Holds a custom first weekday for one scope. The setting is shared by the whole process, so
// without the destructor later tests would see it. Leaving the scope sets 0, the locale's own
// weekday, and not the value before, so these objects should not be nested.
class CustomFirstWeekDay {
public:
    explicit CustomFirstWeekDay(unsigned weekday) { setCustomFirstWeekDay(weekday); }
    ~CustomFirstWeekDay() { setCustomFirstWeekDay(0); }
};

} // namespace

TEST(BRGPSTimeStamps, Forms)
{
    struct Case { QString text; const char* expected; };
    // A null expected text means the input must be refused. A missing time, missing seconds, a
    // lower-case z or month 13 is refused, while an unusable zone still gives a date. Offsets are
    // subtracted: 05:30 at -04:30 is 10:00 UTC.
    const Case cases[] = {
        {"2014-05-01T10:00:00Z", "2014-05-01T10:00:00Z"},
        {"2014-05-01T10:00:00.750Z", "2014-05-01T10:00:00Z"},
        {"2014-05-01T10:00:00.999Z", "2014-05-01T10:00:00Z"}, // dropped, not rounded
        {"2014-05-01T12:00:00+02:00", "2014-05-01T10:00:00Z"},
        {"2014-05-01T12:00:00+0200", "2014-05-01T10:00:00Z"},
        {"2014-05-01T05:30:00.5-04:30", "2014-05-01T10:00:00Z"},
        {"2014-05-01T10:00:00+05", "2014-05-01T10:00:00Z"}, // not four digits: UTC
        {"2014-05-01T10:00:00+\u0660\u0662\u0660\u0660", "2014-05-01T10:00:00Z"}, // no ASCII digits: UTC
        {"2014-05-01 10:00:00", "2014-05-01T10:00:00Z"},     // no zone: UTC
        {"2014-05-01T10:00:00UTC", "2014-05-01T10:00:00Z"},
        // Named zones apply with their offset at the date, summer or winter.
        {"2014-07-01T10:00:00Europe/Berlin", "2014-07-01T08:00:00Z"},
        {"2014-01-15T10:00:00Europe/Berlin", "2014-01-15T09:00:00Z"},
        {"2014-01-15T10:00:00America/New_York", "2014-01-15T15:00:00Z"},
        {"2014-07-01T10:00:00Mars/Olympus", "2014-07-01T08:00:00Z"}, // unknown name: local zone
        {"2014-05-01", nullptr},
        {"T10:00:00Z", nullptr},
        {"2014-05-01T10:00:00z", nullptr},
        {"2014-05-01T10:00", nullptr},
        {"2014-13-01T10:00:00Z", nullptr},
        {"", nullptr},
        {QString(), nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<Date> date = dateWithGPSTimeStamp(c.text);
        EXPECT_EQ(text(date), c.expected ? std::string(c.expected) : "nothing") << c.text.toStdString();
    }
}

// The common form is read without the formatter; it must give what the formatter gives, and
// anything outside it (out-of-range values, early years, odd widths) must still go through it.
TEST(BRGPSTimeStamps, CommonFormAgreesWithTheFormatter)
{
    struct Case { const char* text; const char* formatterForm; };
    // The second text is the same moment in the form dateWithTimestamp() reads, so the expected
    // date comes from the formatter. Two offsets cross a year end: 01:30 at +02:00 on 1 January
    // 2014 is 23:30 UTC the day before, and 22:30 at -03:30 on 31 December is 02:00 UTC on 1
    // January 2015. The February and March dates test the leap rule: 2000 has a 29 February, 1900
    // has none.
    const Case cases[] = {
        {"2014-05-01T10:00:00Z", "2014-05-01 10:00:00 +0000"},
        {"2000-02-29T23:59:59Z", "2000-02-29 23:59:59 +0000"},
        {"2024-02-29T00:00:00.123456Z", "2024-02-29 00:00:00 +0000"},
        {"1900-03-01T00:00:00Z", "1900-03-01 00:00:00 +0000"},
        {"2099-12-31 23:59:59", "2099-12-31 23:59:59 +0000"},
        {"2014-01-01T01:30:00+02:00", "2014-01-01 01:30:00 +0200"},
        {"2014-12-31T22:30:00-0330", "2014-12-31 22:30:00 -0330"},
        {"1970-01-01T00:00:00Z", "1970-01-01 00:00:00 +0000"},
    };
    for (const Case& c : cases) {
        const std::optional<Date> expected = dateWithTimestamp(QString::fromLatin1(c.formatterForm));
        // Without this stop, a formatter that refused the text would give "nothing", and the
        // comparisons below could pass by both sides failing.
        ASSERT_TRUE(expected) << c.formatterForm;
        EXPECT_EQ(text(dateWithGPSTimeStamp(QString::fromLatin1(c.text))), text(expected)) << c.text;
        EXPECT_EQ(text(dateWithGPSTimeStampUTF8(c.text)), text(expected)) << c.text;
    }
    // Texts the common form refuses reach the formatter (same answers as the text form).
    for (const char* other : {"2014-02-29T10:00:00Z", "2014-05-01T24:00:00Z", "1899-12-31T10:00:00Z",
                              " 2014-05-01T10:00:00Z", "2014-5-1T10:00:00Z", "2014-05-01T10:00:00+05",
                              "2014-05-01T10:00:00Europe/Berlin", "2014-05-01T10:00:60Z", "x"}) {
        // Only agreement between the two entry points is checked here; whether these odd texts
        // give a date at all is left open.
        EXPECT_EQ(text(dateWithGPSTimeStampUTF8(other)), text(dateWithGPSTimeStamp(QString::fromLatin1(other)))) << other;
    }
    EXPECT_EQ(text(dateWithGPSTimeStampUTF8("")), "nothing");
}

TEST(BRGPSTimeStamps, GivenZoneOnlyForTextsWithoutZone)
{
    // New York is neither UTC nor the tests' local zone, so a result that used the wrong zone
    // cannot match by chance.
    const TimeZone newYork = *TimeZone::fromName("America/New_York");
    struct Case { QString text; bool useZone; const char* expected; };
    const Case cases[] = {
        {"2014-05-01T10:00:00", true, "2014-05-01T14:00:00Z"},  // summer: -4 h
        {"2014-01-15T10:00:00", true, "2014-01-15T15:00:00Z"},  // winter: -5 h
        {"2014-05-01T10:00:00", false, "2014-05-01T10:00:00Z"},
        {"2014-05-01T10:00:00Z", true, "2014-05-01T10:00:00Z"}, // the text's own zone wins
        {"2014-05-01T12:00:00+02:00", true, "2014-05-01T10:00:00Z"},
        {"2014-05-01T10:00:00UTC", true, "2014-05-01T10:00:00Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(dateWithGPSTimeStampInTimeZone(c.text, newYork, c.useZone)), c.expected) << c.text.toStdString();

    // Berlin is two hours ahead of UTC in May, so 10:00 without a zone becomes 08:00 UTC. With a Z
    // in the text, or the flag off, it stays 10:00.
    EXPECT_EQ(text(dateWithGPSTimeStampUsingLocalTimezone("2014-05-01 10:00:00", true)), "2014-05-01T08:00:00Z");
    EXPECT_EQ(text(dateWithGPSTimeStampUsingLocalTimezone("2014-05-01T10:00:00Z", true)), "2014-05-01T10:00:00Z");
    EXPECT_EQ(text(dateWithGPSTimeStampUsingLocalTimezone("2014-05-01 10:00:00", false)), "2014-05-01T10:00:00Z");
    // Across the spring change: 02:30 does not exist in Berlin on 30 March 2014.
    EXPECT_EQ(text(dateWithGPSTimeStampUsingLocalTimezone("2014-03-30 01:30:00", true)), "2014-03-30T00:30:00Z");
    // The wall clock moved two hours from the line above, but only one hour passed: 01:30 is still
    // at +1 and 03:30 already at +2.
    EXPECT_EQ(text(dateWithGPSTimeStampUsingLocalTimezone("2014-03-30 03:30:00", true)), "2014-03-30T01:30:00Z");
}

TEST(BRGPSTimeStamps, TimestampsAndUTCTexts)
{
    EXPECT_EQ(text(dateWithTimestamp("2014-05-01 12:00:00 +0200")), "2014-05-01T10:00:00Z");
    // dateWithTimestamp() is stricter than the GPS reader: a T between date and time, or a missing
    // offset, is refused.
    EXPECT_EQ(text(dateWithTimestamp("2014-05-01T12:00:00+0200")), "nothing");
    EXPECT_EQ(text(dateWithTimestamp("2014-05-01 12:00:00")), "nothing");

    const Date lateEvening = utc("2014-05-01T23:30:59.900Z"); // already 2 May in Berlin
    // The fraction is cut off, so 59.9 seconds is written as 59 and does not roll over into the
    // next minute.
    EXPECT_EQ(GPSTimeStamp(lateEvening), "2014-05-01T23:30:59Z");
    // The day is taken in UTC. In Berlin this moment is 01:30 on 2 May, so a local calendar would
    // give the wrong day.
    EXPECT_EQ(GPSDate(lateEvening), "2014-05-01");
    EXPECT_EQ(dateWithGPSTimeStamp(GPSTimeStamp(utc("2001-01-01T00:00:00Z"))), utc("2001-01-01T00:00:00Z"));
}

TEST(BRDateCalendar, CustomFirstWeekday)
{
    // 4 May 2014 is a Sunday and the 5th a Monday, so the two fall in one week or in different
    // weeks depending on the first weekday.
    const Date sunday = berlin(2014, 5, 4, 15, 20);
    const Date monday = berlin(2014, 5, 5, 10);
    {
        // Weekdays count from Sunday as 1, so 2 is Monday. The inner braces end this object before
        // the loop below sets its own values.
        CustomFirstWeekDay monday1st(2);
        EXPECT_EQ(currentCalendarWithCustomFirstWeekDay().firstWeekday(), 2);
        // With Monday first, Sunday closes its week, so the start is six days back, on 28 April.
        EXPECT_EQ(firstDayOfWeek(sunday), berlin(2014, 4, 28));
        EXPECT_EQ(firstDayOfWeek(monday), berlin(2014, 5, 5));
        EXPECT_EQ(lastDayOfWeek(monday), berlin(2014, 5, 11)); // its start, not its end
        // Across the change to summer time the next week still starts at midnight.
        const Date inDaylightChangeWeek = berlin(2014, 3, 27, 12);
        EXPECT_EQ(firstDayOfWeek(inDaylightChangeWeek), berlin(2014, 3, 24));
        EXPECT_EQ(firstDayOfNextWeek(inDaylightChangeWeek), berlin(2014, 3, 31));
        // This week is an hour short. Adding 7 * 86400 seconds to its start would land on 01:00 on
        // 31 March, so the next week must be found by calendar steps.
        EXPECT_EQ(firstDayOfNextWeek(inDaylightChangeWeek).timeIntervalSinceDate(berlin(2014, 3, 24)), 7 * 86400 - 3600);
    }
    // Only 1 to 7 name a weekday. Both 0 and 8 leave the locale's choice, so Sunday 4 May now
    // starts the week that holds the Monday too.
    for (unsigned ignored : {0u, 8u}) {
        CustomFirstWeekDay keepLocale(ignored);
        EXPECT_EQ(currentCalendarWithCustomFirstWeekDay().firstWeekday(), 1) << ignored; // en_US: Sunday
        EXPECT_EQ(firstDayOfWeek(sunday), berlin(2014, 5, 4)) << ignored;
        EXPECT_EQ(firstDayOfWeek(monday), berlin(2014, 5, 4)) << ignored;
    }
}

TEST(BRDateCalendar, DaysMonthsYearsAndComparisons)
{
    const Calendar calendar = berlinCalendar();
    const Date d = berlin(2014, 3, 30, 18, 45); // the day clocks go forward
    EXPECT_EQ(startOfDay(d, calendar), berlin(2014, 3, 30));
    // 30 March has only 23 hours, so adding 24 hours to its start would give 01:00 on the 31st and
    // not midnight.
    EXPECT_EQ(startOfNextDay(d, calendar), berlin(2014, 3, 31));
    EXPECT_EQ(firstDayOfMonth(d, calendar), berlin(2014, 3, 1));
    EXPECT_EQ(firstDayOfNextMonth(d, calendar), berlin(2014, 4, 1));
    EXPECT_EQ(firstDayOfNextMonth(berlin(2014, 12, 31, 23), calendar), berlin(2015, 1, 1));
    EXPECT_EQ(firstDayOfYear(d, calendar), berlin(2014, 1, 1));

    // Days are counted on the calendar, not as blocks of 24 hours: only 47 hours lie between these
    // moments because of the clock change, yet the answer is 2.
    EXPECT_EQ(numberOfDaysSince(d, berlin(2014, 3, 28, 18, 45), calendar), 2);
    EXPECT_EQ(numberOfDaysSince(d, berlin(2014, 3, 28, 19), calendar), 1); // partial days do not count
    // Swapping the arguments only changes the sign: the partial day is dropped towards zero,
    // giving -1 and not -2.
    EXPECT_EQ(numberOfDaysSince(berlin(2014, 3, 28, 19), d, calendar), -1);

    // Only the day counts: almost 24 hours apart on one date compares equal, while a single minute
    // across midnight, as in the next check, gives -1.
    EXPECT_EQ(compareByEraYearMonthDay(berlin(2014, 3, 30, 0, 1), berlin(2014, 3, 30, 23, 59), calendar), 0);
    EXPECT_EQ(compareByEraYearMonthDay(berlin(2014, 3, 29, 23, 59), berlin(2014, 3, 30), calendar), -1);
    EXPECT_EQ(compareByEraYearMonthDay(berlin(2015, 1, 1), berlin(2014, 12, 31), calendar), 1);
}

TEST(BRDateCalendar, ShiftingByUnits)
{
    const Calendar calendar = berlinCalendar();
    const Date d = berlin(2014, 3, 31, 9, 30);
    struct Case { unsigned units; int64_t offset; Date expected; };
    // The offset is added as it stands, so -1 goes back and 2 goes forward. With several units the
    // smaller one here wins: day over year, hour over day. A day missing in the target month
    // becomes its last, so 31 March less a month is 28 February. The last two cases name no unit
    // to shift by, and the date keeps even its 09:30.
    const Case cases[] = {
        {BRDateUnitDay, -1, berlin(2014, 3, 30, 9, 30)},
        {BRDateUnitDay | BRDateUnitYear, -1, berlin(2014, 3, 30, 9, 30)}, // the first unit in order wins
        {BRDateUnitHour | BRDateUnitDay, 2, berlin(2014, 3, 31, 11, 30)},
        {BRDateUnitWeek, 1, berlin(2014, 4, 7, 9, 30)},
        {BRDateUnitMonth, -1, berlin(2014, 2, 28, 9, 30)},
        {BRDateUnitQuarter, -1, berlin(2013, 12, 31, 9, 30)},
        {BRDateUnitYear, -20, berlin(1994, 3, 31, 9, 30)},
        {0, 5, d},
        {BRDateUnitStartOfToday | 1, 5, d},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateBySubtractingUnits(d, c.units, c.offset, calendar), c.expected) << c.units << " " << c.offset;

    // From a given present: the last moment of a day and the first of the next.
    const Date lastMoment = berlin(2014, 3, 31, 23, 59).dateByAddingTimeInterval(59);
    // One second after lastMoment, so each pair below shows how a single tick across midnight
    // moves the answer by a day.
    const Date midnight = berlin(2014, 4, 1);
    struct FromToday {
        unsigned units;
        int64_t offset;
        Date beforeMidnight, atMidnight;
    };
    // With the start-of-today flag the time of day is dropped: from 23:59:59 on 31 March, one day
    // back is 30 March at 00:00, while the day unit alone keeps 23:59:59. The flag by itself gives
    // today's midnight and ignores the offset of 5.
    const FromToday fromToday[] = {
        {BRDateUnitDay, -1, berlin(2014, 3, 30, 23, 59).dateByAddingTimeInterval(59), berlin(2014, 3, 31)},
        {BRDateUnitStartOfToday | BRDateUnitDay, -1, berlin(2014, 3, 30), berlin(2014, 3, 31)},
        {BRDateUnitStartOfToday | BRDateUnitYear, -20, berlin(1994, 3, 31), berlin(1994, 4, 1)},
        {BRDateUnitStartOfToday, 5, berlin(2014, 3, 31), midnight},
    };
    for (const FromToday& c : fromToday) {
        EXPECT_EQ(dateBySubtractingUnitsFromToday(c.units, c.offset, calendar, lastMoment), c.beforeMidnight)
            << c.units;
        EXPECT_EQ(dateBySubtractingUnitsFromToday(c.units, c.offset, calendar, midnight), c.atMidnight) << c.units;
    }

    // Without a present the clock is read once: the answer is the one for a moment between the two
    // readings around the call, whichever side of midnight it fell on.
    const Calendar current = currentCalendarWithCustomFirstWeekDay();
    for (unsigned units : {unsigned(BRDateUnitDay), unsigned(BRDateUnitStartOfToday | BRDateUnitYear)}) {
        // The order matters: the two readings must enclose the call, since its own clock reading
        // then lies between them and bounds the result from both sides.
        const Date before = testsupport::WallClock::now();
        const Date shifted = dateBySubtractingUnitsFromToday(units, -20);
        const Date after = testsupport::WallClock::now();
        // For the start-of-today units both bounds are the same midnight unless the day changes
        // during the test, so the two checks together normally demand an exact match.
        EXPECT_GE(shifted, dateBySubtractingUnitsFromToday(units, -20, current, before)) << units;
        EXPECT_LE(shifted, dateBySubtractingUnitsFromToday(units, -20, current, after)) << units;
    }
}

TEST(BRDateRangeFormatter, EnglishRanges)
{
    const Calendar calendar = berlinCalendar();
    struct Case { Date from, to; bool shortForm; const char* expected; };
    // Parts shared by both ends are written once: the month and year within a month, the year
    // alone across months, nothing across years. The short form abbreviates months, but turns to
    // all-numeric dates when the years differ.
    const Case cases[] = {
        {berlin(2014, 3, 1, 12), berlin(2014, 3, 5, 12), false, "March 1 – 5, 2014"},
        {berlin(2014, 3, 30, 12), berlin(2014, 4, 2, 12), false, "March 30 – April 2, 2014"},
        {berlin(2013, 12, 30, 12), berlin(2014, 1, 2, 12), false, "December 30, 2013 – January 2, 2014"},
        {berlin(2014, 3, 1), berlin(2014, 3, 5, 23, 59), true, "Mar 1 – 5, 2014"},
        {berlin(2014, 3, 30), berlin(2014, 4, 2), true, "Mar 30 – Apr 2, 2014"},
        {berlin(2013, 12, 30), berlin(2014, 1, 2), true, "12/30/2013 – 1/2/2014"},
    };
    BRDateRangeFormatter formatter;
    for (const Case& c : cases)
        EXPECT_EQ(formatter.rangeStringFromDate(c.from, c.to, calendar, c.shortForm), QString::fromUtf8(c.expected));
    // Without a calendar and a form, the call must give the same long text as the first case.
    EXPECT_EQ(formatter.rangeStringFromDate(berlin(2014, 3, 1, 12), berlin(2014, 3, 5, 12)),
              QString::fromUtf8("March 1 – 5, 2014"));
    EXPECT_EQ(formatter.stringFromDate(berlin(2014, 3, 1, 12), "yyyy/MM"), "2014/03");

    // A locale that writes the day first names the month after the last day.
    Locale::setCurrent(Locale("en_GB"));
    // Built while en_GB is current but used after the reset, so the checks below also show that a
    // formatter keeps the locale it was created under.
    BRDateRangeFormatter british;
    // Resetting before any check runs keeps the British locale from reaching later tests, whatever
    // the checks find.
    Locale::resetCurrent();
    EXPECT_EQ(british.rangeStringFromDate(berlin(2014, 3, 1, 12), berlin(2014, 3, 5, 12), calendar),
              QString::fromUtf8("1 – 5 March 2014"));
    // Across two months each day is followed by its own month, and the shared year still comes
    // once, at the end.
    EXPECT_EQ(british.rangeStringFromDate(berlin(2014, 3, 30, 12), berlin(2014, 4, 2, 12), calendar),
              QString::fromUtf8("30 March – 2 April 2014"));
}
