#pragma once

// A long GPX track as a device writes it, for the import benchmarks: one point a second from
// 2020-05-01 00:00 UTC with elevation, time and the heart rate, cadence, power and temperature
// extensions, until the text has the bytes asked for (7 MB: about 20,000 points).

#include <QByteArray>
#include <cmath>
#include <cstdint>

namespace benchgpx {

inline QByteArray twoDigits(int64_t value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

// Seconds after 2020-05-01 00:00 UTC as a GPS time stamp (within the month).
inline QByteArray timeText(int64_t seconds)
{
    const int64_t day = seconds / 86400, rest = seconds % 86400;
    return "2020-05-" + twoDigits(1 + day) + 'T' + twoDigits(rest / 3600) + ':' + twoDigits(rest / 60 % 60) + ':' +
           twoDigits(rest % 60) + 'Z';
}

inline QByteArray number(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

inline QByteArray makeGPX(qsizetype targetBytes)
{
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
                     "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
                     " <trk>\n  <name>Long ride</name>\n  <trkseg>\n";
    for (int i = 0; gpx.size() < targetBytes; ++i) {
        gpx += "   <trkpt lat=\"" + number(47.0 + i * 1e-5, 7) + "\" lon=\"" +
               number(8.0 + 0.01 * std::sin(i / 500.0), 7) + "\">\n    <ele>" +
               number(400 + 50 * std::sin(i / 900.0), 1) + "</ele>\n    <time>" + timeText(i) +
               "</time>\n    <extensions>\n     <gpxtpx:TrackPointExtension>\n      <gpxtpx:atemp>18</gpxtpx:atemp>\n"
               "      <gpxtpx:hr>" +
               QByteArray::number(130 + i % 30) + "</gpxtpx:hr>\n      <gpxtpx:cad>" + QByteArray::number(85 + i % 7) +
               "</gpxtpx:cad>\n      <gpxtpx:power>" + QByteArray::number(200 + i % 50) +
               "</gpxtpx:power>\n     </gpxtpx:TrackPointExtension>\n    </extensions>\n   </trkpt>\n";
    }
    return gpx + "  </trkseg>\n </trk>\n</gpx>\n";
}

} // namespace benchgpx
