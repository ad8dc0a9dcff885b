// Reading a twelve-hour recording in the line formats: a GPS logger's NMEA log (an RMC and a GGA
// sentence a second, 43,200 fixes) and the program's own CSV track export (43,200 rows), each
// through the line dispatch into a fresh collector, as format detection hands them over.

#include "src/core/import/KesaDataImport.h"
#include "src/core/import/line/KesaLineImportReader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>

namespace {

// Twelve hours of 3,600 seconds; readLines also expects exactly this many track points back.
constexpr int kFixes = 43200;

// ddmm.mmmm of a coordinate near 48 N / 11 E moving a little each second.
QString nmeaAngle(double degrees, int width)
{
    // 48.1 with width 2 gives 48 and 06.0000, so 4806.0000; 11.5 with width 3 gives 01130.0000.
    // The zero padding keeps the columns fixed. Degrees must not be negative, since truncation
    // goes towards zero and the callers write N and E as constants.
    const int whole = int(degrees);
    return QStringLiteral("%1%2").arg(whole, width, 10, QChar(u'0')).arg((degrees - whole) * 60.0, 7, 'f', 4, QChar(u'0'));
}

const QByteArray& nmeaLog()
{
    // Built on the first call and kept, so later runs of the benchmark reuse the same text.
    static const QByteArray bytes = [] {
        QByteArray text;
        // The last fix falls at 17:59:59, so the date field stays the same throughout.
        const QDateTime start(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC);
        for (int i = 0; i < kFixes; ++i) {
            const QDateTime t = start.addSecs(i);
            const QString time = t.toString(QStringLiteral("HHmmss"));
            const QString lat = nmeaAngle(48.1 + i * 1e-5, 2), lon = nmeaAngle(11.5 + i * 1e-5, 3);
            text += QStringLiteral("$GPRMC,%1,A,%2,N,%3,E,5.0,84.4,%4,,*00\r\n")
                        .arg(time, lat, lon, t.toString(QStringLiteral("ddMMyy")))
                        .toLatin1();
            text += QStringLiteral("$GPGGA,%1,%2,N,%3,E,1,08,0.9,%4,M,46.9,M,,*00\r\n")
                        .arg(time, lat, lon, QString::number(500 + (i % 100) * 0.1, 'f', 1))
                        .toLatin1();
        }
        return text;
    }();
    return bytes;
}

const QByteArray& csvTrack()
{
    static const QByteArray bytes = [] {
        // The values of each row below must follow the order of these columns.
        QByteArray text = "timestamp,lat,lon,alt,dist,speed,heartrate,cadence,power,temperature\n";
        const QDateTime start(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC);
        for (int i = 0; i < kFixes; ++i) {
            text += QStringLiteral("%1,%2,%3,%4,%5,3.1,%6,85,210,18.5\n")
                        .arg(start.addSecs(i).toString(Qt::ISODate))
                        .arg(48.1 + i * 1e-5, 0, 'f', 7)
                        .arg(11.5 + i * 1e-5, 0, 'f', 7)
                        .arg(500 + (i % 100) * 0.1, 0, 'f', 1)
                        .arg(i * 3.1, 0, 'f', 1)
                        .arg(120 + i % 40)
                        .toLatin1();
        }
        return text;
    }();
    return bytes;
}

// The text arrives as a finished argument, so generating it is not timed. The reader is reused,
// but each pass gets a new collector, whose construction and destruction count in the time.
void readLines(benchmark::State& state, const QByteArray& bytes)
{
    KesaLineImportReader reader;
    for (auto _ : state) {
        KesaDataImport collector;
        // The order matters: the activity count is tested before the first activity is accessed. A
        // reader that dropped lines would otherwise look fast.
        if (!reader.importData(collector, bytes, QString()) || collector.activities().size() != 1 ||
            collector.activities()[0]->numberOfTrackPoints() != kFixes)
            state.SkipWithError("the recording was not read whole");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_LineNMEALog(benchmark::State& state) { readLines(state, nmeaLog()); }
BENCHMARK(BM_LineNMEALog)->Unit(benchmark::kMillisecond);

void BM_LineCSVTrack(benchmark::State& state) { readLines(state, csvTrack()); }
BENCHMARK(BM_LineCSVTrack)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Nothing here draws, so an application object without a GUI is enough.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
