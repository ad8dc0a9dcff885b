#pragma once

#include "platform/appkit/WindowController.h"

#include <memory>

// The document as its sheets see it. The document class implements it; a sheet keeps it to apply
// what the user confirmed. Not owned by the sheets.
class BaseSheetDocument {
public:
    virtual ~BaseSheetDocument() = default;
};

// The base of the sheets' clients: a sheet tells its delegate the result through an interface of
// its own deriving from this one, and only when the delegate implements it (dynamic_cast).
class BaseSheetControllerDelegate {
public:
    virtual ~BaseSheetControllerDelegate() = default;
};

// The base of every sheet a document shows on its window. In order:
//  1. made for a document (the subclass's constructor; it makes the sheet window in loadWindow);
//  2. the client may set the delegate;
//  3. displaySheetForWindow begins the sheet on the document window (Window::beginSheet), loading
//     the sheet window first;
//  4. the sheet's buttons call endSheetWithReturnCode (ModalResponseOK to confirm);
//  5. didEndSheet(sheet, code) runs once the sheet has ended and is hidden. Subclasses override it
//     and follow one pattern: call the base (it orders the sheet out), act on the code only when it
//     is ModalResponseOK (any other code applies nothing), then tell the delegate when it
//     implements the subclass's interface.
// Subclasses may override displaySheetForWindow to prepare their content, then call the base.
//
// The controller owns its sheet window (WindowController); document and delegate are not owned.
// Main thread only.
class BaseSheetController : public platform::WindowController {
public:
    explicit BaseSheetController(BaseSheetDocument* document) : m_document(document) {}
    // A sheet still shown goes with its window (later), without didEndSheet.
    ~BaseSheetController() override;

    BaseSheetDocument* kesaDocument() const { return m_document; }
    BaseSheetControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(BaseSheetControllerDelegate* delegate) { m_delegate = delegate; }

    // False when the sheet could not begin (no sheet window, or window has a sheet already).
    virtual bool displaySheetForWindow(platform::Window& window);
    // Ends the sheet on its window with the code; nothing when it is not shown as a sheet.
    void endSheetWithReturnCode(int returnCode);

protected:
    // The sheet has ended with returnCode: the base orders the sheet window out.
    virtual void didEndSheet(platform::Window& sheet, int returnCode);

private:
    BaseSheetDocument* m_document;
    BaseSheetControllerDelegate* m_delegate = nullptr;
    // Lets an end that comes after the controller went find nothing.
    std::shared_ptr<BaseSheetController*> m_self = std::make_shared<BaseSheetController*>(this);
};
