/*
 * Writes Training Center XML in two forms, recorded activities with laps and courses. The base
 * class calls the opening, then each activity in turn, then the closing, and every step appends
 * lines to the same output. Elements opened in one method are often closed in another, so the
 * order of the calls is what keeps the XML well formed. Activity points pass through a loop that
 * opens and closes laps as it meets them, while course points go into a single track.
 */
#include "src/core/export/KesaTCXTrackWriter.h"

#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/export/KesaExportNames.h"
#include "src/core/store/KesaData.h"

namespace {

constexpr const char* kTCXNamespace = "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2";
constexpr const char* kTCXSchema = "http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd";
constexpr const char* kActivityExtensionNamespace = "http://www.garmin.com/xmlschemas/ActivityExtension/v2";

} // namespace

// Leaves the TrainingCenterDatabase element open; each form's writeClosing ends it.
void KesaTCXTrackWriter::writeDatabaseOpening()
{
    line(R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)");
    // The schemaLocation attribute is a pair, the namespace and then the place of its schema, so
    // the space between the two is required.
    line("<TrainingCenterDatabase xmlns=\"" + QByteArray(kTCXNamespace) + "\" xmlns:xsi=\"" + kXMLSchemaInstanceNamespace
         + "\" xsi:schemaLocation=\"" + kTCXNamespace + ' ' + kTCXSchema + "\">");
}

// Writes just the two inner elements, because the element around them differs: Position for a
// point, BeginPosition or EndPosition for a course lap. The coordinate is not checked here, so
// callers pass a valid one. Six decimals resolve about 0.1 m of latitude.
void KesaTCXTrackWriter::writePosition(int blanks, const TrackPoint& point)
{
    line(blanks, "<LatitudeDegrees>" + fixed(point.latitude(), 6) + "</LatitudeDegrees>");
    line(blanks, "<LongitudeDegrees>" + fixed(point.longitude(), 6) + "</LongitudeDegrees>");
}

// Activities -------------------------------------------------------------------------------------

void KesaTCXActivityWriter::writeOpening(const std::vector<ActivityPtr>&)
{
    writeDatabaseOpening();
    line(2, "<Folders/>");
    line(2, "<Activities>");
}

void KesaTCXActivityWriter::writeClosing()
{
    line(2, "</Activities>");
    line("</TrainingCenterDatabase>");
}

void KesaTCXActivityWriter::writeActivity(Activity& activity)
{
    const QString type = activity.activityTypeId();
    // The comparison is exact and case-sensitive, so "running" would be written as Other.
    const bool known = type == QLatin1String("Running") || type == QLatin1String("Biking");
    line(4, "<Activity Sport=\"" + (known ? escaped(type) : QByteArray("Other")) + "\">");
    withTrack(activity, [&](const TrackPointVector& track) {
        // Without recorded distances the distances are measured along the coordinates.
        const bool measuring = !activity.hasTrackFlag(TrackFlagDistanceAndTiming);
        // The value -1 means that nothing is measured: writePoint writes a running distance only
        // from 0 up, so a point lacking its own distance then gets no distance line instead of a
        // false 0.
        double runningDistance = measuring ? 0 : -1;

        // The activity's laps as the model keeps them, else computed from its split points.
        std::vector<LapMetricsPtr> laps;
        if (!track.empty()) {
            if (activity.laps()) laps = *activity.laps();
            else laps = activity.lapsWithAthlete(data().athlete().get(), &KesaDataCalculations::shared());
        }
        // Laps are half-open index ranges. With laps 0 to 10 and 10 to 20, index 10 falls in the
        // second. The result points into the laps vector's objects, so that vector has to outlive
        // the loop.
        const auto lapHolding = [&](int64_t index) -> const LapMetrics* {
            for (const LapMetricsPtr& lap : laps)
                if (lap->trackStartIndex() <= index && index < lap->trackEndIndex()) return lap.get();
            // The end index of the last lap lies in no range, yet it still belongs to that lap: in
            // the example above 20 gives the second lap and 21 gives null.
            return laps.empty() || index != laps.back()->trackEndIndex() ? nullptr : laps.back().get();
        };

        const TrackPoint* lastPositioned = nullptr; // the previous point with a valid coordinate
        const TrackPoint* lastWritten = nullptr;    // the previous point written (with a time)
        bool lapOpen = false;
        bool pendingSplit = false;
        for (size_t i = 0; i < track.size(); ++i) {
            const TrackPoint& point = track[i];
            // Measured between positions: a point without one neither adds nor breaks the distance.
            if (measuring && point.hasValidCoordinate()) {
                // Measured before the time check below, so a positioned point without a time still
                // counts. If B lies 10 m after A and has no time, and C lies 10 m after B, C is
                // written with 20 m.
                if (lastPositioned) runningDistance += point.distanceTo(*lastPositioned, true);
                lastPositioned = &point;
            }
            // Every TCX track point needs a time: a point without one is left out, and its lap
            // start moves to the next point written.
            if (!point.timeStamp()) {
                // Kept with "or" so that a split survives a run of several points without a time.
                pendingSplit = pendingSplit || point.isSplitPoint();
                continue;
            }
            // The first point written opens the first lap whether or not it is a split point, and
            // its time becomes the activity's Id. A split pending from earlier points is cleared
            // below, so it does not open a second lap.
            if (!lapOpen) {
                line(6, "<Id>" + timeText(*point.timeStamp()) + "</Id>");
                writeLapStart(point, lapHolding(int64_t(i)));
                lapOpen = true;
            } else if (point.isSplitPoint() || pendingSplit) {
                // writeLapStart left both Track and Lap open, so they are closed here, inner one
                // first, before the next lap begins. If the split at index 5 had no time, the new
                // lap takes its start time and its totals from index 6.
                line(8, "</Track>");
                line(6, "</Lap>");
                writeLapStart(point, lapHolding(int64_t(i)));
            }
            pendingSplit = false;
            writePoint(point, lastWritten, runningDistance);
            lastWritten = &point;
        }
        // A track in which no point has a time never opened a lap, so there is nothing to close.
        if (lapOpen) {
            line(8, "</Track>");
            line(6, "</Lap>");
        }
    });
    line(4, "</Activity>");
}

// Opens Lap and Track and leaves both open for writeActivity to close. The point must have a time
// stamp, since it is dereferenced unchecked. With a null lap the four totals are left out; with a
// lap, a value it lacks is written as 0.
void KesaTCXActivityWriter::writeLapStart(const TrackPoint& point, const LapMetrics* lap)
{
    line(6, "<Lap StartTime=\"" + timeText(*point.timeStamp()) + "\">");
    if (lap) {
        line(8, "<TotalTimeSeconds>" + fixed(lap->duration().value_or(0), 2) + "</TotalTimeSeconds>");
        line(8, "<DistanceMeters>" + fixed(lap->distance().value_or(0), 6) + "</DistanceMeters>");
        line(8, "<MaximumSpeed>" + fixed(lap->maxSpeed().value_or(0), 6) + "</MaximumSpeed>");
        line(8, "<Calories>" + whole(lap->calories().value_or(0)) + "</Calories>");
    }
    line(8, "<Intensity>Active</Intensity>");
    line(8, "<TriggerMethod>Manual</TriggerMethod>");
    line(8, "<Track>");
}

// Both point and last, when last is not null, must have a time stamp; writeActivity passes only
// such points.
void KesaTCXActivityWriter::writePoint(const TrackPoint& point, const TrackPoint* last, double runningDistance)
{
    // Two time-only points before a point are what the TCX import reads as a forced stop.
    if (point.isForcedStop()) {
        // With the previous point at 10:00:00 and this one at 10:05:00, the markers carry those
        // two times in that order, and the full point follows at 10:05:00 again. The first point
        // written has no predecessor and gets one marker.
        for (const TrackPoint* marker : {last, &point}) {
            if (!marker) continue;
            line(10, "<Trackpoint>");
            line(12, "<Time>" + timeText(*marker->timeStamp()) + "</Time>");
            line(10, "</Trackpoint>");
        }
    }
    line(10, "<Trackpoint>");
    line(12, "<Time>" + timeText(*point.timeStamp()) + "</Time>");
    if (point.hasValidCoordinate()) {
        line(12, "<Position>");
        writePosition(14, point);
        line(12, "</Position>");
    }
    if (point.altitudeRaw() != 0) line(12, "<AltitudeMeters>" + fixed(point.altitudeRaw(), 3) + "</AltitudeMeters>");
    // A point's own recorded distance wins over the measured one, even while distances are being
    // measured.
    if (point.isDistanceValid())
        line(12, "<DistanceMeters>" + fixed(point.distanceValue(), 6) + "</DistanceMeters>");
    else if (runningDistance >= 0)
        line(12, "<DistanceMeters>" + fixed(runningDistance, 6) + "</DistanceMeters>");
    if (point.isHeartrateValid()) {
        line(12, R"(<HeartRateBpm xsi:type="HeartRateInBeatsPerMinute_t">)");
        line(14, "<Value>" + whole(point.heartrateValue()) + "</Value>");
        line(12, "</HeartRateBpm>");
    }
    if (point.isCadenceValid()) line(12, "<Cadence>" + whole(point.cadenceValue()) + "</Cadence>");
    // The outer test keeps an empty extension block from being written when the point has neither
    // value.
    if (point.isSpeedValid() || point.isPowerValid()) {
        line(12, "<Extensions>");
        line(14, "<TPX xmlns=\"" + QByteArray(kActivityExtensionNamespace) + "\" CadenceSensor=\"Footpod\">");
        if (point.isSpeedValid()) line(16, "<Speed>" + fixed(point.speedValue(), 6) + "</Speed>");
        if (point.isPowerValid()) line(16, "<Watts>" + whole(point.powerValue()) + "</Watts>");
        line(14, "</TPX>");
        line(12, "</Extensions>");
    }
    line(10, "</Trackpoint>");
}

// Courses ----------------------------------------------------------------------------------------

void KesaTCXCourseWriter::writeOpening(const std::vector<ActivityPtr>& activities)
{
    writeDatabaseOpening();
    // One folder entry is written at most. With the names "", "A" and "B" it refers to A; if no
    // activity has a name, no Folders element is written.
    for (const ActivityPtr& activity : activities) {
        const QString name = TCXCourseName(*activity);
        if (name.isEmpty()) continue;
        line(2, "<Folders>");
        line(4, "<Courses>");
        line(6, "<CourseFolder Name=\"" + escaped(QString::fromLatin1(kKesaProductName)) + "\">");
        line(8, "<CourseNameRef>");
        line(10, "<Id>" + escaped(name) + "</Id>");
        line(8, "</CourseNameRef>");
        line(6, "</CourseFolder>");
        line(4, "</Courses>");
        line(2, "</Folders>");
        break;
    }
    line(2, "<Courses>");
}

void KesaTCXCourseWriter::writeClosing()
{
    line(2, "</Courses>");
    line("</TrainingCenterDatabase>");
}

void KesaTCXCourseWriter::writeActivity(Activity& activity)
{
    line(4, "<Course>");
    // This writes the course's Name as well as its Lap, so it comes first inside Course, ahead of
    // the track.
    writeLap(activity);
    line(8, "<Track>");
    withTrack(activity, [this](const TrackPointVector& track) {
        for (const TrackPoint& point : track) writePoint(point);
    });
    line(8, "</Track>");
    line(4, "</Course>");
}

void KesaTCXCourseWriter::writeLap(const Activity& activity)
{
    line(6, "<Name>" + escaped(TCXCourseName(activity)) + "</Name>");
    line(6, "<Lap>");
    line(8, "<TotalTimeSeconds>" + fixed(activity.duration().value_or(0), 2) + "</TotalTimeSeconds>");
    line(8, "<DistanceMeters>" + fixed(activity.distance().value_or(0), 6) + "</DistanceMeters>");
    const TrackPoint* first = activity.activityTrack().firstTrackPointWithValidCoordinate();
    const TrackPoint* last = activity.activityTrack().lastTrackPointWithValidCoordinate();
    if (first && last) {
        line(8, "<BeginPosition>");
        writePosition(10, *first);
        line(8, "</BeginPosition>");
        line(8, "<EndPosition>");
        writePosition(10, *last);
        line(8, "</EndPosition>");
    }
    line(8, "<TriggerMethod>Manual</TriggerMethod>");
    line(6, "</Lap>");
}

void KesaTCXCourseWriter::writePoint(const TrackPoint& point)
{
    // Tested before any output, so a skipped point leaves no half-open Trackpoint, and the time
    // can be dereferenced below.
    if (!point.hasValidCoordinate() || !point.timeStamp()) return;
    line(10, "<Trackpoint>");
    line(12, "<Time>" + timeText(*point.timeStamp()) + "</Time>");
    line(12, "<Position>");
    writePosition(14, point);
    line(12, "</Position>");
    if (point.altitudeRaw() != 0) line(12, "<AltitudeMeters>" + fixed(point.altitudeRaw(), 3) + "</AltitudeMeters>");
    line(10, "</Trackpoint>");
}
