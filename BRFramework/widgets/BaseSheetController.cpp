/*
 * Runs a controller's window as a sheet: the callback given to beginSheet leads to didEndSheet,
 * and endSheetWithReturnCode ends it through the parent window.
 */
#include "BRFramework/widgets/BaseSheetController.h"

using namespace platform;

BaseSheetController::~BaseSheetController() = default;

bool BaseSheetController::displaySheetForWindow(Window& window)
{
    Window* sheet = this->window();
    if (!sheet) return false;
    QPointer<Window> ended(sheet);
    std::weak_ptr<BaseSheetController*> controller = m_self;
    return window.beginSheet(*sheet, [controller, ended](int returnCode) {
        if (auto self = controller.lock(); self && ended) (*self)->didEndSheet(*ended, returnCode);
    });
}

void BaseSheetController::endSheetWithReturnCode(int returnCode)
{
    // window() would load the sheet just to end it, so an unloaded one returns first.
    if (!isWindowLoaded()) return;
    Window* sheet = window();
    if (Window* parent = sheet->sheetParent()) parent->endSheet(*sheet, returnCode);
}

void BaseSheetController::didEndSheet(Window& sheet, int) { sheet.hide(); }
