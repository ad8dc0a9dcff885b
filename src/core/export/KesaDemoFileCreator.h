#pragma once

#include "platform/foundation/values/Date.h"

#include <QList>
#include <QString>
#include <QUrl>

// The two demonstration activities a user can import into an empty document: the TCX templates
// "demo1" and "demo2" of the resources ("demo/<name>.tcx"), each written out with every "($DATE$)"
// replaced by a recent date, so that the demo activities always lie in the recent past.
//
// The files go into a temporary folder private to this process (made on first use, readable by
// the user only, removed when the program ends), under the templates' file names; a second demo
// overwrites the same two files. Any thread.
class KesaDemoFileCreator {
public:
    // The files of "demo1" (dated one day before now) and "demo2" (two days before), in this
    // order; empty when either could not be made.
    static QList<QUrl> demoFileURLs();
    static QList<QUrl> demoFileURLs(platform::Date now);
    // The demo file of the named template with the date written in; an empty URL when the
    // template is missing or the file could not be written.
    static QUrl createDemoActivityFromTCXSource(const QString& name, platform::Date date);
    // Where the demo file of a template goes: the private folder and the template's file name.
    // An empty URL when the folder cannot be made.
    static QUrl tempDataFileURLForURL(const QUrl& templateURL);
    // Reads the template (UTF-8), puts the date as "yyyy-MM-dd" (UTC) in place of every "($DATE$)"
    // and writes the result atomically to the target; false when reading or writing failed.
    static bool makeDemoFile(const QUrl& target, const QUrl& templateURL, platform::Date date);
};
