#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/LargeBufferAllocator.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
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
// The same container made by libdeflate over the whole input in one call: any zlib reader inflates
// it, and it is made several times faster than zlib makes a stream of like size (not the same
// bytes). level: libdeflate's, 0..12 (1 fastest; 0 stores). The output is a buffer of the
// large-buffer allocator: a track's stream is megabytes. Each thread keeps its compressor of the
// last level it used.
std::optional<LargeByteString> zlibDeflateWhole(const char* data, size_t size, int level, Error* error = nullptr);
// The same stream handed to use(stream, streamSize) in the compressor's own buffer, valid during
// the call, for a caller that copies it into something else anyway (no copy of its own is made);
// false (use not called) when compressing fails.
bool zlibDeflateWholeThen(const char* data, size_t size, int level,
                          const std::function<void(const char* stream, size_t streamSize)>& use, Error* error = nullptr);

// Runs work(piece) once for every piece in [0, pieces), on as many threads as it likes, and
// returns when all are done (work is safe to call for different pieces at once).
using DeflatePieceRunner = std::function<void(size_t pieces, const std::function<void(size_t piece)>& work)>;
// The same container (one zlib stream) made of pieces of pieceBytes of the input, each compressed
// by libdeflate on its own (through run, so on several threads at once) and joined in order: a
// piece's last block is no longer marked last and is followed by an empty stored block, so that
// the next piece's blocks begin on a byte boundary, and the trailer is the Adler-32 of the whole
// input. Any zlib reader inflates it as one stream. A piece refers to nothing before it, which
// costs a little size at each seam (under 1 % at pieces of a MiB). Finding a piece's last block
// inflates the piece once (zlib's block-by-block inflate); should that not find it, the input is
// compressed whole instead (zlibDeflateWhole), so the stream is always sound.
std::optional<LargeByteString> zlibDeflateInPieces(const char* data, size_t size, int level, size_t pieceBytes,
                                                   const DeflatePieceRunner& run, Error* error = nullptr);
std::optional<QByteArray> zlibInflate(const QByteArray& data, qsizetype maxSize = kDefaultInflateLimit,
                                      Error* error = nullptr);
// The same inflate, its result handed to use(inflated) instead of returned: a stream inflated whole
// (nearly every one) is lent in this thread's inflating buffer, for a caller that reads it once (an
// archive decoded and dropped) and so needs no copy of its megabytes. `inflated` is valid during the
// call only; what must outlive it is copied. false (use not called) when inflating fails.
bool zlibInflateThen(const QByteArray& data, qsizetype maxSize,
                     const std::function<void(const QByteArray& inflated)>& use, Error* error = nullptr);

// gzip with a minimal header (no file name, time stamp 0, OS "Unix" as zlib writes it). Inflating accepts any valid
// header (extra field, name, comment, header CRC) and several members one after another.
std::optional<QByteArray> gzipDeflate(const QByteArray& data, int level = -1, Error* error = nullptr);
std::optional<QByteArray> gzipInflate(const QByteArray& data, qsizetype maxSize = kDefaultInflateLimit,
                                      Error* error = nullptr);

// The CRC-32 of the bytes (the gzip trailer's checksum: ISO 3309, as zlib's crc32 gives it).
uint32_t crc32(const QByteArray& data);

namespace compression_detail {
// zlib's streaming inflate of a zlib stream alone, the reference the whole-buffer path is checked
// against (tests and the fuzz target compare the two).
std::optional<QByteArray> zlibInflateStreaming(const QByteArray& data, qsizetype maxSize, Error* error = nullptr);
} // namespace compression_detail

} // namespace platform
