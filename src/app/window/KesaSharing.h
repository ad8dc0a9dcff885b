#pragma once

#include "platform/foundation/values/Geometry.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Activity;
class BRMapPreferences;
class KesaData;
class QProcess;

// Sharing an activity, or the listed activities, from the main window: by e-mail through the
// desktop's "xdg-email", on the clipboard, or as pictures saved into a folder. The desktop has no
// sharing services of the kind that post to social sites, so those are not offered.
//
// What is shared: with a current activity, its sharing text (verbose or not) and, when it has
// track data, its chart and map pictures at the sizes given (a zero size leaves that picture out);
// without one, the status text of the listed activities (verbosity 2) and a map of their places.
// Every picture made is also handed to the developer copies ("social_chart_rendering.png",
// "social_map_rendering.png", written only when the developer folder exists).
//
// Main thread only.
class KesaSharing {
public:
    struct Items {
        QString text;
        QImage chart;
        QImage map;
        bool empty() const { return text.isEmpty() && chart.isNull() && map.isNull(); }
    };

    // current null: the collection is shared. mapSettings: the window's map settings to copy (null:
    // the defaults). The current activity's track is loaded by the caller.
    static Items itemsForSharing(KesaData& data, const std::shared_ptr<Activity>& current,
                                 const std::vector<std::shared_ptr<Activity>>& collection, bool verbose, platform::Size chartSize,
                                 platform::Size mapSize, const BRMapPreferences* mapSettings);

    // The pictures as files named by the program: "<base> Chart.png" and "<base> Map.png" where
    // base is "Activity" followed by the activity's start date (yyyy-MM-dd), or "Activities"; the
    // names hold no text of the activity's own.
    static QString pictureBaseName(const std::shared_ptr<Activity>& current);
    // Writes the pictures present into folder (atomically, replacing files of the same name);
    // answers the paths written, and in *failure the first error (then nothing more is written).
    static QStringList writePictures(const Items& items, const QString& folder, const QString& baseName, QString* failure = nullptr);

    // The arguments of the e-mail hand-over: the body, then one --attach per file. Never a shell.
    static QStringList emailArguments(const QString& body, const QStringList& attachments);
    // A new private folder (mode 0700) under the program's sharing folder, which is itself private
    // and removed with everything in it when the program ends. Empty when it could not be made.
    static QString makePrivateAttachmentFolder();
    // Starts "xdg-email" (found on PATH) with the text as body and the pictures as attachments
    // written to a private folder; done is told, once the program has ended, an empty text on
    // success or the program's own message (or why it could not start). Answers the process
    // (owned by the caller's parent), or null when nothing could start (done already told).
    static QProcess* sendByEmail(const Items& items, const QString& baseName, QObject* parent,
                                 std::function<void(const QString& failure)> done);

    // The text and the picture (the map when there is no chart) on the clipboard.
    static void copyToClipboard(const Items& items);
};
