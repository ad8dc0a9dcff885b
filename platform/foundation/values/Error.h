#pragma once

#include <QString>

namespace platform {

// A failure report: domain, code and a text for the user or the log.
struct Error {
    QString domain;
    long long code = 0;
    QString text;

    Error() = default;
    Error(QString d, long long c, QString t = {}) : domain(std::move(d)), code(c), text(std::move(t)) {}

    bool isSet() const { return !domain.isEmpty(); }
    QString description() const;
};

// Common domains.
inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kArchiveErrorDomain = "BRArchiveErrorDomain";

// Cocoa codes the design relies on.
inline constexpr long long kFileReadCorruptFileError = 259;
inline constexpr long long kFileReadUnknownError = 256;
inline constexpr long long kFileWriteUnknownError = 512;
inline constexpr long long kCoderReadCorruptError = 4864;
inline constexpr long long kCoderValueNotFoundError = 4865;

// Fills *error when error is not null; returns false so callers can `return setError(...)`.
inline bool setError(Error* error, QString domain, long long code, QString text = {})
{
    if (error) *error = Error(std::move(domain), code, std::move(text));
    return false;
}

} // namespace platform
