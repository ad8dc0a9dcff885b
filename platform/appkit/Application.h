#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform {

// What the application asks its delegate. Every answer has the platform's default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching() {}
    virtual void applicationDidFinishLaunching() {}
    // The platform's open-document requests: the program's file arguments, and the files a second
    // start hands to the running instance.
    virtual void applicationOpenFiles(const QStringList& paths) {}
    // A second start without files while the program runs (the desktop's "start it again"): true
    // lets the application do its usual reopen (an untitled document when no window shows and
    // applicationShouldOpenUntitledFile allows it).
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) { return true; }
    virtual bool applicationShouldOpenUntitledFile() { return true; }
    // True: when the last document closes and no other window of the program shows, the program
    // quits (a desktop without a global menu shows nothing of a program without a window).
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    virtual void applicationWillTerminate() {}
};

// The application object: start-up in the platform's order, one running instance per user, the
// main loop and quitting.
//
// One instance per user: the first start listens on a local socket named after the instance name
// (only the same user may connect); a later start connects, hands over its files (as absolute
// paths) or, without files, a reopen request, and exits. What arrives is only ever opened as
// documents, never run.
//
// Quitting closes every document through the document controller (the save question for edited
// ones); when one refuses, nothing quits. Then the delegate hears applicationWillTerminate and the
// main loop ends.
//
// Main thread only.
class Application : public QObject {
    Q_OBJECT
public:
    // instanceName names the single-instance socket (the program's name, plus the user's id).
    explicit Application(const QString& instanceName);
    ~Application() override;

    static Application* sharedApplication();
    ApplicationDelegate* delegate() const { return m_delegate; }
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }

    // Whether this process is the running instance. False when another instance runs: then files
    // (or, when empty, a reopen request) have been handed to it.
    bool becomePrimaryInstance(const QStringList& files);
    // Sends the request to the running instance; false when none answers.
    static bool handToRunningInstance(const QString& instanceName, const QStringList& files);

    // Launching: will-finish, the files' open request (when there are files), did-finish. The files
    // are launchFiles() while it runs, so that the delegate restores nothing over them.
    void finishLaunching(const QStringList& files);
    const QStringList& launchFiles() const { return m_launchFiles; }
    // The main loop; returns the exit code.
    int run();
    // Ends the process once run() has returned and the quit has closed every document (saved as
    // the user chose): the settings' unwritten changes are written, the instance's socket goes,
    // and the process exits with code at once. What is left then (windows, worker threads and their
    // queues, the peer listener, caches, the network's connections and name lookups) holds nothing
    // to write, and tearing it down waited for work nobody needs any more (a lookup of a map tile
    // server's name waits out its DNS time-out, seconds). With a document still open (the loop
    // ended some other way) it returns code, and the caller's teardown lets the document's work end.
    int endProcess(int code);
    // Quits (see the class comment); done hears whether the program is quitting.
    void terminate(std::function<void(bool terminating)> done = {});
    bool isTerminating() const { return m_terminating; }
    // The reopen of a second start without files.
    void reopen();
    // The document controller's word that its last document went. After the current event, when
    // the delegate asks for it, no document is open, no window of the program shows and no quit
    // runs, the program quits.
    void lastDocumentClosed();

    // The socket name of an instance name for this user.
    static QString socketName(const QString& instanceName);

private:
    void readRequest(QLocalSocket* socket);

    QString m_instanceName;
    ApplicationDelegate* m_delegate = nullptr;
    QLocalServer* m_server = nullptr;
    bool m_terminating = false;
    bool m_terminateRunning = false;
    QStringList m_launchFiles;
};

} // namespace platform
