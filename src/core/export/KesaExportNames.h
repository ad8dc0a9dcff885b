#pragma once

#include <QString>

class Activity;
class KesaData;

// The names the exported files carry: the program's, and those of tracks and courses.

// The program's name: the title the desktop and the windows show, and the name the files it writes
// carry as their creator (the GPX creator, the TCX course folder, the published pages' generator).
inline constexpr const char* kKesaProductName = "Training Log";

// The name of a GPX track: the location, then " ---- " and the type's localized name when the
// activity has a type ("---- <type>" without a location); null when there is neither. The GPX
// import splits such names at "----" again.
QString encodedLocationAndActivityType(const KesaData& data, const Activity& activity);
// The name of a TCX course: location and route, else the activity's date as GPS time stamp.
QString TCXCourseName(const Activity& activity);
