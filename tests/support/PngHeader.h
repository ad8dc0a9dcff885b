#pragma once

#include <QByteArray>
#include <cstdint>

namespace testsupport {

// The bytes of a PNG whose header claims width × height pixels (8-bit RGB), followed by the start
// of its pixel data (a bare compressed-stream header): what a reader sees of a hostile picture
// before it would decode it.
inline QByteArray pngClaimingSize(uint32_t width, uint32_t height)
{
    const auto crc32 = [](const QByteArray& bytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (char c : bytes) {
            crc ^= uint8_t(c);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto bigEndian = [](uint32_t v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        return bigEndian(uint32_t(data.size())) + typed + bigEndian(crc32(typed));
    };
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray("\x78\x9c", 2)) +
           chunk("IEND", QByteArray());
}

} // namespace testsupport
