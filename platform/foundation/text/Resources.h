#pragma once

#include <QString>

namespace platform {

// The folder holding the program's resources (text tables, images, data files). Looked up once:
// the environment variable BR_RESOURCES_DIR, then "resources" next to the executable, then
// "../share/traininglog/resources" relative to it, then the source tree's folder (development
// builds). Thread-safe.
QString resourcesDirectory();
// The path of a file inside the resources folder.
QString resourcePath(const QString& relative);
// Overrides the folder for the rest of the run (tests, tools). An empty path restores the lookup.
void setResourcesDirectory(const QString& path);

} // namespace platform
