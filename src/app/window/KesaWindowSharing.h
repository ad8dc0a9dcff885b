#pragma once

#include "platform/appkit/Responder.h"
#include "src/app/window/KesaSharing.h"

#include <QPointer>

class QFileDialog;
class QMessageBox;
class QProcess;
struct KesaWindowContext;

// The window's sharing commands: the items (text and pictures at the settings' sizes) of the
// current activity (the browser's current one, not the first selected) or, without one, of the
// listed activities, by e-mail (xdg-email), on the clipboard, or as pictures saved into a folder
// chosen in a panel on the window. A failed hand-over or write is said in an alert on the window.
//
// Lifetimes: made by the window frame with the context, which outlives it; its panel and alert are
// the window's children and go with it. Main thread only.
class KesaWindowSharing final : public platform::Responder {
public:
    explicit KesaWindowSharing(KesaWindowContext& context);

    KesaSharing::Items sharingItems(bool verbose) const;
    void shareUsingEmail();
    void shareUsingClipboard();
    void shareSavingPictures();
    void savePicturesToFolder(const QString& folder);
    QMessageBox* sharingAlert() const { return m_sharingAlert; }
    QProcess* emailProcess() const { return m_emailProcess; }
    QFileDialog* picturesPanel() const { return m_picturesPanel; }

private:
    void showSharingFailure(const QString& what, const QString& why);

    KesaWindowContext& m_context;
    QPointer<QMessageBox> m_sharingAlert;
    QPointer<QProcess> m_emailProcess;
    QPointer<QFileDialog> m_picturesPanel;
};
