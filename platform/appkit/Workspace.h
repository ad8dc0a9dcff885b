#pragma once

#include <QUrl>
#include <functional>

namespace platform {

// Opening addresses in the desktop's default application (the browser, the mail program).
//
// Texts with links may come from outside (downloaded descriptions, imported notes), so only the
// schemes http, https and mailto are opened; any other address (file:, a custom scheme, a relative
// one) is refused and nothing runs. Main thread only.
bool isOpenableURL(const QUrl& url);
// Opens the address when it is openable; answers whether it was handed on.
bool openURL(const QUrl& url);

// Tests put a function in place of the desktop (empty: the desktop again). It receives only
// openable addresses.
void setOpenURLHandlerForTesting(std::function<bool(const QUrl&)> handler);

} // namespace platform
