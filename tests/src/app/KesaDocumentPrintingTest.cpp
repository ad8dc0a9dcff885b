// Printing a document: the dialog it offers, the page printed to a PDF file, and a printer that
// fails.
#include "AppTestSupport.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/appkit/Window.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/panes/TrackViewController.h"
#include "src/presentation/publishing/KesaPrintView.h"

#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QWindow>
#include <QPrinter>

using namespace apptest;

namespace {

struct KesaDocumentPrintingTest : AppFixture {
    // Three activities give the list something to print. Tile loading is switched off so that
    // drawing the map starts no downloads and the result doesn't depend on a connection. When the
    // open fails, null is returned for the caller's assertion to report.
    std::shared_ptr<KesaDocument> shownDocument()
    {
        auto document = open(writePackage(path(QStringLiteral("printed.kesalog4")), documentWithActivities(3)), true);
        if (document && document->controller())
            document->controller()->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        return document;
    }
    // A printer set up without a dialog: it writes a US Letter page as PDF to the given file. The
    // page size is fixed because the printing test expects its exact points.
    std::unique_ptr<QPrinter> pdfPrinter(const QString& file)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setOutputFileName(file);
        return printer;
    }
};

// Looks through the submenus too, since findChildren is recursive. The title must match exactly,
// including the single character "…", and null means there is no such entry.
QAction* menuAction(QMainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->findChildren<QAction*>())
        if (action->text() == title) return action;
    return nullptr;
}

} // namespace

// Goes through the print dialog and then the preview, one after the other. Each must belong to the
// document's window and must be forgotten by the document once it is closed.
TEST_F(KesaDocumentPrintingTest, TheDialogOffersCopiesAndPrintToFileOnlyOnTheDocumentsWindow)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document && document->windowForSheet());
    QAction* print = menuAction(*document->windowForSheet(), QStringLiteral("Print…"));
    ASSERT_TRUE(print) << "File > Print…";
    EXPECT_EQ(print->shortcut(), QKeySequence(QKeySequence::Print));
    EXPECT_TRUE(menuAction(*document->windowForSheet(), QStringLiteral("Print Preview…")));

    ASSERT_TRUE(document->performCommand({QStringLiteral("printDocument"), {}}));
    QPrintDialog* dialog = document->printDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), document->windowForSheet());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // A widget has no window handle until its native window exists. Both handles are needed before
    // the transient parent can be compared.
    ASSERT_TRUE(dialog->windowHandle() && document->windowForSheet()->windowHandle());
    EXPECT_EQ(dialog->windowHandle()->transientParent(), document->windowForSheet()->windowHandle());
    // Equality means that printing to a file is on and all other options are off. The loop below
    // follows from it, but its message names the option that was switched on by mistake.
    EXPECT_EQ(dialog->options(), QAbstractPrintDialog::PrintDialogOptions(QAbstractPrintDialog::PrintToFile));
    for (auto option : {QAbstractPrintDialog::PrintPageRange, QAbstractPrintDialog::PrintSelection, QAbstractPrintDialog::PrintCurrentPage,
                        QAbstractPrintDialog::PrintCollateCopies, QAbstractPrintDialog::PrintShowPageSize})
        EXPECT_FALSE(dialog->testOption(option)) << "option " << int(option);
    // Full page and zero margins put the origin at the corner of the paper, so the view lays out
    // the whole sheet instead of the printer's own printable area.
    QPrinter* printer = dialog->printer();
    EXPECT_TRUE(printer->fullPage());
    EXPECT_EQ(printer->pageLayout().margins(QPageLayout::Point), QMarginsF(0, 0, 0, 0));
    EXPECT_GE(printer->resolution(), 300) << "high resolution";
    // The command is repeated while the dialog is open, and the document must keep the same dialog
    // instead of stacking a second one.
    document->performCommand({QStringLiteral("printDocument"), {}});
    EXPECT_EQ(document->printDialog(), dialog) << "one dialog at a time";

    dialog->reject();
    EXPECT_TRUE(testsupport::runUntil([&] { return !document->printDialog(); })) << "the dialog goes when closed";
    EXPECT_FALSE(document->printAlert()) << "a cancelled print says nothing";

    ASSERT_TRUE(document->performCommand({QStringLiteral("printPreview"), {}}));
    QPrintPreviewDialog* preview = document->printPreviewDialog();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->windowModality(), Qt::WindowModal);
    // The window manager keeps it over the document's window: that window is its transient parent.
    ASSERT_TRUE(preview->windowHandle() && document->windowForSheet()->windowHandle());
    EXPECT_EQ(preview->windowHandle()->transientParent(), document->windowForSheet()->windowHandle());
    preview->reject();
    EXPECT_TRUE(testsupport::runUntil([&] { return !document->printPreviewDialog(); }));
    document->close();
}

// Prints the same document twice, first with nothing selected and then with one activity. Success
// shows in the file, in the return value and in the absence of an alert.
TEST_F(KesaDocumentPrintingTest, PrintsTheCurrentActivityOrTheListToOnePdfPageAndSaysNothingOnSuccess)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document && document->controller());
    KesaWindowController& window = *document->controller();
    for (bool withActivity : {false, true}) {
        SCOPED_TRACE(withActivity ? "current activity" : "listed activities");
        // An empty selection clears the current activity, which makes the page fall back to the
        // list.
        window.browsing().setCurrentActivitySelection(
            withActivity ? std::vector<ActivityPtr>{document->kesaData()->activities().front()}
                         : std::vector<ActivityPtr>{});
        EXPECT_EQ(bool(window.browsing().currentActivity()), withActivity);
        const QString file = path(withActivity ? QStringLiteral("activity.pdf") : QStringLiteral("list.pdf"));
        const auto printer = pdfPrinter(file);
        EXPECT_TRUE(document->printWithPrinter(*printer));
        // The file is read right after the call returns, with no events run in between, so the PDF
        // must be finished by then. The page tree of a PDF gives its number of pages as /Count.
        const QByteArray pdf = readFile(file);
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_TRUE(pdf.contains("/Count 1")) << "one page";
        EXPECT_FALSE(document->printAlert());

        // The page's own points: a US Letter sheet, whole.
        const platform::Rect page = KesaDocument::printablePageRect(*printer);
        // Letter is 8.5 by 11 inches; at 72 points to the inch that is 612 by 792. The printer's
        // high resolution must not show in this size.
        EXPECT_EQ(page, platform::Rect(0, 0, 612, 792));
        const KesaPrintView view = document->printViewForPage(page);
        // The chart comes only with a current activity, while the map is the first picture on both
        // pages.
        EXPECT_EQ(bool(view.layout().chart), withActivity);
        ASSERT_FALSE(view.pictures().empty());
        EXPECT_EQ(view.pictures().front().kind, KesaPrintView::Picture::Kind::Map);
    }
    document->close();
}

// The PDF's folder does not exist, so the printer can't create its file and painting cannot start.
// The call returns false, and the alert is already there when it does.
TEST_F(KesaDocumentPrintingTest, APrinterThatCannotBeDrawnOnIsSaidInAnAlertOnTheWindow)
{
    const auto document = shownDocument();
    ASSERT_TRUE(document);
    const auto printer = pdfPrinter(path(QStringLiteral("no/such/folder/page.pdf")));
    EXPECT_FALSE(document->printWithPrinter(*printer));
    QMessageBox* alert = document->printAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->parentWidget(), document->windowForSheet());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->text(), QStringLiteral("The page could not be printed."));
    alert->accept();
    EXPECT_TRUE(testsupport::runUntil([&] { return !document->printAlert(); }));
    document->close();
}
