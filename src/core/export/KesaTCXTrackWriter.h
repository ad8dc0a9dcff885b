#pragma once

#include "src/core/export/KesaTrackWriter.h"

class LapMetrics;

// The two Training Center forms share the document's opening and the way positions are written.
class KesaTCXTrackWriter : public KesaTrackWriter {
public:
    using KesaTrackWriter::KesaTrackWriter;

protected:
    void writeDatabaseOpening();
    void writePosition(int blanks, const TrackPoint& point);
};

// Training Center activities: one per activity with the sport (Running, Biking, else Other), its
// laps (as stored, else from its split points) and every point with a time stamp; forced stops as
// the two time-only points the TCX import reads back. Without recorded distances the distances are
// measured along the coordinates.
class KesaTCXActivityWriter : public KesaTCXTrackWriter {
public:
    using KesaTCXTrackWriter::KesaTCXTrackWriter;

private:
    void writeOpening(const std::vector<ActivityPtr>& activities) override;
    void writeActivity(Activity& activity) override;
    void writeClosing() override;
    void writeLapStart(const TrackPoint& point, const LapMetrics* lap);
    void writePoint(const TrackPoint& point, const TrackPoint* last, double runningDistance);
};

// Training Center courses: one per activity, named by TCXCourseName, with one lap from its first to
// its last positioned point and the points that have both a position and a time; the folder of the
// first named course.
class KesaTCXCourseWriter : public KesaTCXTrackWriter {
public:
    using KesaTCXTrackWriter::KesaTCXTrackWriter;

private:
    void writeOpening(const std::vector<ActivityPtr>& activities) override;
    void writeActivity(Activity& activity) override;
    void writeClosing() override;
    void writeLap(const Activity& activity);
    void writePoint(const TrackPoint& point);
};
