/*
 * Runs the browser part of a sign-in: it shows a sheet, opens the authorisation page and waits on
 * a loopback listener for the service's callback. displaySheetInWindow starts listening before it
 * opens the page. For an arriving target, decide chooses the page the browser sees, while deliver
 * passes the target to processCallbackAddress, which reports the parameters to the delegate. The
 * m_showing and m_handled flags keep late or repeated callbacks from being delivered.
 */
#include "BRFramework/web/BROAuthAuthorizeUIController.h"

#include "BRFramework/BRStrings.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"
#include "platform/foundation/values/Log.h"

#include <mutex>

namespace {

// A function-local static is initialised on first use and thread-safely, so a factory can be
// installed even during static initialisation elsewhere.
std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

BROAuthAuthorizeUIController::Factory& installedFactory()
{
    static BROAuthAuthorizeUIController::Factory factory;
    return factory;
}

// The callback's parameters after "?" or "#": pieces split at "&", each at "="; a piece without
// exactly two parts is skipped; names decoded and lower-cased, values decoded; a later duplicate wins.
QList<std::pair<QString, QString>> callbackParameters(const QString& text)
{
    QList<std::pair<QString, QString>> parameters;
    for (const QString& piece : text.split(QLatin1Char('&'))) {
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() != 2) continue;
        parameters.append({URLDecodedString(parts[0]).toLower(), URLDecodedString(parts[1])});
    }
    return parameters;
}

} // namespace

// The parameter name is lower-cased because callbackParameters lower-cases the names it is
// compared with.
BROAuthAuthorizeUIController::BROAuthAuthorizeUIController(const QString& callbackURLString, const QString& callbackParameterName,
                                                           int32_t size)
    : m_callbackURLString(callbackURLString), m_callbackParameterName(callbackParameterName.toLower()), m_size(size)
{
}

BROAuthAuthorizeUIController::~BROAuthAuthorizeUIController() = default;

std::unique_ptr<BROAuthAuthorizeUIController> BROAuthAuthorizeUIController::make(const QString& callbackURLString,
                                                                                  const QString& callbackParameterName, int32_t size)
{
    Factory factory;
    {
        // The factory is copied under the lock and called after its release, so a factory that
        // itself calls make or setFactory does not deadlock.
        std::lock_guard lock(factoryMutex());
        factory = installedFactory();
    }
    if (factory) return factory(callbackURLString, callbackParameterName, size);
    return std::make_unique<BROAuthAuthorizeUIController>(callbackURLString, callbackParameterName, size);
}

void BROAuthAuthorizeUIController::setFactory(Factory factory)
{
    std::lock_guard lock(factoryMutex());
    installedFactory() = std::move(factory);
}

// Size 1 narrows only the width, size 2 shrinks both sides, and other values keep the design: 800
// x 600 becomes 600 x 600 or 480 x 360. Fractions are cut off.
QSize BROAuthAuthorizeUIController::scaledSize(QSize designed, int32_t size)
{
    switch (size) {
    case 1: return QSize(int(designed.width() * 0.75), designed.height());
    case 2: return QSize(int(designed.width() * 0.6), int(designed.height() * 0.6));
    default: return designed;
    }
}

bool BROAuthAuthorizeUIController::startListening()
{
    if (isListening()) return true;
    const QUrl callback(m_callbackURLString);
    const QString path = QString::fromLatin1(BRWebServiceConfiguration::kCallbackPath);
    // Only a plain http callback on the loopback address with the expected path can be received
    // here; for others the caller goes on without a listener.
    if (callback.scheme() != QLatin1String("http") || callback.host() != QLatin1String("127.0.0.1") ||
        callback.path() != path)
        return false;
    m_listener = std::make_unique<BROAuthCallbackListener>(
        path, [this](const QString& target) { return decide(target); },
        [this](const QString& target) { deliver(target); });
    if (!m_listener->listen(quint16(std::max(0, callback.port(0))))) {
        BR_LOG("The sign-in cannot listen for its callback on 127.0.0.1:%d", callback.port(0));
        m_listener.reset();
        return false;
    }
    // The listener's actual port goes into the callback address, because processCallbackAddress
    // compares arriving addresses with this string. This matters when the configured address names
    // no port and 0 was passed to listen.
    m_callbackURLString = BRWebServiceConfiguration::loopbackCallbackURLString(m_listener->port());
    return true;
}

void BROAuthAuthorizeUIController::stopListening()
{
    if (m_listener) m_listener->stop();
}

bool BROAuthAuthorizeUIController::isListening() const { return m_listener && m_listener->isListening(); }

void BROAuthAuthorizeUIController::displaySheetInWindow(QObject* host, const QUrl& request)
{
    // Both flags are set before listening starts, since deliver drops targets while the sheet is
    // not showing or after one was handled.
    m_handled = false;
    m_showing = true;
    if (!startListening()) BR_LOG("The sign-in callback is not on this computer; the browser's answer cannot arrive");
    presentSheet(host);
    if (openAuthorizeAddress(request)) return;
    BR_LOG("The sign-in page could not be opened in a browser");
    // Takes the cancel path, so the sheet goes away and the delegate hears that the sign-in ended.
    cancelClicked();
}

// Listening stops even when no sheet is showing. The flag is cleared before hideSheet, so a nested
// or second call does not hide it twice.
void BROAuthAuthorizeUIController::dismissSheet()
{
    stopListening();
    if (!m_showing) return;
    m_showing = false;
    hideSheet();
}

void BROAuthAuthorizeUIController::cancelClicked()
{
    dismissSheet();
    if (m_delegate) m_delegate->authorizeWindowControllerDidCancel(*this);
}

// This implementation opens nothing, and its false sends displaySheetInWindow down the cancel
// path.
bool BROAuthAuthorizeUIController::openAuthorizeAddress(const QUrl&) { return false; }

namespace {

// A target with parameters after its "?" (an empty query, as in "?#access_token=...", carries them
// in the fragment, which only the page's script can hand over).
bool hasQuery(const QString& target) { return !target.section(QLatin1Char('?'), 1).isEmpty(); }

} // namespace

BROAuthCallbackListener::Page BROAuthAuthorizeUIController::decide(const QString& target) const
{
    // Browsers do not send the fragment to a server, so the first request of a fragment callback
    // carries no parameters. It is accepted so that the page can load and its script can send them
    // as a query.
    if (m_handled || (m_parametersInFragment && !hasQuery(target))) return BROAuthCallbackListener::Page::Accepted;
    if (m_expectedState.isEmpty()) return BROAuthCallbackListener::Page::Accepted;
    // A missing state stays empty and so differs from the expected one; of several, the last
    // counts.
    QString state;
    for (const auto& [name, value] : callbackParameters(target.section(QLatin1Char('?'), 1)))
        if (name == QLatin1String("state")) state = value;
    return state == m_expectedState ? BROAuthCallbackListener::Page::Accepted : BROAuthCallbackListener::Page::Rejected;
}

void BROAuthAuthorizeUIController::deliver(const QString& target)
{
    if (m_handled || !m_showing || (m_parametersInFragment && !hasQuery(target))) return;
    const QUrl callback(m_callbackURLString);
    // The listener supplies only path and query, so the scheme, host and port are put back in
    // front to match the stored callback address.
    processCallbackAddress(QStringLiteral("http://127.0.0.1:%1").arg(callback.port()) + target);
}

// Returns true once the callback is handled. The named parameter is reported by itself; the whole
// set goes to the delegate only when that name is absent or none was configured.
bool BROAuthAuthorizeUIController::processCallbackAddress(const QString& address)
{
    qsizetype start = address.indexOf(m_callbackURLString + QLatin1Char('?'));
    if (start < 0) start = address.indexOf(m_callbackURLString + QLatin1Char('#'));
    if (start < 0) {
        // The callback arrived without any parameters, which the delegate is told; unrelated
        // addresses are passed over silently.
        if (address.startsWith(m_callbackURLString) && m_delegate) m_delegate->authorizeWindowControllerDidNotFindParameterInCallback(*this);
        return false;
    }
    // An address that only passes the callback along further down (another page's query) is not it.
    if (start != 0) return false;
    QHash<QString, QString> parameters;
    bool found = false;
    for (const auto& [name, value] : callbackParameters(address.mid(m_callbackURLString.size() + 1))) {
        parameters.insert(name, value);
        if (m_callbackParameterName.isEmpty() || name != m_callbackParameterName) continue;
        found = true;
        // Set before the delegate is called, so a further callback arriving during that call is
        // ignored.
        m_handled = true;
        if (m_delegate) m_delegate->authorizeWindowControllerFoundParameterNamed(*this, name, value);
    }
    if (found) return true;
    if (m_delegate) {
        // No answer and false mean the same here: the delegate did not use the parameters, and the
        // callback is reported as lacking the expected one.
        if (const std::optional<bool> handled = m_delegate->authorizeWindowControllerFoundParametersInCallback(*this, parameters);
            handled && *handled) {
            m_handled = true;
            return true;
        }
        m_delegate->authorizeWindowControllerDidNotFindParameterInCallback(*this);
    }
    return false;
}
