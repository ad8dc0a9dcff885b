#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"

#include <memory>

class AppPreferences;
class AthleteItemDetailsViewController;
class AthleteUserPictureSource;
class KesaAthleteWeightHistoryItem;
class KesaData;
class QPushButton;

// The popover content around the log entry editor: the editor above a Done button. Done commits
// the field being edited and closes; Escape drops the pending edits and closes; every close
// disconnects the editor (which commits what is still pending). Main thread only.
class AthleteItemDetailsViewContainerController : public BRShapeWindowViewController {
public:
    AthleteItemDetailsViewContainerController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaAthleteWeightHistoryItem> item,
                                              AppPreferences* preferences = nullptr,
                                              std::shared_ptr<AthleteUserPictureSource> pictures = nullptr);
    ~AthleteItemDetailsViewContainerController() override;

    AthleteItemDetailsViewController& detailsController() const { return *m_details; }
    QPushButton* doneButton() const { return m_done; }

    void doneEdit();
    void disconnectObject() override;
    void cancelEdits() override;

private:
    std::unique_ptr<AthleteItemDetailsViewController> m_details;
    QPushButton* m_done = nullptr;
};

// The popover that edits one entry of the athlete's log in place, anchored at its row; the bubble
// behind the editor's top area takes the picture's colour.
class AthleteItemDetailsWindowController : public BRShapeWindowController {
public:
    AthleteItemDetailsWindowController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaAthleteWeightHistoryItem> item,
                                       QWidget* parentWindow, const QRectF& anchorFrame, AppPreferences* preferences = nullptr,
                                       std::shared_ptr<AthleteUserPictureSource> pictures = nullptr);

    AthleteItemDetailsViewContainerController& container() const;
    bool wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color) override;
};
