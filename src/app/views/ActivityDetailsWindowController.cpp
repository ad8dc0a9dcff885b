/*
 * Wraps the activity details editor in popover content with a Done button and installs that
 * content in a popover controller. Done, cancel and disconnect are passed on to the editor, which
 * holds the bindings and the pending edits, so no editing state is kept here. The popover
 * controller also asks the editor for its top area and colour when the background is to be tinted.
 */
#include "src/app/views/ActivityDetailsWindowController.h"

#include "platform/foundation/text/TextTable.h"
#include "src/app/views/ActivityDetailsViewController.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ActivityDetailsViewContainerController::ActivityDetailsViewContainerController(KesaData& data,
                                                                               std::vector<std::shared_ptr<Activity>> activities)
    : BRShapeWindowViewController(new QWidget())
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("ActivityDetails"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 10);
    // The editor's view gets root as its parent and belongs to it, while the editor object itself
    // is owned by m_details.
    m_details = std::make_unique<ActivityDetailsViewController>(data, std::move(activities), root);
    layout->addWidget(m_details->view());
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch(1);
    m_done = new QPushButton(platform::localized(QStringLiteral("UI:Button:Done")), root);
    m_done->setDefault(true);
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    buttons->addWidget(m_done);
    layout->addLayout(buttons);
    root->resize(root->sizeHint());
}

// Defined here because unique_ptr needs the complete editor type to delete it, and the header only
// forward-declares that type.
ActivityDetailsViewContainerController::~ActivityDetailsViewContainerController() = default;

void ActivityDetailsViewContainerController::doneEdit()
{
    // The commit has to come before finishEditing(), so that pending edits are written before the
    // popover starts to close.
    m_details->commitEditing();
    finishEditing();
}

void ActivityDetailsViewContainerController::disconnectObject()
{
    m_details->disconnectObject();
}

void ActivityDetailsViewContainerController::cancelEdits()
{
    m_details->discardEditing();
}

ActivityDetailsWindowController::ActivityDetailsWindowController(KesaData& data,
                                                                 std::vector<std::shared_ptr<Activity>> activities,
                                                                 QWidget* parentWindow, const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    setViewController(std::make_shared<ActivityDetailsViewContainerController>(data, std::move(activities)));
}

ActivityDetailsViewContainerController& ActivityDetailsWindowController::container() const
{
    // The cast relies on the constructor having installed exactly this container type.
    return static_cast<ActivityDetailsViewContainerController&>(*viewController());
}

bool ActivityDetailsWindowController::wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color)
{
    ActivityDetailsViewController& details = container().detailsController();
    const auto topColor = details.topContainerViewColor();
    // Without a type colour both out parameters stay as the caller passed them.
    if (!topColor) return false;
    topView = details.topContainerView();
    color = *topColor;
    return true;
}
