#pragma once

#include "BRFramework/widgets/BaseSheetController.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Activity;
class KesaDocumentPublishingPreferences;
class KesaPublishingDataSheetController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QSpinBox;

// Told when the publishing settings sheet has ended (the document releases it).
class KesaPublishingDataSheetControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void publishingDataSheetDidClose(KesaPublishingDataSheetController& controller) = 0;
};

// The sheet in which the user chooses the folder and the options of the web pages: the folder (a
// path shown with a Choose… button that opens a folder dialog; a folder dropped on the path is
// taken as well), naming (date, or date and
// location; a prefix), which files to make (activity and lap tiles, the chart at its size, pages,
// the style sheet and whether to replace it, the map at its size) and whether to publish every
// listed activity. Every control writes its setting at once; a folder chosen is stored at once,
// so it stays chosen even when the sheet is then cancelled. Publish ends with code 1, Cancel with 0.
//
// Main thread only. The settings and the activities are shared with the document.
class KesaPublishingDataSheetController : public BaseSheetController {
public:
    using ActivityPtr = std::shared_ptr<Activity>;

    KesaPublishingDataSheetController(BaseSheetDocument* document, std::shared_ptr<KesaDocumentPublishingPreferences> preferences,
                                      ActivityPtr currentActivity, std::vector<ActivityPtr> activities);
    ~KesaPublishingDataSheetController() override;

    const std::shared_ptr<KesaDocumentPublishingPreferences>& preferences() const { return m_preferences; }
    const ActivityPtr& currentActivity() const { return m_currentActivity; }
    const std::vector<ActivityPtr>& activities() const { return m_activities; }
    // The output folder's path; setting it stores it in the settings at once.
    QString outputFolder() const;
    void setOutputFolder(const QString& path);
    int returnCode() const { return m_returnCode; }

    // Chooses a folder (the folder dialog: one folder, no files); nothing when none is chosen.
    void chooseFolder();
    // What asks for the folder (the dialog by default; tests give their own). An empty answer is none.
    void setFolderChooser(std::function<QString(const QString& title, const QString& start)> chooser)
    {
        m_folderChooser = std::move(chooser);
    }
    // A drop on the folder field: its folder (a local folder, taken as a copy), else empty.
    static QString folderOfDrop(const QMimeData* data);
    // Takes the dropped folder as the output folder; false (nothing changed) for anything else.
    bool takeDrop(const QMimeData* data);
    void publish();
    void cancel();

    // The controls (made with the window), for tests and pictures.
    QLabel* folderLabel() const { return m_folderLabel; }
    QPushButton* chooseButton() const { return m_chooseButton; }
    QPushButton* publishButton() const { return m_publishButton; }
    QCheckBox* chartCheckBox() const { return m_chart; }
    QLineEdit* prefixEdit() const { return m_prefix; }

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    void showFolder();
    void updateEnabled();

    std::shared_ptr<KesaDocumentPublishingPreferences> m_preferences;
    ActivityPtr m_currentActivity;
    std::vector<ActivityPtr> m_activities;
    int m_returnCode = 0;
    std::function<QString(const QString&, const QString&)> m_folderChooser;
    QLabel* m_folderLabel = nullptr;
    QPushButton* m_chooseButton = nullptr;
    QComboBox* m_nameKind = nullptr;
    QLineEdit* m_prefix = nullptr;
    QCheckBox* m_activityIcon = nullptr;
    QCheckBox* m_lapIcons = nullptr;
    QCheckBox* m_chart = nullptr;
    QSpinBox* m_chartWidth = nullptr;
    QSpinBox* m_chartHeight = nullptr;
    QCheckBox* m_html = nullptr;
    QCheckBox* m_css = nullptr;
    QCheckBox* m_overwriteCSS = nullptr;
    QCheckBox* m_track = nullptr;
    QSpinBox* m_trackWidth = nullptr;
    QSpinBox* m_trackHeight = nullptr;
    QCheckBox* m_publishAll = nullptr;
    QPushButton* m_publishButton = nullptr;
};
