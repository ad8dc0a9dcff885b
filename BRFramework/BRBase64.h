#pragma once

#include <cstddef>
#include <cstdint>

// Base64 of RFC 4648 (standard alphabet, "=" padding) on caller-owned buffers. The encoder breaks
// lines with CR LF after every 72 characters; the decoder skips white space and any character
// outside the alphabet and stops at the first "=".

// Characters the encoding of n bytes takes, line breaks included.
size_t BRBase64EncodedLength(size_t byteCount);
// Bytes that decoding n characters needs at most.
size_t BRBase64DecodedLength(size_t characterCount);

// Writes the text (no terminating zero) and sets outputLength to its length. False, with nothing
// written, when outputLength is below BRBase64EncodedLength(inputLength).
bool BRBase64Encode(const uint8_t* input, size_t inputLength, char* output, size_t& outputLength);
// Writes the decoded bytes and sets outputLength to their count. False, with nothing written,
// when outputLength is below BRBase64DecodedLength(inputLength).
bool BRBase64Decode(const char* input, size_t inputLength, uint8_t* output, size_t& outputLength);
