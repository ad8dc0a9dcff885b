/*
 * Turns activities into semicolon-separated text: a header row, then a row for each track point. A
 * track is walked with a pointer to the previous point, from which the elapsed time of a row is
 * worked out. Column names and row fields are two separate lists matched by position alone, so a
 * change to one needs the same change in the other.
 */
#include "src/core/export/KesaCSVTrackWriter.h"

namespace {

constexpr const char* kCSVColumns[] = {"timestamp", "time",        "lat",      "lon",        "alt",      "alt_c",
                                       "dist",      "speed",       "heartrate", "cadence",   "power",    "temperature",
                                       "vertosci",  "stancetime",  "lrbalance", "gearinfo",  "split",    "stop"};

} // namespace

void KesaCSVTrackWriter::writeOpening(const std::vector<ActivityPtr>&)
{
    QByteArray header;
    for (const char* column : kCSVColumns) header += (header.isEmpty() ? "" : ";") + QByteArray(column);
    line(header);
}

void KesaCSVTrackWriter::writeActivity(Activity& activity)
{
    withTrack(activity, [this](const TrackPointVector& track) {
        // Starts as null for each activity, so its first row has an empty "time" field rather than
        // the gap since the previous activity.
        const TrackPoint* last = nullptr;
        for (const TrackPoint& point : track) {
            writePoint(point, last);
            last = &point;
        }
    });
}

void KesaCSVTrackWriter::writePoint(const TrackPoint& point, const TrackPoint* last)
{
    const std::optional<platform::Date> time = point.timeStamp();
    const std::optional<platform::Date> lastTime = last ? last->timeStamp() : std::nullopt;
    const bool coordinate = point.hasValidCoordinate();
    // A raw altitude of exactly 0 counts as not recorded and empties both "alt" and "alt_c".
    const bool altitude = point.altitudeRaw() != 0;
    // Oscillation and stance time are scaled by 1000 (0.085 gives 85), and the balance is written
    // as its offset from 50 (52 gives 2, 48 gives -2). Gears read front number, front teeth, rear
    // number, rear teeth, as in 2-50-5-17.
    const QByteArray fields[] = {
        time ? timeText(*time) : QByteArray(),
        time && lastTime ? fixed(time->timeIntervalSinceDate(*lastTime), 1) : QByteArray(),
        coordinate ? fixed(point.latitude(), 6) : QByteArray(),
        coordinate ? fixed(point.longitude(), 6) : QByteArray(),
        altitude ? fixed(point.altitudeRaw(), 2) : QByteArray(),
        altitude ? fixed(point.altitude(), 2) : QByteArray(),
        point.isDistanceValid() ? fixed(point.distanceValue(), 1) : QByteArray(),
        point.isSpeedValid() ? fixed(point.speedValue(), 1) : QByteArray(),
        point.isHeartrateValid() ? whole(point.heartrateValue()) : QByteArray(),
        point.isCadenceValid() ? whole(point.cadenceValue()) : QByteArray(),
        point.isPowerValid() ? whole(point.powerValue()) : QByteArray(),
        point.isTemperatureValid() ? fixed(point.temperatureValue(), 1) : QByteArray(),
        point.isVerticalOscillationValid() ? fixed(*point.verticalOscillation() * 1000, 0) : QByteArray(),
        point.isStanceTimeValid() ? fixed(*point.stanceTime() * 1000, 0) : QByteArray(),
        point.isLeftRightBalanceValid() ? whole(int64_t(*point.leftRightBalance() - 50)) : QByteArray(),
        point.isGearInfoValid() ? whole(point.gearInfoFrontNumber()) + '-' + whole(point.gearInfoFrontToothCount()) + '-'
                                      + whole(point.gearInfoRearNumber()) + '-' + whole(point.gearInfoRearToothCount())
                                : QByteArray(),
        point.isSplitPoint() ? QByteArray("1") : QByteArray(),
        point.isForcedStop() ? QByteArray("1") : QByteArray(),
    };
    QByteArray text;
    for (const QByteArray& field : fields) {
        // The first field is told by its address, not by text being empty: without a time stamp
        // that field is empty too, and a dropped semicolon would shift the later values one column
        // to the left.
        if (&field != &fields[0]) text += ';';
        text += field;
    }
    line(text);
}
