#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "src/app/views/ActivityTypesViewController.h"

// The type picker popover (ActivityTypesViewController) anchored in a window, for activities (the
// main window) or one equipment item (the equipment window). Make it with std::make_shared and
// orderFrontWindow(). Once its close animation has ended and the picker closed for Manage…, it
// sends "editActivityTypes" along the parent window's responder chain (the main window opens the
// types editor sheet). Main thread only.
class ActivityTypesWindowController : public BRShapeWindowController {
public:
    static inline const QString kEditActivityTypesCommand = QStringLiteral("editActivityTypes");

    ActivityTypesWindowController(std::shared_ptr<KesaActivityTypes> types, std::vector<ActivityPtr> activities,
                                  QWidget* parentWindow, const QRectF& anchorFrame);
    ActivityTypesWindowController(std::shared_ptr<KesaActivityTypes> types, EquipmentPtr equipment,
                                  QWidget* parentWindow, const QRectF& anchorFrame);

    ActivityTypesViewController& typesViewController() const;
    void shapeWindowDidFinishCloseAnimation(BRShapeWindow& window) override;
};
