#include "src/app/panes/AthleteItemDetailsWindowController.h"

#include "platform/foundation/text/TextTable.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/AthleteItemDetailsViewController.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

AthleteItemDetailsViewContainerController::AthleteItemDetailsViewContainerController(std::shared_ptr<KesaData> data,
                                                                                     std::shared_ptr<KesaAthleteWeightHistoryItem> item,
                                                                                     AppPreferences* preferences,
                                                                                     std::shared_ptr<AthleteUserPictureSource> pictures)
    : BRShapeWindowViewController(new QWidget())
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("AthleteItemDetails"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 10);
    auto* detailsContainer = new QWidget(root);
    auto* inner = new QVBoxLayout(detailsContainer);
    inner->setContentsMargins(0, 0, 0, 0);
    m_details = std::make_unique<AthleteItemDetailsViewController>(std::move(data), std::move(item), detailsContainer, preferences,
                                                                   std::move(pictures));
    inner->addWidget(m_details->view());
    layout->addWidget(detailsContainer);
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

AthleteItemDetailsViewContainerController::~AthleteItemDetailsViewContainerController() = default;

void AthleteItemDetailsViewContainerController::doneEdit()
{
    m_details->commitEditing();
    finishEditing();
}

void AthleteItemDetailsViewContainerController::disconnectObject() { m_details->disconnectObject(); }

void AthleteItemDetailsViewContainerController::cancelEdits() { m_details->discardEditing(); }

AthleteItemDetailsWindowController::AthleteItemDetailsWindowController(std::shared_ptr<KesaData> data,
                                                                       std::shared_ptr<KesaAthleteWeightHistoryItem> item,
                                                                       QWidget* parentWindow, const QRectF& anchorFrame,
                                                                       AppPreferences* preferences,
                                                                       std::shared_ptr<AthleteUserPictureSource> pictures)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    setViewController(std::make_shared<AthleteItemDetailsViewContainerController>(std::move(data), std::move(item), preferences,
                                                                                  std::move(pictures)));
}

AthleteItemDetailsViewContainerController& AthleteItemDetailsWindowController::container() const
{
    return static_cast<AthleteItemDetailsViewContainerController&>(*viewController());
}

bool AthleteItemDetailsWindowController::wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color)
{
    AthleteItemDetailsViewController& details = container().detailsController();
    topView = details.topContainerView();
    color = details.topContainerViewColor();
    return true;
}
