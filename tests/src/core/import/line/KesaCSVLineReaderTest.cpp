/*
 * Feeds short CSV texts to the CSV reader and checks what reaches the collector: track points,
 * activities or athlete weight entries, depending on the table the header line selects. Header
 * detection is also tested alone, through bestMatchingCSVMappingForLines. The loops make a new
 * LineImport for each case, so no result carries over. The unit choice is process-wide state:
 * ScopedUnits writes gUnitOptions, which testUnitOptions hands to the units code until the scope
 * ends. It has to be created after LineImport, whose collector settings install unit choices of
 * their own.
 */
#include "LineTestSupport.h"

#include "src/core/import/line/KesaCSVLineReader.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/units/Units.h"
#include "support/TestSupport.h"

#include <QFile>

namespace {

// A global, because the units code takes a plain function as its source and that function has no
// object to read the options from.
int64_t gUnitOptions = kUnitOptionsAllMetric;
int64_t testUnitOptions() { return gUnitOptions; }

// The unit choice of one test.
struct ScopedUnits {
    explicit ScopedUnits(int64_t options)
    {
        // Written before the source is installed, so the first query already sees this test's
        // options. The destructor puts back the previous source but not this value; two scopes
        // alive at once would therefore share it.
        gUnitOptions = options;
        previous = units::setCurrentUnitOptionsSource(&testUnitOptions);
    }
    ~ScopedUnits() { units::setCurrentUnitOptionsSource(previous); }
    units::UnitOptionsSource previous;
};

// The QFile is closed when it goes out of scope, so the bytes are on disk before the caller uses
// the returned path.
QString writeTemporaryFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testsupport::temporaryFolder() + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST(KesaCSVLineReader, TheHeaderPicksTheTable)
{
    // headerLine and matches count only when a table is expected; the loop leaves before comparing
    // them if no header was found.
    struct Case { QStringList lines; std::optional<CSVTableKind> table; qsizetype headerLine = 0; int matches = 0; };
    // The line with the most known names wins, not the first or the last: in the "lat,x" case the
    // three lines match 1, 3 and 2 names, so index 1 is the header. Semicolon, comma and tab all
    // separate, quotes of either kind are stripped, and case does not matter.
    const Case cases[] = {
        {{"Watt;Puls;RPM;Speed;Distance;KJoule;Gang;Time"}, CSVTableKind::DaumErgo2003, 0, 8},
        {{"Watt;RPM"}, CSVTableKind::DaumErgo, 0, 2}, // a tie keeps the table tried first
        {{"My rides", "", "timestamp,lat,lon", "2024-05-01T10:00:00Z,1,2"}, CSVTableKind::ActivityTrack, 2, 3},
        {{"\"TimeStamp\",'Lat',\"LON\""}, CSVTableKind::ActivityTrack, 0, 3},
        {{"timestamp, lat, lon"}, CSVTableKind::ActivityTrack, 0, 1}, // " lat": the blank is part of the name
        {{"date\tweight\tfatmass_percent"}, CSVTableKind::Athlete, 0, 3},
        {{"date;distance;duration"}, CSVTableKind::ActivitySummary, 0, 3},
        {{"timestamp_epoch,latitude,longitude,heartrate"}, CSVTableKind::MotoACTV, 0, 4},
        {{"lat,x", "timestamp,lat,lon", "timestamp,lat"}, CSVTableKind::ActivityTrack, 1, 3},
        {{"hello world", "a;b"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        const auto header = KesaCSVLineReader::bestMatchingCSVMappingForLines(c.lines, true);
        ASSERT_EQ(header.has_value(), c.table.has_value());
        if (!header)
            continue;
        EXPECT_EQ(header->table, *c.table);
        EXPECT_EQ(header->headerLineIndex, c.headerLine);
        EXPECT_EQ(header->matchingFields, c.matches);
    }
    // The header must lie within the first 20 lines.
    QStringList late(20, QStringLiteral("title"));
    // The 20 titles take indexes 0 to 19, so this valid header is at index 20, one past the last
    // line searched.
    late << QStringLiteral("timestamp,lat,lon");
    EXPECT_EQ(KesaCSVLineReader::bestMatchingCSVMappingForLines(late, true), std::nullopt);
}

TEST(KesaCSVLineReader, OwnTrackExport)
{
    LineImport import;
    // The header follows three blank lines. Row one fills every column, and the later rows each
    // leave something out or spoil it, so the expectations below can be traced to a single row.
    ASSERT_TRUE(import.read("\n\n\n"
                            "timestamp,lat,lon,alt,alt_c,heartrate,cadence,lrbalance,vertosci,stancetime,gearinfo,split\n"
                            "\"2024-05-01T10:00:00Z\",48.1,11.5,500,510,15,80,2,85,250,1-50-3-17,0\n"
                            "2024-05-01T10:00:05Z,,,,505,140,,,,,,1\n"
                            "2024-05-01T10:00:06Z\n"  // a time and nothing else
                            ",48.2,11.6,500,,140\n"   // no time
                            "2024-05-01T10:00:10Z,48.3,11.7,abc,,,,,,,9-999-3-17\n"
                            "2024-05-01T12:00:20.5+02:00,48.4,11.8\n"
                            "2024-05-01 10:00:30,48.5,11.9\n"));
    const TrackPointVector& track = import.track();
    // Seven rows, five points: the row with a time alone and the row without a time are dropped.
    // An altitude or a heart rate without a position is enough to keep a row.
    ASSERT_EQ(track.size(), 5u);
    // 12:00:20.5+02:00 is 10:00:20.5 UTC and the half second is dropped, which gives 20. The last
    // row has no zone and is read as UTC, which gives 30.
    EXPECT_EQ(secondsFromFirst(track), (std::vector<double>{0, 5, 10, 20, 30}));
    EXPECT_EQ(track[0].timeStamp(), utc("2024-05-01 10:00:00"));
    EXPECT_DOUBLE_EQ(track[0].altitude(), 500); // the raw altitude wins over the corrected one
    EXPECT_EQ(track[0].heartrate(), std::nullopt); // 15 is below any heart rate
    EXPECT_EQ(track[0].cadence(), 80);
    // The column holds the difference from an even balance: 2 becomes 50 + 2 = 52.
    EXPECT_EQ(track[0].leftRightBalance(), 52);
    // The file's numbers are a thousand times the stored ones: 85 becomes 0.085 here, and a stance
    // time of 250 becomes 0.25.
    EXPECT_DOUBLE_EQ(track[0].verticalOscillation().value_or(0), 0.085);
    EXPECT_DOUBLE_EQ(track[0].stanceTime().value_or(0), 0.25);
    EXPECT_EQ(std::tuple(track[0].gearInfoFrontNumber(), track[0].gearInfoFrontToothCount(),
                         track[0].gearInfoRearNumber(), track[0].gearInfoRearToothCount()),
              std::tuple(1, 50, 3, 17));
    EXPECT_FALSE(track[0].isSplitPoint());
    // This row leaves alt empty, so the corrected altitude from alt_c fills in.
    EXPECT_DOUBLE_EQ(track[1].altitude(), 505);
    EXPECT_FALSE(track[1].hasValidCoordinate());
    EXPECT_TRUE(track[1].isSplitPoint());
    EXPECT_DOUBLE_EQ(track[2].altitude(), 0);  // a malformed number is missing, not 0 read from it
    EXPECT_EQ(track[2].gearInfo(), 0);         // 999 teeth do not fit: no gear
}

TEST(KesaCSVLineReader, ErgometerNumbersUseADecimalComma)
{
    LineImport import;
    // Fields are split at semicolons, which leaves the comma free as the decimal sign. Splitting
    // at commas as well would tear 1,25 into two fields.
    ASSERT_TRUE(import.read("Elapsed Time (s);Distance (km);Speed (km/h);Watt;Pulse;RPM\n"
                            "1;1,25;36,0;150;130;90,4\n"
                            "2;1,26;36,5;155;131;91\n"));
    const TrackPointVector& track = import.track();
    ASSERT_EQ(track.size(), 2u);
    // Kilometres become metres, 1.25 * 1000 = 1250, and km/h become metres per second, 36 / 3.6 =
    // 10.
    EXPECT_DOUBLE_EQ(track[0].distance().value_or(0), 1250);
    EXPECT_NEAR(track[0].speed().value_or(0), 10, 1e-12);
    EXPECT_EQ(track[0].power(), 150);
    EXPECT_EQ(track[0].heartrate(), 130);
    // A cadence is a whole number, so 90,4 is stored as 90.
    EXPECT_EQ(track[0].cadence(), 90);
    EXPECT_EQ(secondsFromFirst(track), (std::vector<double>{0, 1}));
}

TEST(KesaCSVLineReader, IncrementsAddUpFromTheFilesCreationTime)
{
    QFile fixture(testsupport::fixturePath(QStringLiteral("import/line/training_data_export.csv")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    const QString path = writeTemporaryFile(QStringLiteral("training_data_export.csv"), bytes);
    // The expected start comes from the reader's own function for the same path, so the test does
    // not depend on the clock or on how finely the file system keeps times.
    const platform::Date created = KesaCSVLineReader::importActivityTrackStartDateFromFileURL(path);

    LineImport import;
    // The path must go along with the bytes: the start time is taken from the file, not from the
    // text.
    ASSERT_TRUE(import.read(bytes, path));
    const TrackPointVector& track = import.track();
    ASSERT_EQ(track.size(), 3u);
    // The first row's increment is added before its point is made, so the track begins 5 s after
    // the creation time, not at it.
    EXPECT_EQ(track[0].timeStamp(), created.dateByAddingTimeInterval(5));
    EXPECT_EQ(secondsFromFirst(track), (std::vector<double>{0, 5, 10}));
    EXPECT_DOUBLE_EQ(track[2].distance().value_or(0), 33);
    EXPECT_EQ(track[1].heartrate(), std::nullopt);
    EXPECT_DOUBLE_EQ(track[0].altitude(), 350); // millimetres
    EXPECT_DOUBLE_EQ(track[2].temperature().value_or(0), 19);
}

TEST(KesaCSVLineReader, SportsWatchRows)
{
    LineImport import;
    ASSERT_TRUE(import.read("timestamp_epoch,latitude,longitude,heartrate,cadence,rpm,elevation\n"
                            "1400000000000,48.1,11.5,130,80,99,500\n"
                            "1400000000500,48.2,11.6,131,80,,500\n"  // less than a second later
                            "1400000001000,48.1,11.5,132,,,500\n"    // the position of the last point
                            "1400000002000,0,0,133,,95,501\n"        // no position, rpm as cadence
                            "1400000003000,48.3,11.7,134,,,502\n"));
    const TrackPointVector& track = import.track();
    // Five rows, three points. The second row is only 0.5 s after the first; the third is a full
    // second after it, so its unchanged position alone drops it. The row at 0,0 stays as a point
    // without a coordinate.
    ASSERT_EQ(track.size(), 3u);
    // The file counts milliseconds: 1400000000000 / 1000 = 1400000000 s.
    EXPECT_EQ(track[0].timeStamp(), platform::Date::fromUnixTime(1400000000));
    EXPECT_EQ(track[0].cadence(), 80); // the first cadence column of a row counts
    EXPECT_EQ(track[1].heartrate(), 133);
    EXPECT_EQ(track[1].cadence(), 95);
    EXPECT_FALSE(track[1].hasValidCoordinate());
    EXPECT_EQ(secondsFromFirst(track), (std::vector<double>{0, 2, 3}));
}

TEST(KesaCSVLineReader, ActivityListsAreInDisplayUnitsAndLocalTime)
{
    // The same text is read twice: 10 is 10 km = 10000 m with the metric options, and 10 miles =
    // 10 * 1609.344 = 16093.44 m with no option set. The current options are the opposite each
    // time, so a reader that used them would fail both cases.
    struct Case { int64_t units; double metres; };
    for (const auto& c : {Case{kUnitOptionsAllMetric, 10000}, Case{0, 16093.44}}) {
        LineImport import; // first: the collector's settings install their own unit choices
        // The reader runs on the import's worker: the collector's choices count, not the current ones.
        ScopedUnits current(c.units ^ kUnitOptionsAllMetric);
        import.collector.setUnitOptions(c.units);
        ASSERT_TRUE(import.read("date;distance;duration;countrycode;avgheartrate;equipment;notes;tags\n"
                                "2014-05-01 12:00:00;10;1:02:03;DEU;141.6;shoe-1;Easy;a, b\n"
                                "2014-05-01 12:00:00;10;1:02:03;DEU;141.6;shoe-1;Easy;a, b\n" // the same again
                                "2014-05-02 12:00:00;x;;XXX\n"
                                ";5\n"));                                                     // no date
        // Four rows, two activities: the repeated row is taken once and the row without a date is
        // dropped.
        ASSERT_EQ(import.activityCount(), 2u);
        const Activity& activity = import.activity();
        EXPECT_EQ(activity.date(), utc("2014-05-01 10:00:00")); // Berlin summer time
        EXPECT_NEAR(activity.distance().value_or(0), c.metres, 1e-6);
        // 1:02:03 is 3600 + 2 * 60 + 3 = 3723 s.
        EXPECT_EQ(activity.duration(), 3723);
        EXPECT_EQ(activity.regionInfoCountryCode(), QStringLiteral("DE"));
        // Rounded to the nearest whole number, not cut off: 141.6 gives 142.
        EXPECT_EQ(activity.averageHeartrate(), 142);
        EXPECT_EQ(activity.importEquipmentIds(), QStringList{QStringLiteral("shoe-1")});
        EXPECT_EQ(activity.plainNotes(), QStringLiteral("Easy"));
        EXPECT_EQ(activity.tags(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // A distance that is no number costs the row only that value; its date is enough to make
        // an activity.
        EXPECT_EQ(import.activity(1).distance(), std::nullopt);
        EXPECT_TRUE(import.activity(1).regionInfoCountryCode().isEmpty());
    }
}

TEST(KesaCSVLineReader, ActivityListDatesWithoutZoneAreLocalTime)
{
    struct Case { const char* date; const char* utcTime; };
    // Noon in January is 11:00 UTC, while noon in May is 10:00 in the list above, so the offset
    // has to follow the date of the row.
    for (const auto& c : {Case{"2014-01-10 12:00:00", "2014-01-10 11:00:00"}, // Berlin winter time
                          Case{"2014-05-01T12:00:00Z", "2014-05-01 12:00:00"},  // a zone of its own is kept
                          Case{"2014-05-01T12:00:00+01:00", "2014-05-01 11:00:00"}}) {
        LineImport import;
        ASSERT_TRUE(import.read(QByteArray("date,location\n") + c.date + ",Park\n")) << c.date;
        EXPECT_EQ(import.activity().date(), utc(c.utcTime)) << c.date;
    }
}

TEST(KesaCSVLineReader, CountryCodesAreStoredInTheRegionIndexForm)
{
    struct Case { const char* code; const char* stored; };
    // Three-letter codes are shortened to two letters. A lower-case code or an unknown one leaves
    // the country empty, yet the activity is still made.
    for (const auto& c : {Case{"DE", "DE"}, Case{"AUT", "AT"}, Case{"gbr", ""}, Case{"ZZ", ""}}) {
        LineImport import;
        ASSERT_TRUE(import.read(QByteArray("date,countrycode\n2014-05-01 12:00:00,") + c.code + "\n"));
        EXPECT_EQ(import.activity().regionInfoCountryCode(), QString::fromLatin1(c.stored)) << c.code;
    }
}

TEST(KesaCSVLineReader, AthleteLogWeights)
{
    struct Case { bool metric; const char* column; double kilograms; };
    // A plain "weight" follows the unit option, while a unit in the column name overrides it. 150
    // lb is 150 * 0.45359237 = 68.0388555 kg.
    const Case cases[] = {
        {true, "weight", 150}, {false, "weight", 68.0388555}, {true, "weight_lbs", 68.0388555},
        {false, "weight_kg", 150},
    };
    for (const auto& c : cases) {
        LineImport import;
        import.collector.setUnitOptions(units::unitOptionsWithFlag(kUnitOptionsAllMetric, kUnitOptionMetricWeight, c.metric));
        ASSERT_TRUE(import.read(QByteArray("date,") + c.column + ",hr_min\n2014-05-01 08:00:00,150,48\n2014-05-02 08:00:00\n"));
        // Rows of an athlete table go to the collector's athlete and make no activity.
        EXPECT_EQ(import.activityCount(), 0u);
        const auto& log = import.collector.athlete()->weightHistory();
        ASSERT_EQ(log.size(), 1u) << c.column; // the row without a value is no entry
        EXPECT_NEAR(log[0]->weight().value_or(0), c.kilograms, 1e-6) << c.column << c.metric;
        EXPECT_EQ(log[0]->restingHeartrate(), 48);
    }
}
