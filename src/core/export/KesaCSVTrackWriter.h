#pragma once

#include "src/core/export/KesaTrackWriter.h"

// The semicolon-separated track file the CSV import reads: a header of column names, then one
// line per point of every activity (time stamp, seconds since the previous point, position,
// elevations, distance, speed, the sensor channels, gear, split and stop marks); a value the point
// lacks is an empty field.
class KesaCSVTrackWriter : public KesaTrackWriter {
public:
    using KesaTrackWriter::KesaTrackWriter;

private:
    void writeOpening(const std::vector<ActivityPtr>& activities) override;
    void writeActivity(Activity& activity) override;
    void writeClosing() override {}
    void writePoint(const TrackPoint& point, const TrackPoint* last);
};
