/*
 * Drives two OAuth sign-ins over a request controller and a sign-in sheet that both belong to the
 * owner. A flow first starts listening for the callback, then prepares a request, shows the
 * authorise page and waits for the sheet's delegate calls. The callback's value schedules a
 * delayed step that sends the closing token request on a worker, and finish() or cancel() reports
 * to the owner's delegate. The same request controller serves one request after another, so a step
 * must reset the options the previous one left before it calls prepare().
 */
#include "BRFramework/web/BROAuthSignInFlows.h"

#include "BRFramework/BRSharedOperationQueue.h"
#include "platform/foundation/values/Log.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// The pause between the callback and the final token step.
constexpr double kFinalStepDelay = 0.5;

// Runs the request controller's token request on a worker; done gets its result on the main
// thread unless the flow has gone by then.
void requestTokenOnWorker(const std::shared_ptr<BROAuthRequestController>& ctrl, const std::weak_ptr<bool>& alive,
                          std::function<void(bool)> done)
{
    // The job holds a share of the request controller, which keeps the controller alive while
    // requestToken() runs even if the flow and its owner go meanwhile. The flow itself is
    // represented only by the weak flag.
    BRSharedOperationQueue().addOperation([ctrl, alive, done = std::move(done)] {
        const bool received = ctrl->requestToken();
        platform::MainQueue::post([alive, done, received] {
            // Tested on the main thread, where the flow is also destroyed, so the flow cannot go
            // between the test and the call. This is what lets the callers capture a bare this in
            // done.
            if (alive.lock()) done(received);
        });
    });
}

QString randomText(int length)
{
    static const char kUnreserved[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString text;
    text.reserve(length);
    QRandomGenerator* random = QRandomGenerator::system();
    // sizeof counts the terminating null, hence the minus 1: 66 characters remain, and bounded()
    // excludes its limit, so the index runs from 0 to 65.
    for (int i = 0; i < length; ++i) text.append(QLatin1Char(kUnreserved[random->bounded(int(sizeof kUnreserved - 1))]));
    return text;
}

} // namespace

// The OAuth 2.0 code flow ------------------------------------------------------------------------

BROAuth2CodeSignIn::BROAuth2CodeSignIn(BRAuthorizationAccessController& owner, Service service)
    : m_owner(owner), m_service(std::move(service))
{
    // OAuth 2.0 requests are not signed: the client's credentials travel as parameters.
    m_owner.oauthCtrl().setUseOAuth(false);
    m_owner.oauthAuthorizeController().setAuthorizationDelegate(this);
}

// Only the delayed step can be called off. A token request already on the worker runs to its end,
// and its outcome is dropped because m_alive has expired.
BROAuth2CodeSignIn::~BROAuth2CodeSignIn() { m_pendingStep.cancel(); }

// PKCE allows verifiers of 43 to 128 characters, so another length must stay in that range.
QString BROAuth2CodeSignIn::makeCodeVerifier() { return randomText(64); }

// The hash is taken over the verifier's ASCII text, not over decoded bytes. The digest's 32 bytes
// give 44 Base64 characters with one padding sign, so the challenge is 43 characters long.
QString BROAuth2CodeSignIn::codeChallengeForVerifier(const QString& verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString BROAuth2CodeSignIn::makeState() { return randomText(32); }

void BROAuth2CodeSignIn::startAuthorization()
{
    for (const QString& address : m_service.cookieAddresses) m_owner.clearCookieStorageForURLString(address);
    BROAuthAuthorizeUIController& sheet = m_owner.oauthAuthorizeController();
    if (!sheet.startListening()) {
        // Without a listener no callback could arrive, so the attempt ends here and the delegate
        // hears of it as a cancellation.
        cancel();
        return;
    }
    const QString callback = sheet.callbackURLString();
    BROAuthRequestController& ctrl = m_owner.oauthCtrl();
    ctrl.setURLString(m_service.authorizeURL);
    ctrl.setAuthorizationCallbackURL(callback);
    ctrl.setUseHTTPPost(false);
    ctrl.setUsesJSONTokenResponse(false);
    ctrl.setUseBearerAuthorizationHeaderForRequest(false);
    // Token and parameters of an earlier attempt are dropped before new ones are set; otherwise
    // they could end up in the authorise address.
    ctrl.clearToken();
    ctrl.clearUserParameters();
    ctrl.setUserParameter(QStringLiteral("client_id"), ctrl.consumerKey());
    ctrl.setUserParameter(QStringLiteral("response_type"), QStringLiteral("code"));
    ctrl.setUserParameter(QStringLiteral("redirect_uri"), callback);
    for (const BRURLParameter& parameter : m_service.extraAuthorizeParameters) ctrl.setUserParameter(parameter.name(), parameter.value());
    // Each attempt gets a fresh verifier. Only its hash goes out with the authorise address; the
    // verifier itself waits in the member until the token request.
    m_verifier = makeCodeVerifier();
    const QString state = makeState();
    ctrl.setUserParameter(QStringLiteral("code_challenge"), codeChallengeForVerifier(m_verifier));
    ctrl.setUserParameter(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    ctrl.setUserParameter(QStringLiteral("state"), state);
    ctrl.prepare();
    // The sheet must know the state before it shows the page, because a callback can arrive any
    // time after that.
    sheet.setExpectedState(state);
    sheet.displaySheetInWindow(m_owner.sheetHost(), BROAuthRequestController::secureURL(ctrl.requestURL()));
}

void BROAuth2CodeSignIn::authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController&, const QString& name,
                                                                       const QString& value)
{
    // Other callback parameters, such as state, start nothing here.
    if (name != QLatin1String("code")) return;
    // If a code is reported again during the pause, the earlier step is dropped and the pause
    // starts anew, so one token request goes out, with the latest code.
    m_pendingStep.cancel();
    std::weak_ptr<bool> alive = m_alive;
    m_pendingStep = platform::MainQueue::after(kFinalStepDelay, [this, alive, value] {
        if (alive.lock()) requestAuthorizationTokenUsingCode(value);
    });
}

// Trades the code for an access token. It relies on m_verifier from startAuthorization(), so it
// must run before finish() or cancel() clears that member.
void BROAuth2CodeSignIn::requestAuthorizationTokenUsingCode(const QString& code)
{
    m_owner.oauthAuthorizeController().dismissSheet();
    BROAuthRequestController& ctrl = m_owner.oauthCtrl();
    // OAuth 2.0 has the server compare redirect_uri with the value in the authorise request. That
    // value came from the sheet and this one comes from the owner, so a change to either source
    // must keep them equal.
    const QString callback = m_owner.authorizationCallbackURLString();
    ctrl.setURLString(m_service.tokenURL);
    ctrl.setAuthorizationCallbackURL(callback);
    ctrl.setUseHTTPPost(true);
    ctrl.setUsesJSONTokenResponse(true);
    ctrl.setUseBearerAuthorizationHeaderForRequest(false);
    ctrl.clearToken();
    ctrl.clearUserParameters();
    ctrl.setUserParameter(QStringLiteral("client_id"), ctrl.consumerKey());
    ctrl.setUserParameter(QStringLiteral("redirect_uri"), callback);
    ctrl.setUserParameter(QStringLiteral("client_secret"), ctrl.consumerSecret());
    ctrl.setUserParameter(QStringLiteral("code"), code);
    for (const BRURLParameter& parameter : m_service.extraTokenParameters) ctrl.setUserParameter(parameter.name(), parameter.value());
    // The server hashes this value and compares the result with the code_challenge it received
    // earlier, so the verifier has to go out unchanged.
    ctrl.setUserParameter(QStringLiteral("code_verifier"), m_verifier);
    ctrl.prepare();
    requestTokenOnWorker(m_owner.sharedOAuthCtrl(), m_alive, [this](bool received) { finish(received); });
}

void BROAuth2CodeSignIn::authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) { cancel(); }

void BROAuth2CodeSignIn::authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController& sheet)
{
    // The sheet is still open in this case, so it is dismissed here; after the user's Cancel the
    // flow makes no such call.
    sheet.dismissSheet();
    cancel();
}

// The common end of every unsuccessful attempt. The delayed step is called off first, so no token
// request can follow the report. The delegate is told last, and no member is used after that call,
// here or in the callers.
void BROAuth2CodeSignIn::cancel()
{
    m_pendingStep.cancel();
    m_owner.oauthCtrl().clearToken();
    m_owner.oauthCtrl().clearUserParameters();
    m_verifier.clear();
    m_owner.oauthAuthorizeController().stopListening();
    if (m_owner.delegate()) m_owner.delegate()->authorizationAccessControllerDidCancelAuthorization(m_owner);
}

void BROAuth2CodeSignIn::finish(bool success)
{
    m_verifier.clear();
    // The parameters still hold the client secret, the code and the verifier, so they are cleared
    // on success too. The token stays for the delegate; only cancel() clears it.
    m_owner.oauthCtrl().clearUserParameters();
    if (!success) {
        BR_LOG("The sign-in's token request failed");
        cancel();
        return;
    }
    if (m_owner.delegate()) m_owner.delegate()->authorizationAccessControllerDidFinishAuthorization(m_owner);
}

// The OAuth 1.0a flow ----------------------------------------------------------------------------

BROAuth1SignIn::BROAuth1SignIn(BRAuthorizationAccessController& owner, Service service)
    : m_owner(owner), m_service(std::move(service))
{
    m_owner.oauthAuthorizeController().setAuthorizationDelegate(this);
}

BROAuth1SignIn::~BROAuth1SignIn() { m_pendingStep.cancel(); }

// Sends the request-token step only. The sheet is already listening, but its page appears in
// showAuthorizePage(), once the temporary token has arrived.
void BROAuth1SignIn::startAuthorization()
{
    for (const QString& address : m_service.cookieAddresses) m_owner.clearCookieStorageForURLString(address);
    BROAuthAuthorizeUIController& sheet = m_owner.oauthAuthorizeController();
    if (!sheet.startListening()) {
        cancel();
        return;
    }
    sheet.setExpectedState(QString());
    BROAuthRequestController& ctrl = m_owner.oauthCtrl();
    ctrl.setUseOAuth(true);
    ctrl.setURLString(m_service.requestTokenURL);
    ctrl.setAuthorizationCallbackURL(sheet.callbackURLString());
    ctrl.setUseHTTPPost(false);
    ctrl.setUseOAuthHeaderForRequest(m_service.headerMode);
    ctrl.setUseCallbackURLInOAuthRequestHeader(m_service.headerMode);
    ctrl.clearToken();
    ctrl.clearUserParameters();
    ctrl.prepare();
    requestTokenOnWorker(m_owner.sharedOAuthCtrl(), m_alive, [this](bool received) { showAuthorizePage(received); });
}

// Continues on the main thread with the worker's outcome. The temporary token stays in the request
// controller, because both the authorise address and the later access-token request need it.
void BROAuth1SignIn::showAuthorizePage(bool requestTokenArrived)
{
    BROAuthRequestController& ctrl = m_owner.oauthCtrl();
    // An answer without the temporary token cannot lead to a sign-in either: no sheet for it.
    if (!requestTokenArrived || !ctrl.token() || ctrl.token()->key().isEmpty()) {
        BR_LOG("The sign-in's request-token step failed");
        cancel();
        return;
    }
    BROAuthAuthorizeUIController& sheet = m_owner.oauthAuthorizeController();
    ctrl.setURLString(m_service.authorizeURL);
    ctrl.setAuthorizationCallbackURL(sheet.callbackURLString());
    // The sheet opens a plain address and can send no header of ours, so the signed values must
    // travel in the query, in header mode too. concludeAuthorization() does not switch the header
    // options back on.
    ctrl.setUseOAuthHeaderForRequest(false);
    ctrl.setUseCallbackURLInOAuthRequestHeader(false);
    ctrl.prepare();
    sheet.displaySheetInWindow(m_owner.sheetHost(), BROAuthRequestController::secureURL(ctrl.requestURL()));
}

void BROAuth1SignIn::authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController& sheet, const QString& name,
                                                                   const QString& value)
{
    if (name != sheet.callbackParameterName()) return;
    // The check comes before the value is stored, so a refused value never becomes a request
    // parameter.
    if (m_service.acceptCallbackValue && !m_service.acceptCallbackValue(value)) {
        sheet.dismissSheet();
        cancel();
        return;
    }
    // Stored at once, so the delayed step need not carry the value.
    m_owner.oauthCtrl().setUserParameter(m_service.verifierParameterName, value);
    m_pendingStep.cancel();
    std::weak_ptr<bool> alive = m_alive;
    m_pendingStep = platform::MainQueue::after(kFinalStepDelay, [this, alive] {
        if (alive.lock()) concludeAuthorization();
    });
}

// Unlike the other steps, this one clears neither token nor user parameters: the request needs the
// temporary token and the verifier just stored.
void BROAuth1SignIn::concludeAuthorization()
{
    m_owner.oauthAuthorizeController().dismissSheet();
    BROAuthRequestController& ctrl = m_owner.oauthCtrl();
    ctrl.setURLString(m_service.accessTokenURL);
    ctrl.setAuthorizationCallbackURL(QString());
    ctrl.setUseHTTPPost(m_service.headerMode);
    ctrl.prepare();
    requestTokenOnWorker(m_owner.sharedOAuthCtrl(), m_alive, [this](bool received) { finish(received); });
}

void BROAuth1SignIn::authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) { cancel(); }

void BROAuth1SignIn::authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController& sheet)
{
    sheet.dismissSheet();
    cancel();
}

void BROAuth1SignIn::cancel()
{
    m_pendingStep.cancel();
    m_owner.oauthCtrl().clearToken();
    // The callback's verifier is held as a user parameter, so this call removes it as well.
    m_owner.oauthCtrl().clearUserParameters();
    m_owner.oauthAuthorizeController().stopListening();
    if (m_owner.delegate()) m_owner.delegate()->authorizationAccessControllerDidCancelAuthorization(m_owner);
}

void BROAuth1SignIn::finish(bool success)
{
    BROAuthRequestController& ctrl = m_owner.oauthCtrl();
    ctrl.clearUserParameters();
    // Undoes the POST that header mode set for the access-token request, so the controller's next
    // request does not inherit it.
    ctrl.setUseHTTPPost(false);
    if (!success) {
        BR_LOG("The sign-in's token request failed");
        cancel();
        return;
    }
    if (m_owner.delegate()) m_owner.delegate()->authorizationAccessControllerDidFinishAuthorization(m_owner);
}
