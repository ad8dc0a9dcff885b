/*
 * Checks the life of a sheet: shown over a document window, ended with a code, and perhaps
 * outlived by its window. RenameSheet copies the document's name into its field on display, and on
 * the end code OK writes the field back before it tells its delegate. The document and the
 * delegate are passed in by the test, which declares them before the sheet so that they outlive
 * it.
 */
#include "BRFramework/widgets/BaseSheetController.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct RenamingDocument : BaseSheetDocument {
    QString name = QStringLiteral("Morning run");
};

// Adds a call of its own to the base delegate; didEndSheet finds it by dynamic_cast, so a delegate
// without it, or none, is passed over.
struct RenameSheetDelegate : BaseSheetControllerDelegate {
    virtual void renameSheetDidEnd(int returnCode) = 0;
};

// A sheet following the pattern of the program's sheets: it fills its field when displayed and
// applies the field only when confirmed.
class RenameSheet : public BaseSheetController {
public:
    using BaseSheetController::BaseSheetController;
    QLineEdit* field = nullptr;
    int ends = 0;

    bool displaySheetForWindow(Window& window) override
    {
        // Called for its effect: it loads the window, and field is null until loadWindow has run.
        this->window();
        field->setText(static_cast<RenamingDocument*>(kesaDocument())->name);
        // The base refuses a sheet already shown, but by then the field has been refilled from the
        // document.
        return BaseSheetController::displaySheetForWindow(window);
    }

protected:
    void loadWindow() override
    {
        auto* sheet = new Window;
        field = new QLineEdit;
        sheet->setCentralWidget(field);
        sheet->resize(240, 80);
        setWindow(sheet);
    }
    void didEndSheet(Window& sheet, int returnCode) override
    {
        ++ends;
        BaseSheetController::didEndSheet(sheet, returnCode);
        // Applied before the delegate is told, so the delegate already finds the new name.
        if (returnCode == ModalResponseOK) static_cast<RenamingDocument*>(kesaDocument())->name = field->text();
        if (auto* told = dynamic_cast<RenameSheetDelegate*>(delegate())) told->renameSheetDidEnd(returnCode);
    }
};

struct Client : RenameSheetDelegate {
    std::vector<int> codes;
    void renameSheetDidEnd(int returnCode) override { codes.push_back(returnCode); }
};

} // namespace

TEST(BaseSheetController, EndCodesReachDidEndSheetAndOnlyConfirmationApplies)
{
    Window documentWindow;
    documentWindow.resize(500, 300);
    documentWindow.show();
    RenamingDocument document;
    Client client;
    RenameSheet sheet(&document);
    sheet.setDelegate(&client);

    struct Case {
        const char* name;
        int code;
        QString expected;
    };
    // The confirmed case comes last, because it changes the name that the others expect to find.
    const Case cases[] = {
        {"cancelled", ModalResponseCancel, QStringLiteral("Morning run")},
        {"another code", 5, QStringLiteral("Morning run")},
        {"confirmed", ModalResponseOK, QStringLiteral("Evening run")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sheet.displaySheetForWindow(documentWindow));
        EXPECT_EQ(sheet.field->text(), document.name);
        EXPECT_FALSE(sheet.displaySheetForWindow(documentWindow)); // already shown
        // Typed only after the refused display, which would have overwritten it.
        sheet.field->setText(QStringLiteral("Evening run"));
        sheet.endSheetWithReturnCode(c.code);
        EXPECT_TRUE(sheet.window()->isHidden());
        EXPECT_EQ(document.name, c.expected);
        EXPECT_EQ(client.codes.back(), c.code);
    }
    EXPECT_EQ(sheet.ends, 3);
    sheet.endSheetWithReturnCode(ModalResponseOK); // not shown: nothing
    EXPECT_EQ(sheet.ends, 3);
}

TEST(BaseSheetController, ControllerGoneBeforeTheEndIsNotCalled)
{
    Window documentWindow;
    documentWindow.resize(500, 300);
    documentWindow.show();
    RenamingDocument document;
    auto sheet = std::make_unique<RenameSheet>(&document);
    ASSERT_TRUE(sheet->displaySheetForWindow(documentWindow));
    // Becomes null when the window is deleted, which shows below that the window outlives its
    // controller for a while.
    QPointer<Window> sheetWindow = sheet->window();
    sheet.reset();
    documentWindow.endSheet(*sheetWindow, ModalResponseOK); // finds no controller
    EXPECT_EQ(document.name, QStringLiteral("Morning run"));
    // Deferred deletions wait for an event loop, and none runs here, so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheetWindow.isNull());
    EXPECT_EQ(documentWindow.attachedSheet(), nullptr);
}
