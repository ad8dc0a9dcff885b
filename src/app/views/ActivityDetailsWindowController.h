#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"

#include <memory>
#include <vector>

class Activity;
class ActivityDetailsViewController;
class KesaData;
class QPushButton;

// The popover content around the activity details editor: the editor above a Done button.
// Done commits the field being edited (and pending equipment tokens) and closes; Escape discards
// the pending edits (what was already written stays) and closes; every close disconnects the
// editor. Main thread only.
class ActivityDetailsViewContainerController : public BRShapeWindowViewController {
public:
    ActivityDetailsViewContainerController(KesaData& data, std::vector<std::shared_ptr<Activity>> activities);
    ~ActivityDetailsViewContainerController() override;

    ActivityDetailsViewController& detailsController() const { return *m_details; }
    QPushButton* doneButton() const { return m_done; }

    void doneEdit();
    void disconnectObject() override;
    void cancelEdits() override;

private:
    std::unique_ptr<ActivityDetailsViewController> m_details;
    QPushButton* m_done = nullptr;
};

// The popover that edits the given activities; the bubble behind the editor's top area takes the
// first activity's type colour.
class ActivityDetailsWindowController : public BRShapeWindowController {
public:
    ActivityDetailsWindowController(KesaData& data, std::vector<std::shared_ptr<Activity>> activities,
                                    QWidget* parentWindow, const QRectF& anchorFrame);

    ActivityDetailsViewContainerController& container() const;
    bool wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color) override;
};
