#pragma once

#include "platform/foundation/values/Error.h"
#include "src/core/export/KesaExportNames.h"
#include "src/core/model/Activity.h"

#include <QIODevice>
#include <QString>
#include <vector>

class KesaData;

// The file formats of the track export, the number the export command passes down.
enum KesaExportFormat : int {
    KesaExportFormatGPX = 0,           // GPX 1.1: tracks with heart rate, cadence and laps
    KesaExportFormatTCXActivities = 1, // Training Center activities with laps and forced stops
    KesaExportFormatTCXCourses = 2,    // Training Center courses
    KesaExportFormatCSV = 3,           // the semicolon-separated track file the CSV import reads
};

// Writes activities with their tracks to one file (the document's export command), through the
// format's writer (KesaGPXTrackWriter, KesaTCXActivityWriter, KesaTCXCourseWriter,
// KesaCSVTrackWriter). Activities go in the given order; each one's track is loaded only while it
// is written. Names and notes are escaped for XML. Points without a valid coordinate are left out
// of GPX files and courses but kept (without position) in TCX activities and CSV files; points
// without a time stamp have no time line in GPX files and are left out of TCX files, where every
// track point needs one.
//
// The file is written atomically: a temporary file beside it is renamed over the path only when
// every byte was written, so a failed export (unwritable folder, full disk) leaves no file or the
// old one and answers false with *error saying why. Main thread (it loads tracks through the
// document).
bool exportActivities(KesaData& data, const std::vector<ActivityPtr>& activities, const QString& path,
                      KesaExportFormat format, platform::Error* error = nullptr);
// The same onto an open device; false (with *error) when a write failed, after which the device
// holds an unfinished text.
bool exportActivitiesToStream(KesaData& data, const std::vector<ActivityPtr>& activities, QIODevice& stream,
                              KesaExportFormat format, platform::Error* error = nullptr);
