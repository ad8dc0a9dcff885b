#pragma once

#include "platform/foundation/values/Error.h"

#include <QByteArray>
#include <optional>

namespace platform {

// In-memory compression over zlib. Two containers: the zlib format (RFC 1950: two-byte header,
// deflate data, Adler-32 trailer) and the gzip format (RFC 1952: ten-byte header, deflate data,
// CRC-32 and size trailer).
//
// A zlib stream is inflated whole by libdeflate, which reads the same streams about twice as fast;
// zlib's streaming inflate takes over when that fails, so the errors are zlib's. Every function here
// may be called from several threads at once.
//
// Inflating takes a bound on the size of the result: a stream that would inflate beyond it fails
// with an error instead of exhausting memory. Corrupt, truncated or trailing-garbage input fails
// too; on failure the result is empty and *error says why.

inline constexpr const char* kCompressionErrorDomain = "BRCompressionErrorDomain";
enum CompressionErrorCode : long long {
    kCompressionCorruptData = 1,  // not a valid stream, bad checksum, truncated, trailing bytes
    kCompressionTooLarge = 2,     // the inflated data would exceed the bound
    kCompressionFailed = 3,       // zlib refused (out of memory, bad parameters)
};

// Default bound for inflating: far above any stored part of a document, far below what would hurt.
inline constexpr qsizetype kDefaultInflateLimit = qsizetype(256) * 1024 * 1024;

// level: 0..9 or -1 for zlib's default level (6).
std::optional<QByteArray> zlibDeflate(const QByteArray& data, int level = -1, Error* error = nullptr);
std::optional<QByteArray> zlibInflate(const QByteArray& data, qsizetype maxSize = kDefaultInflateLimit,
                                      Error* error = nullptr);

// gzip with a minimal header (no file name, time stamp 0, OS "Unix" as zlib writes it). Inflating accepts any valid
// header (extra field, name, comment, header CRC) and several members one after another.
std::optional<QByteArray> gzipDeflate(const QByteArray& data, int level = -1, Error* error = nullptr);
std::optional<QByteArray> gzipInflate(const QByteArray& data, qsizetype maxSize = kDefaultInflateLimit,
                                      Error* error = nullptr);

namespace compression_detail {
// zlib's streaming inflate of a zlib stream alone, the reference the whole-buffer path is checked
// against (tests and the fuzz target compare the two).
std::optional<QByteArray> zlibInflateStreaming(const QByteArray& data, qsizetype maxSize, Error* error = nullptr);
} // namespace compression_detail

} // namespace platform
