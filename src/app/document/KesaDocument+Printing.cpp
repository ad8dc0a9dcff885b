// Printing a document: one page with the current activity's map over its chart, or a map of the
// listed activities, through Qt's print and preview dialogs.
#include "src/app/document/KesaDocument.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/values/Log.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaTrackLoading.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/panes/TrackViewController.h"
#include "src/core/store/KesaData.h"
#include "src/presentation/publishing/KesaPrintView.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// The busy cursor while the pictures are made (the map may wait for its tiles).
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

void KesaDocument::preparePrinter(QPrinter& printer)
{
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void KesaDocument::preparePrintDialog(QPrintDialog& dialog)
{
    // Qt's dialog always offers the number of copies; Print to File gives the page as a PDF file.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
}

platform::Rect KesaDocument::printablePageRect(const QPrinter& printer)
{
    // With a full page and no margins the page rectangle is the sheet; the margins are taken off
    // all the same, as the layout gives them.
    const QRectF page = printer.pageLayout().paintRect(QPageLayout::Point);
    return {page.x(), page.y(), page.width(), page.height()};
}

KesaPrintView KesaDocument::printViewForPage(const platform::Rect& pageRect) const
{
    ActivityPtr activity;
    std::vector<ActivityPtr> collection;
    const BRMapPreferences* mapSettings = nullptr;
    if (m_controller) {
        activity = m_controller->browsing().currentActivity();
        if (!activity) collection = m_controller->browsing().currentActivityCollection();
        if (TrackViewController* map = m_controller->trackViewController())
            if (BRMapView* view = map->mapView()) mapSettings = view->preferences().get();
    }
    const double deadline = mapSettings ? mapSettings->synchronousTileDeadline() : BRMapPreferences().synchronousTileDeadline();
    BusyCursor busy;
    if (activity) KesaTrackLoading::loadBeforeDrawing({activity});
    if (!m_kesaData) return KesaPrintView();
    return KesaPrintView::printViewWithKesaData(*m_kesaData, activity, collection, pageRect, mapSettings, deadline);
}

bool KesaDocument::drawPrintView(const KesaPrintView& view, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The view is the page in points; the printer's page in its own pixels, from its corner.
    view.draw(painter, QRectF(QPointF(0, 0), printer.pageLayout().fullRectPixels(printer.resolution()).size()));
    const bool ended = painter.end();
    return ended && printer.printerState() != QPrinter::Error;
}

bool KesaDocument::printWithPrinter(QPrinter& printer)
{
    preparePrinter(printer);
    const KesaPrintView view = printViewForPage(printablePageRect(printer));
    const bool success = drawPrintView(view, printer);
    documentDidRunModalPrintOperation(success);
    return success;
}

void KesaDocument::printDocument(bool showPrintPanel)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    preparePrinter(*printer);
    if (!showPrintPanel) {
        printWithPrinter(*printer);
        return;
    }
    if (m_printDialog) {
        m_printDialog->raise();
        return;
    }
    auto* dialog = new QPrintDialog(printer.get(), windowForSheet());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    preparePrintDialog(*dialog);
    m_printDialog = dialog;
    // The printer lives as long as the connection, which goes with the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, [this, printer](int result) {
        if (result == QDialog::Accepted) printWithPrinter(*printer);
    });
    dialog->open();
}

void KesaDocument::printPreview()
{
    if (m_printPreviewDialog) {
        m_printPreviewDialog->raise();
        return;
    }
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    preparePrinter(*printer);
    auto* dialog = new QPrintPreviewDialog(printer.get(), windowForSheet());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_printPreviewDialog = dialog;
    // Drawn again whenever the dialog's page set-up changes; printing from the preview prints the
    // same way.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [this, keep = printer](QPrinter* target) {
        preparePrinter(*target);
        documentDidRunModalPrintOperation(drawPrintView(printViewForPage(printablePageRect(*target)), *target));
    });
    dialog->open();
}

QPrintDialog* KesaDocument::printDialog() const { return m_printDialog; }

QPrintPreviewDialog* KesaDocument::printPreviewDialog() const { return m_printPreviewDialog; }

void KesaDocument::documentDidRunModalPrintOperation(bool success)
{
    if (success) return;
    BR_LOG("Printing: the page could not be printed");
    if (m_printAlert) return;
    auto* alert = new QMessageBox(windowForSheet());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QStringLiteral("The page could not be printed."));
    alert->setInformativeText(QStringLiteral("The printer could not be reached or reported an error. "
                                             "Check the printer, or print to a file, and try again."));
    alert->setStandardButtons(QMessageBox::Ok);
    m_printAlert = alert;
    alert->open();
}
