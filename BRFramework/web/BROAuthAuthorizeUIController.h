#pragma once

#include "BRFramework/web/BROAuthCallbackListener.h"

#include <QHash>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class BROAuthAuthorizeUIController;

// Hears what the sign-in's callback carried; main thread. Implemented by every service controller.
class BROAuthAuthorizeUIControllerDelegate {
public:
    virtual ~BROAuthAuthorizeUIControllerDelegate() = default;
    // The user pressed Cancel (the sheet is already dismissed).
    virtual void authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController& controller) = 0;
    // The callback carried the expected parameter (name in lower case, value decoded).
    virtual void authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController& controller, const QString& name,
                                                              const QString& value) = 0;
    // Asked only when the expected parameter was not there: true when the delegate handled the
    // callback's parameters. nullopt: the delegate does not take such callbacks.
    virtual std::optional<bool> authorizeWindowControllerFoundParametersInCallback(BROAuthAuthorizeUIController&,
                                                                                   const QHash<QString, QString>&)
    {
        return std::nullopt;
    }
    // The callback arrived without usable parameters.
    virtual void authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController& controller) = 0;
};

// The sign-in without a web view: the authorise address opens in the user's own browser, and the
// service sends the browser back to the callback address on this computer, where a loopback
// listener (BROAuthCallbackListener, 127.0.0.1 only) catches it. This class is that sign-in minus
// its window: the listener, the callback check, the state check and the reports to the delegate.
// The sheet the user sees ("continue in your browser", a spinner, Cancel) is the widgets
// subclass BROAuthAuthorizeWindowController, which the program installs as the factory; without
// one (headless runs) the sign-in has no browser to open and ends cancelled.
//
// Callback address: "http://127.0.0.1:<port>/get_access_token.html"; port 0 takes any free port
// when listening starts, and callbackURLString() then names it. The listener answers the callback
// path with a fixed page and everything else with 404, and stops when the sheet is dismissed or the
// controller goes.
//
// A flow that sent a `state` sets it with setExpectedState: a callback whose "state" is missing or
// differs gets an error page and is ignored. Once the expected parameter was reported, further
// callbacks of the same showing are answered and ignored.
//
// Owned by its service controller (BRAuthorizationAccessController); the delegate is not owned.
// Main thread only.
class BROAuthAuthorizeUIController {
public:
    using Factory = std::function<std::unique_ptr<BROAuthAuthorizeUIController>(const QString& callbackURLString,
                                                                                 const QString& callbackParameterName, int32_t size)>;

    BROAuthAuthorizeUIController(const QString& callbackURLString, const QString& callbackParameterName, int32_t size);
    virtual ~BROAuthAuthorizeUIController();
    BROAuthAuthorizeUIController(const BROAuthAuthorizeUIController&) = delete;
    BROAuthAuthorizeUIController& operator=(const BROAuthAuthorizeUIController&) = delete;

    // A controller from the installed factory (this class when none is installed).
    static std::unique_ptr<BROAuthAuthorizeUIController> make(const QString& callbackURLString,
                                                              const QString& callbackParameterName, int32_t size);
    static void setFactory(Factory factory);

    BROAuthAuthorizeUIControllerDelegate* authorizationDelegate() const { return m_delegate; }
    void setAuthorizationDelegate(BROAuthAuthorizeUIControllerDelegate* delegate) { m_delegate = delegate; }
    const QString& callbackURLString() const { return m_callbackURLString; }
    // Lower case; empty: none expected.
    const QString& callbackParameterName() const { return m_callbackParameterName; }
    int32_t size() const { return m_size; }
    // The window size for a designed size: 0 keeps it, 1 takes three quarters of the width, 2 six
    // tenths of both; truncated to whole numbers.
    static QSize scaledSize(QSize designed, int32_t size);

    // Starts the loopback listener when the callback address is one on 127.0.0.1 (updating the
    // address with the port it got); true when listening.
    bool startListening();
    void stopListening();
    bool isListening() const;
    void setExpectedState(const QString& state) { m_expectedState = state; }
    // For flows whose answer comes in the fragment: a callback without query is answered with the
    // page (whose script asks again with the fragment as query) instead of being examined.
    void setCallbackParametersInFragment(bool on) { m_parametersInFragment = on; }

    // Shows the sheet on the host window, starts listening and opens the address in the browser.
    void displaySheetInWindow(QObject* host, const QUrl& request);
    // Stops listening and closes the sheet.
    void dismissSheet();
    // The Cancel button: dismisses, then tells the delegate.
    void cancelClicked();
    bool isShowing() const { return m_showing; }

    // The callback check on an address the browser visited: true when the callback was handled.
    bool processCallbackAddress(const QString& address);

protected:
    // The window, for the widgets subclass; the base shows none.
    virtual void presentSheet(QObject* host) {}
    virtual void hideSheet() {}
    // Hands the authorise address to the user's browser; the base has none and answers false.
    virtual bool openAuthorizeAddress(const QUrl& url);

private:
    BROAuthCallbackListener::Page decide(const QString& target) const;
    void deliver(const QString& target);

    BROAuthAuthorizeUIControllerDelegate* m_delegate = nullptr;
    QString m_callbackURLString;
    QString m_callbackParameterName;
    int32_t m_size;
    QString m_expectedState;
    bool m_parametersInFragment = false;
    bool m_showing = false;
    bool m_handled = false;
    std::unique_ptr<BROAuthCallbackListener> m_listener;
};
