#pragma once

#include <QByteArray>
#include <cmath>

// A ten-hour ride of 36,000 one-second samples as an activity service sends its streams: time,
// position, altitude, distance, speed, heart rate, cadence, power and moving flags. `stream` wraps one
// stream's type and comma-separated values in the service's own shape; the result joins the nine
// wrapped streams with commas, for the caller to put inside its answer.
template <typename StreamShape>
QByteArray rideStreamsJson(int samples, const StreamShape& stream)
{
    QByteArray time, latlng, altitude, distance, speed, heartrate, cadence, watts, moving;
    for (int i = 0; i < samples; ++i) {
        const char* comma = i ? "," : "";
        time += comma + QByteArray::number(i);
        latlng += comma + QByteArray("[") + QByteArray::number(48.1 + 0.0001 * std::sin(i * 0.01), 'f', 7) + "," +
                  QByteArray::number(11.5 + 0.0001 * i, 'f', 7) + "]";
        altitude += comma + QByteArray::number(500 + 20 * std::sin(i * 0.001), 'f', 1);
        distance += comma + QByteArray::number(8.3 * i, 'f', 1);
        speed += comma + QByteArray::number(8.3, 'f', 1);
        heartrate += comma + QByteArray::number(120 + i % 40);
        cadence += comma + QByteArray::number(85 + i % 10);
        watts += comma + QByteArray::number(200 + i % 50);
        moving += comma + QByteArray(i % 600 == 599 ? "false" : "true");
    }
    return stream("time", time) + "," + stream("latlng", latlng) + "," + stream("altitude", altitude) + "," +
           stream("distance", distance) + "," + stream("velocity_smooth", speed) + "," + stream("heartrate", heartrate) +
           "," + stream("cadence", cadence) + "," + stream("watts", watts) + "," + stream("moving", moving);
}
