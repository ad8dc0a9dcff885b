// The document window's sheets take the dialog keys: Escape cancels as their Cancel button does,
// Return takes their default button.
#include "ShownDocumentFixture.h"

#include "platform/appkit/Window.h"

namespace sheetkeys {

// A key as the user types it: to the widget that has the window's focus.
void type(QWidget& window, Qt::Key key)
{
    QWidget* focus = window.focusWidget();
    QTest::keyClick(focus ? focus : &window, key);
}

struct SheetKeysTest : shownwindow::ShownDocumentFixture {
    platform::Window* sheet() const { return document->windowForSheet()->attachedSheet(); }
};

TEST_F(SheetKeysTest, EscapeCancelsEachSheetAndReturnTakesTheDefaultButton)
{
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::List);
    const ActivityPtr activity = data()->activities()[2];
    clickInList(activity);
    const size_t count = data()->activities().size();
    const struct {
        const char* sheet;
        QString command; // the menu bar's item that shows it
    } sheets[] = {{"publish", QStringLiteral("showPublishingDataSheet")},
                  {"duplicate", QStringLiteral("duplicateActivity")},
                  {"sync", KesaCommandNames::syncUsingManager}};
    for (const auto& row : sheets) {
        SCOPED_TRACE(row.sheet);
        chooseFromMenuBar(row.command);
        QPointer<platform::Window> shown = sheet();
        ASSERT_TRUE(shown && shown->isVisible());
        type(*shown, Qt::Key_Escape);
        clock.advance(1.0);
        EXPECT_EQ(sheet(), nullptr) << "the sheet ended";
        EXPECT_TRUE(!shown || !shown->isVisible());
        EXPECT_EQ(data()->activities().size(), count) << "nothing applied";
        EXPECT_FALSE(document->isDocumentEdited());
    }

    // Return in the duplicate sheet duplicates, as its Duplicate button does.
    chooseFromMenuBar(QStringLiteral("duplicateActivity"));
    ASSERT_TRUE(sheet());
    type(*sheet(), Qt::Key_Return);
    clock.advance(1.0);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(data()->activities().size(), count + 1);
    EXPECT_TRUE(messages.keyErrors().isEmpty()) << qPrintable(messages.keyErrors().join(u'\n'));
}

} // namespace sheetkeys
