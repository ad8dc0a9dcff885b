// Time stamps are read and days computed once per imported sample or listed activity: these are
// the per-call costs of the date, calendar, formatter and collation layer.
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/NumberFormatter.h"
#include "platform/foundation/text/StringCompare.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// Times single calls of the date, calendar, number and comparison functions. Formatters, calendars
// and texts are made before each loop, so only the call and the small step to the next input are
// measured. Where the input is a date or a number it moves on in every pass, while parsing and
// comparing repeat fixed texts. The zone is looked up by name once and shared, which requires that
// the system knows that name.
const TimeZone& benchZone()
{
    static const TimeZone zone = *TimeZone::fromName(QStringLiteral("Europe/Berlin"));
    return zone;
}

void BM_ReadIso8601(benchmark::State& state)
{
    const QString text = QStringLiteral("2014-05-01T12:00:00.750+02:00");
    for (auto _ : state) benchmark::DoNotOptimize(Date::fromISO8601(text));
}
BENCHMARK(BM_ReadIso8601);

void BM_WriteIso8601(benchmark::State& state)
{
    Date date(420000000.25);
    for (auto _ : state) {
        benchmark::DoNotOptimize(date.iso8601String(7200, true));
        // A whole second changes the date but keeps its quarter-second fraction.
        date = date.dateByAddingTimeInterval(1);
    }
}
BENCHMARK(BM_WriteIso8601);

void BM_ParseTimeStampWithPosixFormatter(benchmark::State& state)
{
    // The xxxx field stands for an offset without a colon, such as the +0200 in the text below.
    const DateFormatter reader = DateFormatter::posix(QStringLiteral("yyyy-MM-dd HH:mm:ss xxxx"));
    const QString text = QStringLiteral("2014-05-01 12:00:00 +0200");
    for (auto _ : state) benchmark::DoNotOptimize(reader.dateFromString(text));
}
BENCHMARK(BM_ParseTimeStampWithPosixFormatter);

void BM_FormatDateWithStyle(benchmark::State& state)
{
    DateFormatter formatter(Locale(QStringLiteral("en_US")), benchZone());
    formatter.setDateStyle(DateFormatter::Style::Medium);
    Date date(420000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.stringFromDate(date));
        // With steps of an hour the day changes about once in 24 passes.
        date = date.dateByAddingTimeInterval(3600);
    }
}
BENCHMARK(BM_FormatDateWithStyle);

void BM_CalendarComponents(benchmark::State& state)
{
    const Calendar calendar(benchZone(), Locale(QStringLiteral("de_DE")));
    Date date(420000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            calendar.components(Calendar::Year | Calendar::Month | Calendar::Day | Calendar::Weekday, date));
        date = date.dateByAddingTimeInterval(3600);
    }
}
BENCHMARK(BM_CalendarComponents);

void BM_CalendarStartOfWeek(benchmark::State& state)
{
    // The locale matters here because the first weekday depends on it: Monday in Germany, Sunday
    // in the United States.
    const Calendar calendar(benchZone(), Locale(QStringLiteral("de_DE")));
    Date date(420000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.startOfWeek(date));
        date = date.dateByAddingTimeInterval(3600);
    }
}
BENCHMARK(BM_CalendarStartOfWeek);

void BM_FormatCurrency(benchmark::State& state)
{
    NumberFormatter formatter(NumberFormatter::Style::Currency, Locale(QStringLiteral("en_US")));
    // The values run 0.5, 1.75, 3, 4.25, so every second one has two decimals and must be rounded
    // to fit.
    formatter.setMaximumFractionDigits(1);
    double value = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.stringFromNumber(value));
        value += 1.25;
    }
}
BENCHMARK(BM_FormatCurrency);

void BM_LocalizedStandardCompare(benchmark::State& state)
{
    // Set before the loop because the comparison is given no locale of its own.
    Locale::setCurrent(Locale(QStringLiteral("en_US")));
    // The texts differ in case and in number: digit by digit 12 would follow 112, but compared as
    // numbers it comes first.
    const QString a = QStringLiteral("Morning run 12"), b = QStringLiteral("morning run 112");
    for (auto _ : state) benchmark::DoNotOptimize(localizedStandardCompare(a, b));
}
BENCHMARK(BM_LocalizedStandardCompare);

} // namespace

BENCHMARK_MAIN();
