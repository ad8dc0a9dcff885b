// The window's sharing commands and what they hand over.
#include "src/app/window/KesaWindowSharing.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/appkit/FilePanels.h"
#include "platform/appkit/Window.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/window/KesaTrackLoading.h"
#include "src/app/window/KesaWindowContext.h"
#include "src/app/window/KesaWindowSelection.h"
#include "src/core/settings/AppPreferences.h"
#include "src/presentation/commands/KesaWindowCommands.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

// Offers the current activity, or the whole listed collection when there is none, as an e-mail, on
// the clipboard or as picture files in a chosen folder. Each way gathers its content through
// sharingItems() at the moment of sharing and stops quietly when that comes back empty. E-mail and
// saving finish later through callbacks, which test the context's alive token before they touch
// this object. Their failures end in one shared alert.
KesaWindowSharing::KesaWindowSharing(KesaWindowContext& context) : m_context(context)
{
    namespace C = KesaWindowCommands;
    addCommand(C::shareUsingEmail, [this](const platform::Command&) { shareUsingEmail(); });
    addCommand(C::shareUsingClipboard, [this](const platform::Command&) { shareUsingClipboard(); });
    addCommand(C::shareSavingPictures, [this](const platform::Command&) { shareSavingPictures(); });
}

KesaSharing::Items KesaWindowSharing::sharingItems(bool verbose) const
{
    const ActivityPtr current = m_context.selection->currentActivity();
    // Track data is loaded first because the map picture is drawn from it.
    if (current && current->hasTrackData()) KesaTrackLoading::loadBeforeDrawing({current});
    // Stays null when there is no track pane or map view; otherwise the shared map is drawn with
    // the settings of the one on screen.
    const BRMapPreferences* mapSettings = nullptr;
    if (m_context.panes.track)
        if (BRMapView* view = m_context.panes.track->mapView()) mapSettings = view->preferences().get();
    // Either the activity or the collection is handed over, never both: with a current activity
    // the list is empty.
    return KesaSharing::itemsForSharing(
        *m_context.data, current,
        current ? std::vector<ActivityPtr>{} : m_context.selection->currentActivityCollection(), verbose,
        m_context.app->socialPostingChartImageSize(), m_context.app->socialPostingMapImageSize(), mapSettings);
}

void KesaWindowSharing::shareUsingEmail()
{
    // One e-mail at a time: a request made while another is being prepared is dropped.
    if (m_emailProcess) return;
    const KesaSharing::Items items = sharingItems(true);
    if (items.empty()) return;
    std::weak_ptr<int> alive = m_context.alive;
    m_emailProcess =
        KesaSharing::sendByEmail(items, KesaSharing::pictureBaseName(m_context.selection->currentActivity()),
                                 m_context.window(), [this, alive](const QString& failure) {
                                     // The order matters: the token is tested before this object
                                     // is used. An empty text means success and shows nothing.
                                     if (alive.expired() || failure.isEmpty()) return;
                                     showSharingFailure(QStringLiteral("The e-mail could not be prepared."), failure);
                                 });
}

void KesaWindowSharing::shareUsingClipboard()
{
    const KesaSharing::Items items = sharingItems(true);
    if (!items.empty()) KesaSharing::copyToClipboard(items);
}

void KesaWindowSharing::shareSavingPictures()
{
    // The panel needs the window as its parent, and a second request while one is open does
    // nothing.
    if (m_picturesPanel || !m_context.window()) return;
    auto* panel = new QFileDialog(m_context.window(), QStringLiteral("Save Pictures"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::WindowModal);
    // The user picks a folder, not a file name, because several pictures may be written.
    // ShowDirsOnly below takes effect only in this mode.
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    platform::fitFileDialog(*panel);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    m_picturesPanel = panel;
    std::weak_ptr<int> alive = m_context.alive;
    // Cancelling emits no fileSelected, so nothing is gathered or drawn until a folder has been
    // chosen.
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [this, alive](const QString& folder) {
        if (!alive.expired() && !folder.isEmpty()) savePicturesToFolder(folder);
    });
    panel->open();
}

void KesaWindowSharing::savePicturesToFolder(const QString& folder)
{
    KesaSharing::Items items = sharingItems(true);
    // Only pictures go into the folder. The text is dropped before the emptiness test, so text
    // alone does not count as something to save.
    items.text.clear();
    if (items.empty()) return;
    QString failure;
    // The base name comes from the activity current now, after the panel has closed, as do the
    // items.
    KesaSharing::writePictures(items, folder, KesaSharing::pictureBaseName(m_context.selection->currentActivity()),
                               &failure);
    if (!failure.isEmpty()) showSharingFailure(QStringLiteral("The pictures could not be saved."), failure);
}

void KesaWindowSharing::showSharingFailure(const QString& what, const QString& why)
{
    // While one alert is open, further failures are not shown, so alerts do not pile up.
    if (m_sharingAlert || !m_context.window()) return;
    auto* alert = new QMessageBox(m_context.window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // The reason can hold characters such as < or &, which automatic detection might take for
    // markup; plain text shows them as they are.
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(what);
    alert->setInformativeText(why);
    alert->setStandardButtons(QMessageBox::Ok);
    m_sharingAlert = alert;
    alert->open();
}
