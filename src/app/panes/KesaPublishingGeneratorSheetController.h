#pragma once

#include "BRFramework/widgets/BaseSheetController.h"
#include "src/presentation/publishing/KesaPublishingRun.h"

#include <QString>
#include <memory>
#include <vector>

class Activity;
class KesaActivityTypes;
class KesaAthlete;
class KesaDocumentPreferences;
class KesaPublishingGeneratorSheetController;
class KesaSegments;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Told when the publishing progress sheet has ended (the document releases it).
class KesaPublishingGeneratorSheetControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void publishingGeneratorSheetDidClose(KesaPublishingGeneratorSheetController& controller) = 0;
};

// The sheet that publishes activities as web pages into the settings' folder (KesaPublishingRun):
// showing it starts the run; a determinate bar counts the activities written, a label names the
// one being made (its location and route, else its date, else nothing), and Cancel asks the run to
// take no further activity (the sheet stays until what was taken is written and the style sheet
// copied). A run that ends cleanly ends the sheet (code 0). A run that stopped (the folder is
// missing or cannot be written) or could not write some files keeps the sheet open with the
// message or the list of files and reasons, and Close ends it.
//
// Main thread only. The document settings, activities, athlete and types are shared with the
// document; the run is the sheet's.
class KesaPublishingGeneratorSheetController : public BaseSheetController, public KesaPublishingRunDelegate {
public:
    using ActivityPtr = std::shared_ptr<Activity>;

    KesaPublishingGeneratorSheetController(BaseSheetDocument* document, std::shared_ptr<KesaDocumentPreferences> preferences,
                                           std::vector<ActivityPtr> activities, std::shared_ptr<KesaAthlete> athlete,
                                           std::shared_ptr<KesaActivityTypes> activityTypes,
                                           std::shared_ptr<KesaSegments> segments = nullptr);
    ~KesaPublishingGeneratorSheetController() override;

    const std::shared_ptr<KesaDocumentPreferences>& preferences() const { return m_preferences; }
    void setPreferences(std::shared_ptr<KesaDocumentPreferences> preferences) { m_preferences = std::move(preferences); }
    const std::vector<ActivityPtr>& activities() const { return m_activities; }
    // The folder of the map library the pages use (tests give a fixture).
    void setMapLibraryFolder(const QString& folder) { m_mapLibraryFolder = folder; }

    // Shows the sheet and starts the run unless one exists.
    bool displaySheetForWindow(platform::Window& window) override;
    void cancel();
    int returnCode() const { return m_returnCode; }
    const std::shared_ptr<KesaPublishingRun>& run() const { return m_run; }
    const QString& currentlyPublishedActivityName() const { return m_currentName; }

    // The controls (made with the window), for tests and pictures.
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QPlainTextEdit* reportText() const { return m_reportText; }
    QPushButton* button() const { return m_button; }

    // KesaPublishingRunDelegate
    void publishingRunWillPublishActivity(KesaPublishingRun& run, const QString& progressName) override;
    void publishingRunDidAdvance(KesaPublishingRun& run, int64_t done) override;
    void publishingRunDidFinish(KesaPublishingRun& run, const KesaPublishingReport& report) override;

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    void startWork();
    void buttonPressed();

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::vector<ActivityPtr> m_activities;
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<KesaActivityTypes> m_activityTypes;
    std::shared_ptr<KesaSegments> m_segments;
    QString m_mapLibraryFolder;
    std::shared_ptr<KesaPublishingRun> m_run;
    QString m_currentName;
    bool m_showingReport = false;
    int m_returnCode = 0;
    QLabel* m_titleLabel = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QLabel* m_nameLabel = nullptr;
    QPlainTextEdit* m_reportText = nullptr;
    QPushButton* m_button = nullptr;
};
