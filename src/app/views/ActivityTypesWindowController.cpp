/*
 * Both constructors put a type picker into the popover before loading it with activities or
 * equipment, and the close handler later asks that same picker whether a command must go to the
 * parent window.
 */
#include "src/app/views/ActivityTypesWindowController.h"

#include "platform/appkit/ResponderChain.h"

#include <QPointer>

ActivityTypesWindowController::ActivityTypesWindowController(std::shared_ptr<KesaActivityTypes> types,
                                                             std::vector<ActivityPtr> activities, QWidget* parentWindow,
                                                             const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    auto controller = std::make_shared<ActivityTypesViewController>(std::move(types));
    setViewController(controller);
    controller->editActivities(std::move(activities));
}

ActivityTypesWindowController::ActivityTypesWindowController(std::shared_ptr<KesaActivityTypes> types, EquipmentPtr equipment,
                                                             QWidget* parentWindow, const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    auto controller = std::make_shared<ActivityTypesViewController>(std::move(types));
    setViewController(controller);
    controller->editEquipment(std::move(equipment));
}

ActivityTypesViewController& ActivityTypesWindowController::typesViewController() const
{
    // The cast holds because both constructors install an ActivityTypesViewController; a view
    // controller of another type would break it.
    return static_cast<ActivityTypesViewController&>(*viewController());
}

void ActivityTypesWindowController::shapeWindowDidFinishCloseAnimation(BRShapeWindow& window)
{
    // The flag and the parent are read before the base handler runs, so nothing after that call
    // touches this object; the QPointer turns null if the parent is deleted meanwhile.
    const bool managing = typesViewController().closedForManagingActivityTypes();
    const QPointer<QWidget> parent = parentWindow();
    BRShapeWindowController::shapeWindowDidFinishCloseAnimation(window);
    if (managing && parent) platform::ResponderChain::sendCommand({kEditActivityTypesCommand, {}}, parent);
}
