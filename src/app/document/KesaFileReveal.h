#pragma once

#include <QString>
#include <functional>

// Shows a file selected in the desktop's file manager: org.freedesktop.FileManager1.ShowItems on
// the session bus, else the file's folder opened by the desktop. Answers whether either was
// handed on. Main thread only.
bool revealFileInFileManager(const QString& path);
// Tests put a function in place of the desktop (empty: the desktop again).
void setRevealFileHandlerForTesting(std::function<bool(const QString& path)> handler);
