#pragma once

#include "src/core/export/KesaTrackWriter.h"

// GPX 1.1: one track per activity named after its location and type, with its notes, points with
// a valid coordinate (elevation, time, heart rate and cadence), and the laps of all activities
// (their split points, numbered on across activities) at the end.
class KesaGPXTrackWriter : public KesaTrackWriter {
public:
    using KesaTrackWriter::KesaTrackWriter;

private:
    void writeOpening(const std::vector<ActivityPtr>& activities) override;
    void writeActivity(Activity& activity) override;
    void writeClosing() override;
    void writePoint(const TrackPoint& point);

    std::vector<platform::Date> m_splitTimes; // the split points met so far
};
