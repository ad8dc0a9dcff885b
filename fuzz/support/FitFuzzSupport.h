#pragma once

// What the FIT targets share: most random inputs fail the file CRC at once, so each target also
// reads its input once more with the header's data size and the CRC made to fit.

#include "src/core/import/fit/KesaFitDecoder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fuzzsupport {

// The input with the data size of its header and its CRC set to fit its length; nullopt when the
// input cannot hold a header (its first byte is the header size) and a CRC.
inline std::optional<std::vector<uint8_t>> fitWithRepairedSizeAndCRC(const uint8_t* data, size_t size)
{
    if (size < 14 || data[0] < 12 || data[0] > size - 2) return std::nullopt;
    std::vector<uint8_t> repaired(data, data + size);
    const auto dataSize = uint32_t(size - data[0] - 2);
    for (int i = 0; i < 4; ++i) repaired[size_t(4 + i)] = uint8_t(dataSize >> (8 * i));
    const uint16_t crc = KesaFitCRC16(0, repaired.data(), size - 2);
    repaired[size - 2] = uint8_t(crc & 0xFF);
    repaired[size - 1] = uint8_t(crc >> 8);
    return repaired;
}

} // namespace fuzzsupport
