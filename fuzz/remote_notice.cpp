// What a notice server sends: the input is read as a notice file, with and without the language
// parameter. A page read from it is an https address with a host that the desktop may open, and the
// text it came from was one line of printable ASCII of the allowed length.
#include "fuzz/support/FuzzSupport.h"

#include "platform/appkit/Workspace.h"
#include "src/app/KesaRemoteNotificationController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    const KesaRemoteNotificationController::Parameters language{{QStringLiteral("%lang%"), QStringLiteral("de")}};
    for (const auto& parameters : {KesaRemoteNotificationController::Parameters(), language}) {
        const std::optional<QUrl> page = KesaRemoteNotificationController::pageURLFromData(input, parameters);
        if (!page) continue;
        fuzzsupport::require(page->scheme() == QLatin1String("https") && !page->host().isEmpty() && page->userInfo().isEmpty(),
                             "a page is an https address with a host");
        fuzzsupport::require(platform::isOpenableURL(*page), "a page is an address the desktop may open");
        fuzzsupport::require(input.startsWith("https://") && input.size() <= KesaRemoteNotificationController::kMaximumTextLength + 2,
                             "a page comes from a short text that begins with https://");
        for (qsizetype i = 0; i < input.size(); ++i) {
            const char c = input[i];
            const bool finalBreak = i >= input.size() - 2 && (c == '\n' || (c == '\r' && i == input.size() - 2 && input.endsWith("\r\n")));
            fuzzsupport::require(finalBreak || (c >= 0x20 && c <= 0x7e), "a page comes from one line of printable ASCII");
        }
    }
    return 0;
}
