#pragma once

#include "src/presentation/browsing/CollectionActivityController.h"
#include "src/presentation/publishing/KesaPublishingNames.h"
#include "src/presentation/publishing/KesaPublishingPage.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class KesaActivityTypes;
class KesaAthlete;
class KesaDocumentPreferences;
class KesaSegments;

// One thing a run could not do: the file (or the activity) and why.
struct KesaPublishingFailure {
    QString file;
    QString reason;
    bool operator==(const KesaPublishingFailure&) const = default;
};

// What the worker writes for one activity: its images, not yet encoded, and its page's content.
struct KesaPublishingJob {
    struct Image {
        QString path;
        QImage image;
    };
    QString folder; // the activity's own folder, made when the files are written; empty: nothing to write
    std::vector<Image> images;
    QString pagePath; // empty: no page
    std::optional<KesaPublishingPage::Content> page;
    std::vector<KesaPublishingFailure> failures; // found while preparing (a name that is not safe)
};

// The files of published activities. Per activity (prepareOutputForActivity, main thread): a base
// name (KesaPublishingNames: made safe, unique within this generator's run), which also names the
// folder of the activity's files inside the chosen folder (nothing goes loose into it), then, as the
// document's publishing settings say, the activity tile (228 × 164 points), one tile per lap (180
// × 98, numbered by the laps' own numbers from "_lap01"), the chart image at the chart size (none
// at a size with a side below one point) and the page's content, which refers to the chart only
// when there is one. writeOutput (any thread) encodes the images as PNG and writes them and the page
// (UTF-8); each file is replaced whole (written aside, then renamed), so a link planted in the
// folder is replaced, never followed. Once per run, concludeOutput copies the style sheet
// "training-log-activity.css" (when pages and the style sheet are asked for; one already there is kept
// unless overwriteCSSFile, and keeping it is no failure) and, when a page shows a map, the map
// library's script and style sheet (replaced every run), into the chosen folder: every page links
// them one folder up, so one copy serves (and one edit of the style sheet restyles) them all. A link
// planted at an activity folder's name is refused, not followed.
//
// Every failure is returned with its file and reason; nothing fails silently. Settings are read at
// each call, so changes made before a run are seen.
//
// Threads: made, prepared and concluded-for on the main thread (the model, the tile renderer and
// the chart manager live there); writeOutput and concludeOutput on a worker, on values only.
class KesaPublishingGenerator {
public:
    using ActivityPtr = std::shared_ptr<Activity>;

    KesaPublishingGenerator(std::shared_ptr<KesaDocumentPreferences> preferences, std::shared_ptr<KesaAthlete> athlete,
                            std::shared_ptr<KesaActivityTypes> activityTypes, std::shared_ptr<KesaSegments> segments = nullptr);

    const std::shared_ptr<KesaDocumentPreferences>& preferences() const { return m_preferences; }
    void setPreferences(std::shared_ptr<KesaDocumentPreferences> preferences) { m_preferences = std::move(preferences); }

    // The folder whose "leaflet.js" and "leaflet.css" the pages' map uses (Debian's libjs-leaflet).
    static QString defaultMapLibraryFolder();
    void setMapLibraryFolder(const QString& folder) { m_mapLibraryFolder = folder; }
    // The application's style sheet resource; empty when it is missing.
    static QString styleSheetResourcePath();

    // Main thread. The activity's track must be loaded (the caller makes it available).
    KesaPublishingJob prepareOutputForActivity(const ActivityPtr& activity, const QString& folder);
    // Any thread.
    static void writeOutput(const KesaPublishingJob& job, std::vector<KesaPublishingFailure>& failures);
    // Main thread: prepare and write at once.
    std::vector<KesaPublishingFailure> generateOutputForActivity(const ActivityPtr& activity, const QString& folder);

    // What the end of a run copies, taken from the settings on the main thread.
    struct Conclusion {
        QString folder;
        QString styleSheetSource; // empty: no style sheet
        bool overwriteStyleSheet = false;
        QString mapLibraryFolder; // empty: no map library
    };
    Conclusion conclusionForFolder(const QString& folder, const QString& styleSheetSource) const;
    // Any thread.
    static void concludeOutput(const Conclusion& conclusion, std::vector<KesaPublishingFailure>& failures);

    // Whether a page of this run shows a map (its library is then copied).
    bool hasWrittenMap() const { return m_hasWrittenMap; }

private:
    QImage tileImage(const ActivityPtr& activity, const LapMetricsPtr& lap, platform::Size size);

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<KesaActivityTypes> m_activityTypes;
    std::shared_ptr<KesaSegments> m_segments;
    CollectionActivityController m_tiles;
    KesaPublishingNames::Registry m_names;
    QString m_mapLibraryFolder = defaultMapLibraryFolder();
    bool m_hasWrittenMap = false;
};
