#include "LineTestSupport.h"

#include "src/core/import/KesaImportReaderRegistry.h"
#include "src/core/import/line/KesaNMEALineReader.h"
#include "support/TestSupport.h"

#include <QFile>

TEST(KesaNMEALineReader, Decoders)
{
    struct TimeCase { const char* text; std::optional<QString> time; };
    for (const auto& c : {TimeCase{"123519", "12:35:19"}, TimeCase{"123519.75", "12:35:19"}, TimeCase{"12351", {}},
                          TimeCase{"12a519", {}}, TimeCase{"", {}}})
        EXPECT_EQ(KesaNMEALineReader::decodeNMEATime(QString::fromLatin1(c.text)), c.time) << c.text;

    struct DateCase { const char* text; std::optional<QString> date; };
    for (const auto& c : {DateCase{"230394", "1994-03-23"}, DateCase{"010184", "1984-01-01"},
                          DateCase{"311283", "2083-12-31"}, DateCase{"000394", {}}, DateCase{"230094", {}},
                          DateCase{"2303941", {}}, DateCase{"23-394", {}}})
        EXPECT_EQ(KesaNMEALineReader::GPSDateFromRMCDate(QString::fromLatin1(c.text)), c.date) << c.text;

    struct AngleCase { const char* angle; const char* sign; double degrees; };
    const AngleCase angles[] = {
        {"4807.038", "N", 48.1173},  {"4807.038", "S", -48.1173}, {"01131.000", "E", 11.516666666666667},
        {"1131.000", "W", -11.516666666666667}, // four digits before the point: 11 degrees 31 minutes
        {"123.5", "N", 1.3916666666666666},      {"12.5", "N", 0}, {"4807", "N", 0}, {"48x7.038", "N", 0},
    };
    for (const auto& c : angles)
        EXPECT_NEAR(KesaNMEALineReader::decodeNMEAAngle(QString::fromLatin1(c.angle), QString::fromLatin1(c.sign)),
                    c.degrees, 1e-9)
            << c.angle << c.sign;
}

TEST(KesaNMEALineReader, RMCSentencesAloneGiveOnePointEach)
{
    LineImport import;
    ASSERT_TRUE(import.read("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n"));
    ASSERT_EQ(import.activityCount(), 1u);
    ASSERT_EQ(import.track().size(), 1u);
    const TrackPoint& point = import.track()[0];
    EXPECT_EQ(point.timeStamp(), utc("1994-03-23 12:35:19"));
    EXPECT_NEAR(point.latitude(), 48.1173, 1e-9);
    EXPECT_NEAR(point.longitude(), 11.516666666666667, 1e-9);
    EXPECT_EQ(point.altitude(), 0);
}

TEST(KesaNMEALineReader, GGASentencesTakeTheDateOfTheLatestRMCSentence)
{
    // RMC, GGA a second later, a sentence of another kind, a GGA with a wrong checksum (not
    // examined), a cut-off GGA (too few fields) and a GGA on the southern and western hemisphere.
    QFile file(testsupport::fixturePath(QStringLiteral("import/line/logger.nmea")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LineImport import;
    ASSERT_TRUE(import.read(file.readAll()));
    const TrackPointVector& track = import.track();
    ASSERT_EQ(track.size(), 3u); // the RMC sentence itself gives no point
    EXPECT_EQ(track[0].timeStamp(), utc("1994-03-23 12:35:20"));
    EXPECT_DOUBLE_EQ(track[0].altitude(), 545.4);
    EXPECT_DOUBLE_EQ(track[1].altitude(), 546.0);
    EXPECT_EQ(track[2].timeStamp(), utc("1994-03-23 12:35:23"));
    EXPECT_LT(track[2].latitude(), 0);
    EXPECT_LT(track[2].longitude(), 0);
}

TEST(KesaNMEALineReader, WhatGivesNoPoint)
{
    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        // A GGA sentence before any RMC date, an RMC sentence without a usable date.
        {"gga before rmc", "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4D\n"},
        {"rmc without date", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,,003.1,W*6A\n"},
        {"five-digit time", "$GPRMC,12351,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n"},
        {"too few fields", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394\n"},
        {"other talker", "$GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n"},
    };
    for (const auto& c : cases) {
        LineImport import;
        EXPECT_FALSE(import.read(c.text)) << c.name;
        EXPECT_EQ(import.activityCount(), 0u) << c.name;
    }
}

// A logger without a fix goes on writing sentences dated by its clock alone (here its first day):
// a void RMC sentence and a GGA sentence of fix quality 0 neither date nor place anything.
TEST(KesaNMEALineReader, SentencesWithoutAFixAreSkipped)
{
    const char* voidRMC = "$GPRMC,000012,V,0000.000,N,00000.000,E,000.0,000.0,060180,,*00\n";
    const char* noFixGGA = "$GPGGA,000013,0000.000,N,00000.000,E,0,00,99.9,0.0,M,,M,,*00\n";
    struct Case {
        const char* name;
        QByteArray text;
        const char* start;
        std::vector<double> seconds; // of the points, from the first
    };
    const Case cases[] = {
        {"with GGA sentences",
         QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n"
                    "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4D\n") +
             voidRMC + noFixGGA + "$GPGGA,123523,4807.044,N,01131.006,E,1,08,0.9,547.5,M,46.9,M,,*4F\n",
         "1994-03-23 12:35:20", {0, 3}},
        {"RMC sentences alone",
         QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n") + voidRMC +
             "$GPRMC,123529,A,4807.040,N,01131.002,E,022.4,084.4,230394,003.1,W*6A\n",
         "1994-03-23 12:35:19", {0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineImport import;
        ASSERT_TRUE(import.read(c.text));
        ASSERT_EQ(import.activityCount(), 1u);
        EXPECT_EQ(secondsFromFirst(import.track()), c.seconds);
        EXPECT_EQ(import.activity().date(), utc(c.start));
    }
    // A log without any fix is no NMEA log.
    LineImport none;
    EXPECT_FALSE(none.read(QByteArray(voidRMC) + noFixGGA));
}

namespace {

// Sentences of a fix at a time of day ("hhmmss") on a date ("ddmmyy"): an RMC sentence, or an
// RMC and a GGA sentence, or a GGA sentence alone (dated by the latest RMC sentence).
enum class Sentences { RMC, RMCAndGGA, GGA };
QByteArray fix(const char* time, const char* date, Sentences sentences = Sentences::RMC)
{
    QByteArray text;
    if (sentences != Sentences::GGA)
        text += QByteArray("$GPRMC,") + time + ",A,4807.038,N,01131.000,E,022.4,084.4," + date + ",003.1,W*6A\n";
    if (sentences != Sentences::RMC)
        text += QByteArray("$GPGGA,") + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4D\n";
    return text;
}

// Fixes a second apart from 12:00:00 on, the dates each gives.
QByteArray fixes(const std::vector<const char*>& dates, Sentences sentences)
{
    QByteArray text;
    for (size_t i = 0; i < dates.size(); ++i)
        text += fix(qPrintable(QStringLiteral("1200%1").arg(i, 2, 10, QChar(u'0'))), dates[i], sentences);
    return text;
}

// What a file of the text imports as, with what the run says it mended.
struct FileImport {
    KesaDataImport collector;
    bool recognised = false;
    explicit FileImport(const QByteArray& text)
    {
        auto registry = std::make_shared<KesaImportReaderRegistry>();
        registry->addReader(std::make_unique<KesaLineImportReader>());
        collector.setReaderRegistry(registry);
        const QString path = testsupport::temporaryFolder() + QStringLiteral("/log.nmea");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size());
        file.close();
        recognised = collector.importFromURL(path);
    }
    const TrackPointVector& track() const { return *collector.activities().at(0)->track(); }
};

} // namespace

// A receiver whose dates jump (by years here) while its times of day go on second by second: the
// track stays continuous in time, anchored on the longest run of explained dates, and the jumps
// are reported. Midnight, and a pause within a day, are no jumps.
TEST(KesaNMEALineReader, DatesThatJumpKeepTheTrackContinuousAndAreReported)
{
    const char* day = "230394";
    const char* away = "080898"; // 1,599 days later
    std::vector<const char*> jumpOnce(15, day);
    std::fill(jumpOnce.begin() + 10, jumpOnce.end(), away);
    std::vector<const char*> wrongStart(12, day);
    wrongStart[0] = wrongStart[1] = away;
    std::vector<const char*> glitch(8, day);
    glitch[4] = away;
    std::vector<const char*> backwards(6, "080898");
    backwards[3] = backwards[4] = backwards[5] = day;

    std::vector<double> seconds15(15), seconds12(12), seconds8(8), seconds6(6);
    for (auto* list : {&seconds15, &seconds12, &seconds8, &seconds6})
        for (size_t i = 0; i < list->size(); ++i) (*list)[i] = double(i);

    struct Case {
        const char* name;
        QByteArray text;
        const char* start;
        std::vector<double> seconds;
        int64_t jumps;
    };
    std::vector<Case> cases;
    for (const Sentences sentences : {Sentences::RMC, Sentences::RMCAndGGA}) {
        const bool gga = sentences == Sentences::RMCAndGGA;
        cases.push_back({gga ? "jumps once, with GGA" : "jumps once", fixes(jumpOnce, sentences), "1994-03-23 12:00:00", seconds15, 1});
        cases.push_back({gga ? "wrong at the start, with GGA" : "wrong at the start", fixes(wrongStart, sentences),
                         "1994-03-23 12:00:00", seconds12, 1});
        cases.push_back({gga ? "one fix away, with GGA" : "one fix away", fixes(glitch, sentences), "1994-03-23 12:00:00", seconds8, 2});
    }
    // Three and three: the first run anchors.
    cases.push_back({"back by years", fixes(backwards, Sentences::RMC), "1998-08-08 12:00:00", seconds6, 1});
    // GGA sentences after midnight take the next day from the RMC sentence before it.
    cases.push_back({"midnight between RMC and GGA",
                     fix("235959", day, Sentences::RMCAndGGA) + fix("000000", day, Sentences::GGA) +
                         fix("000001", day, Sentences::GGA) + fix("000002", "240394", Sentences::RMCAndGGA),
                     "1994-03-23 23:59:59", {0, 1, 2, 3}, 0});
    cases.push_back({"midnight with RMC sentences", fix("235959", day) + fix("000000", "240394") + fix("000001", "240394"),
                     "1994-03-23 23:59:59", {0, 1, 2}, 0});
    cases.push_back({"a pause of two hours", fix("120000", day) + fix("120001", day) + fix("140001", day),
                     "1994-03-23 12:00:00", {0, 1, 7201}, 0});
    cases.push_back({"a night's pause", fix("200000", day) + fix("070000", "240394"), "1994-03-23 20:00:00", {0, 39600}, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileImport in(c.text);
        ASSERT_TRUE(in.recognised);
        ASSERT_EQ(in.collector.activities().size(), 1u);
        EXPECT_EQ(secondsFromFirst(in.track()), c.seconds);
        EXPECT_EQ(in.track().front().timeStamp(), utc(c.start));
        const KesaImportResult& result = in.collector.importResult();
        EXPECT_EQ(result.urlsMended().size(), c.jumps > 0 ? 1 : 0);
        if (c.jumps > 0) {
            EXPECT_TRUE(result.mendedRemarks().front().contains(QStringLiteral("(%1 times)").arg(c.jumps)))
                << qPrintable(result.mendedRemarks().front());
        }
    }
}
