#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BRCloudAccessController;
class KesaImportResult;
class KesaSyncManager;
class QObject;

// What the sync manager asks of the interface around it. The manager is headless: it drives its
// sheet, the login sheet and the folder chooser only through these interfaces; the program
// implements them with widgets (src/app), tests with fakes. A window is a handle (the document
// window as a QObject): the manager only passes it on.
//
// Threads: every call is made on the main thread.

// The pages of the sync-manager sheet.
enum KesaSyncManagerSheetPage : int32_t {
    KesaSyncManagerSheetPageTable = 0,
    KesaSyncManagerSheetPageProgress = 1,
    KesaSyncManagerSheetPageResult = 2,
};

// The sync-manager sheet as the manager drives it. The sheet reports its end with
// KesaSyncManager::syncManagerSheetDidClose and every user action with the manager's entry points.
class KesaSyncManagerSheet {
public:
    virtual ~KesaSyncManagerSheet() = default;
    // The page and the progress page's task shown when the sheet's window loads.
    virtual void setInitialPage(KesaSyncManagerSheetPage page) = 0;
    virtual void setInitialTask(const QString& task) = 0;
    virtual void setIndeterminate(bool indeterminate) = 0;
    // Begins the sheet on the window (clears the hiding flag) unless it is shown already.
    virtual void displaySheetForWindow(QObject* window) = 0;
    virtual bool isWindowVisible() const = 0;
    // Ends the sheet and keeps it (isHiding true), or ends it for good.
    virtual void hideSheet() = 0;
    virtual void dismissSheet() = 0;
    virtual bool isHiding() const = 0;
    virtual void showPage(KesaSyncManagerSheetPage page) = 0;
    virtual void showTable() = 0;
    // A null task keeps the task shown; the message always replaces the one shown. progress 0 to 1.
    virtual void showProgress(const QString& task, const QString& message, bool indeterminate, double progress) = 0;
    // The run's result (the manager's; it lives as long as the manager).
    virtual void showResult(const std::shared_ptr<const KesaImportResult>& result) = 0;
    // Presents the error over the sheet; once the user dismissed it the sheet calls
    // KesaSyncManager::didFinishPresentingSyncError.
    virtual void showErrorAndReturn(const platform::Error& error) = 0;
    virtual void syncStarted() = 0;
    virtual void syncStopping() = 0;
    virtual void syncFinished() = 0;
};

// What the login sheet asks and under which keys it answers. No password label: the sheet asks for
// the name only.
struct KesaCloudLoginRequest {
    std::shared_ptr<BRCloudAccessController> accessController; // the service's, already current
    QString nameAuthKey;
    QString passAuthKey; // empty when no password is asked for
    QString nameLabel;
    QString passwordLabel; // empty: no password field
    bool previousLoginFailed = false;
};

// The login sheet. It ends once, with KesaSyncManager::cloudLoginSheetControllerDidEnd.
class KesaCloudLoginSheet {
public:
    virtual ~KesaCloudLoginSheet() = default;
    virtual void displaySheetForWindow(QObject* window) = 0;
};

// Makes the sheets and runs the folder chooser.
class KesaSyncUserInterface {
public:
    virtual ~KesaSyncUserInterface() = default;
    virtual std::shared_ptr<KesaSyncManagerSheet> makeSyncManagerSheet(KesaSyncManager& manager) = 0;
    virtual std::shared_ptr<KesaCloudLoginSheet> makeCloudLoginSheet(KesaSyncManager& manager,
                                                                     const KesaCloudLoginRequest& request) = 0;
    // A window-modal chooser of one existing folder (never a document package); done runs once
    // with the chosen folder's path, or nothing when cancelled.
    virtual void chooseFolder(QObject* window, std::function<void(std::optional<QString> path)> done) = 0;
};
