#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Developer copies of what the program hands out (the shared chart and map pictures): bytes go to
// "<home>/Kesalog-Debug/" (or its sub-folder subDir; an empty one is none) only when that folder already exists as a
// folder; nothing is ever created. The file is written whole, atomically. The sub-folder and file
// names are the program's own constants; one that is empty (the file), holds a path separator or
// is "." or ".." writes nothing, so that no name can reach outside the folder.
//
// Returns whether the file was written. Any thread (it touches only the file system).
bool debugDumpToFilename(const QByteArray& data, const QString& fileName, const std::optional<QString>& subDir = std::nullopt);
